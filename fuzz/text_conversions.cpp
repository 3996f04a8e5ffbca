// SPDX-License-Identifier: Apache-2.0
// Untrusted text that the engine reads: PDF text strings, UTF-8 from XMP and form
// data, numbers and page-range texts. Checks the round trips that must hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/TextConversion.h"
#include "core/Utilities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  const std::u16string wide = PDFTextToWide(bytes);
  // Whatever a PDF string decodes to, encoding it again and decoding gives the same
  // text, except that invalid characters have become U+FFFD once and a leading
  // U+FEFF is taken for a byte-order mark.
  const auto noMark = [](std::u16string s) {
    s.erase(0, s.find_first_not_of(u'\uFEFF') == std::u16string::npos ? s.size() : s.find_first_not_of(u'\uFEFF'));
    return s;
  };
  const std::u16string again = noMark(PDFTextToWide(WideToPDFText(wide, false)));
  if (noMark(PDFTextToWide(WideToPDFText(again, false))) != again) std::abort();

  const std::u16string fromUtf8 = UTF8ToWide(bytes);
  if (UTF8ToWide(WideToUTF8(fromUtf8)) != fromUtf8) std::abort();
  for (int mode = 0; mode <= 4; ++mode)
    for (int form = 0; form <= 4; ++form) {
      std::u16string w;
      std::string u;
      UTF8ToUTF16(bytes, w, false, mode, form % 3, form);
      UTF16ToUTF8(wide, u, form, mode, mode % 3, false);
    }

  ParsePDFDecimal(bytes);
  ParsePDFExponentNumber(bytes);
  FormatDecimalText(ParsePDFDecimal(bytes), static_cast<int>(size % 12) - 1);
  TextToIntDef(bytes, 0);
  TKestrelPageList pages;
  ParsePageRangeList(bytes, 1, 5000, size & 1, size & 2, size & 4, size & 8, size & 16, pages);
  if (pages.size() > bytes.size() * 5000 + 5000) std::abort();
  return 0;
}
