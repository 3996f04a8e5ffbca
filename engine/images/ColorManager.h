// SPDX-License-Identifier: Apache-2.0
// The engine's colour converter: CMYK to RGB, Lab to RGB, and RGB to the
// packed colour value (R + 256 G + 65536 B) that every painter takes.
#pragma once

#include <cstdint>
#include <string>

struct TPDFCMYKValue {
  double C = 0, M = 0, Y = 0, K = 0;  // 0 .. 1
};

struct TPDFRGBValue {
  double R = 0, G = 0, B = 0;  // 0 .. 1
};

struct TPDFLabValue {
  double L = 0;  // 0 .. 100
  double AStar = 0, BStar = 0;
};

class TPDFColorManager {
 public:
  virtual ~TPDFColorManager() = default;

  bool FixedGammaCMYK = false;  // the polynomial CMYK formula instead of the simple one

  // Results are not clamped; RGBToColor clamps.
  virtual void CMYKToRGB(const TPDFCMYKValue& cmyk, TPDFRGBValue& rgb) = 0;
  // Clamps each channel of rgb in place to 0 .. 1 (NaN to 0), then packs.
  virtual uint32_t RGBToColor(TPDFRGBValue& rgb) = 0;
  virtual void LabToRGB(const TPDFLabValue& lab, TPDFRGBValue& rgb) = 0;
};

class TPDFSimpleColorManager final : public TPDFColorManager {
 public:
  TPDFSimpleColorManager() { FixedGammaCMYK = true; }

  double WhitePointX = 0.9505;
  double WhitePointY = 1.0;
  double WhitePointZ = 1.089;
  double AStarMin = -128;
  double AStarMax = 127;
  double BStarMin = -128;
  double BStarMax = 127;

  void CMYKToRGB(const TPDFCMYKValue& cmyk, TPDFRGBValue& rgb) override;
  uint32_t RGBToColor(TPDFRGBValue& rgb) override;
  void LabToRGB(const TPDFLabValue& lab, TPDFRGBValue& rgb) override;

  // Stores (X, 1, Z) when X > 0, Y = 1 and Z > 0; otherwise restores the
  // default D65 white point and returns false.
  bool SetWhitePoint(double x, double y, double z);
  // Stored as given, unchecked.
  void SetLabRange(double aMin, double aMax, double bMin, double bMax);
  // LabToRGB's steps: Lab to XYZ under the white point, XYZ adapted from the white
  // point to D65, and D65 XYZ to sRGB. L, a*, b* are clamped to 0..100 and the ranges.
  void LabToXYZ(const TPDFLabValue& lab, double& x, double& y, double& z) const;
  void AdaptToD65(double& x, double& y, double& z) const;
  static void XYZToRGB(double x, double y, double z, TPDFRGBValue& rgb);
};

// R + 256 G + 65536 B of channels 0 .. 1, each clamped (NaN to 0) and
// rounded halves to even, so that no channel spills into its neighbour.
uint32_t PackRGB(double r, double g, double b);
// A gray value 0 .. 1 (clamped) in all three channels.
uint32_t PackGray(double v);

// Appends the value with at most three decimals and one space ("0.5 ", "1 ").
void AppendPostScriptNumber(std::string& text, double value);
// The body of a PostScript string literal: "(", ")" and "\" escaped, bytes
// outside printable ASCII as three-digit octal escapes, so that a name from
// the file can neither end the string nor break a comment line.
std::string EscapePostScriptString(const std::string& text);
