// SPDX-License-Identifier: Apache-2.0
// Decodes one JPEG 2000 file (a JP2 file or a codestream) with the engine's
// JPEG 2000 graphic, for bench/jpx_streams.py: bench_jpx_decode FILE [OUT.bmp]
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "images/Jpeg2000Bitmap.h"
#include "platform/Stream.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_jpx_decode FILE [OUT.bmp]\n");
    return 64;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TMemoryStream stream(std::move(bytes));
  TJpeg2000Bitmap bitmap;
  if (!bitmap.LoadFromStream(stream)) {
    std::fprintf(stderr, "%s\n", bitmap.LastError().c_str());
    return 1;
  }
  if (argc > 2) {
    std::string bmp;
    static_cast<const TBitmap&>(bitmap).SaveToString(bmp);
    std::ofstream(argv[2], std::ios::binary).write(bmp.data(), std::streamsize(bmp.size()));
  }
  std::printf("%d x %d, %d bits\n", bitmap.Width(), bitmap.Height(), bitmap.BitsPerPixel());
  return 0;
}
