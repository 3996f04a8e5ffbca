// The page area and the page picture: wheel turns and resizes of the area,
// and the crop outline drawn over the page as it paints.

#include "app/PageView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

#include "app/CropGeometry.h"

TPageArea::TPageArea(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  policy.setRetainSizeWhenHidden(true);  // the page keeps its room while no document is open
  setSizePolicy(policy);
}

void TPageArea::wheelEvent(QWheelEvent* event) {
  emit Wheel(event->angleDelta().y());
  event->accept();
}

void TPageArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit Resized();
}

TPageView::TPageView(QWidget* parent) : QLabel(parent) {}

void TPageView::SetOutline(bool on, QPoint a, QPoint b, quint8 phase) {
  if (outlineOn_) UpdateOutline(a_, b_);
  outlineOn_ = on;
  a_ = a;
  b_ = b;
  phase_ = phase;
  if (outlineOn_) UpdateOutline(a_, b_);
}

void TPageView::UpdateOutline(QPoint a, QPoint b) {
  for (const QRect& r : CropGeometry::OutlineRing(a, b)) update(r);
}

void TPageView::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!outlineOn_) return;
  QPainter painter(this);
  const QRect exposed = event->rect();
  for (const CropGeometry::TAntsRun& run : CropGeometry::AntsOutline(a_, b_, phase_)) {
    if (run.pixels.intersects(exposed)) painter.fillRect(run.pixels, run.white ? Qt::white : Qt::black);
  }
}

void TPageView::mousePressEvent(QMouseEvent* event) {
  emit Pressed(event->button(), event->position().toPoint());
  event->accept();
}

void TPageView::mouseMoveEvent(QMouseEvent* event) {
  emit Moved(event->buttons(), event->position().toPoint());
  event->accept();
}

void TPageView::mouseReleaseEvent(QMouseEvent* event) {
  emit Released(event->button(), event->position().toPoint());
  event->accept();
}
