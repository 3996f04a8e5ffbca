// SPDX-License-Identifier: Apache-2.0
// The input as a whole file read through the direct-access path: every
// object (object-stream members too), the encryption with two passwords,
// and the text of the first pages in types 2 and 8.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/DirectAccess.h"
#include "platform/Stream.h"
#include "text/DirectAccessText.h"

// fontconfig keeps its configuration until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream file(std::string(reinterpret_cast<const char*>(data), size));
  TSmartPDFReader reader(&file);
  if (reader.Status != 0) return 0;
  const int32_t highest = std::min(reader.GetHighestObjectNumber(), 2000);
  for (int32_t n = 1; n <= highest; ++n) reader.LoadObject(n, nullptr);
  TSmartPDFInfo info(reader, false, u"");
  for (const char16_t* password : {u"user", u""}) {
    if (info.EncryptionState != 0 && !info.CheckPassword(password)) continue;
    info.SetPassword(password);
    info.ReadAll();
    TSmartPDFDocument document(reader);
    document.Info = &info;
    TSmartPDFTextOptions options;
    for (int32_t page = 1; page <= 2; ++page)
      for (int32_t type : {2, 8}) document.ExtractPageText(document.GetPageRef(page), type, options);
  }
  return 0;
}
