// Fuzzes the JPEG graphic: the input as JPEG bytes, decoded in both senses of
// CMYK samples and at a reduced scale, with grey and quantised output.
#include <cstddef>
#include <cstdint>
#include <string>

#include "images/PDFJPEGImage.h"
#include "platform/JpegCodec.h"
#include "platform/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Pictures the size of a poster take seconds each; the fuzzer looks at
  // the code, not at the size.
  TJpegHeader header;
  if (ReadJpegHeader(bytes.data(), bytes.size(), header) && int64_t(header.Width) * header.Height > (int64_t(1) << 22))
    return 0;
  for (int round = 0; round < 3; ++round) {
    TPDFJPEGImage graphic;
    graphic.Scale = uint8_t(round == 2 ? 2 : 0);
    graphic.Grayscale = round == 1;
    graphic.PixelFormat = uint8_t(round == 2 ? 1 : 0);
    TMemoryStream in(bytes);
    if (!graphic.LoadFromStream(in)) return 0;
    const TBitmap* bitmap = graphic.GetBitmap();
    if (round == 0) graphic.UseDirectCMYK();
    bitmap = graphic.GetBitmap();
    if (bitmap && (bitmap->Width() <= 0 || bitmap->Height() <= 0)) __builtin_trap();
    TMemoryStream bmp;
    graphic.SaveBitmapAsBMP(bmp);
  }
  return 0;
}
