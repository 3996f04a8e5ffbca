// JPEG output of a bitmap: the picture written by page output as JPEG files.
#pragma once

#include <cstdint>

#include "platform/Bitmap.h"

class TStream;

class TPDFJPEGImage {
 public:
  // Keeps a 24-bit copy of the bitmap (any pixel format).
  void Assign(const TBitmap& bitmap);
  uint8_t Quality = 90;       // 1 .. 100; 0 is taken as 1
  int32_t Resolution = 0;     // dots per inch in the JFIF header; 0 leaves it unset
  // Writes baseline JFIF data at the stream's position. False for an empty
  // picture, when the library fails, or when the stream refuses bytes.
  bool SaveToStream(TStream& stream) const;

 private:
  TBitmap FBitmap;
};
