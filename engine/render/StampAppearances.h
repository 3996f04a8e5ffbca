// SPDX-License-Identifier: Apache-2.0
// The built-in drawings of stamp annotations that carry no appearance.
#pragma once

#include <string>
#include <string_view>

// The content of the standard stamp drawing for a stamp name (compared
// exactly, case included); names other than the fourteen standard ones get
// the "Draft" drawing. Every drawing starts with an identity cm line and fits
// in about x 0.6 to 119.8, y 0.8 to 31.8. Decoded on every call.
std::string GetStampAppearanceContent(std::string_view name);

// The box every drawing stays inside (left, bottom, right, top).
struct TStampDrawingBox {
  static constexpr double Left = 0.6, Bottom = 0.8, Right = 119.8, Top = 31.8;
};
