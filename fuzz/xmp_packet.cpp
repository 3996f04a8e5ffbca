// SPDX-License-Identifier: Apache-2.0
// An XMP packet from the input: loaded, every mirrored property set (the
// first bytes give the values' length), and written back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/XmpMetadata.h"
#include "platform/PlatformText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t n = std::min<size_t>(data[0], size - 1);
  const std::u16string value = AnsiToWide(std::string(reinterpret_cast<const char*>(data + 1), n));
  const std::string packet(reinterpret_cast<const char*>(data + 1 + n), size - 1 - n);
  TXMPMetadata xmp;
  xmp.LoadPacket(packet);
  xmp.SetTitle(value);
  xmp.SetCreator(value);
  xmp.SetDescription(value);
  xmp.SetKeywords(value);
  xmp.SetCreatorTool(value);
  xmp.SetProducer(value);
  xmp.SetCreateDate(value);
  xmp.SetModifyDate(u"D:" + value);
  xmp.SetSubject(value);
  TXMPMetadata again;
  again.LoadPacket(xmp.SavePacket());
  return 0;
}
