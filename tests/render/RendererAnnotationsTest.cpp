// SPDX-License-Identifier: Apache-2.0
// Annotations over the page through the interpreter with a recording
// painter: which annotations are drawn (flags, switches, passes), how
// appearances are picked and fitted, Link borders, and the standard stamps.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/Objects.h"
#include "platform/Stream.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"
#include "render/Renderer.h"
#include "render/StampAppearances.h"
#include "tests/common/TestPdfWriter.h"

namespace {

// Wraps the shared test writer so each case below reads as a dictionary and its content.
std::string Stream(const std::string& dict, const std::string& content) { return TestStreamObject(dict, content); }

// A page (object 3, 200 x 200) whose content (4) fills grey; its Annots
// array and the objects 5, 6, ... are given.
class Document {
 public:
  Document(const std::string& annots, const std::vector<std::string>& extras,
           const std::string& content = "0.5 g 0 0 5 5 re f") {
    // Object numbers follow this vector's order: catalog 1, page tree 2, page 3, content 4. The
    // extras therefore become 5, 6, ..., and the Annots text given by a case refers to them by
    // those numbers.
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [" + annots + "] >>",
        Stream("", content)};
    objs.insert(objs.end(), extras.begin(), extras.end());
    TMemoryStream in(AssembleTestPDF(objs));
    // A result of 0 counts as loaded. On any other result Page stays null, so every test asserts
    // Loaded before running the page.
    Loaded = Doc.LoadFromStream(in, u"") == 0;
    // Pages are numbered from 1 here, so this is the single page, object 3.
    if (Loaded) Page = Doc.PageTree->GetPageDictionary(1);
  }
  TPDFDocument Doc;
  TPDFDictionary* Page = nullptr;
  bool Loaded = false;
};

// Runs the page with a recording painter, the device matrix the identity.
struct Drawing {
  // The recording backend is installed in the GDI+ slot and writes the painter's calls as text
  // lines into Trace. The printing switch changes which annotation flags hide an annotation, as
  // the printed cases of FlagsSwitchesAndPasses expect.
  explicit Drawing(bool printing = false) {
    R.UsePainter(std::make_unique<TPagePainter>());
    R.Painter()->InstallBackend(kPainterGDIPlus, MakeRecordingBackend(*R.Painter(), Trace));
    R.Painter()->SetPrinting(printing, false);
  }
  void Run(Document& doc) {
    // Cleared first, so a second Run on the same Drawing records only its own page.
    Trace.clear();
    // With the identity, the recorded coordinates are page units. Expectations such as "MoveTo 10
    // 20" rely on that.
    R.SetMatrix(TPDFMatrix::Identity());
    R.RunContentStream(*R.Painter(), doc.Page, nullptr, {});
  }
  // Fill colours in painting order ("0000FF" is red, "808080" the page).
  std::string Fills() const {
    // rfind with position 0 is a starts-with test. substr(10, 6) skips the ten characters of "Fill
    // fill=" and keeps the six hex digits, so "Fill fill=0000FF ..." adds "0000FF". Colours are
    // joined by single spaces, and the result is empty when nothing was filled.
    std::string out;
    for (const std::string& line : Trace)
      if (line.rfind("Fill fill=", 0) == 0) out += (out.empty() ? "" : " ") + line.substr(10, 6);
    return out;
  }
  // Every trace line that starts with prefix, kept in painting order.
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : Trace)
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
  TPDFRenderer R;
  std::vector<std::string> Trace;
};

// A number too large for a double: it reads as infinity.
const std::string kHuge = "1" + std::string(400, '0');

// An appearance filling its box in a colour.
std::string Appearance(const std::string& rgb, const std::string& extra = "") {
  // The fill covers the whole 10 x 10 BBox. An rgb of "1 0 0" shows up in Fills as "0000FF".
  return Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] " + extra, rgb + " rg 0 0 10 10 re f");
}

// The F values are the standard annotation flag bits: 2 Hidden, 4 Print, 32 NoView. So 36 is
// NoView plus Print, and 6 is Hidden plus Print. The expected fills show that printing needs
// Print, that Hidden wins over Print, that fields-only drops the page itself, and that a flags
// string counts as no flags.
TEST(Annotations, FlagsSwitchesAndPasses) {
  const std::string red = "0000FF", green = "00FF00", page = "808080";
  struct Case {
    const char* name;
    std::string annot;  // object 5; its appearance (6) fills red
    bool printing;
    bool fields, annotations, fieldsOnly;
    std::string fills;
  } cases[] = {
      {"plain", "/Subtype /Square", false, true, true, false, page + " " + red},
      {"hidden", "/Subtype /Square /F 2", false, true, true, false, page},
      {"no view", "/Subtype /Square /F 32", false, true, true, false, page},
      {"no view, printed", "/Subtype /Square /F 36", true, true, true, false, page + " " + red},
      {"not for print", "/Subtype /Square /F 0", true, true, true, false, page},
      {"hidden print", "/Subtype /Square /F 6", true, true, true, false, page},
      {"field", "/Subtype /Widget /FT /Tx", false, true, true, false, page + " " + red},
      {"field, fields off", "/Subtype /Widget /FT /Tx", false, false, true, false, page},
      {"field, annotations off", "/Subtype /Widget /FT /Tx", false, true, false, false, page + " " + red},
      {"annotation, annotations off", "/Subtype /Square", false, true, false, false, page},
      {"annotation, fields only", "/Subtype /Square", false, true, true, true, ""},
      {"field, fields only", "/Subtype /Widget /FT /Tx", false, true, true, true, red},
      {"highlight under the page", "/Subtype /Highlight", false, true, true, false, red + " " + page},
      {"flags not a number", "/Subtype /Square /F (2)", false, true, true, false, page + " " + red},
  };
  // Each case builds its own document and Drawing, so the fills compared come from that case
  // alone.
  for (const Case& c : cases) {
    Document doc("5 0 R", {"<< /Type /Annot /Rect [10 10 20 20] /AP << /N 6 0 R >> " + c.annot + " >>",
                           Appearance("1 0 0")});
    ASSERT_TRUE(doc.Loaded);
    Drawing d(c.printing);
    // Options start from their defaults, and only the three drawing switches are set from the
    // case.
    TRenderOptions options;
    options.Settings.DrawFormFields = c.fields;
    options.Settings.DrawAnnotations = c.annotations;
    options.Settings.FormFieldsOnly = c.fieldsOnly;
    d.R.UseOptions(options);
    d.Run(doc);
    EXPECT_EQ(d.Fills(), c.fills) << c.name;
  }
  (void)green;
}

// Objects for every case: 5 the annotation, 6 red, 7 green, 8 blue, 9 the name /Off, 10 a BBox of
// zero height, 11 a Matrix with a zero determinant, 12 an infinite Matrix, 13 a form drawing
// itself, 14 a Highlight shown in blue.
TEST(Annotations, WhichAnnotationsAndAppearancesDraw) {
  const std::string red = "0000FF", green = "00FF00", blue = "FF0000", page = "808080";
  const std::string states = "/AP << /N << /On 6 0 R /Off 7 0 R >> >> ";
  struct Case {
    const char* name;
    std::string annots, annot;  // Annots, object 5
    std::string content;        // page content
    std::string fills;
  } cases[] = {
      {"state On", "5 0 R", states + "/AS /On", "", page + " " + red},
      {"state Off", "5 0 R", states + "/AS /Off", "", page + " " + green},
      {"state missing", "5 0 R", states + "/AS /Other", "", page},
      {"no AS", "5 0 R", states, "", page},
      {"AS by reference to a stream", "5 0 R", states + "/AS 8 0 R", "", page + " " + blue},
      {"AS by reference to a name", "5 0 R", states + "/AS 9 0 R", "", page + " " + green},
      {"written in place", "<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] /AP << /N 6 0 R >> >>", "", "",
       page},
      {"twice", "5 0 R 5 0 R", "/AP << /N 6 0 R >>", "", page + " " + red + " " + red},
      {"Rect of three numbers", "5 0 R", "/AP << /N 6 0 R >> /Rect [0 0 9]", "", page},
      {"Rect not finite", "5 0 R", "/AP << /N 6 0 R >> /Rect [0 0 " + kHuge + " 9]", "", page},
      {"Rect of zero width", "5 0 R", "/AP << /N 6 0 R >> /Rect [4 0 4 9]", "", page},
      {"BBox of zero height", "5 0 R", "/AP << /N 10 0 R >>", "", page},
      {"Matrix flattening the box", "5 0 R", "/AP << /N 11 0 R >>", "", page},
      {"Matrix not finite", "5 0 R", "/AP << /N 12 0 R >>", "", page},
      {"no appearance, other subtype", "5 0 R", "/Subtype /Circle", "", page},
      // An appearance drawing itself through its resources stops there.
      {"self-drawing appearance", "5 0 R", "/AP << /N 13 0 R >>", "", page + " " + red},
      // After a failed page only Highlight annotations (drawn before) remain.
      {"failed page", "5 0 R 14 0 R", "/AP << /N 6 0 R >>", "0.5 g 0 0 5 5 re f " + std::string(5000, 'q'),
       blue + " " + page},
  };
  for (const Case& c : cases) {
    std::string annot = c.annot;
    // A default Rect and Subtype are added only when the case gives none, so the Rect and Circle
    // cases keep their own entries.
    if (annot.find("/Rect") == std::string::npos) annot += " /Rect [10 10 20 20]";
    if (annot.find("/Subtype") == std::string::npos) annot += " /Subtype /Square";
    // An empty content means the grey square that gives the page fill "808080".
    std::string content = c.content.empty() ? "0.5 g 0 0 5 5 re f" : c.content;
    // The failed page's q run has no blanks: make them tokens.
    if (content.find("qq") != std::string::npos) {
      std::string spaced;
      for (char ch : content) spaced += ch == 'q' ? std::string("q ") : std::string(1, ch);
      content = spaced;
    }
    // The AS reference cases expect a stream named by AS to draw that stream, blue for object 8,
    // and a name object to act as its name, green for /Off.
    Document doc(c.annots,
                 {"<< /Type /Annot " + annot + " >>", Appearance("1 0 0"), Appearance("0 1 0"),
                  Appearance("0 0 1"), "/Off",
                  Stream("/Subtype /Form /BBox [0 0 10 0]", "1 0 0 rg 0 0 10 10 re f"),
                  Stream("/Subtype /Form /BBox [0 0 10 10] /Matrix [1 0 1 0 0 0]", "1 0 0 rg 0 0 10 10 re f"),
                  Stream("/Subtype /Form /BBox [0 0 10 10] /Matrix [1 0 0 " + kHuge + " 0 0]", "1 0 0 rg 0 0 10 10 re f"),
                  Stream("/Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /Me 13 0 R >> >>",
                         "1 0 0 rg 0 0 10 10 re f /Me Do"),
                  "<< /Type /Annot /Subtype /Highlight /Rect [0 0 9 9] /AP << /N 8 0 R >> >>"},
                 content);
    // The case name tells which document failed to load.
    ASSERT_TRUE(doc.Loaded) << c.name;
    Drawing d;
    d.Run(doc);
    EXPECT_EQ(d.Fills(), c.fills) << c.name;
  }
}

// The Rect [40 50 20 10] is put in order as [20 10 40 50], which is 20 wide and 40 tall. In the
// offset case the fill's corner (0, 0) lies 5 below and 5 left of the BBox, so it is scaled by 2 x
// 4 to (20 - 10, 10 - 20) = (10, -10). In the turned case it lands 10 in from the mapped left edge
// of -10, so x = 20 + 10 x 2 = 40.
TEST(Annotations, AppearanceFittedIntoRectAndClipped) {
  struct Case {
    const char* name;
    std::string form;
    std::vector<std::string> moves;  // MoveTo lines: the clip, then the fill
  } cases[] = {
      {"identity", "/BBox [0 0 10 10]", {"MoveTo 20 10", "MoveTo 20 10"}},
      // An offset box moves onto the rectangle's corner.
      {"offset BBox", "/BBox [5 5 15 15]", {"MoveTo 20 10", "MoveTo 10 -10"}},
      // A quarter turn: the mapped box is [-10 0 0 10], scaled 2 x 4.
      {"rotated Matrix", "/BBox [0 0 10 10] /Matrix [0 1 -1 0 0 0]", {"MoveTo 20 10", "MoveTo 40 10"}},
      // A reversed Rect is put in order.
      {"box of 20 x 40", "/BBox [0 0 20 40]", {"MoveTo 20 10", "MoveTo 20 10"}},
  };
  for (const Case& c : cases) {
    Document doc("5 0 R", {"<< /Type /Annot /Subtype /Square /Rect [40 50 20 10] /AP << /N 6 0 R >> >>",
                           Stream("/Subtype /Form " + c.form, "1 0 0 rg 0 0 10 10 re f")});
    ASSERT_TRUE(doc.Loaded);
    Drawing d;
    d.Run(doc);
    const std::vector<std::string> moves = d.Lines("MoveTo");
    ASSERT_EQ(moves.size(), 3u) << c.name;  // page, clip, appearance
    // The first MoveTo is the page's own square and is skipped.
    EXPECT_EQ(std::vector<std::string>(moves.begin() + 1, moves.end()), c.moves) << c.name;
    // The clip is the rectangle, even-odd, ended without painting.
    const std::vector<std::string> ends = d.Lines("EndPath");
    ASSERT_FALSE(ends.empty()) << c.name;
    // Only the first EndPath is checked: the clip is set up before the appearance draws.
    EXPECT_EQ(ends[0], "EndPath clip") << c.name;
  }
}

// The Rect is [10 20 30 40]. The expectations show that width comes from the third Border number
// or BS W, that BS wins over Border, and that the default is black at width 1. A C of two numbers
// is ignored. Dash lengths are rounded (2.4 and 1.6 become 2 2), and rounding to zero or a
// negative length gives a solid line. An infinite width draws nothing.
TEST(Annotations, LinkBorders) {
  struct Case {
    const char* name;
    std::string entries;
    std::string stroke;  // the Stroke line, or "" for none
  } cases[] = {
      {"no border entries", "", ""},
      {"Border width 2", "/Border [0 0 2]", "Stroke stroke=000000 alpha 1 width 2"},
      {"Border of two numbers", "/Border [0 0]", "Stroke stroke=000000 alpha 1 width 1"},
      {"Border width 0", "/Border [0 0 0]", ""},
      {"C gray", "/Border [0 0 1] /C [0.5]", "Stroke stroke=808080 alpha 1 width 1"},
      {"C rgb", "/Border [0 0 1] /C [1 0 0]", "Stroke stroke=0000FF alpha 1 width 1"},
      {"C cmyk", "/Border [0 0 1] /C [0 0 1 0]", "Stroke stroke=00F2FF alpha 1 width 1"},
      {"C empty", "/Border [0 0 1] /C []", ""},
      {"C of two numbers keeps the colour", "/Border [0 0 1] /C [1 0]", "Stroke stroke=000000 alpha 1 width 1"},
      {"BS width", "/BS << /W 3 >>", "Stroke stroke=000000 alpha 1 width 3"},
      {"BS without width", "/BS << /S /S >>", "Stroke stroke=000000 alpha 1 width 1"},
      {"BS before Border", "/BS << /W 2 >> /Border [0 0 5]", "Stroke stroke=000000 alpha 1 width 2"},
      {"BS dash", "/BS << /W 1 /D [3 2] >>", "Stroke stroke=000000 alpha 1 width 1 dash 3 2 phase 0"},
      {"odd dash doubled", "/Border [0 0 1 [2 1 3]]",
       "Stroke stroke=000000 alpha 1 width 1 dash 2 2 1 1 3 3 phase 0"},
      {"dash rounded", "/Border [0 0 1 [2.4 1.6]]", "Stroke stroke=000000 alpha 1 width 1 dash 2 2 phase 0"},
      // Lengths that round to nothing draw a solid line.
      {"dash of zeros", "/BS << /W 1 /D [0.2 0.3] >>", "Stroke stroke=000000 alpha 1 width 1"},
      {"negative dash", "/BS << /W 1 /D [3 -1] >>", "Stroke stroke=000000 alpha 1 width 1"},
      {"width not finite", "/BS << /W " + kHuge + " >>", ""},
  };
  for (const Case& c : cases) {
    // Only the Link's own entries vary, and its Rect is fixed.
    Document doc("5 0 R", {"<< /Type /Annot /Subtype /Link /Rect [10 20 30 40] " + c.entries + " >>"});
    ASSERT_TRUE(doc.Loaded);
    Drawing d;
    d.Run(doc);
    const std::vector<std::string> strokes = d.Lines("Stroke");
    if (c.stroke.empty()) {
      EXPECT_TRUE(strokes.empty()) << c.name << ": " << (strokes.empty() ? "" : strokes[0]);
    } else {
      ASSERT_EQ(strokes.size(), 1u) << c.name;
      EXPECT_EQ(strokes[0], c.stroke + " clip") << c.name;
    }
    // The path runs round the rectangle from its lower left corner.
    const std::vector<std::string> moves = d.Lines("MoveTo");
    // One MoveTo is the page square and the other is the border path, even in the cases where
    // nothing is stroked.
    ASSERT_EQ(moves.size(), 2u) << c.name;
    EXPECT_EQ(moves[1], "MoveTo 10 20") << c.name;
  }
}

// The numbers of a content text, and its operators.
void Parse(const std::string& content, std::vector<double>& xs, std::vector<double>& ys,
           std::vector<std::string>& ops) {
  // A token counts as an operand only when strtod uses all of it, so "cm", "rg" and "f*" count as
  // operators.
  std::istringstream in(content);
  std::string token;
  std::vector<double> operands;
  while (in >> token) {
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    if (end && *end == 0) {
      operands.push_back(v);
      continue;
    }
    ops.push_back(token);
    // For m, l and c the waiting operands are taken in pairs as points, so c adds three points.
    // Operands are cleared after every operator, so the numbers of rg and cm never become points.
    if (token == "m" || token == "l" || token == "c")
      for (size_t i = 0; i + 1 < operands.size(); i += 2) xs.push_back(operands[i]), ys.push_back(operands[i + 1]);
    operands.clear();
  }
}

// Each of the fourteen standard names must give a drawing that starts with an identity cm. After
// that it may use only colour, path and even-odd fill operators, keep its points inside
// TStampDrawingBox, and differ from every other name's drawing.
TEST(Stamps, EveryDrawingHasTheCommonForm) {
  const char* names[] = {"Approved", "Experimental", "NotApproved", "AsIs", "Expired",
                         "NotForPublicRelease", "Confidential", "Final", "Sold", "Departmental",
                         "ForComment", "TopSecret", "Draft", "ForPublicRelease"};
  std::vector<std::string> seen;
  for (const char* name : names) {
    const std::string content = GetStampAppearanceContent(name);
    // The identity cm line, with its CRLF, must open the content exactly as written.
    ASSERT_EQ(content.rfind("1.00000 0.00000 0.00000 1.00000 0.0000 0.0000 cm\r\n", 0), 0u) << name;
    std::vector<double> xs, ys;
    std::vector<std::string> ops;
    Parse(content, xs, ys, ops);
    ASSERT_FALSE(xs.empty()) << name;
    // Starts at 1 because ops[0] is the cm checked above.
    for (size_t i = 1; i < ops.size(); ++i) {
      const std::string& op = ops[i];
      EXPECT_TRUE(op == "rg" || op == "m" || op == "l" || op == "c" || op == "h" || op == "f*") << name << " " << op;
    }
    for (size_t i = 0; i < xs.size(); ++i) {
      EXPECT_TRUE(xs[i] >= TStampDrawingBox::Left && xs[i] <= TStampDrawingBox::Right) << name << " x " << xs[i];
      EXPECT_TRUE(ys[i] >= TStampDrawingBox::Bottom && ys[i] <= TStampDrawingBox::Top) << name << " y " << ys[i];
    }
    // A shadow and a coloured layer: the grey first.
    EXPECT_EQ(ops[1], "rg") << name;
    // The grey 0.80 layer is the shadow, which Stamps.DrawnInsideTheRectAtOneScale sees as
    // "CCCCCC" in the fills.
    EXPECT_NE(content.find("\r\n0.80 0.80 0.80 rg\r\n"), std::string::npos) << name;
    seen.push_back(content);
  }
  // Each pair is compared once: 14 drawings give 91 comparisons.
  for (size_t i = 0; i < seen.size(); ++i)
    for (size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]) << names[i] << " " << names[j];
  // Names are compared exactly; anything else is the Draft drawing.
  const std::string draft = GetStampAppearanceContent("Draft");
  // Case, an empty name and a trailing blank all fall back to Draft.
  EXPECT_EQ(GetStampAppearanceContent("draft"), draft);
  EXPECT_EQ(GetStampAppearanceContent(""), draft);
  EXPECT_EQ(GetStampAppearanceContent("Approved "), draft);
}

// The reversed Rect is expected in order, and a Stamp without Name or with an unknown Name draws
// the Draft drawing.
TEST(Stamps, DrawnInsideTheRectAtOneScale) {
  struct Case {
    const char* entries;
    double x1, y1, x2, y2;
  } cases[] = {
      {"/Name /Approved /Rect [10 10 130 42]", 10, 10, 130, 42},
      {"/Name /NotApproved /Rect [100 100 20 60]", 20, 60, 100, 100},  // reversed corners
      {"/Rect [0 0 50 150]", 0, 0, 50, 150},                           // tall: centred upright
      {"/Name /Unknown /Rect [5 5 200 20]", 5, 5, 200, 20},
  };
  for (const Case& c : cases) {
    Document doc("5 0 R", {std::string("<< /Type /Annot /Subtype /Stamp ") + c.entries + " >>"});
    ASSERT_TRUE(doc.Loaded);
    Drawing d;
    d.Run(doc);
    // The first 14 characters are the page's grey and then the stamp's shadow grey, so the shadow
    // is painted first.
    EXPECT_EQ(d.Fills().substr(0, 14), "808080 CCCCCC ") << c.entries;
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    size_t points = 0;
    // The page square's MoveTo and LineTo come before its Fill, so points are counted only once
    // the first Fill line has passed.
    bool pageDone = false;  // points after the page's own square
    for (const std::string& line : d.Trace) {
      if (line.rfind("Fill", 0) == 0) pageDone = true;
      // A nonzero rfind means the line does not start with that name, so any line that is not a
      // MoveTo, LineTo or CurveTo is skipped.
      if (!pageDone || (line.rfind("MoveTo", 0) && line.rfind("LineTo", 0) && line.rfind("CurveTo", 0))) continue;
      // Dropping the call name leaves x y pairs. A CurveTo line gives three pairs.
      std::istringstream in(line.substr(line.find(' ')));
      double x, y;
      while (in >> x >> y) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
        ++points;
      }
    }
    // More than 100 points shows that a whole stamp drawing was traced, not only a box.
    ASSERT_GT(points, 100u) << c.entries;
    // The 1e-6 slack absorbs rounding in the fitted coordinates.
    EXPECT_GE(minX, c.x1 - 1e-6) << c.entries;
    EXPECT_LE(maxX, c.x2 + 1e-6) << c.entries;
    EXPECT_GE(minY, c.y1 - 1e-6) << c.entries;
    EXPECT_LE(maxY, c.y2 + 1e-6) << c.entries;
    // One scale, centred: the drawing's aspect is kept and it touches two
    // opposite sides of the rectangle.
    const double w = maxX - minX, h = maxY - minY;
    // Equal aspect ratios within 0.05 mean x and y share one scale.
    EXPECT_NEAR(w / h, (TStampDrawingBox::Right - TStampDrawingBox::Left) /
                           (TStampDrawingBox::Top - TStampDrawingBox::Bottom), 0.05) << c.entries;
    // Centred within 1 percent of the rectangle's size on each axis. For [0 0 50 150] that allows
    // 0.5 in x and 1.5 in y.
    EXPECT_NEAR((minX + maxX) / 2, (c.x1 + c.x2) / 2, 0.01 * (c.x2 - c.x1)) << c.entries;
    EXPECT_NEAR((minY + maxY) / 2, (c.y1 + c.y2) / 2, 0.01 * (c.y2 - c.y1)) << c.entries;
  }
}

}  // namespace
