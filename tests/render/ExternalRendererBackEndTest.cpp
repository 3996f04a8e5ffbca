// SPDX-License-Identifier: Apache-2.0
// The external renderer back end with the test stand-in of the library: which
// libraries are refused, the orders of the calls it receives, and pages it
// draws next to our own bitmap renderer, and printing through it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/Document.h"
#include "core/TextConversion.h"
#include "output/PrintTarget.h"
#include "platform/Bitmap.h"
#include "platform/Printer.h"
#include "platform/Stream.h"
#include "render/ExternalRendererBinding.h"
#include "render/ExternalRendererTarget.h"
#include "render/Painter.h"
#include "render/Pattern.h"
#include "render/Renderer.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/TestPdfWriter.h"

namespace {

const std::string kFake = std::string(VELOMIRA_BINARY_DIR) + "/testlib/libfake_ovpr_whole.so";
const std::string kFakeMissing = std::string(VELOMIRA_BINARY_DIR) + "/testlib/libfake_ovpr_missing.so";

// The stand-in's call log, kept loaded for the whole test.
class FakeLog {
 public:
  FakeLog() : FHandle(dlopen(kFake.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (FHandle) {
      FLog = reinterpret_cast<const char* (*)()>(dlsym(FHandle, "FakeOvpR_Log"));
      FClear = reinterpret_cast<void (*)()>(dlsym(FHandle, "FakeOvpR_ClearLog"));
    }
  }
  ~FakeLog() {
    if (FHandle) dlclose(FHandle);
  }
  bool Ready() const { return FLog && FClear; }
  void Clear() { FClear(); }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    std::istringstream in(FLog());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // The lines from the first that starts with from, up to and including the
  // first after it that starts with to.
  std::vector<std::string> Between(const std::string& from, const std::string& to) const {
    std::vector<std::string> all = Lines(), out;
    for (const std::string& line : all) {
      if (out.empty() && line.rfind(from, 0) != 0) continue;
      out.push_back(line);
      if (out.size() > 1 && line.rfind(to, 0) == 0) break;
    }
    return out;
  }

 private:
  void* FHandle;
  const char* (*FLog)() = nullptr;
  void (*FClear)() = nullptr;
};

std::string PagePDF(const std::string& content, const std::string& resources = "") {
  return AssembleTestPDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents 4 0 R /Resources << " +
                              resources + " >> >>",
                          "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                              "\nendstream"});
}

// Page 1 drawn with the device; false when the file does not open.
bool Render(const std::string& pdf, TOutputDevice& device) {
  TPDFDocument doc;
  TMemoryStream in(pdf);
  if (doc.LoadFromStream(in, u"") != 0) return false;
  TPDFRenderer r;
  TRenderOptions options;
  options.Page = doc.PageTree->GetPageDictionary(1);
  r.RenderPage(device, options);
  return true;
}

// Page 1 through the external renderer loaded from library: onto the
// caller's target, or into a buffer of 200 x 150 pixels at 32 bits.
bool RenderOnTarget(const std::string& pdf, const std::string& library, TExternalRendererTarget& target) {
  TExternalRendererOutput out;
  out.Library = UTF8ToWide(library);
  out.Target = &target;
  TExternalRendererDevice device(out, false);
  return Render(pdf, device);
}
bool RenderIntoBuffer(const std::string& pdf, const std::string& library, std::vector<uint8_t>& buffer) {
  TExternalRendererOutput out;
  out.Library = UTF8ToWide(library);
  out.Buffer = buffer.data();
  out.Width = 200, out.Height = 150, out.BitsPerPixel = 32;
  TExternalRendererDevice device(out, true);
  return Render(pdf, device);
}

TRGBImage FromBGRX(const std::vector<uint8_t>& pixels, int width, int height) {
  TRGBImage image;
  image.Width = width, image.Height = height;
  for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    image.Pixels.insert(image.Pixels.end(), {pixels[i + 2], pixels[i + 1], pixels[i]});
  return image;
}

TEST(ExternalRendererBackEnd, LibrariesThatAreRefusedLeaveTheTargetUntouched) {
  const std::string pdf = PagePDF("0 0 1 rg 0 0 200 150 re f");
  const std::string cases[] = {"", "libfake_ovpr_whole.so", "./testlib/libfake_ovpr_whole.so",
                               "/nonexistent/libfake_ovpr_whole.so", kFakeMissing};
  for (const std::string& path : cases) {
    TExternalRenderer binding;
    EXPECT_FALSE(binding.LoadLibrary(path)) << path;
    EXPECT_EQ(binding.OvpR_fill_path, nullptr) << path;
    std::vector<uint8_t> pixels(200 * 150 * 3, 0x40);
    TExternalRendererTarget target{pixels.data(), 200, 150, 600, 24};
    ASSERT_TRUE(RenderOnTarget(pdf, path, target));
    std::vector<uint8_t> buffer(200 * 150 * 4, 0x40);
    ASSERT_TRUE(RenderIntoBuffer(pdf, path, buffer));
    EXPECT_EQ(pixels, std::vector<uint8_t>(200 * 150 * 3, 0x40)) << path;
    EXPECT_EQ(buffer, std::vector<uint8_t>(200 * 150 * 4, 0x40)) << path;
  }
  TExternalRenderer binding;
  EXPECT_TRUE(binding.LoadLibrary(kFake));
  for (auto [code, op] : {std::pair{0, 0}, {1, 1}, {15, 15}, {16, 0}, {-3, 0}})
    EXPECT_EQ(TExternalRenderer::BlendModeToOperator(code), op) << code;
}

TEST(ExternalRendererBackEnd, CallOrders) {
  FakeLog log;
  ASSERT_TRUE(log.Ready());
  struct Case {
    const char* content;
    const char* from;
    const char* to;
    std::vector<std::string> calls;
  } cases[] = {
      // A dashed, round-capped stroke with its state before the stroke.
      {"2 w 1 J [6 3] 1.5 d 1 0 0 RG 10 10 m 100 10 l S", "move_to 10 10", "clear_path",
       {"move_to 10 10", "line_to 100 10", "gState_init", "set_matrix 1 0 0 -1 0 150",
        "set_stroke_alpha 1", "set_operator 0", "set_stroke_rgba 1 0 0", "set_line_cap 1", "set_line_join 0",
        "set_line_width 2", "set_miter_limit 10", "set_dash 2 6 3 1.5", "stroke_path", "clear_path"}},
      // A clip ended by n: the matrix, the clip, the path cleared; the next
      // paint starts afresh.
      {"10 10 50 50 re W n 0 1 0 rg 0 0 20 20 re f", "move_to 10 10", "fill_path",
       {"move_to 10 10", "line_to 60 10", "line_to 60 60", "line_to 10 60", "close_path", "set_fill_rule 0",
        "set_matrix 1 0 0 -1 0 150", "set_clip", "clear_path", "set_fill_rule 0", "new_path", "move_to 0 0",
        "line_to 20 0", "line_to 20 20", "line_to 0 20", "close_path", "set_fill_rule 0", "gState_init",
        "set_matrix 1 0 0 -1 0 150", "set_fill_alpha 1", "set_operator 0", "set_fill_rgba 0 1 0", "fill_path"}},
      // Fill and stroke: operator, fill source and alpha, stroke source and
      // alpha, line state; blend code 1 and alpha.
      {"/G gs 0 0 1 rg 0 0 1 RG 5 5 10 10 re B", "gState_init", "stroke_and_fill_path",
       {"gState_init", "set_matrix 1 0 0 -1 0 150", "set_operator 1", "set_fill_rgba 0 0 1", "set_fill_alpha 0.5",
        "set_stroke_rgba 0 0 1", "set_stroke_alpha 1", "set_line_cap 0", "set_line_join 0", "set_line_width 1",
        "set_miter_limit 10", "set_dash 0 0", "stroke_and_fill_path"}},
  };
  for (const Case& c : cases) {
    log.Clear();
    std::vector<uint8_t> buffer(200 * 150 * 4, 255);
    ASSERT_TRUE(RenderIntoBuffer(PagePDF(c.content, "/ExtGState << /G << /ca 0.5 /BM /Multiply >> >>"), kFake,
                                 buffer));
    EXPECT_EQ(log.Between(c.from, c.to), c.calls) << c.content;
    // Every render makes one renderer, finishes it once and destroys it.
    const std::vector<std::string> lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "renderer_create 200 150");
    EXPECT_EQ(lines[lines.size() - 2], "renderer_draw_to_memory 200 150 32");
    EXPECT_EQ(lines.back(), "renderer_destroy");
  }
}

TEST(ExternalRendererBackEnd, ShadingDescriptions) {
  FakeLog log;
  ASSERT_TRUE(log.Ready());
  struct Case {
    int32_t type;
    std::vector<std::string> calls;
  } cases[] = {
      {8, {"pattern_set_matrix 0 2 0 0 2 3 4"}},
      {2,
       {"pattern_set_matrix 0 2 0 0 2 3 4", "pattern_init 0 2", "shading_init 0 2",
        "shading_set_bBox 0 0 0 10 10 1", "shading_set_domain 0 0 1 0 1", "shading_set_coords 0 0 0 10 0 0 0",
        "shading_set_matrix 0 2 0 0 2 3 4", "shading_set_shading_matrix 0 1 0 0 1 0 0", "shading_set_extend 0 1 0",
        "shading_set_function 0 0.5 0.5 0.5", "shading_set_color_components 0 1"}},
      {4,
       {"pattern_set_matrix 0 2 0 0 2 3 4", "pattern_init 0 2", "shading_init 0 4",
        "shading_set_bBox 0 0 0 10 10 1", "shading_set_domain 0 0 1 0 1", "shading_set_coords 0 0 0 10 0 0 0",
        "shading_set_matrix 0 2 0 0 2 3 4", "shading_set_shading_matrix 0 1 0 0 1 0 0", "shading_set_extend 0 1 0",
        "shading_set_function 0 0.5 0.5 0.5", "shading_set_color_components 0 1",
        "shading_set_bitsPerCoordinate 0 16", "shading_set_bitsPerComponent 0 8", "shading_set_bitsPerFlag 0 8",
        "shading_set_verticesPerRow 0 0", "shading_set_decode 0 6 1", "shading_set_buffer 0 3"}},
  };
  for (const Case& c : cases) {
    TPagePainter painter;
    painter.Start(TExternalRendererStart{UTF8ToWide(kFake), nullptr, 10, 10});
    ASSERT_EQ(painter.GetBackendMode(), kPainterExternalRenderer);
    TPattern pattern;
    pattern.PatternType = 2;
    pattern.ShadingType = c.type;
    pattern.Matrix = {2, 0, 0, 2, 3, 4};
    pattern.BBox[2] = pattern.BBox[3] = 10;
    pattern.Coords[2] = 10;
    pattern.Extend[0] = true;
    pattern.ComponentTotal = 1;
    pattern.BitsPerCoordinate = 16, pattern.BitsPerComponent = 8, pattern.BitsPerFlag = 8;
    pattern.Decode = {0, 1, 0, 1, 0, 1};
    pattern.StreamData = "abc";
    log.Clear();
    painter.SetPatternExternalRenderer(pattern, false);
    EXPECT_EQ(log.Lines(), c.calls) << c.type;
  }
}

TEST(ExternalRendererBackEnd, SimplePagesAsOurBitmapRendererDrawsThem) {
  const char* pages[] = {
      "1 0 0 rg 100 140 m 130 20 l 20 100 l 180 100 l 70 20 l f "
      "0 0 1 rg 10 10 m 60 10 l 60 60 l 10 60 l h 20 20 m 20 50 l 50 50 l 50 20 l h f*",
      "0 0 0.6 RG 8 w 1 J [12 10] 3 d 20 130 m 180 130 l S 2 J [] 0 d 2 j 20 100 m 60 60 l 100 100 l S",
      "q 30 30 140 90 re W n 0.2 0.4 0.8 rg 20 75 m 20 150 180 150 180 75 c 180 0 20 0 20 75 c f Q "
      "q 2 0 0 2 0 0 cm 0 0.5 0 rg 5 5 20 10 re f Q",
      // Text filled, and text as the clip of a later fill.
      "BT /F1 40 Tf 0 0 0.6 rg 10 90 Td (Crop) Tj ET "
      "q BT /F1 60 Tf 7 Tr 1 0 0 1.2 10 20 Tm (it) Tj ET 1 0 0 rg 0 0 200 150 re f Q",
  };
  for (const char* content : pages) {
    const std::string pdf = PagePDF(content, "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>");
    TBitmap plainBitmap, externalBitmap;
    TBitmapDevice plain(plainBitmap);
    ASSERT_TRUE(Render(pdf, plain));
    TExternalRendererBitmapDevice external(externalBitmap, UTF8ToWide(kFake));
    ASSERT_TRUE(Render(pdf, external));
    std::vector<uint8_t> buffer(200 * 150 * 4, 255);
    ASSERT_TRUE(RenderIntoBuffer(pdf, kFake, buffer));
    const TRGBImage ours = RGBImageFromBitmap(plainBitmap), bitmap = RGBImageFromBitmap(externalBitmap);
    const TRGBImage memory = FromBGRX(buffer, 200, 150);
    EXPECT_GE(ImageAgreement(bitmap, ours), kMatchShare) << "onto a bitmap: " << content;
    EXPECT_GE(ImageAgreement(memory, ours), kMatchShare) << "into a buffer: " << content;
  }
}

}  // namespace

namespace {

// The page printed onto a preview of a printer, in one pass (no library) or
// in two with the external renderer loaded from library; the preview's
// pixels, and the boxes that the first of two passes kept for the second.
TRGBImage PrintPreview(const std::string& pdf, const std::optional<std::string>& library,
                       TPrinterBBoxArray* boxes = nullptr) {
  TPDFDocument doc;
  TMemoryStream in(pdf);
  if (doc.LoadFromStream(in, u"") != 0) return {};
  TPrinter printer;
  printer.SetPrinter("velomira-preview");
  TPrintTarget job(&printer, false, u"");
  job.SetPreviewSize(600);
  TPDFRenderer r;
  TRenderOptions options;
  options.Page = doc.PageTree->GetPageDictionary(1);
  options.DPI = job.GetPixelsPerInch();
  std::unique_ptr<TPrinterDevice> device =
      library ? std::make_unique<TPrinterDevice>(&job, TPrintPlacement{}, UTF8ToWide(*library))
              : std::make_unique<TPrinterDevice>(&job, TPrintPlacement{});
  r.RenderPage(*device, options);
  if (boxes) *boxes = r.PrinterBoxes();
  TBitmap bitmap;
  if (!bitmap.LoadFromString(job.GetPreviewData())) return {};
  return RGBImageFromBitmap(bitmap);
}

// The boxes that printing's first pass (of two, with the library) keeps for
// the second pass, for page 1.
TPrinterBBoxArray FirstPassBoxes(const std::string& pdf) {
  TPrinterBBoxArray boxes;
  PrintPreview(pdf, kFake, &boxes);
  return boxes;
}

// Pixels of a that differ from b beyond the tolerance, and those of b that
// are not white.
std::pair<int, int> Differences(const TRGBImage& a, const TRGBImage& b) {
  int differ = 0, inked = 0;
  for (int y = 0; y < b.Height; ++y)
    for (int x = 0; x < b.Width; ++x) {
      const uint8_t *p = a.At(x, y), *q = b.At(x, y);
      bool far = false, white = true;
      for (int c = 0; c < 3; ++c) {
        far = far || std::abs(int(p[c]) - int(q[c])) > kPixelTolerance;
        white = white && q[c] == 255;
      }
      differ += far;
      inked += !white;
    }
  return {differ, inked};
}

}  // namespace

TEST(ExternalRendererBackEnd, PrintingDrawsTransparentBoxesThroughTheLibrary) {
  FakeLog log;
  ASSERT_TRUE(log.Ready());
  // An opaque square, a translucent band across it, translucent text and a
  // stroke away from them: the band's and the text's boxes go to the second
  // pass.
  const std::string pdf = PagePDF("1 0 0 rg 10 10 80 80 re f 0 0 0 RG 4 w 120 20 m 190 20 l S "
                                  "/G gs 0 0 1 rg 50 40 140 40 re f BT /F1 30 Tf 100 100 Td (Crop) Tj ET",
                                  "/ExtGState << /G << /ca 0.5 >> >> "
                                  "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>");
  const TRGBImage direct = PrintPreview(pdf, std::nullopt);
  ASSERT_FALSE(direct.Empty());
  log.Clear();
  const TRGBImage twoPass = PrintPreview(pdf, kFake);
  ASSERT_EQ(twoPass.Width, direct.Width);
  ASSERT_EQ(twoPass.Height, direct.Height);
  const auto [differ, inked] = Differences(twoPass, direct);
  EXPECT_GT(inked, 1000);
  EXPECT_LT(differ, inked / 50);
  // One renderer of the band's size, clipped to the boxes, drawn into a
  // 24-bit buffer.
  const std::vector<std::string> lines = log.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().rfind("renderer_create ", 0), 0u);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "set_clip"), lines.end());
  const std::string size = lines.front().substr(15);
  EXPECT_EQ(lines[lines.size() - 2], "renderer_draw_to_memory" + size + " 24");
  EXPECT_EQ(lines.back(), "renderer_destroy");

  // Without the library the first pass stands alone: the band is missing;
  // with no library named nothing is printed.
  const TRGBImage refused = PrintPreview(pdf, kFakeMissing);
  EXPECT_GT(Differences(refused, direct).first, inked / 10);
  const TRGBImage none = PrintPreview(pdf, "");
  EXPECT_EQ(Differences(direct, none).second, 0);
}

TEST(ExternalRendererBackEnd, PrintingKeepsATransparentGroupAsOneBox) {
  // Two squares far apart in a form drawn at half opacity. As a transparent
  // group the form is one object: the box of its clip (its BBox) goes to the
  // second pass whole. Without a group each square leaves a box of its own.
  auto page = [](const std::string& group) {
    return AssembleTestPDF(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents 4 0 R /Resources << /XObject << /Fm 5 0 R >> "
         "/ExtGState << /G << /ca 0.5 >> >> >> >>",
         TestStreamObject("", "1 0 0 rg 0 0 200 150 re f /G gs /Fm Do"),
         TestStreamObject("/Type /XObject /Subtype /Form /BBox [20 20 180 130] " + group,
                          "0 0 1 rg 30 30 20 20 re f 150 100 20 20 re f")});
  };
  const TPrinterBBoxArray loose = FirstPassBoxes(page(""));
  ASSERT_EQ(loose.size(), 2u);
  const TPrinterBBoxArray grouped = FirstPassBoxes(page("/Group << /S /Transparency >>"));
  ASSERT_EQ(grouped.size(), 1u);
  const TPrinterBBox& g = grouped[0];
  for (const TPrinterBBox& b : loose) {
    EXPECT_LT(g.Left, b.Left);
    EXPECT_LT(g.Top, b.Top);
    EXPECT_GT(g.Right, b.Right);
    EXPECT_GT(g.Bottom, b.Bottom);
  }
  // An opaque group prints object by object in the first pass.
  const TPrinterBBoxArray opaque = FirstPassBoxes(AssembleTestPDF(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents 4 0 R /Resources << /XObject << /Fm 5 0 R >> >> >>",
       TestStreamObject("", "/Fm Do"),
       TestStreamObject("/Type /XObject /Subtype /Form /BBox [20 20 180 130] /Group << /S /Transparency >>",
                        "0 0 1 rg 30 30 20 20 re f")}));
  EXPECT_TRUE(opaque.empty());
}
