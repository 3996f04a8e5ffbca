// SPDX-License-Identifier: Apache-2.0
#include "fonts/Matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>

void ConcatMatrix(TPDFMatrix& R, const TPDFMatrix& M1, const TPDFMatrix& M2) {
  // Computed into a temporary first: R is allowed to alias either input.
  TPDFMatrix t;
  t.a = M1.a * M2.a + M1.b * M2.c;
  t.b = M1.a * M2.b + M1.b * M2.d;
  t.c = M1.c * M2.a + M1.d * M2.c;
  t.d = M1.c * M2.b + M1.d * M2.d;
  t.e = M1.e * M2.a + M1.f * M2.c + M2.e;
  t.f = M1.e * M2.b + M1.f * M2.d + M2.f;
  R = t;
}

void TransformByMatrix(const TPDFMatrix& M, const TPDFPoint& P, TPDFPoint& Q) {
  const double x = M.a * P.x + M.c * P.y + M.e;
  const double y = M.b * P.x + M.d * P.y + M.f;
  Q.x = x;
  Q.y = y;
}

bool InvertMatrix(const TPDFMatrix& M, TPDFMatrix& inverse) {
  const double ad = M.a * M.d, bc = M.b * M.c;
  const double det = ad - bc;
  // Each product carries half a unit of its last place of error; a
  // difference no larger than that is no evidence of an invertible matrix.
  constexpr double kRounding = 4 * std::numeric_limits<double>::epsilon();
  if (!std::isfinite(det) || std::fabs(det) <= kRounding * std::max(std::fabs(ad), std::fabs(bc))) return false;
  TPDFMatrix r;
  r.a = M.d / det;
  r.b = -M.b / det;
  r.c = -M.c / det;
  r.d = M.a / det;
  r.e = -(M.e * r.a + M.f * r.c);
  r.f = -(M.e * r.b + M.f * r.d);
  if (!std::isfinite(r.a) || !std::isfinite(r.b) || !std::isfinite(r.c) || !std::isfinite(r.d) ||
      !std::isfinite(r.e) || !std::isfinite(r.f))
    return false;
  inverse = r;
  return true;
}

TPDFBox TransformBox(const TPDFMatrix& M, const TPDFBox& box) {
  const TPDFPoint corners[4] = {TransformByMatrix(M, {box.X0, box.Y0}), TransformByMatrix(M, {box.X1, box.Y0}),
                                TransformByMatrix(M, {box.X1, box.Y1}), TransformByMatrix(M, {box.X0, box.Y1})};
  TPDFBox r{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const TPDFPoint& c : corners) {
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) {
      const double nan = std::numeric_limits<double>::quiet_NaN();
      return {nan, nan, nan, nan};
    }
    r.X0 = std::min(r.X0, c.x), r.X1 = std::max(r.X1, c.x);
    r.Y0 = std::min(r.Y0, c.y), r.Y1 = std::max(r.Y1, c.y);
  }
  return r;
}

int32_t PDFRound(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  // The default floating-point environment rounds to nearest, ties to even;
  // nothing in the engine changes it.
  return static_cast<int32_t>(std::nearbyint(v));
}
