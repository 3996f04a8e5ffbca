// Affine matrices of the renderer, the painter and the glyph rasterisers.
#pragma once

#include <cstdint>

// Six numbers a b c d e f; a point (x, y) maps to (a*x + c*y + e, b*x + d*y + f),
// the PDF row-vector convention ([a b 0; c d 0; e f 1], points multiplied on the left).
struct TPDFMatrix {
  double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;

  static constexpr TPDFMatrix Identity() { return {1, 0, 0, 1, 0, 0}; }
  friend bool operator==(const TPDFMatrix&, const TPDFMatrix&) = default;
};

struct TPDFPoint {
  double x = 0, y = 0;
  friend bool operator==(const TPDFPoint&, const TPDFPoint&) = default;
};

// R = M1 x M2: transforming through R equals transforming through M1, then M2.
// R may be the same record as M1 or M2.
void ConcatMatrix(TPDFMatrix& R, const TPDFMatrix& M1, const TPDFMatrix& M2);

// Q = P transformed by M. Q may be the same record as P.
void TransformByMatrix(const TPDFMatrix& M, const TPDFPoint& P, TPDFPoint& Q);
inline TPDFPoint TransformByMatrix(const TPDFMatrix& M, const TPDFPoint& P) {
  TPDFPoint q;
  TransformByMatrix(M, P, q);
  return q;
}

// The engine's one rounding of a double to an integer: to nearest, halves to
// even. Values outside the 32-bit range clamp to its ends; NaN gives 0.
int32_t PDFRound(double v);
