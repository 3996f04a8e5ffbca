// SPDX-License-Identifier: Apache-2.0
// Differences arrays of simple-font encodings.
#include "core/Encoding.h"
#include "core/Objects.h"

// Codes start at 0, so names before any number go to 0, 1, and so on; out-of-range codes still
// advance, so [300 /a /b] skips both names.
void ApplyDifferences(TGlyphNameArray& names, const TPDFArray* differences) {
  if (!differences) return;
  int64_t code = 0;
  for (int32_t i = 0; i < differences->GetCount(); ++i) {
    const TPDFObject* item = differences->GetItem(i);
    if (const auto* number = PDFObjectAs<TPDFNumeric>(item)) {
      code = number->GetInteger();
    } else if (const auto* name = PDFObjectAs<TPDFName>(item)) {
      if (code >= 0 && code <= 255) names[static_cast<size_t>(code)] = name->GetValue();
      ++code;
    }
  }
}
