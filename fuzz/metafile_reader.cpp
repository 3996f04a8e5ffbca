// SPDX-License-Identifier: Apache-2.0
// The tests' metafile reader on arbitrary bytes: structure checks of EMF
// (with EMF+ comments) and WMF, and EMF playback.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/common/MetafileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TMetafileSummary summary;
  std::string error;
  CheckEMF(bytes, summary, error);
  CheckWMF(bytes, summary, error);
  TRGBImage image;
  PlayEMF(bytes, false, image, error);
  PlayEMF(bytes, true, image, error);
  return 0;
}
