// SPDX-License-Identifier: Apache-2.0
// Document save over arbitrary bytes: a document that loads is written to memory
// (an information entry changed first, so the metadata packet is stored too) and
// the copy must load again with the same page count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Document.h"
#include "platform/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  TPDFDocument doc;
  if (doc.LoadFromStream(stream, u"") != 0 || !doc.PageTree) return 0;
  // A table of millions of free numbers says nothing new and only slows the run.
  for (const auto& ind : doc.IndirectObjects)
    if (ind->ObjectNumber > 200000) return 0;
  const int32_t pages = doc.PageTree->GetPageCount();
  if (size > 0 && data[0] % 2 == 0) doc.SetInfoText("Title", u"Fuzzed \u00e9");
  TMemoryStream out;
  if (!doc.WriteToStream(out)) return 0;
  TPDFDocument copy;
  out.SetPosition(0);
  if (copy.LoadFromStream(out, u"") != 0 || !copy.PageTree || copy.PageTree->GetPageCount() != pages) std::abort();
  return 0;
}
