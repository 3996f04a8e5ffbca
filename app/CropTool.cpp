// SPDX-License-Identifier: Apache-2.0
// The crop tool: the selection followed through drags and the arrow keys, the
// crop area kept in page points, and the adjust choices with the output
// resolution kept in the settings.

#include "app/CropTool.h"

#include <QtMath>
#include <algorithm>

#include "app/CropGeometry.h"
#include "app/ViewerSettings.h"
#include "app/ZoomAndLayout.h"
#include "api/Kestrel.h"

void TCropTool::KeepAdjustChoices(const TAdjustChoices& choices) {
  adjust_ = choices;
  settings_.OutputDpi = std::max(adjust_.outputDpi, 0);
}

void TCropTool::LoadOutputDpi() { adjust_.outputDpi = std::max(settings_.OutputDpi, 0); }

QRect TCropTool::Rect() const { return CropGeometry::NormalizeRect(anchor_, corner_); }

void TCropTool::SetSelection(QPoint anchor, QPoint corner) {
  SetShownSelection(anchor, corner);
  KeepAreaOnItsPage();
}

void TCropTool::Press(QPoint p, int handleReach, bool leftButton) {
  hold_ = leftButton ? CropGeometry::CropHoldAt(anchor_, corner_, p, handleReach) : int(CropGeometry::kHoldNothing);
  press_ = p;
  atPress_ = {anchor_, corner_};
  if (hold_ == CropGeometry::kHoldNothing) SetShownSelection(p, p);
  KeepAreaOnItsPage();
}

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
  if (anchor.x() == corner.x() || anchor.y() == corner.y()) return;
  SetSelection(anchor, corner);
}

void TCropTool::KeepAreaOnItsPage() {
  const QRect shown = Rect();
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
  const QRect shown = ShownPixelsOfArea(area_, false);
  const QSize picture = host_.ShownPictureSize();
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
  const double k = view.Dpi() > 0 ? 72.0 / view.Dpi() : 0;
  const TKestrelCropArea area{host_.ShownPageNumber(), upright.x() * k,       upright.y() * k,
                              upright.width() * k,     upright.height() * k, 0};
  return host_.PageEngine()->TurnCropArea(area, CropGeometry::ViewRotationOf(view.QuarterTurns()));
}

QRect TCropTool::ShownPixelsOfArea(const TKestrelCropArea& area, bool outward) const {
  const TZoomAndLayout& view = host_.ZoomAndLayout();
  const TKestrelCropArea upright = host_.PageEngine()->TurnCropArea(area, 0);
  const double k = view.Dpi() / 72.0;
  const double left = upright.Left * k, top = upright.Top * k;
  const double right = (upright.Left + upright.Width) * k, bottom = (upright.Top + upright.Height) * k;
  const QRect pixels = outward ? QRect(QPoint(qFloor(left), qFloor(top)), QPoint(qCeil(right) - 1, qCeil(bottom) - 1))
                               : QRect(qRound(left), qRound(top), qRound(upright.Width * k), qRound(upright.Height * k));
  return view.QuarterTurns() != 0 ? CropGeometry::ToTurned(pixels, view.QuarterTurns(), view.UnturnedSize())
                                  : pixels;
}
