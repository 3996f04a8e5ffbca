// SPDX-License-Identifier: Apache-2.0
// Fuzzes JPEG decoding: the input as JPEG bytes through the JPEG graphic
// (both senses of CMYK samples, a reduced scale, grey and quantised output),
// then as the data of a DCT image through the image decoder's stage in each
// output path and a few colour spaces.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Utilities.h"
#include "images/ImageDecoder.h"
#include "images/ImageTransform.h"
#include "images/JpegImage.h"
#include "platform/JpegCodec.h"
#include "platform/Stream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetImageSizeLimits(int64_t(4) << 20, int64_t(64) << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Pictures the size of a poster take seconds each; the fuzzer looks at
  // the code, not at the size.
  TJpegHeader header;
  if (ReadJpegHeader(bytes.data(), bytes.size(), header) && int64_t(header.Width) * header.Height > (int64_t(1) << 18))
    return 0;
  for (int round = 0; round < 3; ++round) {
    TPDFJPEGImage graphic;
    graphic.Scale = uint8_t(round == 2 ? 2 : 0);
    graphic.Grayscale = round == 1;
    graphic.PixelFormat = uint8_t(round == 2 ? 1 : 0);
    TMemoryStream in(bytes);
    if (!graphic.LoadFromStream(in)) break;
    const TBitmap* bitmap = graphic.GetBitmap();
    if (round == 0) graphic.UseDirectCMYK();
    bitmap = graphic.GetBitmap();
    if (bitmap && (bitmap->Width() <= 0 || bitmap->Height() <= 0)) __builtin_trap();
    TMemoryStream bmp;
    graphic.SaveBitmapAsBMP(bmp);
  }
  static const char* const kSpaces[][2] = {{"DeviceRGB", ""},
                                           {"DeviceCMYK", ""},
                                           {"DeviceCMYK", "[ 1 0 1 0 1 0 1 0 ]"},
                                           {"DeviceGray", ""},
                                           {"Separation", "[ 1 0 ]"}};
  const int pick = size ? data[size - 1] % 5 : 0;
  for (uint8_t path = 0; path < 3; ++path) {
    TPDFImageDecoder d;
    d.ColorSpace = kSpaces[pick][0];
    d.Decode = kSpaces[pick][1];
    d.OutputPath = path;
    d.Width = d.Height = 8;
    if (path == 2) {
      d.RawSamples.assign(bytes.begin(), bytes.end());
      d.DecodeDCTToImage(TKestrelStringList());
      if (d.Image && (d.Image->Width <= 0 || d.Image->Height <= 0)) __builtin_trap();
    } else {
      d.Data = bytes;
      d.DecodeDCTToBitmap();
      if (d.Failed && d.BitmapReady) __builtin_trap();
    }
  }
  return 0;
}
