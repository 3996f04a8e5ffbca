// SPDX-License-Identifier: Apache-2.0
// The pages laid out in a scrolled strip: their places, the pictures the draw
// queue gives for them, scrolling by screens that stop at page tops, and the
// mouse over the pages handed to the window.

#include "app/PageLayoutView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/GradientBackground.h"
#include "app/PageDrawQueue.h"
#include "app/PageView.h"

namespace {
// Pages beyond those in view drawn ahead, on each side.
constexpr int kPagesAhead = 2;
}  // namespace

// queue may be null; then no pictures are requested and every page paints as a blank white place.
TPageLayoutView::TPageLayoutView(QWidget* parent, TPageDrawQueue* queue) : QAbstractScrollArea(parent), queue_(queue) {
  setFrameShape(QFrame::NoFrame);
  // The bars take their own room beside the pages, never over them.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Tracking makes moves without a button reach Forward, so the page widget sees hovering too.
  viewport()->setMouseTracking(true);
  // paintEvent fills the whole viewport with the gradient, so Qt need not clear it first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  if (queue_) {
    // Drawn reports any page; only one that is in view is repainted, and only its own rectangle.
    connect(queue_, &TPageDrawQueue::Drawn, this, [this](int page, QSize, int) {
      if (PageInView(page).intersects(viewport()->rect())) viewport()->update(PageInView(page));
    });
  }
}

// The reset of the bars is quiet, so it emits no PageMostInViewChanged. The current page is
// clamped to the new count; e.g. page 12 with a new 5-page document becomes 5, and an empty one
// gives 0.
void TPageLayoutView::SetPages(const QList<QSizeF>& inches) {
  inches_ = inches;
  // Another document starts at the strip's start.
  quiet_ = true;
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  quiet_ = false;
  current_ = inches_.isEmpty() ? 0 : std::clamp(current_, 1, int(inches_.size()));
  mostInView_ = 0;
  Relayout();
}

void TPageLayoutView::SetLayout(TPageLayout layout, bool firstAlone) {
  layout_ = layout;
  firstAlone_ = firstAlone;
  Relayout();
}

void TPageLayoutView::SetScale(double dpi, qreal ratio, int quarterTurns) {
  // A non-positive dpi falls back to 96 and a ratio to 1; turns are brought into 0..3, e.g. -1
  // becomes 3.
  const double newDpi = dpi > 0 ? dpi : 96;
  const qreal newRatio = ratio > 0 ? ratio : 1;
  const int newTurns = ((quarterTurns % 4) + 4) % 4;
  // Set again as it stands each time the current page changes while
  // scrolling: nothing to lay out again then.
  if (newDpi == dpi_ && newRatio == ratio_ && newTurns == turns_ && places_.size() == inches_.size()) return;
  dpi_ = newDpi;
  ratio_ = newRatio;
  turns_ = newTurns;
  Relayout();
}

void TPageLayoutView::SetCurrentPage(int page) {
  // Only Two Pages lays out just the current spread, so only a move out of that spread needs a new
  // layout; otherwise only the page widget moves.
  if (page < 1 || page > inches_.size()) return;
  const bool newSpread = layout_ == TPageLayout::TwoPages && !Spread(current_).contains(page);
  current_ = page;
  if (newSpread) Relayout();
  PlacePageWidget();
}

QSize TPageLayoutView::PagePixels(int page) const {
  if (page < 1 || page > inches_.size()) return {};
  const QSizeF in = inches_[page - 1];
  // Inches times dpi, rounded and at least 1 pixel; odd turns swap the sides. E.g. 8.5 x 11 in at
  // 96 dpi gives 816 x 1056, turned 1056 x 816.
  QSize pixels(std::max(1, int(std::lround(in.width() * dpi_))), std::max(1, int(std::lround(in.height() * dpi_))));
  return turns_ % 2 ? pixels.transposed() : pixels;
}

QSize TPageLayoutView::PageUnits(int page) const {
  const QSize pixels = PagePixels(page);
  // Device pixels over the ratio, rounded up; the 1e-9 keeps an exact quotient from going up by
  // float error. E.g. at ratio 1.5, 816 gives 544 and 817 gives 545.
  return {int(std::ceil(pixels.width() / ratio_ - 1e-9)), int(std::ceil(pixels.height() / ratio_ - 1e-9))};
}

QList<int> TPageLayoutView::Spread(int page) const {
  if (page < 1 || page > inches_.size()) return {};
  if (layout_ == TPageLayout::Continuous || layout_ == TPageLayout::SinglePage) return {page};
  // With the cover alone, spreads are 1, 2-3, 4-5...; else 1-2, 3-4...
  const int shift = firstAlone_ ? 1 : 0;
  if (firstAlone_ && page == 1) return {1};
  // E.g. page 5 with the cover alone: ((5-1-1)/2)*2+1+1 = 4, spread 4-5; without it: ((5-1)/2)*2+1
  // = 5, spread 5-6. A last spread holds one page when the count runs out.
  const int first = ((page - 1 - shift) / 2) * 2 + 1 + shift;
  QList<int> spread{first};
  if (first + 1 <= inches_.size()) spread << first + 1;
  return spread;
}

void TPageLayoutView::Relayout() {
  // The bars' new ranges move the strip; that is no scroll of the user's.
  quiet_ = true;
  const int count = int(inches_.size());
  // Every place starts empty, so a page in no row (in Two Pages, all but the spread) has an empty
  // place, which the painting, the page widget and the requests treat as absent.
  places_ = QList<QRect>(count);
  const QList<QList<int>> rows = Rows(current_);
  // The widest row is found first so that each row can be centred in that width.
  int widest = 0;
  for (const QList<int>& row : rows) {
    int w = 0;
    for (int page : row) w += PageUnits(page).width();
    widest = std::max(widest, w + kGap * int(row.size() - 1));
  }
  int y = kGap;
  for (const QList<int>& row : rows) {
    int w = 0, h = 0;
    for (int page : row) {
      w += PageUnits(page).width();
      h = std::max(h, PageUnits(page).height());
    }
    w += kGap * int(row.size() - 1);
    int x = kGap + (widest - w) / 2;
    for (int page : row) {
      const QSize units = PageUnits(page);
      // A shorter page is centred vertically in its row's height.
      places_[page - 1] = QRect(QPoint(x, y + (h - units.height()) / 2), units);
      x += units.width() + kGap;
    }
    y += h + kGap;
  }
  // The strip has a gap on each side; y already ends with the gap after the last row.
  stripSize_ = QSize(widest + 2 * kGap, y);
  SyncBars();
  quiet_ = false;
  // After a layout the current page counts as the one in view, so a scroll emits only when another
  // page holds the most.
  mostInView_ = current_;
  PlacePageWidget();
  viewport()->update();
  RequestPictures();
}

QList<QList<int>> TPageLayoutView::Rows(int page) const {
  QList<QList<int>> rows;
  if (inches_.isEmpty()) return rows;
  // Two Pages shows only the current spread as one row; the other layouts put every spread one
  // under another, one page each.
  if (layout_ == TPageLayout::TwoPages) {
    rows << Spread(std::clamp(page, 1, int(inches_.size())));
    return rows;
  }
  for (int first = 1; first <= inches_.size();) {
    rows << Spread(first);
    first = rows.last().last() + 1;
  }
  return rows;
}

int TPageLayoutView::FitDpi(QSize room, bool wholePage, int page, qreal ratio, int quarterTurns,
                            const ViewGeometry::TBitmapLimits& limits) const {
  // The largest whole dpi at which each row of Rows(page) fits the room's width, and its height
  // too when wholePage. 1 when nothing fits or the room is empty.
  const QList<QList<int>> rows = Rows(page);
  if (rows.isEmpty() || room.isEmpty()) return 1;
  if (ratio <= 0) ratio = 1;
  const bool turned = quarterTurns % 2 != 0;
  int highest = std::numeric_limits<int>::max();
  for (const QList<int>& row : rows) {
    for (int p : row) {
      const QSizeF in = inches_[p - 1];
      // The upper bound is the lowest of the pages' MaxDpi values under limits.
      highest = std::min(highest, ViewGeometry::MaxDpi(in.width(), in.height(), limits));
    }
  }
  // A row's size in layout units at a resolution, as Relayout places it.
  const auto fits = [&](int dpi) {
    for (const QList<int>& row : rows) {
      qint64 across = qint64(kGap) * (row.size() - 1);
      qint64 down = 0;
      for (int p : row) {
        QSizeF in = inches_[p - 1];
        if (turned) in.transpose();
        // The same rounding as PagePixels and PageUnits (round, at least 1, over the ratio, up),
        // so the fit matches the places Relayout gives.
        across += qint64(std::ceil(std::max(1.0, std::round(in.width() * dpi)) / ratio - 1e-9));
        down = std::max(down, qint64(std::ceil(std::max(1.0, std::round(in.height() * dpi)) / ratio - 1e-9)));
      }
      if (across > room.width() || (wholePage && down > room.height())) return false;
    }
    return true;
  };
  // The sizes grow with the resolution: the last that fits, by halving.
  int low = 1, high = std::max(1, highest);
  if (!fits(low)) return 1;
  while (low < high) {
    // mid rounds up, so low = mid always moves on and the loop ends; e.g. with low 1 and high 2 it
    // tries 2.
    const int mid = low + (high - low + 1) / 2;
    if (fits(mid)) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

QRect TPageLayoutView::PagePlace(int page) const {
  if (page < 1 || page > places_.size()) return {};
  return places_[page - 1];
}

QSize TPageLayoutView::Room() const { return viewport()->size(); }

void TPageLayoutView::SyncBars() {
  // Which bars are needed depends on the room the other leaves.
  const QSize outer = size();
  // Each bar takes room from the other's direction, so the vertical need is checked, then the
  // horizontal given that, then the vertical again. E.g. a strip a little too tall gets a vertical
  // bar; its width can make the strip too wide, and the horizontal bar then takes height too.
  const int barW = verticalScrollBar()->sizeHint().width(), barH = horizontalScrollBar()->sizeHint().height();
  bool needV = stripSize_.height() > outer.height();
  bool needH = stripSize_.width() > outer.width() - (needV ? barW : 0);
  needV = stripSize_.height() > outer.height() - (needH ? barH : 0);
  const QSize room(outer.width() - (needV ? barW : 0), outer.height() - (needH ? barH : 0));
  horizontalScrollBar()->setRange(0, std::max(0, stripSize_.width() - room.width()));
  horizontalScrollBar()->setPageStep(std::max(1, room.width()));
  horizontalScrollBar()->setSingleStep(ViewGeometry::kScrollLinePixels);
  verticalScrollBar()->setRange(0, std::max(0, stripSize_.height() - room.height()));
  // A page step is one viewport, so paging moves by a screen.
  verticalScrollBar()->setPageStep(std::max(1, room.height()));
  verticalScrollBar()->setSingleStep(ViewGeometry::kScrollLinePixels);
}

QPoint TPageLayoutView::Scroll() const {
  // A strip smaller than the room is centred in it.
  const QSize room = viewport()->size();
  // E.g. with a 1000-wide room and an 800-wide strip, offX is 100 and the x returned is the bar
  // value minus 100.
  const int offX = std::max(0, (room.width() - stripSize_.width()) / 2);
  const int offY = std::max(0, (room.height() - stripSize_.height()) / 2);
  return {horizontalScrollBar()->value() - offX, verticalScrollBar()->value() - offY};
}

void TPageLayoutView::ScrollTo(QPoint strip, QPoint viewport) {
  // A jump lands on its page: the current page stays current even where
  // another one shows more of itself.
  const QPoint target = strip - viewport;
  // Quiet, so the jump emits no page change, and mostInView_ is then set to the current page for
  // the scrolls that follow.
  quiet_ = true;
  horizontalScrollBar()->setValue(target.x());
  verticalScrollBar()->setValue(target.y());
  quiet_ = false;
  mostInView_ = current_;
  PlacePageWidget();
}

int TPageLayoutView::PageMostInView() const {
  const QRect shown = viewport()->rect();
  int best = 0;
  qint64 bestArea = 0;
  for (int page = 1; page <= places_.size(); ++page) {
    const QRect part = PageInView(page).intersected(shown);
    const qint64 area = part.isEmpty() ? 0 : qint64(part.width()) * part.height();
    // Of equal shares the earlier page (Two Pages: the left of the spread).
    if (area > bestArea) {
      bestArea = area;
      best = page;
    }
  }
  return best;
}

int TPageLayoutView::PageAt(QPoint position) const {
  for (int page = 1; page <= places_.size(); ++page) {
    // The first page containing the point; 0 for the gaps between pages.
    if (PageInView(page).contains(position)) return page;
  }
  return 0;
}

void TPageLayoutView::PlacePageWidget() {
  if (!pageWidget_) return;
  const QRect place = PageInView(current_);
  // The widget is hidden when the current page has no place.
  if (place.isEmpty()) {
    pageWidget_->hide();
    return;
  }
  pageWidget_->setGeometry(place);
  pageWidget_->show();
}

void TPageLayoutView::RequestPictures() {
  if (!queue_ || !queue_->IsOpen() || places_.isEmpty()) return;
  // The queued requests are dropped first, so pages scrolled past are not drawn after the pages
  // now in view.
  queue_->CancelAll();
  const QRect shown = viewport()->rect();
  int first = 0, last = 0;
  for (int page = 1; page <= places_.size(); ++page) {
    if (!PageInView(page).intersects(shown)) continue;
    if (!first) first = page;
    last = page;
  }
  // No page in view: nothing is requested and the queue's view stays as it was.
  if (!first) return;
  // Over its bound the cache lets the pages farthest from these go first.
  queue_->SetView(first, last, kPagesAhead);
  const int rotation = turns_ * 90;
  for (int page = first; page <= last; ++page) queue_->Request(page, PagePixels(page), rotation, 0);
  // Pages in view get priority 0 and neighbours their distance; e.g. with pages 4-5 in view, 3 and
  // 6 get 1, 2 and 7 get 2. Pages without a place are skipped.
  for (int step = 1; step <= kPagesAhead; ++step) {
    if (last + step <= places_.size() && !PagePlace(last + step).isEmpty())
      queue_->Request(last + step, PagePixels(last + step), rotation, step);
    if (first - step >= 1 && !PagePlace(first - step).isEmpty())
      queue_->Request(first - step, PagePixels(first - step), rotation, step);
  }
}

void TPageLayoutView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect exposed = event->rect();
  TGradientBackground::PaintGradient(painter, viewport()->width(), viewport()->height(), painter.device()->depth());
  const int rotation = turns_ * 90;
  for (int page = 1; page <= places_.size(); ++page) {
    const QRect place = PageInView(page);
    if (place.isEmpty() || !place.intersects(exposed)) continue;
    // A dark frame one pixel outside the place.
    painter.fillRect(place.adjusted(-1, -1, 1, 1), QColor(60, 60, 60));
    bool exact = false;
    const QImage picture = queue_ ? queue_->Cached(page, PagePixels(page), rotation, &exact) : QImage();
    if (picture.isNull()) {
      // Its blank place until the picture comes.
      painter.fillRect(place, Qt::white);
      continue;
    }
    // The picture in the screen's own pixels, or another size scaled to the place.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !exact);
    const QSize pixels = PagePixels(page);
    // Drawn at pixels over the ratio, not at the rounded-up place, so an exact picture lands one
    // image pixel on one device pixel; e.g. 817 pixels at ratio 1.5 is 544.67 units inside a
    // 545-wide place.
    painter.drawImage(QRectF(place.topLeft(), QSizeF(pixels) / ratio_), picture);
  }
}

void TPageLayoutView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The bars' need and the pictures wanted both depend on the new size.
  SyncBars();
  PlacePageWidget();
  RequestPictures();
  emit Resized();
}

// The deltas are not used: the widget is placed anew and the whole viewport repainted. quiet_
// holds back the signal during moves made by the code.
void TPageLayoutView::scrollContentsBy(int, int) {
  PlacePageWidget();
  viewport()->update();
  RequestPictures();
  const int most = PageMostInView();
  if (!quiet_ && most != 0 && most != mostInView_) {
    mostInView_ = most;
    emit PageMostInViewChanged(most);
  }
}

void TPageLayoutView::StepScreen(int pixels) {
  const int from = verticalScrollBar()->value();
  if (layout_ == TPageLayout::TwoPages) {
    // A spread at a time: at its end the next (or previous) spread.
    const QList<int> spread = Spread(current_);
    // At the bottom of a spread, a forward step makes the next spread current and shows its top.
    // At the top, a backward step shows the previous spread from its bottom. The new page is
    // emitted directly, since the relayout already counts it as in view.
    if (pixels > 0 && from >= verticalScrollBar()->maximum() && spread.last() < inches_.size()) {
      SetCurrentPage(spread.last() + 1);
      verticalScrollBar()->setValue(0);
      emit PageMostInViewChanged(current_);
      return;
    }
    if (pixels < 0 && from <= 0 && spread.first() > 1) {
      SetCurrentPage(spread.first() - 1);
      verticalScrollBar()->setValue(verticalScrollBar()->maximum());
      emit PageMostInViewChanged(current_);
      return;
    }
  }
  int to = from + pixels;
  // A step that would pass a page's top stops there (the scroll where that
  // top meets the viewport's top).
  const int offY = from - Scroll().y();
  for (const QRect& place : places_) {
    const int top = place.top() - kGap / 2 + offY;
    if (pixels > 0 && top > from && top < to) to = top;
    if (pixels < 0 && top < from && top > to) to = top;
  }
  verticalScrollBar()->setValue(to);
}

void TPageLayoutView::ScrollBy(Qt::Orientation orientation, int pixels) {
  if (orientation == Qt::Horizontal) {
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + pixels);
    return;
  }
  // Two Pages goes through StepScreen to flip spreads and stop at page tops; the other layouts
  // scroll freely.
  if (layout_ == TPageLayout::TwoPages) {
    StepScreen(pixels);
    return;
  }
  verticalScrollBar()->setValue(verticalScrollBar()->value() + pixels);
}

void TPageLayoutView::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
  // Ctrl with the wheel zooms: the delta and the point are handed on.
  if (event->modifiers() & Qt::ControlModifier) {
    emit ZoomWheel(delta, event->position().toPoint());
    event->accept();
    return;
  }
  const int lines = std::max(1, QApplication::wheelScrollLines());
  // 120 is one notch: it moves by wheelScrollLines lines of kScrollLinePixels each, with qint64
  // against overflow. A small touchpad delta that rounds to 0 still moves one pixel its way.
  const int pixels = int(qint64(-delta) * lines * ViewGeometry::kScrollLinePixels / 120);
  // Sideways when the wheel turns only horizontally or Shift is held.
  const bool sideways = event->angleDelta().y() == 0 || (event->modifiers() & Qt::ShiftModifier);
  ScrollBy(sideways ? Qt::Horizontal : Qt::Vertical, pixels != 0 ? pixels : (delta > 0 ? -1 : 1));
  event->accept();
}

void TPageLayoutView::Pan(QPoint global) {
  // The bar values at the press plus the pointer's travel, the other way round. Global positions
  // keep the reference fixed while the view moves; this needs the left press to have recorded
  // both.
  const QPoint to = panScroll_ + panStart_ - global;
  horizontalScrollBar()->setValue(to.x());
  verticalScrollBar()->setValue(to.y());
}

void TPageLayoutView::PanBy(QPoint step) {
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step.x());
  verticalScrollBar()->setValue(verticalScrollBar()->value() - step.y());
}

void TPageLayoutView::SetCurrentPageWidget(TPageView* view) { pageWidget_ = view; }

void TPageLayoutView::Forward(QMouseEvent* event) {
  if (!pageWidget_) return;
  // The position is taken relative to the current page, so events over other pages still reach its
  // widget, with coordinates outside it. A double-click arrives as a press.
  const QPointF local = event->position() - QPointF(PageInView(current_).topLeft());
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: pageWidget_->Press(event->button(), local); break;
    case QEvent::MouseMove: pageWidget_->Move(event->buttons(), local); break;
    case QEvent::MouseButtonRelease: pageWidget_->Release(event->button(), local); break;
    default: break;
  }
}

void TPageLayoutView::mousePressEvent(QMouseEvent* event) {
  const int page = PageAt(event->position().toPoint());
  // A press on another page makes it the window's concern, except with the back and forward
  // buttons.
  if (page != 0 && page != current_ && event->button() != Qt::BackButton && event->button() != Qt::ForwardButton)
    emit PagePressed(page);
  if (event->button() == Qt::LeftButton) {
    panStart_ = event->globalPosition().toPoint();
    panScroll_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
  }
  Forward(event);
  event->accept();
}

void TPageLayoutView::mouseMoveEvent(QMouseEvent* event) {
  Forward(event);
  event->accept();
}

void TPageLayoutView::mouseReleaseEvent(QMouseEvent* event) {
  Forward(event);
  event->accept();
}

void TPageLayoutView::leaveEvent(QEvent* event) {
  QAbstractScrollArea::leaveEvent(event);
  // The page widget is told that the mouse has left.
  if (pageWidget_) pageWidget_->Leave();
}
