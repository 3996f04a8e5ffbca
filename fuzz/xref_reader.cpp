// SPDX-License-Identifier: Apache-2.0
// The cross-reference reader and the damaged-file scan over arbitrary bytes: the chain
// from the file's own startxref, one section read from an offset the input picks, and
// the raw header scan.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/DamagedFileScan.h"
#include "core/XRefReader.h"
#include "platform/Stream.h"

namespace {
uint64_t g_sink;  // keeps the event handlers' work observable
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  uint64_t& sink = g_sink;
  auto attach = [&](TPDFXRefReader& r) {
    r.OnEntryFound = [&](int32_t n, int32_t g, char k, int64_t o) {
      sink += static_cast<uint64_t>(n) + static_cast<uint64_t>(g) + static_cast<uint8_t>(k) +
              static_cast<uint64_t>(o);
    };
    r.OnTrailerFound = [&](const std::string& t) { sink += t.size(); };
    r.OnXRefSection = [&](int64_t o) { sink += static_cast<uint64_t>(o); };
  };
  {
    TPDFXRefReader reader(&stream);
    attach(reader);
    reader.ReadSection(reader.FindStartXRef());
  }
  if (size >= 2) {
    TPDFXRefReader reader(&stream);
    attach(reader);
    reader.ReadSection(static_cast<int64_t>((data[0] << 8 | data[1]) % size));
  }
  TDamagedFileScan scan;
  scan.Scan(stream);
  sink += static_cast<uint64_t>(scan.HeaderCount);
  return 0;
}
