// Form XObjects, marked content and optional content through the
// interpreter with a recording painter, on small documents loaded from
// memory; and the document's optional-content states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/TestPdfWriter.h"
#include "core/OrvantaPDFLibraryDocument.h"
#include "core/OrvantaPDFLibraryStructure.h"
#include "render/OrvantaPDFLibraryRenderer.h"
#include "render/PDFBrushwen.h"
#include "render/PDFBrushwenBackend.h"
#include "render/PDFRecordingCanvas.h"
#include "platform/Stream.h"

namespace {

using L = TPDFRecordingCanvas;

std::string Stream(const std::string& dict, const std::string& content) {
  return "<< " + dict + " /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
         "\nendstream";
}

std::string Form(const std::string& extra, const std::string& content) {
  return Stream("/Type /XObject /Subtype /Form " + extra, content);
}

// A document whose page (object 3) has resources 4; extras are 5, 6, ...
class Document {
 public:
  Document(const std::string& resources, const std::vector<std::string>& extras,
           const std::string& catalogExtra = "") {
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 4 0 R >>",
        "<< " + resources + " >>"};
    objs.insert(objs.end(), extras.begin(), extras.end());
    TMemoryStream in(AssembleTestPDF(objs));
    Loaded = Doc.LoadFromStream(in, u"") == 0;
    if (Loaded) Page = Doc.PageTree->GetPageDictionary(1);
  }
  TPDFObject* Object(int32_t number) { return Doc.GetObjectByNumber(number); }

  TPDFDocument Doc;
  TPDFDictionary* Page = nullptr;
  bool Loaded = false;
};

// Runs content on the page of a document with a recording painter.
class Drawing {
 public:
  explicit Drawing(Document& doc) : D(doc) {
    R.FPainter = std::make_unique<TPDFBrushwen>();
    R.FPainter->InstallBackend(kBrushwenGDIPlus, MakeRecordingBackend(*R.FPainter, Trace));
    R.FOCGStates = doc.Doc.GetViewOCGStates();
  }
  void Run(const std::string& content) {
    Trace.clear();
    R.FMatrix = TPDFMatrix::Identity();
    R.RunContentStream(*R.FPainter, D.Page, nullptr, content);
  }
  // The fills painted, by colour ("0000FF" is red).
  std::vector<std::string> Fills() const {
    std::vector<std::string> out;
    for (const std::string& line : Trace)
      if (line.rfind("Fill fill=", 0) == 0) out.push_back(line.substr(10, 6));
    return out;
  }

  Document& D;
  TPDFRenderer R;
  std::vector<std::string> Trace;
};

// Groups 5 (on) and 6 (off); 7 is a group the list does not hold.
const char* kCatalog = "/OCProperties << /OCGs [5 0 R 6 0 R] /D << /OFF [6 0 R] >> >>";
const std::vector<std::string> kGroups = {"<< /Type /OCG /Name (On) >>",
                                          "<< /Type /OCG /Name (Off) >>",
                                          "<< /Type /OCG /Name (Unlisted) >>"};

TEST(OptionalContent, MembershipPolicies) {
  struct Case {
    const char* ocmd;
    bool visible;
  } cases[] = {
      {"/OCGs [5 0 R 6 0 R] /P /AllOn", false},
      {"/OCGs [5 0 R 7 0 R] /P /AllOn", true},  // a group the list lacks is on
      {"/OCGs [5 0 R 6 0 R]", true},            // AnyOn by default
      {"/OCGs [6 0 R] /P /AnyOn", false},
      {"/OCGs 6 0 R /P /AllOff", true},          // one group by reference
      {"/OCGs [5 0 R 6 0 R] /P /AllOff", false},
      {"/OCGs [5 0 R 6 0 R] /P /AnyOff", true},
      {"/OCGs [5 0 R] /P /AnyOff", false},
      {"/P /AllOff", true},                      // no groups
      {"/P /AllOn", true},
      {"/P /AnyOn", false},
      {"/P /AnyOff", false},
      {"/OCGs [5 0 R] /P /Sometimes", false},    // an unknown policy
      {"/OCGs [(5 0 R) 9 0 R] /P /AnyOn", false},  // no reference to a dictionary counts
      {"/OCGs [5 0 R] /P /AllOn /VE [/Not 6 0 R]", true},  // VE is not read
  };
  for (const Case& c : cases) {
    std::vector<std::string> extras = kGroups;
    extras.push_back(std::string("<< /Type /OCMD ") + c.ocmd + " >>");  // 8
    Document doc("", extras, kCatalog);
    ASSERT_TRUE(doc.Loaded);
    Drawing d(doc);
    EXPECT_EQ(d.R.IsOCMDVisible(PDFObjectAs<TPDFDictionary>(doc.Object(8))), c.visible) << c.ocmd;
  }
}

TEST(OptionalContent, MarkedContentSections) {
  std::vector<std::string> extras = kGroups;
  extras.push_back("<< /Type /OCMD /OCGs [6 0 R] /P /AnyOn >>");  // 8: hidden
  extras.push_back("<< /Type /OCMD /OCGs [5 0 R] >>");            // 9: shown
  Document doc("/Properties << /On 5 0 R /Off 6 0 R /Unlisted 7 0 R /Hide 8 0 R /Show 9 0 R "
               "/Direct << /Type /OCG >> >>",
               extras, kCatalog);
  ASSERT_TRUE(doc.Loaded);
  Drawing d(doc);
  const std::string red = "1 0 0 rg 0 0 9 9 re f ", blue = "0 0 1 rg 0 0 9 9 re f ";
  struct Case {
    std::string content;
    std::vector<std::string> fills;
  } cases[] = {
      {"/OC /Off BDC " + red + "EMC " + blue, {"FF0000"}},
      {"/OC /On BDC " + red + "EMC", {"0000FF"}},
      {"/OC /Unlisted BDC " + red + "EMC", {"0000FF"}},
      {"/OC /Hide BDC " + red + "EMC /OC /Show BDC " + blue + "EMC", {"FF0000"}},
      // An on-section inside an off-section stays hidden, for groups and
      // membership dictionaries alike; the outer EMC ends the hiding.
      {"/OC /Off BDC /OC /On BDC " + red + "EMC " + red + "EMC " + blue, {"FF0000"}},
      {"/OC /Hide BDC /OC /Show BDC " + red + "EMC EMC " + blue, {"FF0000"}},
      // BMC keeps what it found, and its EMC gives it back.
      {"/OC /Off BDC /Span BMC " + red + "EMC " + red + "EMC " + blue, {"FF0000"}},
      {"/Span BMC /OC /Off BDC EMC " + red + "EMC", {"0000FF"}},
      // EMC without a BDC makes content visible.
      {"/OC /Off BDC EMC EMC " + red, {"0000FF"}},
      {"/OC /Off BDC " + red + "EMC EMC " + red, {"0000FF"}},
      // Tags other than /OC, unknown names, direct dictionaries and inline
      // property lists change nothing; the section still needs its EMC.
      {"/Artifact /Off BDC " + red + "EMC", {"0000FF"}},
      {"/OC /Missing BDC " + red + "EMC", {"0000FF"}},
      {"/OC /Direct BDC " + red + "EMC", {"0000FF"}},
      {"/OC <</Type /OCG>> BDC " + red + "EMC", {"0000FF"}},
      // Text is measured but not drawn; Do is skipped.
      {"/OC /Off BDC /Form Do EMC", {}},
  };
  for (const Case& c : cases) {
    d.Run(c.content);
    EXPECT_EQ(d.Fills(), c.fills) << c.content;
  }
}

TEST(OptionalContent, DocumentStatesAreReadWithoutChangingIt) {
  struct Case {
    std::string properties;
    std::vector<int> view, print;
  } cases[] = {
      {"", {}, {}},
      {"/OCProperties << /OCGs [5 0 R 6 0 R] >>", {1, 1}, {1, 1}},
      {"/OCProperties << /OCGs [5 0 R 6 0 R] /D << /OFF [6 0 R] >> >>", {1, 0}, {1, 0}},
      {"/OCProperties << /OCGs [5 0 R 6 0 R] /D << /BaseState /OFF /ON [5 0 R] >> >>", {1, 0}, {1, 0}},
      // A usage application turns a group named in it on for its event only.
      {"/OCProperties << /OCGs [5 0 R 6 0 R] /D << /OFF [6 0 R] /AS [<< /Event /View "
       "/OCGs [6 0 R] /Category [/View] >>] >> >>",
       {1, 1}, {1, 0}},
      // Lists compare references by their text: a direct dictionary never matches.
      {"/OCProperties << /OCGs [5 0 R 6 0 R] /D << /OFF [<< /Type /OCG /Name (Off) >>] >> >>", {1, 1}, {1, 1}},
  };
  for (const Case& c : cases) {
    Document doc("", kGroups, c.properties);
    ASSERT_TRUE(doc.Loaded);
    TPDFDictionary* catalog = PDFObjectAs<TPDFDictionary>(doc.Object(1));
    ASSERT_NE(catalog, nullptr);
    const std::string before = catalog->AsString();
    auto states = [](const TVrnOCGStateList& list) {
      std::vector<int> out;
      for (const TVrnOCGState& s : list) out.push_back(s.State);
      return out;
    };
    const TVrnOCGStateList view = doc.Doc.GetViewOCGStates();
    EXPECT_EQ(states(view), c.view) << c.properties;
    EXPECT_EQ(states(doc.Doc.GetPrintOCGStates()), c.print) << c.properties;
    if (!view.empty()) EXPECT_EQ(view[0].Text, "5 0 R");
    EXPECT_EQ(catalog->AsString(), before) << "reading changed the catalog: " << c.properties;
  }
}

TEST(FormXObjects, MatrixAndBoxEdgeCases) {
  struct Case {
    const char* dict;
    std::vector<std::string> trace;  // from the form's BeginPath on
  } cases[] = {
      {"/BBox [0 0 10 10] /Matrix [2 0 0 2 5 5]",
       {"BeginPath", L::Line("MoveTo", {5, 5}), L::Line("LineTo", {5, 25}), L::Line("LineTo", {25, 25}),
        L::Line("LineTo", {25, 5}), "ClosePath", "FillRule 2", "EndPath clip", "BeginPath",
        L::Line("MoveTo", {5, 5}), L::Line("LineTo", {7, 5}), L::Line("LineTo", {7, 7}),
        L::Line("LineTo", {5, 7}), "ClosePath", "FillRule 1", "Fill fill=0000FF alpha 1 rule 1 clip"}},
      // Five numbers: no matrix. Fewer than four box numbers: no clip.
      {"/BBox [0 0 10] /Matrix [2 0 0 2 5]",
       {"BeginPath", L::Line("MoveTo", {0, 0}), L::Line("LineTo", {1, 0}), L::Line("LineTo", {1, 1}),
        L::Line("LineTo", {0, 1}), "ClosePath", "FillRule 1", "Fill fill=0000FF alpha 1 rule 1"}},
      // A matrix that flattens the form, or numbers out of range: nothing.
      {"/BBox [0 0 10 10] /Matrix [1 2 2 4 0 0]", {}},
      {"/BBox [0 0 10 10] /Matrix [1e400 0 0 1 0 0]", {}},
      {"/BBox [0 0 1e400 10]", {}},
      {"/BBox [0 0 10 10] /Matrix [1 0 0 1 0 (x)]", {
        "BeginPath", L::Line("MoveTo", {0, 0}), L::Line("LineTo", {0, 10}), L::Line("LineTo", {10, 10}),
        L::Line("LineTo", {10, 0}), "ClosePath", "FillRule 2", "EndPath clip", "BeginPath",
        L::Line("MoveTo", {0, 0}), L::Line("LineTo", {1, 0}), L::Line("LineTo", {1, 1}),
        L::Line("LineTo", {0, 1}), "ClosePath", "FillRule 1", "Fill fill=0000FF alpha 1 rule 1 clip"}},
  };
  for (const Case& c : cases) {
    Document doc("/XObject << /F 5 0 R >>", {Form(c.dict, "1 0 0 rg 0 0 1 1 re f")});
    ASSERT_TRUE(doc.Loaded);
    Drawing d(doc);
    d.Run("/F Do");
    // Only the form's own calls: q and Q around it record nothing here (and
    // the recording painter keeps a clip pending once one was set).
    EXPECT_EQ(d.Trace, c.trace) << c.dict;
  }
}

TEST(FormXObjects, StateAndResourcesAcrossTheForm) {
  Document doc("/XObject << /F 5 0 R /Self 6 0 R /Image 7 0 R /NoForm 8 0 R >> "
               "/ExtGState << /Half << /ca 0.5 >> >>",
               {// No resources of its own: the page's, also for the form it draws.
                Form("/BBox [0 0 100 100]", "/Half gs q q 2 0 0 2 0 0 cm 1 0 0 rg /Self Do"),
                Form("/BBox [0 0 100 100] /Resources << /XObject << /Self 6 0 R /F 5 0 R >> >>",
                     "0 0 1 rg 0 0 1 1 re f /Self Do /F Do"),
                Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                       "/ColorSpace /DeviceGray", "x"),
                Stream("/Type /XObject /Subtype /PS", "")});
  ASSERT_TRUE(doc.Loaded);
  Drawing d(doc);
  d.Run("0 1 0 rg /F Do /Image Do /NoForm Do /Missing Do 5 Do 0 0 1 1 re f");
  // The self-drawing form ran once inside F, in F's state (scaled, half
  // alpha); after Do the page's colour, alpha and matrix are back.
  std::vector<std::string> fills;
  for (const std::string& line : d.Trace)
    if (line.rfind("Fill fill=", 0) == 0) fills.push_back(line.substr(0, line.find(" rule")));
  const std::vector<std::string> expected = {"Fill fill=FF0000 alpha 0.5", "Fill fill=00FF00 alpha 1"};
  EXPECT_EQ(fills, expected);
  EXPECT_EQ(d.R.FMatrix, TPDFMatrix::Identity());
  EXPECT_EQ(d.R.FErrorText, "");
  ASSERT_GE(d.Trace.size(), 8u);
  const std::vector<std::string> tail(d.Trace.end() - 8, d.Trace.end() - 2);
  const std::vector<std::string> unit = {"BeginPath", L::Line("MoveTo", {0, 0}), L::Line("LineTo", {1, 0}),
                                         L::Line("LineTo", {1, 1}), L::Line("LineTo", {0, 1}), "ClosePath"};
  EXPECT_EQ(tail, unit);
}

TEST(FormXObjects, OptionalContentOfTheForm) {
  std::vector<std::string> extras = kGroups;
  extras.push_back(Form("/BBox [0 0 9 9] /OC 5 0 R", "1 0 0 rg 0 0 1 1 re f"));  // 8
  extras.push_back(Form("/BBox [0 0 9 9] /OC 6 0 R", "1 0 0 rg 0 0 1 1 re f"));  // 9
  extras.push_back(Form("/BBox [0 0 9 9] /OC << /Type /OCMD /OCGs [6 0 R] >>",
                        "1 0 0 rg 0 0 1 1 re f"));  // 10
  Document doc("/XObject << /On 8 0 R /Off 9 0 R /ByMembership 10 0 R >>", extras, kCatalog);
  ASSERT_TRUE(doc.Loaded);
  Drawing d(doc);
  d.Run("/On Do /Off Do /ByMembership Do");
  EXPECT_EQ(d.Fills(), std::vector<std::string>{"0000FF"});
}

}  // namespace
