// SPDX-License-Identifier: Apache-2.0
// Document load over arbitrary bytes, then every object of the table fetched and
// the catalog and page-tree root asked for, as the page tree will.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Document.h"
#include "platform/Stream.h"

namespace {
uint64_t g_sink;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  TPDFDocument doc;
  if (doc.LoadFromStream(stream, u"") == 0) {
    for (size_t i = 0; i < doc.IndirectObjects.size(); ++i) {
      if (TPDFObject* obj = doc.IndirectObjects[i]->GetObject()) g_sink += static_cast<uint8_t>(obj->Kind);
    }
    if (TPDFDictionary* pages = doc.GetPagesRoot()) g_sink += static_cast<uint64_t>(pages->GetCount());
    if (!doc.IndirectObjects.empty()) g_sink += doc.IndirectObjects.back()->WriteText().size();
  }
  return 0;
}
