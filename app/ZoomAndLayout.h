// SPDX-License-Identifier: Apache-2.0
// How the open document is laid out and sized in the page area: the page
// layout (one page, or the strip of pages), the fit mode and zoom, the
// view's quarter turns, the resolution the page is drawn at, and where the
// page lies in the area (placing, panning, the room it is seen in). The
// commands of the View menu that size the page (Fit Page, Zoom In, Rotate,
// Page Layout, ...) are this controller's; it keeps their state and works on
// the window's page view and strip.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>

#include "app/DocumentPlaces.h"
#include "app/ViewZoom.h"

class TMainWindow;

class TZoomAndLayout {
 public:
  explicit TZoomAndLayout(TMainWindow& window) : window_(window) {}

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
  TMainWindow& window_;
  TViewZoom zoom_;
  int dpi_ = 96;
  int quarterTurns_ = 0;
  QSize unturnedSize_;
  QSize fittedBoxSize_;
  int panMinLeft_ = 0, panMinTop_ = 0;
};
