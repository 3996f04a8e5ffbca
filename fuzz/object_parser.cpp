// SPDX-License-Identifier: Apache-2.0
// Fuzzes the object syntax parser the way the document loader drives it: one
// object after another through a text, then each result written and parsed
// again. The string decoders of content streams get the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Objects.h"

namespace {

bool HasLongDigitRun(std::string_view s) {
  int run = 0;
  for (char c : s) {
    run = c >= '0' && c <= '9' ? run + 1 : 0;
    if (run > 15) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TPDFStructure store;
  int64_t position = 1;
  for (int i = 0; i < 256 && position <= static_cast<int64_t>(size); ++i) {
    int64_t consumed = 0;
    TPDFObject* obj = store.ParseObjectAt(text, consumed, position);
    if (consumed < 0 || position + consumed > static_cast<int64_t>(size) + 1) __builtin_trap();
    const std::string written = obj->AsString();
    obj->IsChanged();
    // What the writer produces must read back as the same kind of object and,
    // unless it holds numbers too long for a double to carry every digit, as
    // the same text. An empty name, written "/", needs the separator that
    // follows it in a file.
    TPDFStructure again;
    TPDFObject* reread = again.ParseObject(written + "\n");
    if (reread->Kind != obj->Kind) __builtin_trap();
    if (!HasLongDigitRun(written) && reread->AsString() != written) __builtin_trap();
    if (consumed == 0) break;
    position += consumed;
  }
  // A reset store hands its memory to the next objects.
  store.Reset();
  int64_t consumed = 0;
  store.ParseObjectAt(text, consumed, 1)->AsString();
  (void)TPDFStructure::DecodeLiteralString(text);
  (void)HexStringToBytes(text);
  return 0;
}
