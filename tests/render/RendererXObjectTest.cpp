// SPDX-License-Identifier: Apache-2.0
// Form XObjects, marked content and optional content through the
// interpreter with a recording painter, on small documents loaded from
// memory; and the document's optional-content states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Document.h"
#include "core/Objects.h"
#include "platform/Stream.h"
#include "render/CairoBinding.h"
#include "render/ExternalRendererBinding.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"
#include "render/RecordingCanvas.h"
#include "render/Renderer.h"
#include "tests/common/TestPdfWriter.h"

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
    R.UsePainter(std::make_unique<TPagePainter>());
    R.Painter()->InstallBackend(kPainterGDIPlus, MakeRecordingBackend(*R.Painter(), Trace));
    TRenderOptions options;
    options.OCGStates = doc.Doc.GetViewOCGStates();
    R.UseOptions(options);
  }
  void Run(const std::string& content) {
    Trace.clear();
    R.SetMatrix(TPDFMatrix::Identity());
    R.RunContentStream(*R.Painter(), D.Page, nullptr, content);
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
    auto states = [](const TOptionalContentStates& list) {
      std::vector<int> out;
      for (const TOptionalContentState& s : list) out.push_back(s.State);
      return out;
    };
    const TOptionalContentStates view = doc.Doc.GetViewOCGStates();
    EXPECT_EQ(states(view), c.view) << c.properties;
    EXPECT_EQ(states(doc.Doc.GetPrintOCGStates()), c.print) << c.properties;
    if (!view.empty()) {
      EXPECT_EQ(view[0].Text, "5 0 R");
    }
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
      {"/BBox [0 0 10 10] /Matrix [1E400 0 0 1 0 0]", {}},
      {"/BBox [0 0 1E400 10]", {}},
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
    // The form's own calls inside the painter's save and restore (the
    // recording painter keeps a clip pending once one was set).
    std::vector<std::string> expected = c.trace;
    if (!expected.empty()) {
      expected.insert(expected.begin(), "SaveState");
      expected.push_back("RestoreState");
    }
    EXPECT_EQ(d.Trace, expected) << c.dict;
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
  EXPECT_EQ(d.R.Matrix(), TPDFMatrix::Identity());
  EXPECT_EQ(d.R.ErrorText(), "");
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

// ---------------------------------------------------------------------------
// Groups and soft masks on the two optional libraries, through binding
// records filled with fakes that log their calls.

namespace {

std::vector<std::string> gLog;
int32_t gHasClip = 1, gHasSoftmask = 0;
bool gGroupFails = false;

void* const kPage = reinterpret_cast<void*>(0x100);
void* const kGroup = reinterpret_cast<void*>(0x200);

std::string Name(const void* p) {
  if (p == kPage) return "page";
  if (p == kGroup) return "group";
  return std::to_string(reinterpret_cast<uintptr_t>(p) & 0xFF);
}

std::string Num(double v) { return L::Line("", {v}).substr(1); }

std::unique_ptr<TExternalRenderer> FakeExternalRenderer() {
  auto o = std::make_unique<TExternalRenderer>();
  o->OvpR_renderer_destroy = [](void* r) { gLog.push_back("destroy " + Name(r)); };
  o->OvpR_renderer_group_create = [](void* r, int32_t t, int32_t k, int32_t i) -> void* {
    gLog.push_back("group_create " + Name(r) + " " + std::to_string(t) + std::to_string(k) + std::to_string(i));
    return gGroupFails ? nullptr : kGroup;
  };
  o->OvpR_renderer_blend_group = [](void* g, double a, int32_t op) {
    gLog.push_back("blend_group " + Name(g) + " " + Num(a) + " " + std::to_string(op));
  };
  o->OvpR_renderer_clear_surface = [](void* r, double red, double green, double blue, double alpha) {
    gLog.push_back("clear_surface " + Name(r) + " " + Num(red * 255) + " " + Num(green * 255) + " " +
                   Num(blue * 255) + " " + Num(alpha));
  };
  o->OvpR_renderer_set_softmask = [](void* r, int32_t kind, TExternalRendererTransferCallback transfer, void* closure) {
    double out = -1;
    transfer(closure, 0.25, &out);
    gLog.push_back("set_softmask " + Name(r) + " " + std::to_string(kind) + " " + Num(out));
  };
  o->OvpR_renderer_clear_softmask = [](void* r) { gLog.push_back("clear_softmask " + Name(r)); };
  o->OvpR_renderer_has_softmask = [](void*) { return gHasSoftmask; };
  o->OvpR_has_clip = [](void*) { return gHasClip; };
  o->OvpR_intersect_clip = [](void*, double, double, double, double) { return int32_t(1); };
  o->OvpR_set_page_matrix = [](void* r, double a, double, double, double d, double e, double f) {
    gLog.push_back("page_matrix " + Name(r) + " " + Num(a) + " " + Num(d) + " " + Num(e) + " " + Num(f));
  };
  return o;
}

// Surfaces and contexts are numbered as they are made: surfaces 1, 2 ...,
// contexts 11, 12 ...; the page's are 100 and 110.
int gMade = 0;
cairo_surface_t* const kPageSurface = reinterpret_cast<cairo_surface_t*>(100);
cairo_t* const kPageContext = reinterpret_cast<cairo_t*>(110);

std::unique_ptr<TCairoDLL> FakeCairo() {
  auto c = std::make_unique<TCairoDLL>();
  c->cairo_create = [](cairo_surface_t* s) {
    gLog.push_back("create " + Name(s));
    return reinterpret_cast<cairo_t*>(reinterpret_cast<uintptr_t>(s) + 10);
  };
  c->cairo_destroy = [](cairo_t* cr) { gLog.push_back("destroy " + Name(cr)); };
  c->cairo_surface_destroy = [](cairo_surface_t* s) { gLog.push_back("surface_destroy " + Name(s)); };
  c->cairo_surface_create_similar = [](cairo_surface_t* other, int32_t content, int32_t w, int32_t h) {
    gLog.push_back("similar " + Name(other) + (content == kCairoContentAlpha ? " alpha " : " colour ") +
                   std::to_string(w) + "x" + std::to_string(h));
    return reinterpret_cast<cairo_surface_t*>(uintptr_t(++gMade));
  };
  c->cairo_set_source_rgba = [](cairo_t* cr, double r, double g, double b, double a) {
    gLog.push_back("source " + Name(cr) + " " + Num(r) + Num(g) + Num(b) + Num(a));
  };
  c->cairo_set_source_surface = [](cairo_t* cr, cairo_surface_t* s, double, double) {
    gLog.push_back("source " + Name(cr) + " surface " + Name(s));
  };
  c->cairo_set_operator = [](cairo_t* cr, int32_t op) { gLog.push_back("operator " + Name(cr) + " " + std::to_string(op)); };
  c->cairo_paint = [](cairo_t* cr) { gLog.push_back("paint " + Name(cr)); };
  c->cairo_mask_surface = [](cairo_t* cr, cairo_surface_t* s, double, double) {
    gLog.push_back("mask " + Name(cr) + " with " + Name(s));
  };
  return c;
}

// Runs content on a document's page, the painter on the back end (cairo or
// the external renderer) with the fake library attached.
std::vector<std::string> Draw(Document& doc, uint8_t backend, const std::string& content,
                              std::vector<std::string>* paints = nullptr) {
  gLog.clear();
  gMade = 0;
  std::vector<std::string> trace;
  {
    TPDFRenderer r;
    r.UsePainter(std::make_unique<TPagePainter>());
    const bool cairo = backend == kPainterCairo;
    r.Painter()->InstallBackend(backend, MakeRecordingBackend(*r.Painter(), trace));
    if (cairo) r.Painter()->AttachCairo(FakeCairo(), kPageSurface, kPageContext);
    else r.Painter()->AttachExternalRenderer(FakeExternalRenderer(), kPage);
    r.RunContentStream(*r.Painter(), doc.Page, nullptr, content);
    if (paints) {
      paints->clear();
      for (const std::string& line : trace)
        if (line.rfind("Fill fill=", 0) == 0) paints->push_back(line.substr(0, line.find(" rule")));
    }
    r.ReleasePainter();  // its destruction frees what was attached
  }
  return gLog;
}

TEST(FormGroupLayers, ExternalRendererBlendsTransparentGroups) {
  Document doc("/XObject << /F 5 0 R >> /ExtGState << /Half << /ca 0.5 /BM /Multiply >> >>",
               {Form("/BBox [0 0 10 10] /Matrix [2 0 0 2 3 4] /Group << /S /Transparency >>",
                     "1 0 0 rg 0 0 1 1 re f")});
  ASSERT_TRUE(doc.Loaded);
  gHasClip = 1, gHasSoftmask = 0, gGroupFails = false;
  std::vector<std::string> paints;
  // Drawn opaque into a group that is blended with the alpha and blend mode
  // at Do; patterns are placed against the form meanwhile.
  std::vector<std::string> expected = {"group_create page 100", "clear_softmask group",
                                       "page_matrix group 2 2 3 4", "blend_group group 0.5 1",
                                       "destroy group", "page_matrix page 1 1 0 0", "destroy page"};
  EXPECT_EQ(Draw(doc, kPainterExternalRenderer, "/Half gs /F Do 0 0 1 1 re f", &paints), expected);
  EXPECT_EQ(paints, (std::vector<std::string>{"Fill fill=0000FF alpha 1", "Fill fill=000000 alpha 0.5"}));
  // Opaque content needs no group.
  expected = {"page_matrix page 2 2 3 4", "page_matrix page 1 1 0 0", "destroy page"};
  EXPECT_EQ(Draw(doc, kPainterExternalRenderer, "/F Do", &paints), expected);
  EXPECT_EQ(paints, std::vector<std::string>{"Fill fill=0000FF alpha 1"});
  // A soft mask in force also asks for a group.
  gHasSoftmask = 1;
  EXPECT_EQ(Draw(doc, kPainterExternalRenderer, "/F Do")[0], "group_create page 100");
  gHasSoftmask = 0;
  // No group: the form is skipped, the alpha stays the page's.
  gGroupFails = true;
  expected = {"group_create page 100", "destroy page"};
  EXPECT_EQ(Draw(doc, kPainterExternalRenderer, "/Half gs /F Do 0 0 1 1 re f", &paints), expected);
  EXPECT_EQ(paints, std::vector<std::string>{"Fill fill=000000 alpha 0.5"});
  gGroupFails = false;
  // Clipped away entirely: nothing of the form.
  gHasClip = 0;
  EXPECT_EQ(Draw(doc, kPainterExternalRenderer, "/Half gs /F Do", &paints), std::vector<std::string>{"destroy page"});
  EXPECT_TRUE(paints.empty());
  gHasClip = 1;
}

TEST(FormGroupLayers, ExternalRendererSoftMaskGroups) {
  Document doc("/ExtGState << /Gray << /SMask << /S /Luminosity /G 5 0 R /BC [0.5] "
               "/TR << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> >> >> "
               "/Alpha << /SMask << /S /Alpha /G 5 0 R >> >> /None << /SMask /None >> >>",
               {Form("/BBox [0 0 10 10] /Group << /S /Transparency /CS /DeviceGray /K true >>",
                     "0 0 1 rg 0 0 1 1 re f")});
  ASSERT_TRUE(doc.Loaded);
  gHasClip = 1, gHasSoftmask = 0, gGroupFails = false;
  std::vector<std::string> paints;
  // The gray backdrop clears a luminosity group to 128; the group is always
  // isolated; the transfer function reaches the library through the mask.
  std::vector<std::string> expected = {"group_create page 111", "clear_softmask group",
                                       "clear_surface group 128 128 128 1", "set_softmask group 1 0.75",
                                       "destroy group", "clear_softmask page", "destroy page"};
  EXPECT_EQ(Draw(doc, kPainterExternalRenderer, "/Gray gs /None gs", &paints), expected);
  EXPECT_EQ(paints, std::vector<std::string>{"Fill fill=FF0000 alpha 1"});
  expected = {"group_create page 111", "clear_softmask group", "set_softmask group 0 0.25", "destroy group",
              "destroy page"};
  EXPECT_EQ(Draw(doc, kPainterExternalRenderer, "/Alpha gs"), expected);
}

TEST(FormGroupLayers, CairoLayersForIsolatedAndKnockoutGroups) {
  struct Case {
    const char* group;
    std::vector<std::string> log;
  } cases[] = {
      // Coverage first, then colour, composited through the coverage.
      {"/S /Transparency /I true",
       {"similar 100 alpha 1000x1000", "create 1", "similar 100 colour 1000x1000", "create 2",
        "source 110 1111", "mask 110 with 1", "source 110 surface 2", "mask 110 with 1", "destroy 12",
        "surface_destroy 2", "destroy 11", "surface_destroy 1"}},
      // Colour and coverage layers, the mask cleared and the backdrop
      // painted with the page (not isolated) before the content.
      {"/S /Transparency /K true",
       {"similar 100 colour 1000x1000", "create 1", "similar 100 alpha 1000x1000", "create 2",
        "source 11 surface 100", "paint 11", "source 12 0000", "operator 12 1", "paint 12", "destroy 12",
        "surface_destroy 2", "destroy 11", "surface_destroy 1"}},
      {"/S /Transparency", {}},
  };
  for (const Case& c : cases) {
    Document doc("/XObject << /F 5 0 R >>",
                 {Form(std::string("/BBox [0 0 10 10] /Group << ") + c.group + " >>", "0 0 1 rg 0 0 1 1 re f")});
    ASSERT_TRUE(doc.Loaded);
    std::vector<std::string> expected = c.log;
    expected.push_back("destroy 110");
    expected.push_back("surface_destroy 100");
    std::vector<std::string> paints;
    EXPECT_EQ(Draw(doc, kPainterCairo, "/F Do", &paints), expected) << c.group;
    EXPECT_FALSE(paints.empty()) << c.group;
  }
}

}  // namespace
