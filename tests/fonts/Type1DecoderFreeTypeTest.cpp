// SPDX-License-Identifier: Apache-2.0
// Every glyph of the installed URW base fonts (Type 1 files and OpenType CFF
// files) and of CFF programs taken out of corpus PDFs is compared with
// FreeType's unhinted outline of the same glyph.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "fonts/Type1Decoder.h"
#include "platform/Stream.h"

namespace fs = std::filesystem;

namespace {

// Each segment keeps its end point last: a line uses p[0..1], a quadratic p[0..3] (control, end),
// a cubic all six. SameOutline compares only the slots the kind uses, so the zero-filled rest
// never matters.
struct TSegment {
  int kind;  // 1 line, 3 cubic, 2 quadratic
  double p[6];
};
using TContour = std::vector<TSegment>;
// starts grows by two numbers each time a contour is kept, so contour c starts at starts[2c],
// starts[2c+1]. The two vectors stay in step because Finish pushes both together.
struct TOutline {
  std::vector<TContour> contours;
  std::vector<double> starts;  // x, y per contour
};

// Collects path calls into contours: zero-length lines dropped, every
// contour closed back to its start.
class TOutlineCollector : public TPDFGenericCanvas {
 public:
  // A contour reaches out only in Finish, so a caller must call Finish after the last path call or
  // a final unclosed contour is lost.
  TOutline out;
  void BeginPath() override {}
  // Finishing first saves a contour its source never closed, before the new start point replaces
  // sx_ and sy_.
  void MoveTo(double x, double y) override {
    Finish();
    sx_ = cx_ = x;
    sy_ = cy_ = y;
    open_ = true;
  }
  // Lines are ignored before any MoveTo or after a contour is finished. A line whose end lies
  // within 1e-3 of the current point in both axes is dropped, so (10, 20) to (10.0005, 20) adds
  // nothing. This keeps an explicit closing line in one source and the line Finish adds from
  // giving different segment counts.
  void LineTo(double x, double y) override {
    if (!open_ || (Near(x, cx_) && Near(y, cy_)))
      return;
    cur_.push_back({1, {x, y}});
    cx_ = x;
    cy_ = y;
  }
  // Curves are kept even when they start and end at the same point; only lines are collapsed.
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    if (!open_)
      return;
    cur_.push_back({3, {x1, y1, x2, y2, x3, y3}});
    cx_ = x3;
    cy_ = y3;
  }
  // FreeType's conic segments arrive here as kind 2.
  void QuadCurveTo(double x1, double y1, double x2, double y2) override {
    cur_.push_back({2, {x1, y1, x2, y2}});
    cx_ = x2;
    cy_ = y2;
  }
  void ClosePath() override { Finish(); }
  void Stroke() override {}
  void Fill() override {}
  void FillAndStroke() override {}
  void DrawImageWithMatrix(TGraphic*, double, double, double, double, double, double) override {}
  // Finish adds the closing line back to the start, which LineTo drops when the last point is
  // already there. So a contour closed by its source and one left open end with the same segments.
  // A contour with no segments, such as a MoveTo followed by another MoveTo, is not recorded and
  // leaves no start either.
  void Finish() {
    if (!open_)
      return;
    LineTo(sx_, sy_);
    if (!cur_.empty()) {
      out.contours.push_back(cur_);
      out.starts.push_back(sx_);
      out.starts.push_back(sy_);
    }
    cur_.clear();
    open_ = false;
  }
  // 1e-3 is far below the 1/32 tolerance SameOutline uses, so only lines that are really empty are
  // removed.
  static bool Near(double a, double b) { return std::fabs(a - b) < 1e-3; }

 private:
  TContour cur_;
  bool open_ = false;
  double sx_ = 0, sy_ = 0, cx_ = 0, cy_ = 0;
};

// FreeType at one pixel per font unit, in 26.6: coordinates / 64 are font
// units with 1/64 precision.
TOutline FreeTypeOutline(FT_Face face, FT_UInt gid, bool& ok) {
  TOutlineCollector c;
  // NO_HINTING gives the unhinted outline to compare with. A load error, or a glyph in any format
  // other than outline, makes ok false, and the caller skips the glyph.
  ok = FT_Load_Glyph(face, gid, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
       face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
  if (!ok)
    return {};
  // Zero-initialising leaves shift and delta at 0, so FreeType passes points unchanged. The
  // captureless lambdas convert to the C function pointers, and u carries the collector.
  FT_Outline_Funcs f{};
  f.move_to = [](const FT_Vector* to, void* u) {
    // FreeType's points are 26.6 fixed point: 6400 / 64.0 gives 100 font units.
    static_cast<TOutlineCollector*>(u)->MoveTo(to->x / 64.0, to->y / 64.0);
    return 0;
  };
  f.line_to = [](const FT_Vector* to, void* u) {
    static_cast<TOutlineCollector*>(u)->LineTo(to->x / 64.0, to->y / 64.0);
    return 0;
  };
  f.conic_to = [](const FT_Vector* c1, const FT_Vector* to, void* u) {
    static_cast<TOutlineCollector*>(u)->QuadCurveTo(c1->x / 64.0, c1->y / 64.0, to->x / 64.0,
                                                    to->y / 64.0);
    return 0;
  };
  f.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
    static_cast<TOutlineCollector*>(u)->CurveTo(c1->x / 64.0, c1->y / 64.0, c2->x / 64.0,
                                                c2->y / 64.0, to->x / 64.0, to->y / 64.0);
    return 0;
  };
  FT_Outline_Decompose(&face->glyph->outline, &f, &c);
  // Decomposition has no close callback, so the last contour is only recorded here.
  c.Finish();
  return c.out;
}

// DrawGlyph draws through the matrix into the collector, with x and y starting at the glyph
// origin.
TOutline OurOutline(TPDFType1Decoder& d, const std::string& key, double unitsPerEm) {
  TOutlineCollector c;
  double x = 0, y = 0;
  // From thousandths of an em to FreeType's font units.
  const double s = unitsPerEm / 1000.0;
  // For a 1000-unit font s is 1; for a 2048-unit font s is 2.048, so a point at 500 thousandths
  // becomes 1024 units.
  d.DrawGlyph(x, y, &c, TPDFMatrix{s, 0, 0, s, 0, 0}, key, false);
  c.Finish();
  return c.out;
}

// Equal when contours and segments match in order, points within tol.
bool SameOutline(const TOutline& a, const TOutline& b, double tol, std::string& why) {
  // Contour counts are checked first because the loops below index both outlines with the same c
  // and s.
  if (a.contours.size() != b.contours.size()) {
    why = "contours " + std::to_string(a.contours.size()) + " vs " +
          std::to_string(b.contours.size());
    return false;
  }
  // For each contour the code compares the start point, then the segment count, then each
  // segment's kind and coordinates in order. The first difference fills why and ends the
  // comparison.
  for (size_t c = 0; c < a.contours.size(); ++c) {
    if (std::fabs(a.starts[2 * c] - b.starts[2 * c]) > tol ||
        std::fabs(a.starts[2 * c + 1] - b.starts[2 * c + 1]) > tol) {
      why = "start of contour " + std::to_string(c);
      return false;
    }
    const TContour &x = a.contours[c], &y = b.contours[c];
    if (x.size() != y.size()) {
      why = "segments of contour " + std::to_string(c) + ": " + std::to_string(x.size()) +
            " vs " + std::to_string(y.size());
      return false;
    }
    for (size_t s = 0; s < x.size(); ++s) {
      if (x[s].kind != y[s].kind) {
        why = "segment kind";
        return false;
      }
      // These are the coordinates the kind uses: 6 for a cubic, 4 for a quadratic, 2 for a line.
      const int n = x[s].kind == 3 ? 6 : x[s].kind == 2 ? 4 : 2;
      for (int k = 0; k < n; ++k)
        if (std::fabs(x[s].p[k] - y[s].p[k]) > tol) {
          std::ostringstream m;
          m << "contour " << c << " segment " << s << " value " << k << ": " << x[s].p[k]
            << " vs " << y[s].p[k];
          why = m.str();
          return false;
        }
    }
  }
  return true;
}

// Binary mode keeps every byte, including line ends and the 0x80 segment markers of segmented
// fonts.
std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// glyphs counts only glyphs FreeType loaded as outlines, and equal counts those that matched.
// firstMismatch holds the key and reason of the first difference, or the message when FreeType
// cannot open the data.
struct TCompareResult {
  int glyphs = 0, equal = 0;
  std::string firstMismatch;
};

// Compares every glyph of the face; keyOf gives our key for a glyph index.
template <class KeyOf>
TCompareResult CompareFace(FT_Library lib, const std::string& data, TPDFType1Decoder& d,
                           KeyOf keyOf) {
  TCompareResult r;
  FT_Face face = nullptr;
  // FreeType reads the glyphs straight from data's buffer, so the buffer must outlive the face;
  // here the face is released before the function returns.
  if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(data.data()),
                         static_cast<FT_Long>(data.size()), 0, &face) != 0) {
    r.firstMismatch = "FreeType cannot open it";
    return r;
  }
  // One pixel per font unit (1000 per em for these fonts).
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(face->units_per_EM) * 64, 72, 72);
  // Glyphs FreeType cannot load are skipped before counting, so they count neither as compared nor
  // as different.
  for (FT_Long g = 0; g < face->num_glyphs; ++g) {
    bool ok = false;
    const TOutline theirs = FreeTypeOutline(face, static_cast<FT_UInt>(g), ok);
    if (!ok)
      continue;
    ++r.glyphs;
    // keyOf maps FreeType's glyph index to the key the decoder looks up, as GlyphNameKey and the
    // GID:/CID: lambdas below do.
    const std::string key = keyOf(face, static_cast<FT_UInt>(g));
    const TOutline ours = OurOutline(d, key, face->units_per_EM);
    std::string why;
    // FreeType keeps 1/64 of a unit; our numbers are exact.
    if (SameOutline(ours, theirs, 1.0 / 32, why))
      ++r.equal;
    else if (r.firstMismatch.empty())
      r.firstMismatch = key + ": " + why;
  }
  FT_Done_Face(face);
  return r;
}

// The zero-filled buffer gives a terminated string even if the call writes nothing; longer names
// are cut to fit the 128 bytes.
std::string GlyphNameKey(FT_Face face, FT_UInt g) {
  char name[128] = {0};
  FT_Get_Glyph_Name(face, g, name, sizeof name);
  return name;
}

// Each test gets its own FreeType library, and the ASSERT in SetUp stops the test when
// initialisation fails.
class FreeTypeLib : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(FT_Init_FreeType(&lib_), 0); }
  void TearDown() override { FT_Done_FreeType(lib_); }
  FT_Library lib_ = nullptr;
};

// When these folders are absent, the tests below skip instead of failing.
const fs::path kType1Dir = "/usr/share/fonts/type1/urw-base35";
const fs::path kOpenTypeDir = "/usr/share/fonts/opentype/urw-base35";

// directory_iterator gives no fixed order, so the list is sorted; that way the i % 3 choice below
// loads the same file in the same form on every run. A missing folder gives an empty list.
std::vector<fs::path> FontFiles(const fs::path& dir, const std::string& ext) {
  std::vector<fs::path> files;
  if (fs::is_directory(dir))
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ext)
        files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The PDF form of a plain Type 1 file: clear text through "eexec" and its
// line end, the encrypted bytes, then the zeros; with Length1/2/3.
void SplitLikePDF(const std::string& file, std::string& data, int64_t& l1, int64_t& l2,
                  int64_t& l3, bool hex) {
  // start lands after "eexec" and any CR or LF bytes after it, and end walks back from
  // "cleartomark" over the zeros and white space before it, so the file must contain both words.
  // l1 is the clear part's length, l2 the encrypted part as written (after hex expansion), and l3
  // everything from end on.
  size_t start = file.find("eexec") + 5;
  while (file[start] == '\r' || file[start] == '\n')
    ++start;
  size_t end = file.rfind("cleartomark");
  while (end > start && (file[end - 1] == '0' || std::isspace(static_cast<unsigned char>(file[end - 1]))))
    --end;
  std::string enc = file.substr(start, end - start);
  // The hex form uses two lowercase digits per byte and a newline after every 32 bytes. So 100
  // encrypted bytes give 200 digits and 3 newlines, and l2 becomes 203.
  if (hex) {
    static const char* digits = "0123456789abcdef";
    std::string h;
    for (size_t i = 0; i < enc.size(); ++i) {
      h += digits[static_cast<uint8_t>(enc[i]) >> 4];
      h += digits[static_cast<uint8_t>(enc[i]) & 15];
      if (i % 32 == 31)
        h += '\n';
    }
    enc = h;
  }
  // data is rebuilt from the three parts, so l1 + l2 + l3 equals data.size().
  data = file.substr(0, start) + enc + file.substr(end);
  l1 = static_cast<int64_t>(start);
  l2 = static_cast<int64_t>(enc.size());
  l3 = static_cast<int64_t>(file.size() - end);
}

}  // namespace

// File i is loaded as is when i % 3 is 0, as the binary PDF split when it is 1, and as the hex
// split when it is 2. FreeType always reads the unsplit file, so all three forms are checked
// against the same reference outlines.
TEST_F(FreeTypeLib, URWType1FilesMatchFreeType) {
  const auto files = FontFiles(kType1Dir, ".t1");
  if (files.empty())
    GTEST_SKIP() << "fonts-urw-base35 is not installed";
  int glyphs = 0, equal = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string file = ReadFile(files[i]);
    TPDFType1Decoder d;
    // Alternate between the file itself and the PDF forms (binary, hex).
    if (i % 3 == 0) {
      ASSERT_TRUE(d.LoadFromString(file)) << files[i];
    } else {
      std::string data;
      int64_t l1, l2, l3;
      SplitLikePDF(file, data, l1, l2, l3, i % 3 == 2);
      ASSERT_TRUE(d.LoadFontFileData(data, l1, l2, l3)) << files[i];
    }
    // Font info is read before the charstrings, the same order LoadedFont uses in the other tests.
    ASSERT_TRUE(d.ReadFontInfo()) << files[i];
    ASSERT_TRUE(d.ReadCharStrings()) << files[i];
    const TCompareResult r = CompareFace(lib_, file, d, GlyphNameKey);
    EXPECT_GT(r.glyphs, 0) << files[i];
    EXPECT_EQ(r.equal, r.glyphs) << files[i] << " first difference: " << r.firstMismatch;
    glyphs += r.glyphs;
    equal += r.equal;
  }
  // This adds the total as a property to Google Test's XML report.
  RecordProperty("glyphs", glyphs);
  std::printf("Type 1: %d of %d glyphs equal FreeType's outline\n", equal, glyphs);
}

// Glyphs are keyed as "GID:" plus FreeType's glyph index. Each file is expected to load with
// FontKind 2 and not CID-keyed.
TEST_F(FreeTypeLib, URWOpenTypeFilesAndTheirBareCFFMatchFreeType) {
  const auto files = FontFiles(kOpenTypeDir, ".otf");
  if (files.empty())
    GTEST_SKIP() << "fonts-urw-base35 is not installed";
  int glyphs = 0, equal = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string file = ReadFile(files[i]);
    TPDFType1Decoder d;
    TMemoryStream stream(file);
    ASSERT_TRUE(d.LoadOpenTypeCFF(stream)) << files[i];
    EXPECT_EQ(d.FontKind, 2);
    EXPECT_FALSE(d.IsCIDKeyed);
    const TCompareResult r = CompareFace(lib_, file, d, [](FT_Face, FT_UInt g) {
      return "GID:" + std::to_string(g);
    });
    EXPECT_GT(r.glyphs, 0) << files[i];
    EXPECT_EQ(r.equal, r.glyphs) << files[i] << " first difference: " << r.firstMismatch;
    glyphs += r.glyphs;
    equal += r.equal;
  }
  std::printf("OpenType CFF: %d of %d glyphs equal FreeType's outline\n", equal, glyphs);
}

// CFF programs (FontFile3 and the CFF of OpenType FontFile3) as mutool
// extracts them from corpus PDFs: name-keyed ones land in .cff files and
// CID-keyed ones in .cid files.
TEST_F(FreeTypeLib, CorpusCFFProgramsMatchFreeType) {
  // The test needs the corpus folder with its render subfolder and the mutool command; without
  // either it skips.
  const char* corpus = std::getenv("VELOMIRA_CORPUS");
  if (corpus == nullptr || !fs::is_directory(fs::path(corpus) / "render"))
    GTEST_SKIP() << "VELOMIRA_CORPUS is not set or has no render folder";
  if (std::system("command -v mutool >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "mutool (mupdf-tools) is not installed";
  const char* pdfs[] = {"cid_cff.pdf", "text_clip_cff_cid.pdf", "issue6782.pdf",
                        "bug2009627.pdf", "issue9713.pdf", "issue5256.pdf", "issue7598.pdf",
                        "issue925.pdf", "issue4550.pdf", "bug1811510.pdf", "outlines_se.pdf",
                        "issue7492.pdf", "prefilled_f1040.pdf", "issue8097_reduced.pdf"};
  // The process id keeps concurrent runs from sharing a folder. Only EXPECT checks follow, so a
  // failed check does not end the test before remove_all.
  const fs::path work = fs::temp_directory_path() / ("velomira-cff-" + std::to_string(getpid()));
  int fonts = 0, cidFonts = 0, glyphs = 0, equal = 0;
  for (const char* name : pdfs) {
    const fs::path pdf = fs::path(corpus) / "render" / name;
    // PDFs absent from the corpus are skipped without being counted.
    if (!fs::exists(pdf))
      continue;
    const fs::path dir = work / name;
    fs::create_directories(dir);
    // timeout bounds mutool at 20 seconds per PDF. Its output and exit status are ignored, and
    // whatever files it wrote are used.
    const std::string cmd = "cd '" + dir.string() + "' && timeout 20 mutool extract '" +
                            pdf.string() + "' >/dev/null 2>&1";
    std::system(cmd.c_str());
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string ext = e.path().extension().string();
      if (ext != ".cff" && ext != ".cid")
        continue;
      const std::string file = ReadFile(e.path());
      TPDFType1Decoder d;
      TMemoryStream stream(file);
      if (!d.LoadOpenTypeCFF(stream))
        continue;  // e.g. a CFF that FreeType cannot read either
      ++fonts;
      cidFonts += d.IsCIDKeyed ? 1 : 0;
      // FreeType numbers the glyphs of a bare CID-keyed CFF by CID, and
      // those of an OpenType font by glyph index.
      const bool bare = file.compare(0, 4, "OTTO") != 0;
      // Name-keyed fonts use GID:. A bare CID-keyed CFF uses CID:, since FreeType's index there is
      // the CID. A CID-keyed OpenType font uses the name the decoder gives glyph index g.
      const TCompareResult r = CompareFace(lib_, file, d, [&](FT_Face, FT_UInt g) {
        if (!d.IsCIDKeyed)
          return "GID:" + std::to_string(g);
        if (bare)
          return "CID:" + std::to_string(g);
        return d.GlyphName(g);
      });
      EXPECT_EQ(r.equal, r.glyphs) << name << " " << e.path().filename()
                                   << " first difference: " << r.firstMismatch;
      glyphs += r.glyphs;
      equal += r.equal;
    }
  }
  fs::remove_all(work);
  // At least one CID-keyed font must be found, and fonts > cidFonts requires at least one
  // name-keyed font as well.
  EXPECT_GT(cidFonts, 0);
  EXPECT_GT(fonts, cidFonts);
  std::printf("corpus CFF: %d fonts (%d CID-keyed), %d of %d glyphs equal FreeType's outline\n",
              fonts, cidFonts, equal, glyphs);
}
