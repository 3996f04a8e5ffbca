// SPDX-License-Identifier: Apache-2.0
// Stucki dithering to black and white: flat areas, the threshold, a single
// column and the serpentine second row.
#include <gtest/gtest.h>

#include <vector>

#include "images/DitherEngine.h"
#include "platform/Bitmap.h"

namespace {

// rows of grey or colour values (r, g, b per pixel) -> the 0/1 result
std::vector<std::vector<int>> Dither(const std::vector<std::vector<std::array<uint8_t, 3>>>& rows) {
  const int h = int(rows.size()), w = int(rows[0].size());
  TBitmap source(w, h, TPixelFormat::pf24bit), target(w, h, TPixelFormat::pf8bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = source.ScanLine(y) + 3 * x;
      p[0] = rows[y][x][2], p[1] = rows[y][x][1], p[2] = rows[y][x][0];
      target.ScanLine(y)[x] = 7;
    }
  DitherToMonochrome(source, target);
  std::vector<std::vector<int>> out(h, std::vector<int>(w));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out[y][x] = target.ScanLine(y)[x];
  return out;
}

std::vector<std::vector<std::array<uint8_t, 3>>> Flat(int w, int h, uint8_t grey) {
  return std::vector<std::vector<std::array<uint8_t, 3>>>(
      h, std::vector<std::array<uint8_t, 3>>(w, std::array<uint8_t, 3>{grey, grey, grey}));
}

TEST(DitherEngine, FlatAreas) {
  struct Case {
    uint8_t grey;
    int minWhite, maxWhite;  // of 32 x 32
  } cases[] = {{0, 0, 0}, {255, 1024, 1024}, {128, 1024 * 45 / 100, 1024 * 55 / 100}};
  for (const Case& c : cases) {
    int white = 0;
    for (const auto& row : Dither(Flat(32, 32, c.grey)))
      for (int v : row) {
        ASSERT_TRUE(v == 0 || v == 1);
        white += v;
      }
    EXPECT_GE(white, c.minWhite) << int(c.grey);
    EXPECT_LE(white, c.maxWhite) << int(c.grey);
  }
}

TEST(DitherEngine, ThresholdIsInclusiveForBlack) {
  EXPECT_EQ(Dither({{{127, 127, 127}}})[0][0], 0);
  EXPECT_EQ(Dither({{{127, 127, 128}}})[0][0], 1);
}

TEST(DitherEngine, OneColumnCarriesTheErrorTwoRowsDown) {
  // Grey 100 only turns white once the errors of two rows above add up.
  std::vector<int> column;
  for (const auto& row : Dither(Flat(1, 6, 100))) column.push_back(row[0]);
  EXPECT_EQ(column, (std::vector<int>{0, 0, 1, 0, 0, 1}));
}

TEST(DitherEngine, SecondRowRunsRightToLeft) {
  // The right pixel of row 2 goes first: its error turns its left neighbour
  // white, and the right pixel itself stays black.
  const auto out = Dither({{{255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
                           {{255, 255, 255}, {120, 120, 120}, {120, 120, 120}}});
  EXPECT_EQ(out[1], (std::vector<int>{1, 1, 0}));
}

}  // namespace
