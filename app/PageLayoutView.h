// SPDX-License-Identifier: Apache-2.0
// The pages of a document laid out as one scrolled strip: one page under the
// other, or two side by side.
#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSizeF>

#include "app/ViewGeometry.h"

class TPageDrawQueue;
class TPageView;

// How the pages stand (the PageLayout setting).
enum class TPageLayout { SinglePage = 0, Continuous = 1, TwoPages = 2, TwoPagesContinuous = 3 };

// A scroll area over the places of all pages, with real scroll bars. Every
// page has its place at once, blank and of the right size; its picture comes
// from the draw queue (the pages in view first, then their neighbours), and
// until the picture of the right size is there a picture of another size
// stands in, scaled. One widget, the view of the current page, is kept over
// that page's place: the window draws the crop outline and the found text on
// it as it does in the one-page view. Mouse input over the pages goes to the
// view as its own, in its coordinates, so that the window handles a press
// on any page as one on the current page.
class TPageLayoutView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // Gap between pages and around them, in layout units.
  static constexpr int kGap = 8;

  TPageLayoutView(QWidget* parent, TPageDrawQueue* queue);

  // The pages' sizes in inches as drawn (before the view's turn); empty for none.
  void SetPages(const QList<QSizeF>& inches);
  // Continuous, or two pages (side by side a spread at a time, or all
  // spreads one under the other); firstAlone keeps page 1 alone as a cover.
  void SetLayout(TPageLayout layout, bool firstAlone);
  TPageLayout Layout() const { return layout_; }
  // Device pixels per inch the pages are drawn at, device pixels per layout
  // unit, and the view's turn in quarter turns clockwise.
  void SetScale(double dpi, qreal ratio, int quarterTurns);
  double Dpi() const { return dpi_; }
  // The view kept over the current page.
  void SetCurrentPageWidget(TPageView* view);
  void SetCurrentPage(int page);
  int CurrentPage() const { return current_; }

  // A page's place in the strip (layout units), and in the viewport.
  QRect PagePlace(int page) const;
  QRect PageInView(int page) const { return PagePlace(page).translated(-Scroll()); }
  // A page's size in device pixels at the scale set.
  QSize PagePixels(int page) const;
  // The highest resolution at which the pages fit a room (layout units,
  // without the gaps around the strip) at ratio device pixels per unit,
  // turned quarterTurns: every row across (a page, or a spread with the gap
  // inside it), and with wholePage down as well. The rows are all the
  // strip's, but in Two Pages the one spread of page that is shown, so that
  // no page of the strip is ever wider than the room. At least 1, and never
  // above what keeps each page within the bitmap limits.
  int FitDpi(QSize room, bool wholePage, int page, qreal ratio, int quarterTurns,
             const ViewGeometry::TBitmapLimits& limits = {}) const;
  // The page whose place shows the most of itself in the viewport (0: none).
  int PageMostInView() const;
  // The page at a viewport position (0: none).
  int PageAt(QPoint position) const;
  QPoint Scroll() const;
  // Scrolls so that the strip's point lands at the viewport's point, as far
  // as the strip allows.
  void ScrollTo(QPoint strip, QPoint viewport = {});
  // The size of the room pages are fitted to (the viewport without its bars).
  QSize Room() const;
  // The spread (the page and its neighbour) page stands in; in Two Pages the
  // spread shown.
  QList<int> Spread(int page) const;
  // Scrolls by pixels (negative: on down), stopping at the top of the next
  // (or previous) page's place when a step would pass it. Two Pages, a spread
  // at a time, turns the spread at the end.
  void StepScreen(int pixels);
  // One wheel notch's pixels along an axis; at the end of the strip nothing happens.
  void ScrollBy(Qt::Orientation orientation, int pixels);
  // A drag that pans with the crop tool off: the strip follows the pointer
  // (global position) from where the left button went down.
  void Pan(QPoint global);
  // The strip moved as a drag of step (layout units) would move it.
  void PanBy(QPoint step);

 signals:
  // The page most in view changed while scrolling.
  void PageMostInViewChanged(int page);
  // A press on another page than the current one (before Pressed is sent).
  void PagePressed(int page);
  // A wheel turn with Ctrl held, about a point of the viewport.
  void ZoomWheel(int delta, QPoint about);
  void Resized();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void Relayout();
  void SyncBars();
  void PlacePageWidget();
  void RequestPictures();
  QSize PageUnits(int page) const;
  // The rows of pages side by side: all of them, or in Two Pages the spread of page.
  QList<QList<int>> Rows(int page) const;
  // A mouse event over the viewport handed to the current page's view, in its units.
  void Forward(QMouseEvent* event);

  TPageDrawQueue* queue_;
  QList<QSizeF> inches_;
  QList<QRect> places_;
  QSize stripSize_;
  TPageLayout layout_ = TPageLayout::Continuous;
  bool firstAlone_ = true;
  double dpi_ = 96;
  qreal ratio_ = 1;
  int turns_ = 0;
  int current_ = 0;
  int mostInView_ = 0;
  // Set while the strip moves by the program's hand, not the user's.
  bool quiet_ = false;
  QPointer<TPageView> pageWidget_;
  // Where the left button went down (global) and the scroll then.
  QPoint panStart_, panScroll_;
};
