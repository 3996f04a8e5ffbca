// SPDX-License-Identifier: Apache-2.0
// The crop tool: its button, the selection followed through drags and the
// arrow keys with its marching-ants outline, the crop area kept in page
// points, Trim to ink, and the adjust choices with the output resolution
// kept in the settings.

#include "app/CropTool.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QString>
#include <QtMath>
#include <algorithm>

#include "app/CropGeometry.h"
#include "app/PageLayoutView.h"
#include "app/PageView.h"
#include "app/ViewGeometry.h"
#include "app/ViewerSettings.h"
#include "app/ZoomAndLayout.h"
#include "api/Kestrel.h"

namespace {

constexpr int kAntsInterval = 440;  // ms between two steps of the marching ants

}  // namespace

// adjust_ keeps the value as given; only the settings copy is held at 0 or more.
void TCropTool::KeepAdjustChoices(const TAdjustChoices& choices) {
  adjust_ = choices;
  settings_.OutputDpi = std::max(adjust_.outputDpi, 0);
}

// A negative stored value reads as 0, which means no output resolution has been chosen.
void TCropTool::LoadOutputDpi() { adjust_.outputDpi = std::max(settings_.OutputDpi, 0); }

QRect TCropTool::Rect() const { return CropGeometry::NormalizeRect(anchor_, corner_); }

void TCropTool::SetSelection(QPoint anchor, QPoint corner) {
  SetShownSelection(anchor, corner);
  KeepAreaOnItsPage();
}

// Only the left button can take hold of the area; any other button starts a new, empty selection
// at p. Because that selection is empty, KeepAreaOnItsPage sets area_.Page to 0.
void TCropTool::Press(QPoint p, int handleReach, bool leftButton) {
  hold_ = leftButton ? CropGeometry::CropHoldAt(anchor_, corner_, p, handleReach) : int(CropGeometry::kHoldNothing);
  press_ = p;
  atPress_ = {anchor_, corner_};
  if (hold_ == CropGeometry::kHoldNothing) SetShownSelection(p, p);
  KeepAreaOnItsPage();
}

// With nothing held, the anchor stays at the press point and only the corner follows. Otherwise
// the offset from the press is applied to the selection saved at the press, so each move starts
// from the same place.
void TCropTool::DragTo(QPoint p) {
  if (hold_ == CropGeometry::kHoldNothing) {
    corner_ = p;
  } else {
    const auto [anchor, corner] =
        CropGeometry::HeldAreaMoved(atPress_.first, atPress_.second, hold_, p - press_, host_.ShownPictureSize());
    SetShownSelection(anchor, corner);
  }
  KeepAreaOnItsPage();
}

void TCropTool::Nudge(QPoint step, bool resize) {
  // Resizing moves the right or bottom edge; the top-left corner stays.
  const int hold = !resize ? int(CropGeometry::kHoldMove) : step.x() != 0 ? int(CropGeometry::kHoldRight)
                                                                          : int(CropGeometry::kHoldBottom);
  const auto [anchor, corner] = CropGeometry::HeldAreaMoved(anchor_, corner_, hold, step, host_.ShownPictureSize());
  // A step that would leave no width or height is dropped, and the selection stays as it was.
  if (anchor.x() == corner.x() || anchor.y() == corner.y()) return;
  SetSelection(anchor, corner);
}

void TCropTool::KeepAreaOnItsPage() {
  const QRect shown = Rect();
  // Page 0 is the mark for no kept area; the area is kept only when all four conditions pass.
  if (!on_ || shown.width() == 0 || shown.height() == 0 || host_.ZoomAndLayout().Dpi() <= 0) {
    area_.Page = 0;
    return;
  }
  area_ = AreaOfShownPixels(shown);
}

void TCropTool::PlaceAreaOnPage() {
  if (area_.Page != host_.ShownPageNumber()) {
    // Another page: no area on it; the kept one comes back with its page.
    ClearSelection();
    return;
  }
  // Rounded, not outward: the outline comes back as close as it can to the pixels that made the
  // area.
  const QRect shown = ShownPixelsOfArea(area_, false);
  const QSize picture = host_.ShownPictureSize();
  // The outline is clamped to the last pixel of the bitmap. For example, on an 800-pixel-wide
  // picture an area that ends at pixel 812 gets its corner at x 799.
  const int maxX = std::max(0, picture.width() - 1), maxY = std::max(0, picture.height() - 1);
  SetShownSelection(
      QPoint(std::clamp(shown.x(), 0, maxX), std::clamp(shown.y(), 0, maxY)),
      QPoint(std::clamp(shown.x() + shown.width(), 0, maxX), std::clamp(shown.y() + shown.height(), 0, maxY)));
}

TKestrelCropArea TCropTool::AreaOfShownPixels(const QRect& shown) const {
  // The displayed bitmap is the page drawn upright and then turned whole:
  // its pixels go back onto the upright page, whose points the engine turns
  // as the view is.
  const TZoomAndLayout& view = host_.ZoomAndLayout();
  const QRect upright =
      view.QuarterTurns() != 0 ? CropGeometry::ToUnturned(shown, view.QuarterTurns(), view.UnturnedSize()) : shown;
  // Pixels to points: at 144 dpi, k is 0.5, so a selection at x 100 and 60 pixels wide becomes
  // Left 50 and Width 30.
  const double k = view.Dpi() > 0 ? 72.0 / view.Dpi() : 0;
  const TKestrelCropArea area{host_.ShownPageNumber(), upright.x() * k,       upright.y() * k,
                              upright.width() * k,     upright.height() * k, 0};
  return host_.PageEngine()->TurnCropArea(area, CropGeometry::ViewRotationOf(view.QuarterTurns()));
}

QRect TCropTool::ShownPixelsOfArea(const TKestrelCropArea& area, bool outward) const {
  const TZoomAndLayout& view = host_.ZoomAndLayout();
  // Turning to rotation 0 brings the area back to the upright page, where its points scale
  // straight to pixels.
  const TKestrelCropArea upright = host_.PageEngine()->TurnCropArea(area, 0);
  const double k = view.Dpi() / 72.0;
  const double left = upright.Left * k, top = upright.Top * k;
  const double right = (upright.Left + upright.Width) * k, bottom = (upright.Top + upright.Height) * k;
  // Outward example at k 1: Left 10.4 and right edge 20.2 give pixels 10 through 20, which is 11
  // wide. Rounded, the same area gives x 10 and width 10.
  const QRect pixels = outward ? QRect(QPoint(qFloor(left), qFloor(top)), QPoint(qCeil(right) - 1, qCeil(bottom) - 1))
                               : QRect(qRound(left), qRound(top), qRound(upright.Width * k), qRound(upright.Height * k));
  return view.QuarterTurns() != 0 ? CropGeometry::ToTurned(pixels, view.QuarterTurns(), view.UnturnedSize())
                                  : pixels;
}

// ---- The tool's commands ----

void TCropTool::OnCropButton() {
  // The tool follows the button's checked state rather than toggling itself.
  on_ = host_.CropButtonChecked();
  TPageView* view = host_.PageViewWidget();
  if (!on_) {
    area_.Page = 0;
    // Both views lose their cursor, because PagePointerMoved may have set it on either one.
    view->unsetCursor();
    if (TPageLayoutView* strip = host_.LayoutViewWidget()) strip->viewport()->unsetCursor();
    host_.StopOutlineTimer();
    RestoreCleanPage();
    host_.SetPanelStatus(host_.ReadyStatus());
    return;
  }
  host_.SetPanelStatus(QCoreApplication::translate("TMainWindow", "Select an area to crop."));
  ClearSelection();
  area_.Page = 0;
  // Each time the tool is turned on, the ants start from the same phase as a newly made tool.
  antsPhase_ = 128;
  ShowSelectionOutline();
  host_.StartOutlineTimer(kAntsInterval);
}

void TCropTool::DropEmptySelection() {
  if (on_ && SelectionEmpty()) {
    // CheckCropButton does not run the button's command, so OnCropButton is called here to turn
    // the tool off.
    host_.CheckCropButton(false);
    OnCropButton();
  }
}

bool TCropTool::PagePressed(Qt::MouseButton button, QPointF position) {
  if (!on_) return false;
  // A right press opens the popup menu, whose commands act on the rectangle:
  // it must stay as it is.
  if (button == Qt::RightButton) return true;
  // The old outline's part of the view is invalidated before the press changes it, and the new
  // outline is shown after, so no trace of the old one is left.
  InvalidateSelectionOutline();
  const TPageView& view = *host_.PageViewWidget();
  Press(CropGeometry::MouseToBitmap(view.ToBitmap(position), host_.ShownPictureSize()), view.HandleReach(),
        button == Qt::LeftButton);
  ShowSelectionOutline();
  return true;
}

bool TCropTool::PagePointerMoved(Qt::MouseButtons buttons, QPointF position) {
  if (!on_) return false;
  TPageView* view = host_.PageViewWidget();
  if (!(buttons & Qt::LeftButton)) {
    // The pointer says what a press there would do.
    const int hold = CropGeometry::CropHoldAt(anchor_, corner_, view->ToBitmap(position), view->HandleReach());
    // The cursor goes on the widget that is actually under the pointer: the strip's viewport while
    // the layout is shown, otherwise the page view.
    QWidget* under = host_.ZoomAndLayout().LayoutShown() ? host_.LayoutViewWidget()->viewport()
                                                         : static_cast<QWidget*>(view);
    if (hold == CropGeometry::kHoldNothing) {
      under->unsetCursor();  // a new area is drawn from here
    } else {
      under->setCursor(CropHoldCursor(hold));
    }
    return true;
  }
  InvalidateSelectionOutline();
  DragTo(CropGeometry::MouseToBitmap(view->ToBitmap(position), host_.ShownPictureSize()));
  ShowSelectionOutline();
  return true;
}

Qt::CursorShape TCropTool::CropHoldCursor(int hold) {
  using namespace CropGeometry;
  // Holds are bit flags, so a corner is an edge pair. Top-left and bottom-right share one diagonal
  // cursor, top-right and bottom-left the other.
  switch (hold) {
    case kHoldLeft | kHoldTop:
    case kHoldRight | kHoldBottom: return Qt::SizeFDiagCursor;
    case kHoldRight | kHoldTop:
    case kHoldLeft | kHoldBottom: return Qt::SizeBDiagCursor;
    case kHoldLeft:
    case kHoldRight: return Qt::SizeHorCursor;
    case kHoldTop:
    case kHoldBottom: return Qt::SizeVerCursor;
    case kHoldMove: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

bool TCropTool::NudgeCropArea(QPoint step, bool resize) {
  if (!on_ || SelectionEmpty() || host_.ShownPictureSize().isEmpty()) return false;
  InvalidateSelectionOutline();
  Nudge(step, resize);
  ShowSelectionOutline();
  return true;
}

void TCropTool::PlaceCropAreaOnPage() {
  // area_.Page below 1 means no area is kept, so there is nothing to place.
  if (!on_ || area_.Page < 1 || host_.ZoomAndLayout().Dpi() <= 0 || !host_.PageViewWidget()) return;
  InvalidateSelectionOutline();
  PlaceAreaOnPage();
  ShowSelectionOutline();
}

void TCropTool::OnSelectionTimer() {
  antsPhase_ = CropGeometry::NextAntsPhase(antsPhase_);
  ShowSelectionOutline();
}

void TCropTool::RestoreCleanPage() { host_.PageViewWidget()->SetOutline(false, anchor_, corner_, antsPhase_); }

void TCropTool::ShowSelectionOutline() { host_.PageViewWidget()->SetOutline(on_, anchor_, corner_, antsPhase_); }

void TCropTool::InvalidateSelectionOutline() { host_.PageViewWidget()->UpdateOutline(anchor_, corner_); }

void TCropTool::TrimCropAreaToInk() {
  if (!host_.DocumentOpen()) return;
  const QRect shown = Rect();
  const int dpi = host_.ZoomAndLayout().Dpi();
  if (!on_ || dpi <= 0 || shown.isEmpty()) {
    host_.ShowStatus(QCoreApplication::translate("TMainWindow", "Select an area to crop."));
    return;
  }
  // This is the kept area, turned as the view is, when it lies on this page; otherwise it is the
  // whole drawn page.
  TKestrelCropArea area = ViewCropArea(true);
  const int32_t trimmed = host_.PageEngine()->TrimPageAreaToInk(area, dpi, settings_.TrimPadding);
  if (trimmed == TKestrel::kTrimNoInk) {
    host_.ShowStatus(
        QCoreApplication::translate("TMainWindow", "Nothing is drawn in the crop area; it stays as it was."));
    return;
  }
  if (trimmed != TKestrel::kTrimmed) {
    host_.ShowStatus(QCoreApplication::translate("TMainWindow", "The page could not be drawn."));
    return;
  }
  // The trimmed area is the crop area; the outline shows the whole pixels
  // that hold it, within the outline as it was: rounding out to whole
  // pixels never grows it.
  const QRect pixels = ShownPixelsOfArea(area, true);
  InvalidateSelectionOutline();
  // Each edge is clamped into the old outline. The upper bounds are the old right and bottom pixel
  // edges, the same measure as pixels.x() + width().
  const QPoint anchor(std::clamp(pixels.x(), shown.left(), shown.x() + shown.width()),
                      std::clamp(pixels.y(), shown.top(), shown.y() + shown.height()));
  SetShownSelection(anchor, QPoint(std::clamp(pixels.x() + pixels.width(), anchor.x(), shown.x() + shown.width()),
                                   std::clamp(pixels.y() + pixels.height(), anchor.y(), shown.y() + shown.height())));
  // The exact trimmed area is kept, not one read back from the rounded pixels, which
  // KeepAreaOnItsPage would have given.
  area_ = area;
  ShowSelectionOutline();
  host_.ShowStatus(QCoreApplication::translate("TMainWindow", "Crop area trimmed to its ink."));
}

TKestrelCropArea TCropTool::ViewCropArea(bool inCropArea, int extraQuarterTurns) const {
  TKestrel& engine = *host_.PageEngine();
  const int page = host_.ShownPageNumber();
  const int32_t rotation = CropGeometry::ViewRotationOf(host_.ZoomAndLayout().QuarterTurns() + extraQuarterTurns);
  if (inCropArea && area_.Page == page) return engine.TurnCropArea(area_, rotation);
  // The whole page as drawn, turned.
  TKestrelCropArea whole{page, 0, 0, 0, 0, rotation};
  if (engine.GetDrawnPageSize(page, rotation, whole.Width, whole.Height) != 1) {
    const double w = ViewGeometry::kDefaultPageWidthInches * 72, h = ViewGeometry::kDefaultPageHeightInches * 72;
    whole.Width = rotation % 180 ? h : w;
    whole.Height = rotation % 180 ? w : h;
  }
  return whole;
}

// An output resolution of 0 (never chosen) gives the view's: 0 against 96 gives 96, and 300
// against 96 gives 300.
int TCropTool::CropPictureDpi() const { return std::max(adjust_.outputDpi, host_.ZoomAndLayout().Dpi()); }
