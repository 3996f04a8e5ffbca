// SPDX-License-Identifier: Apache-2.0
// Untrusted content run by the renderer on a small page whose resources hold
// a standard font, a composite font with a vertical CMap and a Type 3 font:
// text operators with any operands must not crash, hang or allocate without
// bound.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Objects.h"
#include "fonts/FontCollection.h"
#include "platform/Bitmap.h"
#include "platform/FontHost.h"
#include "render/Renderer.h"

namespace {

const char* const kPage =
    "<< /Type /Page /MediaBox [0 0 60 40] /Resources << /Font << "
    "/F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
    "/F2 << /Type /Font /Subtype /Type0 /BaseFont /HeiseiMin-W3 /Encoding /UniJIS-UCS2-V "
    "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HeiseiMin-W3 "
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> "
    "/FontDescriptor << /Flags 4 >> /W [1 [500 600] 10 20 700] >>] >> "
    "/F3 << /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] "
    "/CharProcs << >> /Encoding << /Differences [65 /A] >> /FirstChar 65 /LastChar 65 "
    "/Widths [8] >> >> >> >>";

}  // namespace

// fontconfig keeps its configuration until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (int32_t charset : {0, 1, 2, 128})
    TFontHost::Instance().InstalledFaceNames(charset);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16)
    return 0;
  TPDFStructure store;
  TPDFDictionary* page = PDFObjectAs<TPDFDictionary>(store.ParseObject(kPage));
  if (!page)
    return 0;
  page->SetValue("Contents", store.NewStream(std::string_view(reinterpret_cast<const char*>(data), size), false));
  TPDFFontCollection fonts;
  fonts.LoadGlyphs = true;
  TPDFRenderer renderer(&fonts);
  TBitmap target;
  TBitmapDevice device(target);
  TRenderOptions options;
  options.Page = page;
  renderer.RenderPage(device, options);
  return 0;
}
