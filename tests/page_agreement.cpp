// SPDX-License-Identifier: Apache-2.0
// page_agreement OURS PEER [PEER...]
//
// Compares one rendering (BMP, or binary PPM/PGM) with the renderings of the
// same page by peers, by the project's tolerance rule (ImageCompare.h), and
// prints one agreement share per peer on one line ("-" for a peer image that
// cannot be read). Exit status 2 when OURS cannot be read. Used by the
// comparison scripts in bench/.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Bitmap.h"
#include "tests/common/ImageCompare.h"

namespace {

bool LoadImage(const std::string& path, TRGBImage& image) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  const std::string bytes = s.str();
  if (bytes.size() > 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    TBitmap bitmap;
    if (!bitmap.LoadFromString(bytes)) return false;
    image = RGBImageFromBitmap(bitmap);
    return !image.Empty();
  }
  return LoadPNM(path, image) && !image.Empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: page_agreement OURS PEER [PEER...]\n");
    return 2;
  }
  TRGBImage ours;
  if (!LoadImage(argv[1], ours)) {
    std::fprintf(stderr, "page_agreement: cannot read %s\n", argv[1]);
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    TRGBImage peer;
    if (LoadImage(argv[i], peer)) std::printf("%s%.4f", i > 2 ? " " : "", ImageAgreement(ours, peer));
    else std::printf("%s-", i > 2 ? " " : "");
  }
  std::printf("\n");
  return 0;
}
