// SPDX-License-Identifier: Apache-2.0
// A page drawn a band at a time: every band is computed in the page's own
// device space, so the bands put together are the page drawn whole, byte for
// byte (an axial brush within a level or two), whatever the band height and
// order; a large page written as BMP or PNG is written from bands, the bytes
// of the page drawn whole; a band that meets an error has the page drawn
// whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/Flate.h"
#include "core/PngCodec.h"
#include "fonts/PageFonts.h"
#include "output/PageOutput.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "render/GdiPlusSettings.h"
#include "render/Renderer.h"
#include "tests/common/TestPdfWriter.h"

namespace {

// A page of what keeps state in device space: text, a clip, a soft mask, a
// transparency group, a tiling pattern, a shading, a dashed stroke, a
// picture and clipping text (which most bands do not meet). With `ramp`, a path is filled with an axial shading pattern; with
// `broken`, a picture whose data cannot be decoded is drawn over the page
// last; `padding` bytes of paths that paint nothing end the content, which
// is Flate-compressed.
std::string ScenePDF(bool broken = false, bool ramp = false, size_t padding = 0) {
  const std::string content =
      "/Sh sh "
      "BT /F1 18 Tf 12 120 Td (Bands of a page) Tj 0 -22 Td /F2 14 Tf (meet without a seam) Tj ET "
      "q 100 75 m 160 75 l 130 20 l h W n 0 0 1 rg 90 10 80 80 re f Q "
      "q /SM gs 1 0 0 rg 20 20 120 60 re f Q "
      "q /P cs /P scn 150 30 45 110 re f Q " +
      std::string(ramp ? "q /P cs /Ramp scn 8 8 70 130 re f Q " : "") +
      "q /Half gs /G Do Q "
      "q 0 0.6 0 RG 3 w [6 4] 1 d 5 5 m 195 140 l 10 140 m 190 8 l S Q "
      "q 17 0 0 13 160 100 cm /Im Do Q "
      "q BT /F1 24 Tf 7 Tr 110 40 Td (Clip) Tj ET 0.9 0.1 0.1 rg 0 0 200 150 re f Q " +
      std::string(broken ? "q 200 0 0 150 0 0 cm /Bad Do Q " : "");
  std::string padded = content;
  while (padded.size() < content.size() + padding) padded += "0 0 m n ";
  std::string pixels;
  for (int i = 0; i < 17 * 13; ++i) pixels += char(i * 5), pixels += char(255 - i), pixels += char(i * 11);
  return AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents 4 0 R /Resources << "
      "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
      "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Times-Italic >> >> "
      "/Shading << /Sh 5 0 R >> /Pattern << /P 6 0 R /Ramp << /PatternType 2 /Shading << /ShadingType 2 "
      "/ColorSpace /DeviceRGB /Coords [10 10 60 140] /Function << /FunctionType 2 /Domain [0 1] /C0 [0 0.3 0] "
      "/C1 [1 0.9 0.2] /N 1 >> /Extend [true true] >> >> >> /ColorSpace << /P [/Pattern] >> "
      "/ExtGState << /SM << /SMask << /S /Luminosity /G 7 0 R >> >> /Half << /ca 0.5 /BM /Multiply >> >> "
      "/XObject << /G 8 0 R /Im 9 0 R /Bad 10 0 R >> >> >>",
      TestStreamObject("/Filter /FlateDecode", CompressString(padded)),
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 150] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0.6] /C1 [0.6 0.8 1] /N 1 >> /Extend [true true] >>",
      TestStreamObject("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                       "/Resources << >>",
                       "0.8 0 0.8 rg 0 0 5 5 re f 0 0.5 0.5 rg 5 5 5 5 re f"),
      TestStreamObject("/Type /XObject /Subtype /Form /BBox [0 0 200 150] /Group << /S /Transparency >> "
                       "/Resources << /Shading << /S << /ShadingType 3 /ColorSpace /DeviceGray "
                       "/Coords [80 50 0 80 50 60] /Function << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] "
                       "/N 1 >> >> >> >>",
                       "/S sh"),
      TestStreamObject("/Type /XObject /Subtype /Form /BBox [0 0 200 150] /Group << /S /Transparency /K true >>",
                       "0.9 0.5 0.1 rg 40 60 90 50 re f 0.1 0.5 0.9 rg 70 40 90 50 re f"),
      TestStreamObject("/Type /XObject /Subtype /Image /Width 17 /Height 13 /ColorSpace /DeviceRGB "
                       "/BitsPerComponent 8",
                       pixels),
      // DCT data that is no JPEG.
      TestStreamObject("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB "
                       "/BitsPerComponent 8 /Filter /DCTDecode",
                       "not a JPEG at all"),
  });
}

struct TLoaded {
  TPDFDocument Doc;
  bool Open(const std::string& pdf) {
    TMemoryStream in(pdf);
    return Doc.LoadFromStream(in, u"") == 0 && Doc.PageTree;
  }
};

// The settings pages are drawn with.
TGDIPlusSettings Settings() {
  TGDIPlusSettings settings;
  InitGDIPlusSettings(settings);
  return settings;
}

// The page drawn whole, 32 bits.
std::unique_ptr<TBitmap> Whole(TPDFDocument& doc, double dpi, std::string& error) {
  std::unique_ptr<TBitmap> bitmap;
  const TGDIPlusSettings settings = Settings();
  if (RenderPageToBitmap(*doc.PageTree, 1, {}, 0, error, settings, dpi, bitmap) != 1) return nullptr;
  return bitmap;
}

TEST(BandedPage, BandsPutTogetherAreThePageDrawnWhole) {
  // Every band computes what it draws as the whole page does, so the pixels
  // are the same; only an axial brush, laid out over the part of the page it
  // can reach, may take its colours a level or two apart.
  for (const bool ramp : {false, true}) {
    TLoaded file;
    ASSERT_TRUE(file.Open(ScenePDF(false, ramp)));
    const double dpi = 144;  // 400 x 300 pixels
    std::string error;
    const std::unique_ptr<TBitmap> whole = Whole(file.Doc, dpi, error);
    ASSERT_TRUE(whole);
    ASSERT_EQ(error, "");
    ASSERT_EQ(whole->Height(), 300);
    for (const int rows : {1, 2, 3, 37, 100, 299}) {
      for (const bool bottomUp : {false, true}) {
        TPDFRenderer renderer(&PageFonts(*file.Doc.PageTree).Render);
        TRenderOptions options;
        options.Settings = Settings();
        options.Page = file.Doc.PageTree->GetPageDictionary(1);
        options.DPI = dpi;
        TBitmap target;
        TBitmapDevice device(target);
        TBitmap joined(whole->Width(), whole->Height(), TPixelFormat::pf32bit);
        std::vector<int> tops;
        device.DrawInBands(rows, bottomUp, [&](const TBitmap& band, int32_t top, int32_t bandRows) {
          EXPECT_EQ(band.Height(), bandRows);
          EXPECT_EQ(bandRows, std::min(rows, 300 - top));
          tops.push_back(top);
          for (int y = 0; y < bandRows; ++y)
            std::memcpy(joined.ScanLine(top + y), band.ScanLine(y), band.Stride());
          return true;
        });
        renderer.RenderPage(device, options);
        const std::string what = std::string(ramp ? "with" : "without") + " the axial brush, " +
                                 std::to_string(rows) + (bottomUp ? " rows, bottom up" : " rows, top down");
        EXPECT_TRUE(device.BandsDrawn()) << what;
        EXPECT_EQ(renderer.ErrorText(), "") << what;
        const size_t bands = size_t((300 + rows - 1) / rows);
        ASSERT_EQ(tops.size(), bands) << what;
        EXPECT_EQ(tops.front(), bottomUp ? int(bands - 1) * rows : 0) << what;
        int differing = 0, most = 0;
        for (int y = 0; y < 300; ++y) {
          for (int x = 0; x < whole->Width(); ++x) {
            const uint32_t a = joined.GetPixel(x, y), b = whole->GetPixel(x, y);
            differing += a != b;
            for (int shift = 0; shift < 24; shift += 8)
              most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
          }
        }
        if (ramp) EXPECT_LE(most, 2) << what;
        else EXPECT_EQ(differing, 0) << what;
      }
    }
  }
}

// The BMP or PNG of the page drawn whole, as RenderPageToStream wrote it
// before it drew large pages in bands.
std::string WholeFile(TPDFDocument& doc, double dpi, bool png) {
  std::string error;
  std::unique_ptr<TBitmap> whole = Whole(doc, dpi, error);
  if (!whole) return {};
  TMemoryStream out;
  if (png) {
    TPNGWriter writer(*whole);
    writer.SetDPI(int32_t(dpi + 0.5));
    return writer.SaveToStream(out) ? out.Bytes() : std::string();
  }
  whole->XPelsPerMeter = whole->YPelsPerMeter = int32_t(dpi * 1000 / 25.4 + 0.5);
  return whole->SaveToStreamAs24Bit(out) ? out.Bytes() : std::string();
}

// A memory stream that keeps the size of every write since the last one at
// its start (a page drawn again whole starts the file again).
class TCountingStream : public TMemoryStream {
 public:
  std::vector<size_t> Writes;
  size_t Write(const void* data, size_t count) override {
    if (Position() == 0) Writes.clear();
    Writes.push_back(count);
    return TMemoryStream::Write(data, count);
  }
};

TEST(BandedPage, ContentIsDecodedOnceForAllBands) {
  TLoaded file;
  ASSERT_TRUE(file.Open(ScenePDF()));
  TPDFDictionary* page = file.Doc.PageTree->GetPageDictionary(1);
  ASSERT_TRUE(page);
  auto resolve = [](TPDFObject* o) {
    TPDFIndRef* reference = PDFObjectAs<TPDFIndRef>(o);
    return reference ? reference->Resolve() : o;
  };
  // The page's own stream comes first in what the page tree holds.
  TPDFObject* contents = resolve(page->GetValue("Contents"));
  if (auto* parts = PDFObjectAs<TPDFArray>(contents)) contents = resolve(parts->GetItem(0));
  auto* content = PDFObjectAs<TPDFStream>(contents);
  auto* resources = PDFObjectAs<TPDFDictionary>(resolve(page->GetValue("Resources")));
  ASSERT_TRUE(content && resources);
  auto* form = PDFObjectAs<TPDFStream>(
      resolve(PDFObjectAs<TPDFDictionary>(resolve(resources->GetValue("XObject")))->GetValue("G")));
  auto* states = PDFObjectAs<TPDFDictionary>(resolve(resources->GetValue("ExtGState")));
  auto* maskGroup = PDFObjectAs<TPDFStream>(resolve(PDFObjectAs<TPDFDictionary>(
      resolve(PDFObjectAs<TPDFDictionary>(resolve(states->GetValue("SM")))->GetValue("SMask")))->GetValue("G")));
  ASSERT_TRUE(form && maskGroup);
  // Without kept content each of the three bands decodes the page's
  // content, its form and its soft mask's group; with it, they are decoded
  // once. Kept within too small a limit, the page's content is still kept
  // for the page drawn whole.
  struct Case {
    const char* name;
    size_t limit;
    bool fits;
    int32_t bandRows;
    int reads;
  } cases[] = {
      {"not kept, in bands", 0, false, 100, 3},
      {"kept, in bands", 1 << 20, true, 100, 1},
      {"kept beyond the limit, whole", 16, false, 0, 1},
  };
  for (const Case& c : cases) {
    TPDFRenderer renderer(&PageFonts(*file.Doc.PageTree).Render);
    TRenderOptions options;
    options.Settings = Settings();
    options.Page = page;
    options.DPI = 144;
    renderer.UseOptions(options);
    std::map<const TPDFStream*, int> reads;
    renderer.SetStreamReadHooks([&](TPDFStream* stream, TPDFIndRef*) { ++reads[stream]; }, nullptr);
    if (c.limit > 0) {
      EXPECT_EQ(renderer.KeepPageContent(c.limit), c.fits) << c.name;
    }
    TBitmap target;
    TBitmapDevice device(target);
    device.DrawInBands(c.bandRows, false, [](const TBitmap&, int32_t, int32_t) { return true; });
    renderer.RenderPage(device, options);
    EXPECT_EQ(device.BandsDrawn(), c.bandRows > 0) << c.name;
    EXPECT_EQ(renderer.ErrorText(), "") << c.name;
    EXPECT_EQ(reads[content], c.reads) << c.name;
    if (c.bandRows > 0) {
      EXPECT_EQ(reads[form], c.reads) << c.name;
      EXPECT_EQ(reads[maskGroup], c.reads) << c.name;
    }
    renderer.ReleasePageCaches();
  }
}

TEST(BandedPage, LargePageIsWrittenFromBands) {
  // 400 x 300 pixels (0.5 MB at 32 bits) is written whole; 1500 x 1125
  // (6.75 MB) from bands. A picture that cannot be decoded sets the error
  // text in a band, and that page is drawn again whole. Every band reads
  // the content again: a large page of 256 KB of content (a few hundred
  // bytes compressed) is drawn whole.
  struct Case {
    const char* name;
    bool broken;
    double dpi;
    bool banded;
    size_t padding = 0;
  } cases[] = {
      {"small page", false, 144, false},
      {"large page", false, 540, true},
      {"large page with a broken picture", true, 540, false},
      {"large page of much content", false, 540, false, 256 << 10},
  };
  for (const Case& c : cases) {
    for (const bool png : {false, true}) {
      const std::string name = std::string(c.name) + (png ? " as PNG" : " as BMP");
      TLoaded file;
      const std::string pdf = ScenePDF(c.broken, false, c.padding);
      ASSERT_TRUE(file.Open(pdf)) << name;
      TCountingStream out;
      std::string error;
      const TGDIPlusSettings settings = Settings();
      ASSERT_EQ(RenderPageToStream(*file.Doc.PageTree, 1, png ? 5 : 0, {}, 0, error, out, settings, 75, c.dpi), 1)
          << name;
      EXPECT_EQ(error.empty(), !c.broken) << name << ": " << error;
      if (!png) {
        // Rows go out in blocks of one size after the headers; a band ends
        // in a shorter block before the last.
        ASSERT_GE(out.Writes.size(), 3u) << name;
        const bool shortBlock = std::any_of(out.Writes.begin() + 1, out.Writes.end() - 1,
                                            [&](size_t n) { return n != out.Writes[1]; });
        EXPECT_EQ(shortBlock, c.banded) << name;
      }
      TLoaded again;
      ASSERT_TRUE(again.Open(pdf));
      const std::string expected = WholeFile(again.Doc, c.dpi, png);
      ASSERT_FALSE(expected.empty()) << name;
      EXPECT_TRUE(out.Bytes() == expected) << name << ": " << out.Bytes().size() << " bytes against "
                                           << expected.size();
    }
  }
}

// A stream that takes the first `room` bytes and refuses the rest.
class TFullStream : public TMemoryStream {
 public:
  explicit TFullStream(size_t room) : room_(room) {}
  size_t Write(const void* data, size_t count) override {
    if (Size() + int64_t(count) > int64_t(room_)) return 0;
    return TMemoryStream::Write(data, count);
  }

 private:
  size_t room_;
};

TEST(BandedPage, StreamThatRefusesABandFailsTheLargePage) {
  TLoaded file;
  ASSERT_TRUE(file.Open(ScenePDF()));
  // The headers and the first band fit, the second band does not.
  TFullStream out(4 << 20);
  std::string error;
  const TGDIPlusSettings settings = Settings();
  EXPECT_EQ(RenderPageToStream(*file.Doc.PageTree, 1, 0, {}, 0, error, out, settings, 75, 540), 0);
  EXPECT_EQ(out.Position(), 0);
}

}  // namespace
