// SPDX-License-Identifier: Apache-2.0
// One font loaded from untrusted objects and programs, then asked every
// question text showing asks: must not crash, hang or allocate without bound.
//
// The data is split at 0xFF 0xFF into parts: parts 0 to 2 are the PDF text of
// objects 1 to 3 (object 1 is the font), part 3 is the data of stream object
// 4 (no dictionary entries), part 4 the data of stream object 5 and part 5
// the text of that stream's dictionary.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "core/Objects.h"
#include "fonts/FontCollection.h"
#include "fonts/Matrix.h"
#include "fuzz/CharStringFuzzing.h"
#include "platform/FontHost.h"

namespace {

TPDFObject* ParseText(TPDFStructure& store, const std::string& text) {
  if (text.empty())
    return nullptr;
  try {
    return store.ParseObject(text);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

// fontconfig keeps its configuration until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

// The installed-font lists and the font library keep process-wide caches;
// they are built once here so that the leak check does not count them
// against the first input that needs them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (int32_t charset : {0, 1, 2, 128, 129, 134, 136})
    TFontHost::Instance().InstalledFaceNames(charset);
  TPDFStructure store;
  TPDFFontCollection fonts;
  fonts.LoadGlyphs = true;
  for (const char* font : {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                           "<< /Type /Font /Subtype /TrueType /BaseFont /Foo /FontDescriptor << /Flags 4 >> >>",
                           "<< /Type /Font /Subtype /Type0 /Encoding /UniJIS-UCS2-H /DescendantFonts [<< /Subtype "
                           "/CIDFontType0 /BaseFont /Ryumin-Light /FontDescriptor << >> >>] >>"})
    fonts.LoadAndSelectFont(ParseText(store, font));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20)
    return 0;
  std::vector<std::string> parts = SplitParts(std::string(reinterpret_cast<const char*>(data), size));
  parts.resize(6);
  TPDFStructure store;
  std::map<int32_t, TPDFObject*> objects;
  for (int i = 0; i < 3; ++i)
    if (TPDFObject* o = ParseText(store, parts[static_cast<size_t>(i)]))
      objects[i + 1] = o;
  objects[4] = store.NewStreamWith(parts[3], store.NewDictionary());
  auto* dict = PDFObjectAs<TPDFDictionary>(ParseText(store, parts[5]));
  objects[5] = store.NewStreamWith(parts[4], dict ? dict : store.NewDictionary());

  TPDFFontCollection fonts;
  fonts.LoadGlyphs = true;
  fonts.OnResolve = [&](TPDFObject* o) -> TPDFObject* {
    auto* ref = PDFObjectAs<TPDFIndRef>(o);
    if (!ref)
      return o;
    auto it = objects.find(ref->TargetNumber);
    return it == objects.end() ? nullptr : it->second;
  };
  try {
    fonts.SelectFont(store.NewIndRef(1, 0));
    fonts.SelectFont(store.NewIndRef(2, 0));
  } catch (...) {
    return 0;
  }
  fonts.SelectFontByNumber(1);
  const TPDFFontCollectionData* font = fonts.CurrentFont;
  if (font == nullptr)
    return 0;
  TKestrelCodeList codes;
  fonts.GetCharCodes(parts[0].substr(0, 64), codes);
  std::u16string text;
  int32_t width = 0;
  TCountingCanvas canvas;
  size_t drawn = 0;
  for (uint16_t code : codes) {
    fonts.GetUnicode(code, text);
    font->FindCIDWidth(code, width);
    const int32_t cid = fonts.LookupCMapCode(font->CMapIndex, code);
    if (font->GlyphRasterizer && drawn++ < 8) {
      double x = 0, y = 0;
      font->GlyphRasterizer->DrawGlyph(x, y, &canvas, TPDFMatrix::Identity(),
                                       "GID:" + std::to_string(cid < 0 ? code : cid), false);
      if (code < 256)
        font->GlyphRasterizer->DrawGlyph(x, y, &canvas, TPDFMatrix::Identity(), font->GlyphKeys[code], false);
    }
  }
  return 0;
}
