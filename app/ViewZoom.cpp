// SPDX-License-Identifier: Apache-2.0
// The page's fit mode and zoom, as the view commands change them.

#include "app/ViewZoom.h"

#include "app/ViewGeometry.h"

void TViewZoom::Fit(TFitMode mode) {
  fitMode_ = mode;
  Unzoom();
}

void TViewZoom::Unzoom() {
  state_ = TZoomState::Fitted;
  percent_ = 100;
}

void TViewZoom::ZoomIn() {
  state_ = TZoomState::Zoomed;
  percent_ = ViewGeometry::ZoomInPercent(percent_);
}

void TViewZoom::ZoomOut() {
  state_ = TZoomState::Fitted;
  percent_ = ViewGeometry::ZoomOutPercent(percent_);
}

void TViewZoom::ZoomTo(int percent) {
  percent_ = percent;
  state_ = percent == 100 ? TZoomState::Fitted : TZoomState::Zoomed;
}

void TViewZoom::ZoomBy(int percent) {
  percent_ = percent;
  state_ = TZoomState::Zoomed;
}
