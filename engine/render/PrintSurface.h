// SPDX-License-Identifier: Apache-2.0
// What the printer device draws a page on: the running job's canvas and
// the paper's measures in the printer's pixels. The print job is one.
#pragma once

#include <cstdint>

class TCanvas;
class TDeviceContext;

class TPrintSurface {
 public:
  virtual ~TPrintSurface() = default;
  // nullptr when no job is running.
  virtual TCanvas* GetCanvas() = 0;
  // Whether the printer takes pictures as they are (JPEG or PNG data).
  virtual bool TakesPicturesAsTheyAre() = 0;
  // A band of a 24-bit buffer (top row first, blue, green, red, bufferWidth
  // pixels a row without padding) drawn onto target, the device context of
  // the job's canvas, at (bandLeft + xOffset, bandTop + yOffset); passed to
  // the printer as it is where it takes pictures so at this level.
  virtual void PrintPixelBand(TDeviceContext& target, const uint8_t* buffer, int32_t xOffset, int32_t yOffset,
                              int32_t bufferWidth, int32_t bufferHeight, int32_t bandLeft, int32_t bandTop,
                              int32_t bandWidth, int32_t bandHeight, int32_t passThroughLevel) = 0;
  // A preview draws into a bitmap of the whole sheet.
  virtual bool IsPreview() const = 0;
  virtual int32_t GetPhysicalWidth() = 0;
  virtual int32_t GetPhysicalHeight() = 0;
  virtual int32_t GetOffsetX() = 0;
  virtual int32_t GetOffsetY() = 0;
  virtual int32_t GetPageWidth() = 0;
  virtual int32_t GetPageHeight() = 0;
};
