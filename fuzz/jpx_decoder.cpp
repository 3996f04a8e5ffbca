// SPDX-License-Identifier: Apache-2.0
// Fuzzes the JPEG 2000 graphic and the JP2 box walker: the input as a JP2
// file or a codestream (given the signature it lacks), with and without the
// palette applied.
#include <cstddef>
#include <cstdint>
#include <string>

#include "images/Jpeg2000Bitmap.h"
#include "platform/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The first byte picks the form, so that both readers see every input.
  static const char kJp2[12] = {0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, char(0x87), 0x0A};
  if (data[0] & 1) {
    if (bytes.compare(0, 4, "\xFF\x4F\xFF\x51") != 0) bytes.insert(0, "\xFF\x4F\xFF\x51", 4);
  } else if (bytes.compare(0, 12, std::string(kJp2, 12)) != 0) {
    bytes.insert(0, kJp2, 12);
  }
  TJp2HeaderFacts facts;
  ReadJp2HeaderFacts(bytes.data(), bytes.size(), facts);
  TJpeg2000Bitmap bitmap;
  bitmap.KeepIndices = (data[0] & 2) != 0;
  TMemoryStream in(bytes);
  if (bitmap.LoadFromStream(in) && bitmap.Empty()) __builtin_trap();
  return 0;
}
