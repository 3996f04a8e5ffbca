// SPDX-License-Identifier: Apache-2.0
// Every output draws through a device of its own: one small page (a red
// box, a word, a tiny picture) reaches the target of each device, and a
// device whose target is missing draws nothing and goes on.
#include <gtest/gtest.h>

#include <cairo.h>
#include <dlfcn.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/TextConversion.h"
#include "fonts/FontCollection.h"
#include "output/EpsExport.h"
#include "output/ImageList.h"
#include "output/PrintTarget.h"
#include "platform/Bitmap.h"
#include "platform/Gdi.h"
#include "platform/Metafile.h"
#include "platform/Printer.h"
#include "platform/Stream.h"
#include "render/ExternalRendererTarget.h"
#include "render/Renderer.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/MetafileReader.h"
#include "tests/common/TestPdfWriter.h"
#include "text/TextFunnel.h"

namespace {

const std::string kFakeRenderer = std::string(VELOMIRA_BINARY_DIR) + "/testlib/libfake_ovpr_whole.so";

// A page of 200 x 150 points: a red box over its middle, "Hi" in Helvetica
// and a one-pixel picture in a corner.
std::string FixturePage() {
  const std::string content =
      "1 0 0 rg 50 40 100 70 re f "
      "0 g BT /F1 12 Tf 10 130 Td (Hi) Tj ET "
      "q 5 0 0 5 190 0 cm BI /W 1 /H 1 /CS /RGB /BPC 8 ID \x01\x02\x03 EI Q";
  return AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents 4 0 R"
      " /Resources << /Font << /F1 5 0 R >> >> >>",
      TestStreamObject("", content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  });
}

// The absolute path of the cairo library this program links, for the
// devices that load cairo by path.
std::string LinkedCairo() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&cairo_create), &info) || !info.dli_fname) return "";
  return info.dli_fname;
}

bool RedAt(const TRGBImage& image, int x, int y) {
  if (x >= image.Width || y >= image.Height) return false;
  const uint8_t* p = image.At(x, y);
  return p[0] > 200 && p[1] < 60 && p[2] < 60;
}

// The share of an image's pixels that are red: where the box lies on a
// printer's sheet is for the printing tests.
double RedShare(const TRGBImage& image) {
  int64_t red = 0;
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) red += RedAt(image, x, y);
  return image.Width > 0 && image.Height > 0 ? double(red) / (double(image.Width) * image.Height) : 0;
}

// What a device draws onto, made by the case and read after the render.
struct Targets {
  TMemoryStream Stream;
  TBitmap Pixels{200, 150, TPixelFormat::pf32bit};
  std::unique_ptr<TDeviceContext> DC;
  std::vector<uint8_t> Buffer = std::vector<uint8_t>(200 * 150 * 4, 0xFF);
  TExternalRendererTarget External{nullptr, 200, 150, 200 * 4, 32};
  TPrinter Printer;
  std::unique_ptr<TPrintTarget> Job;
  cairo_surface_t* Surface = nullptr;
  TPDFImageList Images;
  TPDFEPSExport Eps;
  TPDFTextFunnel Text;
  TBitmap Bitmap;
  TMetafile Metafile;
  ~Targets() {
    if (Surface) cairo_surface_destroy(Surface);
  }
  TRGBImage SurfaceImage() {
    cairo_surface_flush(Surface);
    TBitmap bitmap(200, 150, TPixelFormat::pf32bit);
    for (int y = 0; y < 150; ++y)
      std::memcpy(bitmap.ScanLine(y), cairo_image_surface_get_data(Surface) + y * cairo_image_surface_get_stride(Surface),
                  200 * 4);
    return RGBImageFromBitmap(bitmap);
  }
  TRGBImage BufferImage() {
    TBitmap bitmap(200, 150, TPixelFormat::pf32bit);
    for (int y = 0; y < 150; ++y) std::memcpy(bitmap.ScanLine(y), Buffer.data() + y * 200 * 4, 200 * 4);
    return RGBImageFromBitmap(bitmap);
  }
};

struct DeviceCase {
  const char* name;
  // The case's device: with its target made in the targets, or without
  // one (no stream, context, printer, surface, list or library).
  std::function<std::unique_ptr<TOutputDevice>(Targets&, bool withTarget)> device;
  // Whether the page reached it; an empty string when it did.
  std::function<std::string(TPDFRenderer&, Targets&)> reached;
  // Sets the options the case needs (a printer's resolution).
  std::function<void(Targets&, TRenderOptions&)> options = nullptr;
};
void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

std::string Expect(bool ok, const std::string& what) { return ok ? "" : what; }

std::string RedBoxOnBitmap(TPDFRenderer&, Targets& t) {
  return Expect(RedAt(RGBImageFromBitmap(t.Bitmap), 100, 75), "no red box on the bitmap");
}
std::string RedBoxOnPixels(TPDFRenderer&, Targets& t) {
  return Expect(RedAt(RGBImageFromBitmap(t.Pixels), 100, 75), "no red box on the context's bitmap");
}
std::string Metafile(Targets& t, bool enhanced) {
  TMemoryStream out;
  if (!t.Metafile.SaveToStream(out)) return "no metafile written";
  TMetafileSummary summary;
  std::string error;
  if (!enhanced) return Expect(CheckWMF(out.Bytes(), summary, error) && summary.Records > 3, "WMF: " + error);
  TRGBImage image;
  if (!PlayEMF(out.Bytes(), false, image, error)) return "EMF: " + error;
  return Expect(RedAt(image, 100, 75), "no red box in the EMF");
}

// A print job on a preview of a printer, the page fitted to the sheet.
TPrintSurface* PrintPreview(Targets& t, bool withTarget) {
  if (!withTarget) return nullptr;
  t.Printer.SetPrinter("velomira-preview");
  t.Job = std::make_unique<TPrintTarget>(&t.Printer, false, u"");
  t.Job->SetPreviewSize(600);
  return t.Job.get();
}
void PrinterResolution(Targets& t, TRenderOptions& options) {
  if (t.Job) options.DPI = t.Job->GetPixelsPerInch();
}
constexpr TPrintPlacement kFitToPage{1, false, false};
std::string RedBoxOnPreview(TPDFRenderer&, Targets& t) {
  TBitmap preview;
  if (!preview.LoadFromString(t.Job->GetPreviewData())) return "no preview";
  return Expect(RedShare(RGBImageFromBitmap(preview)) > 0.05, "no red box on the preview");
}

std::u16string Library(const std::string& path, bool withTarget) {
  return withTarget ? UTF8ToWide(path) : std::u16string();
}

std::vector<DeviceCase> Cases() {
  using Device = std::unique_ptr<TOutputDevice>;
  return {
      {"Bitmap", [](Targets& t, bool) -> Device { return std::make_unique<TBitmapDevice>(t.Bitmap); },
       RedBoxOnBitmap},
      {"WMF", [](Targets& t, bool) -> Device { return std::make_unique<TMetafileDevice>(t.Metafile, false); },
       [](TPDFRenderer&, Targets& t) { return Metafile(t, false); }},
      {"EMF", [](Targets& t, bool) -> Device { return std::make_unique<TMetafileDevice>(t.Metafile, true); },
       [](TPDFRenderer&, Targets& t) { return Metafile(t, true); }},
      {"EPS", [](Targets& t, bool with) -> Device { return std::make_unique<TEpsDevice>(with ? &t.Eps : nullptr); },
       [](TPDFRenderer&, Targets& t) {
         t.Eps.SaveToStream(t.Stream);
         const std::string& eps = t.Stream.Bytes();
         return Expect(eps.find("%%BoundingBox: 0 0 200 150") != std::string::npos &&
                           eps.find("50 40 m") != std::string::npos,
                       "EPS without the box: " + eps.substr(0, 400));
       }},
      {"Printer",
       [](Targets& t, bool with) -> Device { return std::make_unique<TPrinterDevice>(PrintPreview(t, with), kFitToPage); },
       RedBoxOnPreview, PrinterResolution},
      {"Text",
       [](Targets& t, bool with) -> Device { return std::make_unique<TTextCaptureDevice>(with ? &t.Text : nullptr); },
       [](TPDFRenderer&, Targets& t) {
         std::u16string text;
         t.Text.GetPlainText(text);
         return Expect(text.find(u"Hi") != std::u16string::npos, "no text captured");
       }},
      {"ImageList",
       [](Targets& t, bool with) -> Device { return std::make_unique<TImageListDevice>(with ? &t.Images : nullptr); },
       [](TPDFRenderer&, Targets& t) {
         return Expect(t.Images.Items.size() == 1 && t.Images.Items[0].Width == 1, "the picture is not listed");
       }},
      {"EMFPlus",
       [](Targets& t, bool with) -> Device { return std::make_unique<TMetafileDevice>(with ? &t.Stream : nullptr); },
       [](TPDFRenderer& r, Targets& t) {
         TRGBImage image;
         std::string error;
         if (!r.MetafileWritten() || !PlayEMF(t.Stream.Bytes(), true, image, error)) return "EMF+: " + error;
         return Expect(RedAt(image, 100, 75), "no red box in the EMF+");
       }},
      {"DeviceContext",
       [](Targets& t, bool with) -> Device {
         if (with) t.DC = std::make_unique<TDeviceContext>(t.Pixels);
         return std::make_unique<TDeviceContextDevice>(t.DC.get(), 0, 0, true);
       },
       RedBoxOnPixels},
      {"HTML",
       [](Targets& t, bool with) -> Device { return std::make_unique<THtmlCanvasDevice>(with ? &t.Stream : nullptr); },
       [](TPDFRenderer&, Targets& t) {
         const std::string& html = t.Stream.Bytes();
         return Expect(html.find("<canvas") != std::string::npos && html.find("</html>") != std::string::npos &&
                           html.find("fill()") != std::string::npos,
                       "no drawing in the HTML page");
       }},
      {"CairoDC",
       [](Targets& t, bool with) -> Device {
         if (with) t.DC = std::make_unique<TDeviceContext>(t.Pixels);
         return std::make_unique<TCairoDeviceContextDevice>(t.DC.get(), Library(LinkedCairo(), with), true);
       },
       RedBoxOnPixels},
      {"CairoBitmap",
       [](Targets& t, bool with) -> Device {
         return std::make_unique<TCairoBitmapDevice>(t.Bitmap, Library(LinkedCairo(), with), true);
       },
       RedBoxOnBitmap},
      {"ExternalRendererDC",
       [](Targets& t, bool with) -> Device {
         TExternalRendererOutput out;
         out.Library = Library(kFakeRenderer, with);
         t.External.Pixels = t.Buffer.data();
         out.Target = &t.External;
         return std::make_unique<TExternalRendererDevice>(out, false);
       },
       [](TPDFRenderer&, Targets& t) { return Expect(RedAt(t.BufferImage(), 100, 75), "no red box on the target"); }},
      {"ExternalRendererBitmap",
       [](Targets& t, bool with) -> Device {
         return std::make_unique<TExternalRendererBitmapDevice>(t.Bitmap, Library(kFakeRenderer, with));
       },
       RedBoxOnBitmap},
      {"PrinterTwoPasses",
       [](Targets& t, bool with) -> Device {
         return std::make_unique<TPrinterDevice>(PrintPreview(t, with), kFitToPage, Library(kFakeRenderer, with));
       },
       RedBoxOnPreview, PrinterResolution},
      {"ExternalRendererMemory",
       [](Targets& t, bool with) -> Device {
         TExternalRendererOutput out;
         out.Library = Library(kFakeRenderer, with);
         out.Buffer = t.Buffer.data();
         out.Width = 200;
         out.Height = 150;
         out.BitsPerPixel = 32;
         return std::make_unique<TExternalRendererDevice>(out, true);
       },
       [](TPDFRenderer&, Targets& t) { return Expect(RedAt(t.BufferImage(), 100, 75), "no red box in the buffer"); }},
      {"CairoVector",
       [](Targets& t, bool with) -> Device {
         if (with) {
           t.Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 150);
           cairo_t* white = cairo_create(t.Surface);
           cairo_set_source_rgb(white, 1, 1, 1);
           cairo_paint(white);
           cairo_destroy(white);
         }
         return std::make_unique<TCairoVectorDevice>(t.Surface);
       },
       [](TPDFRenderer&, Targets& t) { return Expect(RedAt(t.SurfaceImage(), 100, 75), "no red box on the surface"); }},
  };
}

class OutputDevices : public ::testing::TestWithParam<DeviceCase> {
 protected:
  void SetUp() override {
    TMemoryStream in(FixturePage());
    ASSERT_EQ(Doc.LoadFromStream(in, u""), 0);
    Fonts.LoadGlyphs = true;
  }
  // Page 1 at 72 dpi onto the case's device.
  void Render(TPDFRenderer& r, Targets& targets, bool withTarget) {
    const DeviceCase& c = GetParam();
    std::unique_ptr<TOutputDevice> device = c.device(targets, withTarget);
    TRenderOptions options;
    options.Page = Doc.PageTree->GetPageDictionary(1);
    options.DPI = 72;
    if (c.options) c.options(targets, options);
    r.RenderPage(*device, options);
  }
  TPDFDocument Doc;
  TPDFFontCollection Fonts;
};

TEST_P(OutputDevices, ThePageReachesTheTargetOfItsDevice) {
  const DeviceCase& c = GetParam();
  Targets targets;
  TPDFRenderer r(&Fonts);
  Render(r, targets, true);
  EXPECT_EQ(r.ErrorText(), "");
  EXPECT_FALSE(r.BackEndRefused());
  EXPECT_EQ(c.reached(r, targets), "");
}

// Without the target a device draws on (no stream, context, printer,
// surface, list or library) a render draws nothing and lets its painter go,
// and the same renderer then draws the page onto the target.
TEST_P(OutputDevices, WithoutItsTargetTheRenderGoesOnAndTheNextPageIsDrawn) {
  const DeviceCase& c = GetParam();
  TPDFRenderer r(&Fonts);
  Targets bare;
  Render(r, bare, false);
  EXPECT_EQ(r.Painter(), nullptr);
  Targets targets;
  Render(r, targets, true);
  EXPECT_EQ(c.reached(r, targets), "");
}

INSTANTIATE_TEST_SUITE_P(Devices, OutputDevices, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

// A caller makes the device with its target and hands it to RenderPage with
// the options: one renderer draws page after page, each onto its own
// device, at the options' scale and turn, and the renderer's own bitmap is
// left alone.
TEST(OutputDevice, EachPageGoesToTheTargetOfTheDeviceItIsDrawnWith) {
  TMemoryStream in(FixturePage());
  TPDFDocument doc;
  ASSERT_EQ(doc.LoadFromStream(in, u""), 0);
  TPDFFontCollection fonts;
  TPDFRenderer r(&fonts);
  TRenderOptions options;
  options.Page = doc.PageTree->GetPageDictionary(1);
  options.DPI = 144;
  TBitmap first;
  TBitmapDevice firstDevice(first);
  r.RenderPage(firstDevice, options);
  EXPECT_EQ(r.ErrorText(), "");
  options.DPI = 72;
  options.ViewRotation = 90;
  TBitmap turned;
  TBitmapDevice turnedDevice(turned, true);
  r.RenderPage(turnedDevice, options);
  TPDFTextFunnel text;
  TTextCaptureDevice textDevice(&text);
  r.RenderPage(textDevice, options);

  EXPECT_EQ(first.Width(), 400);
  EXPECT_EQ(first.Height(), 300);
  EXPECT_EQ(first.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_TRUE(RedAt(RGBImageFromBitmap(first), 200, 150));
  // A quarter turn clockwise: the page's top edge is the bitmap's right.
  EXPECT_EQ(turned.Width(), 150);
  EXPECT_EQ(turned.Height(), 200);
  EXPECT_EQ(turned.PixelFormat(), TPixelFormat::pf32bit);
  EXPECT_TRUE(RedAt(RGBImageFromBitmap(turned), 75, 100));
  std::u16string words;
  text.GetPlainText(words);
  EXPECT_NE(words.find(u"Hi"), std::u16string::npos);
  EXPECT_TRUE(r.CellBitmap().Empty());
}

}  // namespace
