// SPDX-License-Identifier: Apache-2.0
#include "fonts/FontRasterizer.h"

#include <charconv>

#include "core/Objects.h"

TPDFFontRasterizer::~TPDFFontRasterizer() = default;

void TPDFFontRasterizer::AttachCanvas(TPDFGenericCanvas*) {}

void TPDFFontRasterizer::SetTextRenderMode(int32_t) {}

TPDFObject* TPDFFontRasterizer::ResolveObject(TPDFObject* Obj) const {
  // When OnResolve is set it receives every object, not only references, and its answer is
  // returned as it is.
  if (OnResolve)
    return OnResolve(Obj);
  if (auto* ref = PDFObjectAs<TPDFIndRef>(Obj))
    return ref->Resolve();
  return Obj;
}

bool GlyphKeyHasPrefix(std::string_view Key, std::string_view Prefix) {
  return Key.substr(0, Prefix.size()) == Prefix;
}

int32_t GlyphKeyNumber(std::string_view Key) {
  if (Key.size() <= 4)
    return 0;
  std::string_view rest = Key.substr(4);
  // from_chars takes no '+' sign, so one is removed here ("CID:+65" gives 65); a '-' stays, so
  // "CID:-5" gives -5.
  if (!rest.empty() && rest.front() == '+')
    rest.remove_prefix(1);
  int32_t value = 0;
  const char* end = rest.data() + rest.size();
  auto [ptr, ec] = std::from_chars(rest.data(), end, value, 10);
  // Trailing characters, no digits, or a value beyond 32 bits all give 0.
  if (ec != std::errc() || ptr != end || rest.empty())
    return 0;
  return value;
}

bool ParseGlyphKeyHex(std::string_view Text, uint32_t& Value) {
  Value = 0;
  // The eight-digit limit also rejects zero-padded keys such as "000000041".
  if (Text.empty() || Text.size() > 8)
    return false;
  uint32_t v = 0;
  const char* end = Text.data() + Text.size();
  auto [ptr, ec] = std::from_chars(Text.data(), end, v, 16);
  if (ec != std::errc() || ptr != end)
    return false;
  Value = v;
  return true;
}
