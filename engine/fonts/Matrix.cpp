#include "fonts/Matrix.h"

#include <cmath>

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

int32_t PDFRound(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  // The default floating-point environment rounds to nearest, ties to even;
  // nothing in the engine changes it.
  return static_cast<int32_t>(std::nearbyint(v));
}
