// SPDX-License-Identifier: Apache-2.0
// How the open document is laid out and sized in the page area: the page
// layout (one page, or the strip of pages), the fit mode and zoom, the
// view's quarter turns, the resolution the page is drawn at, and where the
// page lies in the area (placing, panning, the room it is seen in). The
// commands of the View menu that size the page (Fit Page, Zoom In, Rotate,
// Page Layout, ...) are this controller's; it keeps their state and works on
// the window's page view and strip, which it reaches through TZoomLayoutHost.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>

#include "app/DocumentPlaces.h"
#include "app/ViewGeometry.h"
#include "app/ViewZoom.h"

class QImage;
class QMainWindow;
class QScrollBar;
class QString;
class QToolBar;
class TKestrel;
class TPageArea;
class TPageLayoutView;
class TPageView;
class TViewerDialogs;
struct TViewerSettings;

// What sizing and placing the page needs of the window that shows it.
class TZoomLayoutHost {
 public:
  // ---- The document shown ----
  // The engine of the open document (null while there is none).
  virtual TKestrel* PageEngine() const = 0;
  // A document is open, and its page is shown in the page area (not the
  // slide show's first moments); the slide show runs.
  virtual bool DocumentOpen() const = 0;
  virtual bool PagePictureShown() const = 0;
  virtual bool SlideShowRunning() const = 0;
  // The current page (from 1).
  virtual int ShownPageNumber() const = 0;
  // The bitmap size of the page as first drawn when the document was opened.
  virtual QSize OpenPictureSize() const = 0;
  virtual const ViewGeometry::TBitmapLimits& PageBitmapLimits() const = 0;
  // The last draw of the page gave pixels.
  virtual bool LastDrawSucceeded() const = 0;

  // ---- Widgets (null where there is none now) ----
  virtual TPageView* PageViewWidget() const = 0;
  // The page area, null once the slide show has started.
  virtual TPageArea* PageAreaWidget() const = 0;
  virtual TPageLayoutView* LayoutViewWidget() const = 0;
  virtual QToolBar* MainToolBarWidget() const = 0;
  // The scroll bars beside the page: through the pages, the area's own
  // (up and down) and across.
  virtual QScrollBar* PagesScrollBar() const = 0;
  virtual QScrollBar* PageAreaScrollBar() const = 0;
  virtual QScrollBar* AcrossScrollBar() const = 0;
  virtual TViewerDialogs& Dialogs() = 0;

  // ---- The page's picture ----
  // The displayed bitmap, drawn now when a stand-in is shown; replaced by a
  // turned copy of itself.
  virtual const QImage& DisplayedPicture() = 0;
  virtual void ReplaceDisplayedPicture(const QImage& picture) = 0;
  // Draws the selected page at the view's resolution into the page view.
  virtual bool RenderSelectedPage() = 0;
  // The displayed bitmap kept as the clean page the crop outline goes on.
  virtual void StoreCleanPage() = 0;
  // The find highlights put on the picture again.
  virtual void ShowFindHighlights() = 0;

  // ---- Around the page ----
  virtual void ShowStatus(const QString& text, bool quiet = false) = 0;
  // What the status bar says when nothing is going on.
  virtual QString ReadyStatus() const = 0;
  virtual void PlaceSlideShow() = 0;
  virtual void PlacePageScrollBar() = 0;
  virtual void SyncBoxScrollBar() = 0;
  // The open document in the strip, or back in the one-page view.
  virtual void ShowDocumentInLayout() = 0;
  // The View menu's layout items ticked for layout and first-page-alone.
  virtual void ShowPageLayoutChoice(int layout, bool firstAlone) = 0;

  // ---- The crop tool, which a zoom in turns off ----
  virtual bool CropToolOn() const = 0;
  // The crop area let go of (it is not carried through the next draw).
  virtual void ForgetCropArea() = 0;
  virtual void CropToolOff() = 0;
  virtual QPoint SelectionAnchor() const = 0;
  virtual QPoint SelectionCorner() const = 0;
  virtual void MoveSelection(QPoint anchor, QPoint corner) = 0;

 protected:
  ~TZoomLayoutHost() = default;
};

class TZoomAndLayout {
 public:
  // host and window are the same window: the window is sized and asked
  // for its resolution and as the dialogs' parent; settings hold the
  // layout. All three outlive the controller.
  TZoomAndLayout(TZoomLayoutHost& host, QMainWindow& window, TViewerSettings& settings)
      : host_(host), window_(window), settings_(settings) {}

  // The room the one-page view leaves at the right of the page for its scroll bar.
  static constexpr int kScrollBarRoom = 24;

  // ---- State ----
  // The fit mode and zoom of the page shown.
  TViewZoom& Zoom() { return zoom_; }
  const TViewZoom& Zoom() const { return zoom_; }
  // The resolution the page is shown at (screen pixels per inch).
  int Dpi() const { return dpi_; }
  void SetDpi(int dpi) { dpi_ = dpi; }
  // Quarter turns counter-clockwise of the displayed page against the page
  // as drawn; 0 after every draw of the one-page view.
  int QuarterTurns() const { return quarterTurns_; }
  void SetQuarterTurns(int turns) { quarterTurns_ = turns; }
  // The displayed bitmap's size before the view was turned.
  QSize UnturnedSize() const { return unturnedSize_; }
  void SetUnturnedSize(QSize size) { unturnedSize_ = size; }
  // The page area's size when the page was last fitted to it.
  QSize FittedBoxSize() const { return fittedBoxSize_; }
  // The leftmost place the page may be panned to (negative when it is wider than the area).
  int PanLeftLimit() const { return panMinLeft_; }

  // ---- Fit, zoom and rotation ----
  // The page drawn again for the page area's size in the fit mode, or at
  // the zoom's size.
  void FitPageToWindow();
  void FitPage();
  void FitWidth();
  void ActualSize();
  void ZoomIn();
  void ZoomOut();
  void ZoomTo();
  // One step of zoom in (direction 1) or out (-1) from the current size, and
  // back to the current fit mode's size.
  void ZoomStep(int direction);
  void ZoomToFit();
  // Ctrl+wheel or Ctrl+plus and minus: one zoom step about a point of the
  // page area (the pointer, or the area's centre), which stays where it was.
  void ZoomStepAbout(int direction, QPoint about);
  void RotateDisplayedPage(int angle);
  // The just opened document fitted or zoomed as place says (null: fit width).
  void FitAsPlace(const TDocumentPlaces::TPlace* place);

  // ---- Layout ----
  // The strip shows the open document (not in the slide show, not in Single Page).
  bool LayoutShown() const;
  // The layout chosen in the menu: kept in the settings, the view rebuilt
  // around the current page.
  void SetPageLayout(int layout, bool firstAlone);

  // ---- Sizes and places ----
  // Bitmap pixels per layout unit of the page view: the screen's own pixels.
  qreal PixelRatio() const;
  // The resolution that fits the page into the page view in the current fit mode.
  int ControlDpi();
  // Asks the engine for the selected page's size in inches as it is drawn.
  double PageWidthInches();
  double PageHeightInches();
  QSize FittedSize() const;
  // The room the strip fits its pages to: the page area less the strip's
  // vertical bar and the gaps around the pages (layout units).
  QSize LayoutRoom() const;
  // The shown page's rectangle in the page area, and the part of the area it
  // is shown in (left of the page scroll bar).
  QRect ShownPageRect() const;
  QSize PageRoom() const;
  // Moves the page so that its left and top edges lie at left and top in the
  // page area, kept within what can be scrolled; a page smaller than the room
  // on an axis is centred on it.
  void PlacePage(int left, int top);
  // How far a drag may pan the page in the one-page view, for its size now.
  void SetPanLimits();
  // Pans the page as a drag with the crop tool off from one point of the
  // page view to another does.
  void PanPage(QPoint from, QPoint to);

 private:
  TZoomLayoutHost& host_;
  QMainWindow& window_;
  TViewerSettings& settings_;
  TViewZoom zoom_;
  int dpi_ = 96;
  int quarterTurns_ = 0;
  QSize unturnedSize_;
  QSize fittedBoxSize_;
  int panMinLeft_ = 0, panMinTop_ = 0;
};
