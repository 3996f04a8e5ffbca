// SPDX-License-Identifier: Apache-2.0
// Drawings through the anti-aliased back end against the same drawings
// written as a PDF page and rendered by pdftoppm, at 72 and 144 dpi. Each
// scene is page content; a small driver here plays it into the painter the
// way the interpreter does (device matrix, q/Q with clip regions, dashes in
// units of the line width), and the same content goes into the PDF.
#include <gtest/gtest.h>

#include "tests/common/TestPdfWriter.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Gdi.h"
#include "platform/Stream.h"
#include "render/Painter.h"
#include "render/Pattern.h"
#include "tests/common/ImageCompare.h"

namespace {

// Page size in PDF points, equal to the MediaBox in BuildPDF; the painter's bitmap is this times
// dpi / 72, so 200 x 150 at 72 dpi and 400 x 300 at 144.
constexpr double kPageW = 200, kPageH = 150;

// An 8 x 8 picture whose neighbouring pixels differ by more than the
// comparison's tolerance, so a turned or mirrored image cannot pass.
std::vector<uint8_t> Picture() {
  // Rows run top first, three bytes per pixel; x * 36 and y * 36 reach at most 252 for x, y up to
  // 7, so no channel wraps.
  std::vector<uint8_t> rgb;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) rgb.insert(rgb.end(), {uint8_t(x * 36), uint8_t(y * 36), 128});
  return rgb;
}

// A checkerboard of red and pure green; the green is keyed out.
std::vector<uint8_t> KeyedPicture() {
  // Cells where x + y is odd are pure green, which falls inside the PDF /Mask ranges [0 10 245 255
  // 0 10]; the red cells {220, 30, 30} fall outside them and stay visible.
  std::vector<uint8_t> rgb;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      rgb.insert(rgb.end(), ((x + y) & 1) ? std::initializer_list<uint8_t>{0, 255, 0}
                                          : std::initializer_list<uint8_t>{220, 30, 30});
  return rgb;
}

// SetPixel takes red in the low byte, then green, then blue in bits 16 to 23; rgb must hold at
// least w * h * 3 bytes.
std::string BMPOf(const std::vector<uint8_t>& rgb, int w, int h) {
  TBitmap bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
      bmp.SetPixel(x, y, p[0] | (p[1] << 8) | (p[2] << 16));
    }
  std::string out;
  bmp.SaveToString(out);
  return out;
}

// ---------------------------------------------------------------------------
// The PDF side.

std::string BuildPDF(const std::string& content) {
  // Objects are numbered by their position from 1 (catalog 1, pages 2, page 3, contents 4, Im1 5,
  // Im2 6, pattern 7), and the references inside the dictionaries depend on that order; both
  // shadings sit inline in the page resources.
  std::vector<std::string> objs;
  objs.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objs.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  objs.push_back(
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents 4 0 R /Resources << "
      "/XObject << /Im1 5 0 R /Im2 6 0 R >> /Pattern << /P1 7 0 R >> /Shading << "
      "/Sh1 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [50 0 150 0] /Extend [false true] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> "
      "/Sh2 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [40 0 120 0] /Extend [true false] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [1 0 1] /N 1 >> >> >> >> >>");
  // Length counts exactly the data bytes; the newlines around the data are not part of it.
  auto stream = [](const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
  };
  objs.push_back(stream("", content));
  const std::vector<uint8_t> pic = Picture(), keyed = KeyedPicture();
  objs.push_back(stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace "
                        "/DeviceRGB /BitsPerComponent 8",
                        std::string(pic.begin(), pic.end())));
  objs.push_back(stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace "
                        "/DeviceRGB /BitsPerComponent 8 /Mask [0 10 245 255 0 10]",
                        std::string(keyed.begin(), keyed.end())));
  // The cell paints red over 0..10 and blue over 10..20 in pattern space, shifted by the Matrix
  // offset 5, 7; TPlayer builds the same cell as a bitmap.
  objs.push_back(stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 "
                        "/YStep 20 /Matrix [1 0 0 1 5 7] /Resources << >>",
                        "1 0 0 rg 0 0 10 10 re f 0 0 1 rg 10 10 10 10 re f"));
  return AssembleTestPDF(objs);
}

// ---------------------------------------------------------------------------
// The painter side: a small content player.

TPDFMatrix Mul(const TPDFMatrix& a, const TPDFMatrix& b) {
  // Callers pass the matrix applied first as a: cm uses Mul(new, ctm), and points go through
  // Mul(ctm, D).
  TPDFMatrix r;
  ConcatMatrix(r, a, b);
  return r;
}

// Saved whole by q and restored by Q. Colours are packed like SetPixel (red in the low byte);
// pattern is set by scn and cleared by rg.
struct TState {
  TPDFMatrix ctm = TPDFMatrix::Identity();
  uint32_t fill = 0, stroke = 0;
  TPattern* pattern = nullptr;
  double width = 1, miter = 10, phase = 0;
  int cap = 0, join = 0;
  std::vector<double> dash;
};

class TPlayer {
 public:
  // D flips y and scales by k so that PDF y = 0 becomes the bottom row; at k = 2 the point (0, 0)
  // maps to (0, 300) and (200, 150) maps to (400, 0).
  TPlayer(TPagePainter& painter, double k) : P(painter), D{k, 0, 0, -k, 0, kPageH * k} {
    const std::string pic = BMPOf(Picture(), 8, 8), keyed = BMPOf(KeyedPicture(), 8, 8);
    Im1.Bytes() = pic;
    Im2.Bytes() = keyed;
    Sh1.Kind = Sh2.Kind = TPattern::kKindAxialRamp;
    Sh1.Coords[0] = 50, Sh1.Coords[2] = 150, Sh1.Extend[1] = true;
    Sh1.Ramp = {{1, 0, 0}, {0, 0, 1}};
    Sh2.Coords[0] = 40, Sh2.Coords[2] = 120, Sh2.Extend[0] = true;
    Sh2.Ramp = {{0, 1, 0}, {1, 0, 1}};
    // The tiling cell drawn as the renderer would: the cell box at the
    // page's resolution, top row first.
    P1.Kind = TPattern::kKindTiling;
    P1.BBox[2] = P1.BBox[3] = P1.XStep = P1.YStep = 20;
    P1.Matrix = {1, 0, 0, 1, 5, 7};
    // The cell is 20 points wide, so 20 pixels at 72 dpi and 40 at 144. Each pixel is tested at
    // its centre, and py counts down from 20 because bitmap row 0 is the top of the cell.
    const int n = int(std::lround(20 * k));
    P1.CellPixels = std::make_unique<TBitmap>(n, n);
    TBitmap& cell = *P1.CellPixels;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const double px = (x + 0.5) / k, py = 20 - (y + 0.5) / k;
        cell.SetPixel(x, y, (px < 10 && py < 10) ? 0x0000FF : (px >= 10 && py >= 10) ? 0xFF0000 : 0xFFFFFF);
      }
  }

  void Play(const std::string& content) {
    // Spaces around the brackets let "[12 6]" split into the tokens "[", "12", "6" and "]".
    std::string padded;
    for (char c : content) {
      if (c == '[' || c == ']') (padded += ' ') += c, padded += ' ';
      else padded += c;
    }
    std::istringstream in(padded);
    std::string tok;
    while (in >> tok) Op(tok);
  }

 private:
  TPDFPoint Dev(double x, double y) const { return TransformByMatrix(Mul(S.ctm, D), {x, y}); }
  // Counts back from the newest operand, so for "x y m" Num(2) is x and Num(1) is y.
  double Num(size_t i) const { return nums_[nums_.size() - i]; }  // 1 = last

  // A painter path starts only on the first path operator after a paint or n, so several m or re
  // operators add subpaths to one path.
  void Begin() {
    if (!inPath_) P.BeginPath();
    inPath_ = true;
  }
  // The width scale is the square root of |det| of the combined matrix; at k = 2 det is -4, so w 4
  // draws 8 pixels wide. Dash lengths go in units of the line width: [12 6] 9 d at w 4 becomes {3,
  // 1.5} with phase 2.25.
  void Apply() {
    const TPDFMatrix m = Mul(S.ctm, D);
    const double scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    P.SetFillColor(S.fill);
    if (S.pattern) P.SetFillPattern(S.pattern);
    P.SetStrokeColor(S.stroke);
    P.SetLineWidth(S.width * scale);
    P.SetLineCap(S.cap);
    P.SetLineJoin(S.join);
    P.SetMiterLimit(S.miter);
    std::vector<float> dash;
    for (double d : S.dash) dash.push_back(float(d / S.width));
    P.SetGDIPlusDash(dash, S.phase / S.width);
    P.SetMatrix(D);
  }
  // Rule 1 is nonzero winding (f, B) and rule 2 is even-odd (f*); rule 0, used for S, leaves the
  // fill rule as it was.
  void Paint(int rule, bool fill, bool stroke) {
    Apply();
    if (rule) P.SetFillRule(uint8_t(rule));
    if (fill && stroke) P.FillAndStroke();
    else if (fill) P.Fill();
    else P.Stroke();
    inPath_ = false;
  }
  // The last three operands are r g b in 0..1; 0.8 0.1 0.1 gives 204, 26 and 26 (25.5 rounds up),
  // which packs to 0x1A1ACC.
  uint32_t RGB() const {
    auto c = [&](size_t i) { return uint32_t(std::lround(Num(i) * 255)); };
    return c(3) | (c(2) << 8) | (c(1) << 16);
  }

  // A token is a number only when strtod consumes all of it. Numbers, brackets and names return
  // early, and only an operator clears the operands at the end.
  void Op(const std::string& t) {
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end && *end == 0 && !t.empty()) {
      nums_.push_back(v);
      return;
    }
    if (t == "[") {
      array_.clear();
      arrayStart_ = nums_.size();
      return;
    }
    if (t == "]") {
      // The numbers pushed since "[" move into array_ and leave the operand stack, so in "[12 6] 9
      // d" Num(1) is the phase 9.
      array_.assign(nums_.begin() + long(arrayStart_), nums_.end());
      nums_.resize(arrayStart_);
      return;
    }
    if (t[0] == '/') {
      name_ = t;
      return;
    }
    if (t == "q") {
      // The copy of S and the painter's own state are saved together, so Q restores the clip along
      // with the colours and widths.
      stack_.push_back(S);
      P.SaveState();
    } else if (t == "Q") {
      S = stack_.back();
      P.RestoreState();
      stack_.pop_back();
    } else if (t == "cm") {
      // The new matrix is applied before the current one, as PDF's cm requires.
      S.ctm = Mul({Num(6), Num(5), Num(4), Num(3), Num(2), Num(1)}, S.ctm);
    } else if (t == "rg") {
      S.fill = RGB();
      S.pattern = nullptr;
    } else if (t == "RG") {
      S.stroke = RGB();
    } else if (t == "w") {
      S.width = Num(1);
    } else if (t == "J") {
      S.cap = int(Num(1));
    } else if (t == "j") {
      S.join = int(Num(1));
    } else if (t == "M") {
      S.miter = Num(1);
    } else if (t == "d") {
      S.dash = array_;
      S.phase = Num(1);
    } else if (t == "m" || t == "l") {
      Begin();
      const TPDFPoint p = Dev(Num(2), Num(1));
      t == "m" ? P.MoveTo(p.x, p.y) : P.LineTo(p.x, p.y);
    } else if (t == "c") {
      Begin();
      const TPDFPoint a = Dev(Num(6), Num(5)), b = Dev(Num(4), Num(3)), c = Dev(Num(2), Num(1));
      P.CurveTo(a.x, a.y, b.x, b.y, c.x, c.y);
    } else if (t == "h") {
      P.ClosePath();
    } else if (t == "re") {
      Begin();
      const double x = Num(4), y = Num(3), w = Num(2), h = Num(1);
      // Each corner is transformed separately, so a rotated or skewed ctm yields a parallelogram.
      const TPDFPoint a = Dev(x, y), b = Dev(x + w, y), c = Dev(x + w, y + h), d = Dev(x, y + h);
      P.MoveTo(a.x, a.y);
      P.LineTo(b.x, b.y);
      P.LineTo(c.x, c.y);
      P.LineTo(d.x, d.y);
      P.ClosePath();
    } else if (t == "f") {
      Paint(1, true, false);
    } else if (t == "f*") {
      Paint(2, true, false);
    } else if (t == "S") {
      Paint(0, false, true);
    } else if (t == "B") {
      Paint(1, true, true);
    } else if (t == "W" || t == "W*") {
      // The clip uses the current path; the scenes end that path with n right after W.
      P.SetClip(t == "W" ? 1 : 2);
    } else if (t == "n") {
      P.EndPath();
      inPath_ = false;
    } else if (t == "cs") {
    } else if (t == "scn") {
      // The cs operator above does nothing, and scn always selects P1 whatever name came before
      // it.
      S.pattern = &P1;
    } else if (t == "sh") {
      // The shading is chosen by the most recent name, and its matrix includes the ctm, unlike
      // Apply, which sets only D.
      P.SetFillPattern(name_ == "/Sh1" ? &Sh1 : &Sh2);
      P.SetMatrix(Mul(S.ctm, D));
      P.FillShading();
    } else if (t == "Do") {
      // Upper-left, upper-right and lower-left corners of the unit square.
      const TPDFPoint ul = Dev(0, 1), ur = Dev(1, 1), ll = Dev(0, 0);
      if (name_ == "/Im1")
        P.DrawImage(Im1, ul.x, ul.y, ur.x, ur.y, ll.x, ll.y);
      else
        P.DrawImageColorKey(Im2, 8, ul.x, ul.y, ur.x, ur.y, ll.x, ll.y, 8, 0xFF00F500, 0xFF0AFF0A);
    } else {
      // Any operator the player does not know fails the test instead of being silently skipped.
      ADD_FAILURE() << "operator " << t;
    }
    nums_.clear();
  }

  TPagePainter& P;
  TPDFMatrix D;
  TState S;
  std::vector<TState> stack_;
  std::vector<double> nums_, array_;
  size_t arrayStart_ = 0;
  std::string name_;
  bool inPath_ = false;
  TMemoryStream Im1, Im2;
  TPattern Sh1, Sh2, P1;
};

TRGBImage DrawWithPainter(const std::string& content, int dpi) {
  // Converts dpi to device pixels per point: 72 dpi gives k = 1 and 144 gives 2.
  const double k = dpi / 72.0;
  TBitmap bmp(int(std::lround(kPageW * k)), int(std::lround(kPageH * k)));
  bmp.Fill(0xFFFFFF);
  {
    TCanvas canvas(bmp);
    TCanvasLock lock(canvas);
    TGDIPlusSettings s;
    InitGDIPlusSettings(s);
    TPagePainter painter;
    painter.Start(TGdiPlusStart{canvas, s});
    EXPECT_EQ(painter.GetBackendMode(), kPainterGDIPlus);
    TPlayer player(painter, k);
    player.Play(content);
  }
  return RGBImageFromBitmap(bmp);
}

struct TScene {
  const char* name;
  const char* content;
};

class GDIPlusDrawing : public ::testing::TestWithParam<std::tuple<TScene, int>> {};

TEST_P(GDIPlusDrawing, MatchesPdftoppm) {
  const auto& [scene, dpi] = GetParam();
  const std::string pdf = BuildPDF(scene.content);
  TRGBImage peer;
  // The test is skipped, not failed, when pdftoppm cannot produce the reference image.
  if (!RenderPDFBytesWithPdftoppm(pdf, dpi, peer)) GTEST_SKIP() << "pdftoppm did not run";
  const TRGBImage ours = DrawWithPainter(scene.content, dpi);
  ASSERT_EQ(ours.Width, peer.Width);
  ASSERT_EQ(ours.Height, peer.Height);
  const double share = ImageAgreement(ours, peer);
  RecordProperty("agreement", std::to_string(share));
  std::printf("%s at %d dpi: %.4f\n", scene.name, dpi, share);
  // Below the threshold, both images are saved as PPM files named by scene and dpi under the build
  // directory so they can be compared.
  if (share < kMatchShare) {
    const std::string base = std::string(VELOMIRA_BINARY_DIR) + "/gdiplus-" + scene.name + "-" +
                             std::to_string(dpi);
    SavePPM(ours, base + "-ours.ppm");
    SavePPM(peer, base + "-pdftoppm.ppm");
  }
  EXPECT_GE(share, kMatchShare);
}

// Each scene runs at both 72 and 144 dpi, and its test is named after the scene and dpi, such as
// CurvesAndFillRules_144.
const TScene kScenes[] = {
    {"CurvesAndFillRules",
     "0.8 0.1 0.1 rg 10 10 m 50 70 l 90 10 l 5 50 l 95 50 l h f "
     "0.1 0.6 0.2 rg 105 10 m 145 70 l 185 10 l 100 50 l 190 50 l h f* "
     "0.1 0.4 0.9 rg 20 90 m 40 150 80 150 100 90 c 80 120 40 120 20 90 c f "
     "0.9 0.6 0.1 rg 120 90 m 120 140 190 140 190 90 c 170 110 140 110 120 90 c h f"},
    {"CapsAndJoins",
     "0.2 0.2 0.7 RG 10 w 0 J 0 j 20 30 m 50 80 l 80 30 l S "
     "1 J 1 j 110 30 m 140 80 l 170 30 l S 2 J 2 j 20 105 m 60 135 l 100 105 l S "
     "0 J 0 j 2 M 120 105 m 150 135 l 180 105 l S"},
    {"DashesWithPhase",
     "0 0 0 RG 4 w 0 J [12 6] 0 d 20 20 m 180 20 l S [12 6] 9 d 20 45 m 180 45 l S "
     "1 J [0 10] 0 d 20 70 m 180 70 l S 0 J [8 4 2 4] 3 d 20 95 m 180 135 l S "
     "2 w [6 3] 2 d 30 100 m 30 140 60 140 60 100 c S"},
    {"ClipsSavedAndRestored",
     "q 20 20 100 100 re W n 0 0 1 rg 0 0 200 150 re f "
     "q 40 40 m 160 40 l 100 140 l h W* n 1 0 0 rg 0 0 200 150 re f Q "
     "0 1 0 rg 60 5 120 40 re f Q 1 0.8 0 rg 140 90 50 50 re f"},
    {"FarClipPoints",
     "10 10 m 200000 10 l 200000 60 l 10 60 l h W n 1 0 0 rg 0 0 200 150 re f"},
    {"RotatedImage", "0.9 0.9 0.9 rg 0 0 200 150 re f q 60 40 -40 60 100 30 cm /Im1 Do Q"},
    {"ColorKeyedImage", "0 0 1 rg 0 0 200 150 re f q 120 0 0 100 40 25 cm /Im2 Do Q"},
    {"AxialShadingsExtend", "q 0 10 200 60 re W n /Sh1 sh Q q 0 80 200 60 re W n /Sh2 sh Q"},
    {"TilingPattern", "/Pattern cs /P1 scn 10 10 180 130 re f"},
};

INSTANTIATE_TEST_SUITE_P(Scenes, GDIPlusDrawing,
                         ::testing::Combine(::testing::ValuesIn(kScenes), ::testing::Values(72, 144)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
