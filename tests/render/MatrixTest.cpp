// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fonts/Matrix.h"

namespace {

// kSkew has six distinct entries, so a product that swaps two of them shows; kRotate is a quarter
// turn with a move.
const TPDFMatrix kSkew{2, 0.5, -1, 3, 7, -4};
const TPDFMatrix kRotate{0, 1, -1, 0, 10, 20};

TEST(PDFMatrix, ConcatAppliesFirstMatrixFirst) {
  TPDFMatrix r;
  // ConcatMatrix(r, first, second) makes the matrix that applies first and then second, which the
  // point traced both ways checks.
  ConcatMatrix(r, kSkew, kRotate);
  const TPDFPoint p{3, -5};
  const TPDFPoint viaBoth = TransformByMatrix(kRotate, TransformByMatrix(kSkew, p));
  const TPDFPoint viaProduct = TransformByMatrix(r, p);
  EXPECT_DOUBLE_EQ(viaProduct.x, viaBoth.x);
  EXPECT_DOUBLE_EQ(viaProduct.y, viaBoth.y);

  // Translation first, then scale: the translation is scaled too.
  ConcatMatrix(r, TPDFMatrix{1, 0, 0, 1, 4, 5}, TPDFMatrix{3, 0, 0, 3, 0, 0});
  EXPECT_EQ(r, (TPDFMatrix{3, 0, 0, 3, 12, 15}));

  // The identity is neutral on either side.
  ConcatMatrix(r, kSkew, TPDFMatrix::Identity());
  EXPECT_EQ(r, kSkew);
  ConcatMatrix(r, TPDFMatrix::Identity(), kSkew);
  EXPECT_EQ(r, kSkew);
}

// The output is passed as one of the inputs, so the product has to be formed from the inputs
// before any of r is written.
TEST(PDFMatrix, ConcatOutputMayAliasEitherInput) {
  TPDFMatrix expected;
  ConcatMatrix(expected, kSkew, kRotate);
  TPDFMatrix r = kSkew;
  ConcatMatrix(r, r, kRotate);
  EXPECT_EQ(r, expected);
  r = kRotate;
  ConcatMatrix(r, kSkew, r);
  EXPECT_EQ(r, expected);
}

TEST(PDFMatrix, TransformPointInPlace) {
  TPDFPoint p{1, 2};
  TransformByMatrix(kSkew, p, p);
  EXPECT_EQ(p, (TPDFPoint{2 * 1 - 1 * 2 + 7, 0.5 * 1 + 3 * 2 - 4}));
}

// Ties go to the even neighbour (0.5 to 0, 2.5 to 2, -1.5 to -2) and other values to the nearest
// (-7.6 to -8); results past int32 clamp to its ends, infinity included, and NaN gives 0.
TEST(PDFMatrix, RoundsHalvesToEvenAndClamps) {
  struct Case { double in; int32_t out; } cases[] = {
      {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
      {2.4999, 2}, {2.5001, 3}, {-7.6, -8},
      {1e12, INT32_MAX}, {-1e12, INT32_MIN},
      {std::numeric_limits<double>::infinity(), INT32_MAX},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PDFRound(c.in), c.out) << c.in;
}

TEST(PDFMatrix, InvertsWhatHasAnInverseWhateverItsScale) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // In the last two refused cases the arithmetic gives way: 1e-200 times 1e-200 is 1e-400, below
  // the smallest double, so the determinant is 0; and undoing a move of 1e300 at a scale of 1e-10
  // needs 1e310, past the largest double.
  struct Case {
    const char* what;
    TPDFMatrix m;
    bool invertible;
  } cases[] = {
      {"identity", TPDFMatrix::Identity(), true},
      {"skew with a move", kSkew, true},
      {"quarter turn", kRotate, true},
      {"half turn", {-1, 0, 0, -1, 5, 6}, true},
      {"flip in x", {-1, 0, 0, 1, 3, 0}, true},
      {"flip in y", {1, 0, 0, -1, 0, 792}, true},
      {"swap of axes", {0, 1, 1, 0, 0, 0}, true},
      // A tiny or huge but regular scale keeps its inverse: only the
      // determinant relative to its products counts.
      {"tiny scale", {1e-7, 0, 0, 1e-7, 0, 0}, true},
      {"a thin form", {1, 0, 0, 1e-13, 0, 0}, true},
      {"huge scale", {1e150, 0, 0, 1e150, 0, 0}, true},
      {"all zero", {0, 0, 0, 0, 1, 1}, false},
      {"rows in proportion", {1, 2, 2, 4, 0, 0}, false},
      {"a line", {3, 0, 6, 0, 0, 0}, false},
      // Products equal but for their rounding (0.1 * 0.9 against 0.3 * 0.3).
      {"near singular", {0.1, 0.3, 0.3, 0.9, 0, 0}, false},
      {"not finite", {nan, 0, 0, 1, 0, 0}, false},
      {"infinite", {inf, 0, 0, 1, 0, 0}, false},
      {"determinant below the smallest double", {1e-200, 0, 0, 1e-200, 0, 0}, false},
      {"move too large to undo", {1e-10, 0, 0, 1e-10, 1e300, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Nines mark the output, so a refused matrix can be seen to leave it untouched.
    TPDFMatrix inverse{9, 9, 9, 9, 9, 9};
    ASSERT_EQ(InvertMatrix(c.m, inverse), c.invertible);
    if (!c.invertible) {
      EXPECT_EQ(inverse, (TPDFMatrix{9, 9, 9, 9, 9, 9}));  // untouched
      continue;
    }
    for (const TPDFPoint p : {TPDFPoint{0, 0}, TPDFPoint{3, -5}, TPDFPoint{-200, 700}}) {
      const TPDFPoint back = TransformByMatrix(inverse, TransformByMatrix(c.m, p));
      // The allowed error grows with the point: about 2e-7 at x = -200 and 1e-9 at the origin.
      EXPECT_NEAR(back.x, p.x, 1e-9 * (1 + std::fabs(p.x)));
      EXPECT_NEAR(back.y, p.y, 1e-9 * (1 + std::fabs(p.y)));
    }
  }
}

TEST(PDFMatrix, InverseOfTurnsAndFlipsIsExact) {
  // Quarter turns, flips and moves by page numbers come back to the bit:
  // the drawn page is taken back to page space this way.
  for (const TPDFMatrix& m : {TPDFMatrix{0, -1, 1, 0, -17.3, 612.1}, TPDFMatrix{-1, 0, 0, -1, 595.3, 841.9},
                              TPDFMatrix{0, 1, -1, 0, 842.2, -0.7}, TPDFMatrix{1, 0, 0, -1, -36.6, 792.4}}) {
    TPDFMatrix inverse;
    ASSERT_TRUE(InvertMatrix(m, inverse));
    const TPDFPoint p{123.456, 78.9};
    const TPDFPoint q = TransformByMatrix(m, p);
    const TPDFPoint back = TransformByMatrix(inverse, q);
    // The closed-form inverse takes the move off first and divides by the determinant, here plus
    // or minus one; the check is exact, bit for bit.
    const double det = m.a * m.d - m.b * m.c;
    const TPDFPoint naive{(m.d * (q.x - m.e) - m.c * (q.y - m.f)) / det, (m.a * (q.y - m.f) - m.b * (q.x - m.e)) / det};
    EXPECT_EQ(back, naive);
  }
}

// TransformBox maps all four corners and takes their smallest and largest x and y: in the eighth
// turn x' = x - y and y' = x + y send (1,0), (0,1) and (1,1) to (1,1), (-1,1) and (0,2), which
// gives -1 0 1 2.
TEST(PDFMatrix, TransformBoxHoldsAllFourCorners) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    TPDFMatrix m;
    TPDFBox in, out;
  } cases[] = {
      {"identity, corners out of order", TPDFMatrix::Identity(), {10, 20, 0, 5}, {0, 5, 10, 20}},
      {"quarter turn", {0, 1, -1, 0, 0, 0}, {0, 0, 2, 1}, {-1, 0, 0, 2}},
      {"half turn", {-1, 0, 0, -1, 10, 10}, {1, 2, 3, 4}, {7, 6, 9, 8}},
      {"flip in y", {1, 0, 0, -1, 0, 100}, {0, 10, 5, 30}, {0, 70, 5, 90}},
      // A turn by 45 degrees: the box of the diamond, not of two corners.
      {"eighth turn", {1, 1, -1, 1, 0, 0}, {0, 0, 1, 1}, {-1, 0, 1, 2}},
      {"flattened", {1, 0, 0, 0, 0, 3}, {0, 0, 4, 4}, {0, 3, 4, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TransformBox(c.m, c.in), c.out);
    EXPECT_TRUE(IsFiniteBox(TransformBox(c.m, c.in)));
  }
  // One corner that overflows, or a number that is not one, spoils the box.
  EXPECT_FALSE(IsFiniteBox(TransformBox({1e300, 0, 0, 1, 0, 0}, {0, 0, 1e10, 1})));
  EXPECT_FALSE(IsFiniteBox(TransformBox(TPDFMatrix::Identity(), {0, 0, nan, 1})));
}

}  // namespace
