// SPDX-License-Identifier: Apache-2.0
// The standard stamp drawings: hexadecimal text of zlib data, built into the
// binary, inflated on use.
#include "render/StampAppearances.h"

#include <cstring>

#include "core/Flate.h"
#include "resources/VelomiraStamps.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

}  // namespace

std::string GetStampAppearanceContent(std::string_view name) {
  const char* hex = nullptr;
  const char* draft = nullptr;
  for (int i = 0; i < kStampDrawingCount; ++i) {
    if (name == kStampDrawings[i].Name) hex = kStampDrawings[i].Hex;
    if (std::strcmp(kStampDrawings[i].Name, "Draft") == 0) draft = kStampDrawings[i].Hex;
  }
  if (!hex) hex = draft;
  if (!hex) return {};
  const size_t length = std::strlen(hex);
  std::string bytes;
  bytes.reserve(length / 2);
  // Pairs from the start; an odd final digit is left over.
  for (size_t i = 0; i + 1 < length; i += 2)
    bytes += char(HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1]));
  return DecompressString(bytes);
}
