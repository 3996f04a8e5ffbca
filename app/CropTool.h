// SPDX-License-Identifier: Apache-2.0
// The crop tool: whether it is on, the selection dragged on the displayed
// bitmap with its marching-ants outline, the crop area kept on its page and
// the adjust window's choices, and the tool's commands (the crop button, the
// pointer and the arrow keys on the page, Trim to ink). It keeps the crop
// area in page points as the selection moves, so that the area stays with
// its page as the view zooms, turns, scrolls or shows other pages.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QtCore/qnamespace.h>
#include <QtGlobal>
#include <utility>

#include "api/KestrelCropArea.h"

class QString;
class TKestrel;
class TPageLayoutView;
class TPageView;
class TZoomAndLayout;
struct TViewerSettings;

// What the crop tool needs of the window: the page shown, its bitmap and how
// the view draws and turns it, the page view the outline is drawn on, the
// crop button, the outline's timer and the status bar.
class TCropHost {
 public:
  // The engine of the open document, and the current page (from 1).
  virtual TKestrel* PageEngine() const = 0;
  virtual bool DocumentOpen() const = 0;
  virtual int ShownPageNumber() const = 0;
  // The size of the displayed bitmap as it stands (not drawn again).
  virtual QSize ShownPictureSize() const = 0;
  // The view's resolution, quarter turns and unturned bitmap size.
  virtual TZoomAndLayout& ZoomAndLayout() const = 0;
  // The page view (null before it is made) and the strip of pages.
  virtual TPageView* PageViewWidget() const = 0;
  virtual TPageLayoutView* LayoutViewWidget() const = 0;
  // The crop button: whether it is checked, and checking it (without its command).
  virtual bool CropButtonChecked() const = 0;
  virtual void CheckCropButton(bool checked) = 0;
  // The timer that moves the marching ants: started every interval ms, stopped.
  virtual void StartOutlineTimer(int interval) = 0;
  virtual void StopOutlineTimer() = 0;
  // The status bar's first panel: said (and painted at once), set, and what
  // it says when nothing is going on.
  virtual void ShowStatus(const QString& text, bool quiet = false) = 0;
  virtual void SetPanelStatus(const QString& text) = 0;
  virtual QString ReadyStatus() const = 0;

 protected:
  ~TCropHost() = default;
};

class TCropTool {
 public:
  // settings keep the adjust window's output resolution; settings and host
  // outlive the tool.
  TCropTool(TViewerSettings& settings, TCropHost& host) : settings_(settings), host_(host) {}

  // ---- On or off ----
  bool IsOn() const { return on_; }
  // 1 on, 0 off (the crop button's tag).
  int State() const { return on_ ? 1 : 0; }
  void SetOn(bool on) { on_ = on; }

  // ---- The selection: anchor and moving corner in displayed-bitmap pixels ----
  QPoint Anchor() const { return anchor_; }
  QPoint Corner() const { return corner_; }
  // The selection set, and the crop area kept on its page from it: the way a
  // test makes a selection of exact pixels without dragging.
  void SetSelection(QPoint anchor, QPoint corner);
  // The selection's outline placed where the crop area already is: the area
  // stays as kept.
  void SetShownSelection(QPoint anchor, QPoint corner) {
    anchor_ = anchor;
    corner_ = corner;
  }
  void ClearSelection() { anchor_ = corner_ = QPoint(); }
  // The selection has no width or no height.
  bool SelectionEmpty() const { return anchor_.x() == corner_.x() || anchor_.y() == corner_.y(); }
  // The normalised selection in displayed-bitmap pixels.
  QRect Rect() const;

  // ---- Dragging and the arrow keys (points in displayed-bitmap pixels) ----
  // A press at p: on a handle (within handleReach) or inside the area it takes
  // hold of the area, elsewhere (or with another button than the left) a new
  // area starts there.
  void Press(QPoint p, int handleReach, bool leftButton);
  // The pointer dragged to p since the press.
  void DragTo(QPoint p);
  // The area moved by step, or with resize its right or bottom edge; an area
  // is never sized away to nothing.
  void Nudge(QPoint step, bool resize);

  // ---- The crop area and the displayed bitmap's pixels ----
  // The crop area kept again from the selection (none while the tool is off,
  // the selection empty or no resolution known).
  void KeepAreaOnItsPage();
  // The kept crop area's outline on the current page; no selection when the
  // area is on another page.
  void PlaceAreaOnPage();
  // Displayed-bitmap pixels to the crop area on the current page, as the
  // engine's crop calls take it.
  TKestrelCropArea AreaOfShownPixels(const QRect& shown) const;
  // An area back to displayed-bitmap pixels: rounded, or outward to the
  // whole pixels that hold it.
  QRect ShownPixelsOfArea(const TKestrelCropArea& area, bool outward) const;

  // ---- Marching ants: the pattern value the next outline starts from ----
  quint8 AntsPhase() const { return antsPhase_; }
  void SetAntsPhase(quint8 phase) { antsPhase_ = phase; }

  // ---- The crop area kept on its page (on page 0: none) ----
  TKestrelCropArea& Area() { return area_; }
  const TKestrelCropArea& Area() const { return area_; }

  // ---- The tool's commands ----
  // The crop button (or its menu item) pressed: the tool on or off as the
  // button now stands; on, it waits for an area to be dragged.
  void OnCropButton();
  // The tool off when its selection has no width or height.
  void DropEmptySelection();
  // A press or a move of the pointer on the page view (in its coordinates):
  // a handle resizes the area, its inside moves it, elsewhere a new one is
  // drawn; without a button the pointer shows what a press would take hold
  // of. False, and nothing done, while the tool is off.
  bool PagePressed(Qt::MouseButton button, QPointF position);
  bool PagePointerMoved(Qt::MouseButtons buttons, QPointF position);
  // The marching ants' next step.
  void OnSelectionTimer();
  // The outline on the page view: taken off, shown as the selection stands,
  // and the part of the view it covers painted again.
  void RestoreCleanPage();
  void ShowSelectionOutline();
  void InvalidateSelectionOutline();
  // Trim to ink: the crop area shrinks to the box of what the page draws in
  // it other than white, plus the TrimPadding setting's points (the box may
  // reach past the area by the padding, never past the page); an area with
  // nothing drawn in it stays as it was. The status bar says which.
  void TrimCropAreaToInk();
  // The pointer over the crop area for what a press would take hold of (CropGeometry::TCropHold).
  static Qt::CursorShape CropHoldCursor(int hold);
  // The arrow keys on a crop area: moved by step (bitmap pixels), or with
  // resize its right or bottom edge; false when there is no area to move.
  bool NudgeCropArea(QPoint step, bool resize);
  // The kept crop area put back on the view, as whenever the page is drawn anew.
  void PlaceCropAreaOnPage();
  // The crop area (inCropArea) or else the whole page as drawn, turned as
  // the view is and then by extraQuarterTurns counter-clockwise: the value
  // the engine's crop, text and trim calls take.
  TKestrelCropArea ViewCropArea(bool inCropArea, int extraQuarterTurns = 0) const;
  // The resolution a crop is drawn at as a picture: the adjust window's,
  // and never less than the view's.
  int CropPictureDpi() const;

  // ---- The adjust window's choices ----
  // Kept until the program ends (the output resolution in the settings file
  // as well, for Copy as image): the mode (0 resolution, 1 zoom level, 2
  // pixel size), the output resolution (0 until chosen), the zoom, the pixel
  // size and which side it is based on, and the quarter turns to apply.
  struct TAdjustChoices {
    int mode = 0, outputDpi = 0, zoomPercent = 0, pixelWidth = 0, pixelHeight = 0, quarterTurns = 0;
    bool basedOnHeight = false;
  };
  const TAdjustChoices& AdjustChoices() const { return adjust_; }
  void KeepAdjustChoices(const TAdjustChoices& choices);
  // The output resolution as the settings file had it at start.
  void LoadOutputDpi();
  // The quarter turns of the adjust window, back to none for a new document.
  void ForgetAdjustTurns() { adjust_.quarterTurns = 0; }

 private:
  TViewerSettings& settings_;
  TCropHost& host_;
  bool on_ = false;
  QPoint anchor_, corner_;
  // What the last press took hold of (CropGeometry::TCropHold), where, and
  // the selection then.
  int hold_ = 0;
  QPoint press_;
  std::pair<QPoint, QPoint> atPress_;
  quint8 antsPhase_ = 128;
  TKestrelCropArea area_{.Page = 0};
  TAdjustChoices adjust_;
};
