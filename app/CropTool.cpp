// SPDX-License-Identifier: Apache-2.0
// The crop tool's adjust choices, with the output resolution kept in the settings.

#include "app/CropTool.h"

#include <algorithm>

#include "app/ViewerSettings.h"

void TCropTool::KeepAdjustChoices(const TAdjustChoices& choices) {
  adjust_ = choices;
  settings_.OutputDpi = std::max(adjust_.outputDpi, 0);
}

void TCropTool::LoadOutputDpi() { adjust_.outputDpi = std::max(settings_.OutputDpi, 0); }
