// SPDX-License-Identifier: Apache-2.0
// Affine matrices of the renderer, the painter and the glyph rasterisers.
#pragma once

#include <cmath>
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

// M applied first, then current: the matrix of a space that m places inside
// the space current maps.
inline TPDFMatrix PrependMatrix(const TPDFMatrix& m, const TPDFMatrix& current) {
  TPDFMatrix r;
  ConcatMatrix(r, m, current);
  return r;
}

// The matrix that undoes M. False, inverse untouched, when M is singular: a
// determinant that is not finite, or that is zero up to the rounding of its
// two products (a*d and b*c equal in all but their last bits, as a flattened
// matrix computes), or an inverse that does not fit a double. The test is
// relative, so a matrix that only scales by a tiny or a huge factor is
// inverted whatever the factor.
bool InvertMatrix(const TPDFMatrix& M, TPDFMatrix& inverse);

// An upright rectangle: its corners (X0, Y0) and (X1, Y1), X0 <= X1 and
// Y0 <= Y1 once it is a result of TransformBox.
struct TPDFBox {
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  friend bool operator==(const TPDFBox&, const TPDFBox&) = default;
};

// The smallest upright box holding the four corners of box mapped through M
// (its corners may come in either order). Not finite in any member when a
// corner is not.
TPDFBox TransformBox(const TPDFMatrix& M, const TPDFBox& box);
inline bool IsFiniteBox(const TPDFBox& box) {
  return std::isfinite(box.X0) && std::isfinite(box.Y0) && std::isfinite(box.X1) && std::isfinite(box.Y1);
}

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
