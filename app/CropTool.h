// SPDX-License-Identifier: Apache-2.0
// The crop tool's state: whether it is on, the selection dragged on the
// displayed bitmap, the marching ants' phase, the crop area kept on its page
// and the adjust window's choices. The window's crop commands read and
// change it here.
#pragma once

#include <QPoint>
#include <QRect>
#include <QtGlobal>

#include "api/KestrelCropArea.h"

struct TViewerSettings;

class TCropTool {
 public:
  // settings keep the adjust window's output resolution; they outlive the tool.
  explicit TCropTool(TViewerSettings& settings) : settings_(settings) {}

  // ---- On or off ----
  bool IsOn() const { return on_; }
  // 1 on, 0 off (the crop button's tag).
  int State() const { return on_ ? 1 : 0; }
  void SetOn(bool on) { on_ = on; }

  // ---- The selection: anchor and moving corner in displayed-bitmap pixels ----
  QPoint Anchor() const { return anchor_; }
  QPoint Corner() const { return corner_; }
  void SetSelection(QPoint anchor, QPoint corner) {
    anchor_ = anchor;
    corner_ = corner;
  }
  void SetCorner(QPoint corner) { corner_ = corner; }
  void ClearSelection() { anchor_ = corner_ = QPoint(); }
  // The selection has no width or no height.
  bool SelectionEmpty() const { return anchor_.x() == corner_.x() || anchor_.y() == corner_.y(); }

  // ---- Marching ants: the pattern value the next outline starts from ----
  quint8 AntsPhase() const { return antsPhase_; }
  void SetAntsPhase(quint8 phase) { antsPhase_ = phase; }

  // ---- The crop area kept on its page (on page 0: none) ----
  TKestrelCropArea& Area() { return area_; }
  const TKestrelCropArea& Area() const { return area_; }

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
  bool on_ = false;
  QPoint anchor_, corner_;
  quint8 antsPhase_ = 128;
  TKestrelCropArea area_{.Page = 0};
  TAdjustChoices adjust_;
};
