// SPDX-License-Identifier: Apache-2.0
// JPEG files written by the tests through libjpeg, in the forms met in PDF
// files: baseline or progressive, grey, YCbCr with chroma at full or half
// resolution, restart markers, CMYK or YCCK with or without the Adobe marker.
#pragma once

#include <string>
#include <vector>

struct TJpegFixture {
  int Components = 3;          // 1 grey, 3 RGB input, 4 CMYK input
  bool YCCK = false;           // four components stored as YCCK
  bool StoreRGB = false;       // three components stored without the colour transform
  bool Progressive = false;
  bool HalfChroma = true;      // 4:2:0; false gives 4:4:4
  int RestartRows = 0;         // a restart marker every so many MCU rows
  bool AdobeMarker = true;     // for four components
  int Quality = 85;
  int Width = 67;
  int Height = 45;
  std::vector<int> Flat;       // when given, component c is Flat[c] everywhere
};

// The picture is a pattern of gradients and hard edges, the same for every
// call with the same size; samples of component c at (x, y) come from
// FixtureSample.
std::string WriteJpegFixture(const TJpegFixture& fixture);
int FixtureSample(int c, int x, int y);
