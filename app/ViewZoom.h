// SPDX-License-Identifier: Apache-2.0
// How the page is sized in the page area: fitted to it (the whole page, its
// width, or its actual size), or zoomed to a rate of its own. The window asks
// this state what to draw; the commands (Fit Page, Zoom In, ...) change it here.
#pragma once

// The fit a page is drawn to while it is not zoomed.
enum class TFitMode { FitPage, ActualSize, FitWidth };

// Fitted: the page follows the page area's size in the fit mode. Zoomed: the
// page keeps the size the zoom gave it until a fit command.
enum class TZoomState { Fitted, Zoomed };

class TViewZoom {
 public:
  TFitMode FitMode() const { return fitMode_; }
  TZoomState State() const { return state_; }
  bool Zoomed() const { return state_ == TZoomState::Zoomed; }
  // The rate the next zoom applies to the page's size now, in percent.
  int Percent() const { return percent_; }

  // Fit Page and Fit Width: the page fitted again, the rate back to 100.
  void Fit(TFitMode mode);
  // The fit mode alone (Actual Size, and the fit mode a document's place or
  // the end of the slide show puts back); the zoom is left as it is.
  void SetFitMode(TFitMode mode) { fitMode_ = mode; }
  // Back to the fit mode's size, the rate back to 100.
  void Unzoom();
  // The state, or the rate, alone.
  void SetState(TZoomState state) { state_ = state; }
  void SetPercent(int percent) { percent_ = percent; }
  // Zoom In and Zoom Out: 100 turns into 125 and back, any other rate stays;
  // zoomed in, and fitted again out.
  void ZoomIn();
  void ZoomOut();
  // Zoom To...: the rate typed, zoomed unless it is 100.
  void ZoomTo(int percent);
  // A zoom step (Ctrl+wheel, Ctrl+plus and minus, a kept zoom) of percent
  // of the size now.
  void ZoomBy(int percent);

 private:
  TFitMode fitMode_ = TFitMode::FitPage;
  TZoomState state_ = TZoomState::Fitted;
  int percent_ = 100;
};
