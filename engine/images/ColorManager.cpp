// SPDX-License-Identifier: Apache-2.0
#include "images/ColorManager.h"

#include <cmath>

#include "core/Utilities.h"
#include "fonts/Matrix.h"

namespace {

// Used by the packers and by XYZToRGB so that every channel ends in 0..1.
double Unit(double v) {
  if (v > 1) return 1;
  if (!(v >= 0)) return 0;  // negative or NaN
  return v;
}

// The sRGB transfer from linear light to encoded values: 0.5 becomes about 0.7354. Negative input
// takes the linear branch, stays negative, and is clamped later by Unit.
double Gamma(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

}  // namespace

// Example: r 1, g 0.5, b 0. R is 255 and 127.5 rounds to the even 128, so the result is 255 + 128
// * 256 = 33023.
uint32_t PackRGB(double r, double g, double b) {
  return static_cast<uint32_t>(PDFRound(Unit(b) * 255)) * 65536 + static_cast<uint32_t>(PDFRound(Unit(g) * 255)) * 256 +
         static_cast<uint32_t>(PDFRound(Unit(r) * 255));
}

// Multiplying by 0x010101 copies the byte into all three channels: 0.5 gives 128 and then
// 0x808080.
uint32_t PackGray(double v) { return static_cast<uint32_t>(PDFRound(Unit(v) * 255)) * 0x010101u; }

void AppendPostScriptNumber(std::string& text, double value) {
  text += FormatDecimalText(value, 3);
  text += ' ';
}

std::string EscapePostScriptString(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == '(' || b == ')' || b == '\\') {
      out += '\\';
      out += ch;
    } else if (b < 0x20 || b > 0x7E) {
      out += '\\';
      // Three octal digits, the first from the top two bits: 0x0A becomes \012 and 0xFF becomes
      // \377.
      out += char('0' + (b >> 6));
      out += char('0' + ((b >> 3) & 7));
      out += char('0' + (b & 7));
    } else {
      out += ch;
    }
  }
  return out;
}

void TPDFSimpleColorManager::CMYKToRGB(const TPDFCMYKValue& v, TPDFRGBValue& rgb) {
  const double C = v.C, M = v.M, Y = v.Y, K = v.K;
  if (FixedGammaCMYK) {
    // At C = M = Y = K = 0 each polynomial gives 1, which is white. Results can leave 0..1 and are
    // clamped only by RGBToColor.
    rgb.R = 1 - C - 0.8627 * K - 0.0745 * M + 0.2549 * C * M + 0.8627 * C * K + 0.0784 * K * M - 0.0275 * K * Y +
            0.0039 * M * Y - 0.2588 * C * K * M + 0.0275 * C * K * Y + 0.0275 * C * M * Y + 0.0157 * K * M * Y -
            0.0471 * C * K * M * Y;
    rgb.G = 1 - M - 0.8784 * K - 0.051 * Y - 0.3216 * C + 0.2588 * C * K + 0.5138 * C * M + 0.8784 * K * M +
            0.0236 * C * Y + 0.0314 * K * Y + 0.1608 * M * Y - 0.451 * C * K * M + 0.0117 * C * K * Y -
            0.1137 * C * M * Y - 0.1412 * K * M * Y + 0.0784 * C * K * M * Y;
    rgb.B = 1 - Y - 0.8745 * K - 0.451 * M - 0.0627 * C + 0.0784 * C * K + 0.0862 * C * M + 0.3255 * K * M +
            0.5176 * C * Y + 0.8745 * K * Y + 0.451 * M * Y - 0.0941 * C * K * M - 0.5333 * C * K * Y -
            0.3176 * C * M * Y - 0.3255 * K * M * Y + 0.3255 * C * K * M * Y;
    return;
  }
  // Example: C 0.5 and K 0.5 give 1 - min(1, 0.5 + 0.25) = 0.25. The min keeps a channel from
  // going below 0 when the inputs are within 0..1.
  rgb.R = 1 - std::min(1.0, K + (1 - K) * C);
  rgb.G = 1 - std::min(1.0, K + (1 - K) * M);
  rgb.B = 1 - std::min(1.0, K + (1 - K) * Y);
}

uint32_t TPDFSimpleColorManager::RGBToColor(TPDFRGBValue& rgb) {
  // Clamping is done in place, so the caller's rgb holds the values that were packed.
  rgb.R = Unit(rgb.R);
  rgb.G = Unit(rgb.G);
  rgb.B = Unit(rgb.B);
  return PackRGB(rgb.R, rgb.G, rgb.B);
}

bool TPDFSimpleColorManager::SetWhitePoint(double x, double y, double z) {
  // Y must be exactly 1: (0.9642, 1, 0.8249) is stored, while (0.95, 0.99, 1.09) falls back to the
  // default.
  if (x > 0 && y == 1 && z > 0) {
    WhitePointX = x;
    WhitePointY = 1.0;
    WhitePointZ = z;
    return true;
  }
  WhitePointX = 0.9505;
  WhitePointY = 1.0;
  WhitePointZ = 1.089;
  return false;
}

void TPDFSimpleColorManager::SetLabRange(double aMin, double aMax, double bMin, double bMax) {
  AStarMin = aMin;
  AStarMax = aMax;
  BStarMin = bMin;
  BStarMax = bMax;
}

void TPDFSimpleColorManager::LabToXYZ(const TPDFLabValue& lab, double& x, double& y, double& z) const {
  auto clamp = [](double v, double lo, double hi) {
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
  };
  const double L = clamp(lab.L, 0, 100);
  const double a = clamp(lab.AStar, AStarMin, AStarMax);
  const double b = clamp(lab.BStar, BStarMin, BStarMax);
  // Example: L 100 with a* = b* = 0 gives fx = fy = fz = 1, so XYZ is the white point itself. L 0
  // gives fy = 16/116 = 4/29, which maps to 0, black.
  const double fy = (L + 16) / 116;
  const double fx = a / 500 + fy;
  const double fz = fy - b / 200;
  // The inverse of the Lab function: the cube above 6/29, and below it a line with slope 108/841 =
  // 3 (6/29)^2 that reaches 0 at 4/29.
  auto g = [](double t) { return t >= 6.0 / 29 ? t * t * t : (t - 4.0 / 29) * 108.0 / 841; };
  x = g(fx) * WhitePointX;
  y = g(fy) * WhitePointY;
  z = g(fz) * WhitePointZ;
}

void TPDFSimpleColorManager::XYZToRGB(double x, double y, double z, TPDFRGBValue& rgb) {
  // The sRGB primaries (IEC 61966-2-1), for XYZ relative to D65.
  rgb.R = Unit(Gamma(3.2406 * x - 1.5372 * y - 0.4986 * z));
  rgb.G = Unit(Gamma(-0.9689 * x + 1.8758 * y + 0.0415 * z));
  rgb.B = Unit(Gamma(0.0557 * x - 0.2040 * y + 1.0570 * z));
}

void TPDFSimpleColorManager::AdaptToD65(double& x, double& y, double& z) const {
  // Bradford adaptation: the space's white becomes D65, the white sRGB is made for,
  // so that neutral colours of a space with another white (D50 mostly) stay neutral.
  static constexpr double kD65[3] = {0.95047, 1.0, 1.08883};
  static constexpr double kCone[3][3] = {
      {0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
  static constexpr double kConeInverse[3][3] = {
      {0.9869929, -0.1470543, 0.1599627}, {0.4323053, 0.5183603, 0.0492912}, {-0.0085287, 0.0400428, 0.9684867}};
  auto cone = [](const double m[3][3], double a, double b, double c, double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = m[i][0] * a + m[i][1] * b + m[i][2] * c;
  };
  double source[3], target[3], v[3];
  cone(kCone, WhitePointX, WhitePointY, WhitePointZ, source);
  cone(kCone, kD65[0], kD65[1], kD65[2], target);
  cone(kCone, x, y, z, v);
  // Each cone response is scaled by the ratio of D65's response to the white point's. With the
  // default white point the ratios are close to 1. A zero source response leaves that channel
  // unscaled rather than dividing by zero.
  for (int i = 0; i < 3; ++i) v[i] *= source[i] != 0 ? target[i] / source[i] : 1;
  double out[3];
  cone(kConeInverse, v[0], v[1], v[2], out);
  x = out[0];
  y = out[1];
  z = out[2];
}

// The order matters: XYZ is computed under the space's white point, and the sRGB matrix expects
// D65, so the adaptation must come between the two.
void TPDFSimpleColorManager::LabToRGB(const TPDFLabValue& lab, TPDFRGBValue& rgb) {
  double x, y, z;
  LabToXYZ(lab, x, y, z);
  AdaptToD65(x, y, z);
  XYZToRGB(x, y, z, rgb);
}
