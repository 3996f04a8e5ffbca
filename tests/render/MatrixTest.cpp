#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fonts/Matrix.h"

namespace {

const TPDFMatrix kSkew{2, 0.5, -1, 3, 7, -4};
const TPDFMatrix kRotate{0, 1, -1, 0, 10, 20};

TEST(PDFMatrix, ConcatAppliesFirstMatrixFirst) {
  TPDFMatrix r;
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

}  // namespace
