// SPDX-License-Identifier: Apache-2.0
// The page area and the page picture: wheel turns and resizes of the area,
// the page drawn pixel for pixel on the screen, and the crop outline drawn
// over the page as it paints.

#include "app/PageView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/CropGeometry.h"
#include "app/GradientBackground.h"

TPageArea::TPageArea(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  policy.setRetainSizeWhenHidden(true);  // the page keeps its room while no document is open
  setSizePolicy(policy);
}

void TPageArea::paintEvent(QPaintEvent* event) {
  // The gradient as the window paints it, in the window background's
  // coordinates, so that the area does not show as a patch.
  const QWidget* background = parentWidget();
  if (!background) return;
  QPainter painter(this);
  painter.setClipRect(event->rect());
  painter.translate(-pos());
  TGradientBackground::PaintGradient(painter, background->width(), background->height(), painter.device()->depth());
}

void TPageArea::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
  emit Wheel(delta, event->modifiers() & Qt::ControlModifier, event->position().toPoint());
  event->accept();
}

void TPageArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit Resized();
}

TPageView::TPageView(QWidget* parent) : QLabel(parent) {
  // Moves without a button tell the window where links are.
  setMouseTracking(true);
}

void TPageView::SetPicture(const QImage& picture, qreal ratio) {
  ratio_ = ratio > 0 ? ratio : 1;
  setPixmap(QPixmap::fromImage(picture));
  update();
  emit PictureSet();
}

QSize TPageView::PictureSize() const {
  const QPixmap shown = pixmap();
  if (shown.isNull()) return {};
  return {static_cast<int>(std::ceil(shown.width() / ratio_ - 1e-9)),
          static_cast<int>(std::ceil(shown.height() / ratio_ - 1e-9))};
}

QPoint TPageView::PictureOriginPixels() const {
  const QPixmap shown = pixmap();
  if (shown.isNull()) return {};
  const int w = static_cast<int>(std::lround(width() * ratio_));
  const int h = static_cast<int>(std::lround(height() * ratio_));
  return {std::max(0, (w - shown.width()) / 2), std::max(0, (h - shown.height()) / 2)};
}

QPointF TPageView::PictureOrigin() const { return QPointF(PictureOriginPixels()) / ratio_; }

QPoint TPageView::ToBitmap(QPointF position) const {
  const QPoint origin = PictureOriginPixels();
  return {static_cast<int>(std::floor(position.x() * ratio_)) - origin.x(),
          static_cast<int>(std::floor(position.y() * ratio_)) - origin.y()};
}

void TPageView::SetOutline(bool on, QPoint a, QPoint b, quint8 phase) {
  if (outlineOn_) UpdateOutline(a_, b_);
  outlineOn_ = on;
  a_ = a;
  b_ = b;
  phase_ = phase;
  if (outlineOn_) UpdateOutline(a_, b_);
}

int TPageView::HandleReach() const { return std::max(2, static_cast<int>(std::lround(3 * ratio_))); }

namespace {

// The squares of the handles of the area between a and b (none for an empty area).
std::vector<QRect> HandleSquares(QPoint a, QPoint b, int reach) {
  std::vector<QRect> squares;
  const QRect area = CropGeometry::NormalizeRect(a, b);
  if (area.width() == 0 || area.height() == 0) return squares;
  for (const QPoint& c : CropGeometry::HandleCentres(a, b))
    squares.emplace_back(c.x() - reach, c.y() - reach, 2 * reach + 1, 2 * reach + 1);
  return squares;
}

}  // namespace

void TPageView::UpdateOutline(QPoint a, QPoint b) {
  const QPoint origin = PictureOriginPixels();
  std::vector<QRect> touched = CropGeometry::OutlineRing(a, b);
  for (const QRect& r : HandleSquares(a, b, HandleReach())) touched.push_back(r);
  for (const QRect& r : touched) {
    const QRectF pixels(r.translated(origin));
    const QRectF units(pixels.topLeft() / ratio_, pixels.size() / ratio_);
    update(units.toAlignedRect().adjusted(-1, -1, 1, 1));
  }
}

void TPageView::SetHighlights(const QList<QRect>& others, const QList<QRect>& current) {
  if (others == highlights_ && current == currentHighlights_) return;
  highlights_ = others;
  currentHighlights_ = current;
  update();
}

void TPageView::SetRoomInArea(const QRect& room) {
  if (room == roomInArea_) return;
  roomInArea_ = room;
  update();
}

void TPageView::paintEvent(QPaintEvent* event) {
  const QPixmap shown = pixmap();
  if (shown.isNull()) return;
  // Moved to a screen of another scale: drawn scaled this time, sharp after
  // the window has drawn the page again.
  if (!qFuzzyCompare(devicePixelRatioF(), ratio_)) emit RatioChanged();
  QPainter painter(this);
  if (!roomInArea_.isEmpty() && qobject_cast<const TPageArea*>(parentWidget())) {
    // Only the area's part outside the room is left out: what lies beyond
    // the area is cut by the area itself, and stays whole in a grab.
    const QRegion barsAndGaps = QRegion(parentWidget()->rect()) - QRegion(roomInArea_);
    painter.setClipRegion(QRegion(rect()) - barsAndGaps.translated(-pos()));
  }
  // From here on in the bitmap's own pixels, which are the screen's when the
  // ratio is the screen's: the page is copied, not scaled.
  painter.scale(1 / ratio_, 1 / ratio_);
  const QPoint origin = PictureOriginPixels();
  const QRectF exposedUnits(event->rect());
  const QRect exposed =
      QRectF(exposedUnits.topLeft() * ratio_, exposedUnits.size() * ratio_).toAlignedRect().translated(-origin);
  painter.translate(origin);
  const QRect part = exposed.intersected(shown.rect());
  if (!part.isEmpty()) painter.drawPixmap(part.topLeft(), shown, part);
  if (!highlights_.isEmpty() || !currentHighlights_.isEmpty()) {
    // Multiplied, so that the text under a mark stays as dark as it was.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    for (const QRect& r : highlights_) {
      if (r.intersects(exposed)) painter.fillRect(r, QColor(255, 236, 90));
    }
    for (const QRect& r : currentHighlights_) {
      if (r.intersects(exposed)) painter.fillRect(r, QColor(255, 150, 40));
    }
    painter.restore();
  }
  if (!outlineOn_) return;
  for (const CropGeometry::TAntsRun& run : CropGeometry::AntsOutline(a_, b_, phase_)) {
    if (run.pixels.intersects(exposed)) painter.fillRect(run.pixels, run.white ? Qt::white : Qt::black);
  }
  // The handles over the ants: white squares in a black frame one screen pixel wide.
  for (const QRect& square : HandleSquares(a_, b_, HandleReach())) {
    if (!square.intersects(exposed)) continue;
    painter.fillRect(square, Qt::black);
    painter.fillRect(square.adjusted(1, 1, -1, -1), Qt::white);
  }
}

void TPageView::mousePressEvent(QMouseEvent* event) {
  Press(event->button(), event->position());
  event->accept();
}

void TPageView::mouseMoveEvent(QMouseEvent* event) {
  Move(event->buttons(), event->position());
  event->accept();
}

void TPageView::mouseReleaseEvent(QMouseEvent* event) {
  Release(event->button(), event->position());
  event->accept();
}

void TPageView::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  Leave();
}
