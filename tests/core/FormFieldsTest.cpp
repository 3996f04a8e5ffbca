// SPDX-License-Identifier: Apache-2.0
// Form fields and XFA packets of small written files: field kinds from the
// field tree, rectangles, the entries loading adds, bounded walks over
// looping trees, and XFA packets read and stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Document.h"
#include "core/FormFields.h"
#include "platform/Stream.h"
#include "tests/common/TestPdfWriter.h"

namespace {

// Objects 1 catalog (with /AcroForm 4 0 R), 2 pages, 3 page, then the given
// objects from number 4 on.
struct Loaded {
  // The three fixed objects are put in front, so the caller's first object is number 4, which the
  // catalog names as /AcroForm.
  explicit Loaded(std::vector<std::string> objects) {
    objects.insert(objects.begin(), {"<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
    TMemoryStream in(AssembleTestPDF(objects));
    // The password is empty, and 0 is the expected result of a successful load.
    EXPECT_EQ(doc.LoadFromStream(in, u""), 0);
    acroForm = PDFObjectAs<TPDFDictionary>(doc.GetRootDictionary()->GetValue("AcroForm", true));
    // Fields are loaded only when the catalog entry resolves to a dictionary.
    if (acroForm) form.LoadFields(acroForm);
  }
  // "name:kind" of every field, in order.
  std::string Kinds() {
    std::string s;
    for (auto& f : form.Fields) {
      if (!s.empty()) s += ' ';
      // Each name unit is narrowed to one char, which keeps ASCII names readable.
      s += std::string(f->Name.begin(), f->Name.end()) + ":" + std::to_string(f->GetFieldKind());
    }
    return s;
  }
  TPDFDocument doc;
  TPDFDictionary* acroForm = nullptr;
  TPDFForm form;
};

// The expected numbers are 1 for text, 2 for a push button (Ff 65536), 3 for a check box, 4 for a
// radio button (Ff 32768), 5 for a choice, 6 for a signature, 0 for an unknown type, and 7 for a
// parent whose kids are fields. Widget kids add no fields of their own. A kid's radio flag turns
// the check box "c" into a radio field. Looping kids or parents still end with each field listed
// once, and "k", whose parents never reach a /FT, gets kind 0.
TEST(PDFForm, FieldKindsFromTheTree) {
  struct Case {
    const char* name;
    std::vector<std::string> objects;
    std::string kinds;
  };
  const std::vector<Case> cases = {
      {"radio group",
       {"<< /Fields [5 0 R] >>", "<< /FT /Btn /Ff 32768 /T (r) /Kids [6 0 R 7 0 R 8 0 R] >>",
        "<< /Subtype /Widget /Parent 5 0 R >>", "<< /Subtype /Widget /Parent 5 0 R >>",
        "<< /Subtype /Widget /Parent 5 0 R >>"},
       "r:4"},
      {"text parent",
       {"<< /Fields [5 0 R] >>", "<< /FT /Tx /T (p) /Kids [6 0 R 7 0 R] >>", "<< /T (a) /Parent 5 0 R >>",
        "<< /T (b) /Parent 5 0 R >>"},
       "p:7 a:1 b:1"},
      {"check box with a radio kid",
       {"<< /Fields [5 0 R] >>", "<< /FT /Btn /Ff 0 /T (c) /Kids [6 0 R] >>",
        "<< /Subtype /Widget /Ff 32768 /Parent 5 0 R >>"},
       "c:4"},
      {"every kind",
       {"<< /Fields [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R] >>", "<< /FT /Tx /T (t) >>",
        "<< /FT /Btn /Ff 65536 /T (push) >>", "<< /FT /Btn /T (check) >>", "<< /FT /Ch /T (choice) >>",
        "<< /FT /Sig /T (sig) >>", "<< /FT /Xx /T (odd) >>"},
       "t:1 push:2 check:3 choice:5 sig:6 odd:0"},
      {"kids that loop back",
       {"<< /Fields [5 0 R] >>", "<< /FT /Tx /T (p) /Kids [6 0 R] >>", "<< /T (k) /Parent 5 0 R /Kids [5 0 R 6 0 R] >>"},
       "p:7 k:7"},
      {"a parent chain that loops",
       {"<< /Fields [5 0 R] >>", "<< /T (p) /Kids [6 0 R] >>", "<< /T (k) /Parent 7 0 R >>",
        "<< /Parent 6 0 R >>"},
       "p:7 k:0"},
  };
  for (const Case& c : cases) {
    Loaded l(c.objects);
    EXPECT_EQ(l.Kinds(), c.kinds) << c.name;
  }
}

TEST(PDFForm, RectangleWidgetAndCompletedAcroForm) {
  // The rectangle's corners are out of order, and /Parent points at object 9, which does not
  // exist.
  Loaded l({"<< /Fields [5 0 R] >>", "<< /FT /Tx /T (f) /Rect [200 700 100 650] /Parent 9 0 R /Kids [6 0 R] >>",
            "<< /Subtype /Widget >>"});
  ASSERT_EQ(l.form.Fields.size(), 2u);
  const TPDFField& f = *l.form.Fields[0];
  // The corners are normalized: Left is the smaller x (100), Top the larger y (700), Width 200 -
  // 100 and Height 700 - 650.
  EXPECT_EQ(f.Left, 100);
  EXPECT_EQ(f.Top, 700);
  EXPECT_EQ(f.Width, 100);
  EXPECT_EQ(f.Height, 50);
  // The widget is the separate kid, not the field's own dictionary.
  EXPECT_FALSE(f.OwnWidget);
  EXPECT_EQ(f.Dictionary->GetValue("Parent"), nullptr);  // a top-level field loses /Parent

  // Loading fills an empty AcroForm with /Fields and /CO arrays and a /DR dictionary.
  Loaded empty({"<< >>"});
  EXPECT_TRUE(empty.form.Fields.empty());
  EXPECT_NE(PDFObjectAs<TPDFArray>(empty.acroForm->GetValue("Fields")), nullptr);
  EXPECT_NE(PDFObjectAs<TPDFArray>(empty.acroForm->GetValue("CO")), nullptr);
  EXPECT_NE(PDFObjectAs<TPDFDictionary>(empty.acroForm->GetValue("DR")), nullptr);
}

std::string StreamObject(const std::string& data) {
  // /Length is the byte count of data, which excludes the newlines around the stream body.
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

TEST(PDFForm, XFAPackets) {
  const std::string templ = "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.0/\"><subform/></template>";
  // /XFA is an array of name and stream pairs that holds only a template.
  Loaded l({"<< /Fields [] /XFA [(template) 5 0 R] >>", StreamObject(templ)});
  ASSERT_TRUE(l.form.LoadXFA());
  EXPECT_EQ(l.form.XFA->TemplateText, templ);
  ASSERT_NE(l.form.XFA->TemplateNode, nullptr);
  // No datasets pair yet: storing adds one with a compressed stream.
  l.form.XFA->DatasetsText = "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"/>";
  l.form.XFA->TemplateChanged = true;
  l.form.StoreXFAPackets();
  auto* xfa = PDFObjectAs<TPDFArray>(l.acroForm->GetValue("XFA", true));
  ASSERT_NE(xfa, nullptr);
  // Storing appends a datasets name and stream, giving four items, and the new stream at index 3
  // is an indirect reference.
  ASSERT_EQ(xfa->GetCount(), 4);
  auto* added = PDFObjectAs<TPDFStream>(PDFObjectAs<TPDFIndRef>(xfa->GetItem(3))->Resolve());
  ASSERT_NE(added, nullptr);
  EXPECT_NE(added->Dictionary->GetValue("Filter"), nullptr);
  EXPECT_EQ(l.form.GetXFAPacket("datasets"), l.form.XFA->DatasetsText);
  EXPECT_EQ(l.form.GetXFAPacket("template"), templ);  // the tree's text is the packet's

  // Here /XFA is one stream holding the whole package. After storing, the empty packet name
  // returns the new whole text.
  Loaded whole({"<< /XFA 5 0 R >>", StreamObject("<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"/>")});
  ASSERT_TRUE(whole.form.LoadXFA());
  EXPECT_TRUE(whole.form.HasSingleXFAStream());
  whole.form.XFA->WholeText = "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><a/></xdp:xdp>";
  whole.form.StoreXFAPackets();
  EXPECT_EQ(whole.form.GetXFAPacket(""), whole.form.XFA->WholeText);
}

}  // namespace
