// Document load and the lazy object table, on small files built in memory with
// their offsets computed, so each case shows exactly the damage it is about.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvantaPDFLibraryDocument.h"
#include "platform/Stream.h"

namespace {

struct Body {
  int number;
  std::string text;  // what stands between "n 0 obj\n" and "\nendobj\n"
};

struct Built {
  std::string bytes;
  std::vector<size_t> offsets;  // header offset of each body, in order
};

// A file with a classic table. junk goes before the header; with countJunk false the
// offsets are written as if the junk were not there.
Built BuildPDF(const std::vector<Body>& bodies, const std::string& trailerExtra = "/Root 1 0 R",
               const std::string& junk = "", bool countJunk = true) {
  Built b;
  std::string s = junk + "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  int maxNumber = 0;
  for (const Body& body : bodies) {
    b.offsets.push_back(s.size());
    s += std::to_string(body.number) + " 0 obj\n" + body.text + "\nendobj\n";
    maxNumber = std::max(maxNumber, body.number);
  }
  const size_t shift = countJunk ? 0 : junk.size();
  const size_t xref = s.size();
  s += "xref\n0 " + std::to_string(maxNumber + 1) + "\n0000000000 65535 f \n";
  for (int n = 1; n <= maxNumber; ++n) {
    size_t off = 0;
    bool found = false;
    for (size_t i = 0; i < bodies.size(); ++i)
      if (bodies[i].number == n) off = b.offsets[i] - shift, found = true;
    char line[32];
    std::snprintf(line, sizeof line, "%010zu %05d %c \n", off, found ? 0 : 65535, found ? 'n' : 'f');
    s += line;
  }
  s += "trailer\n<< /Size " + std::to_string(maxNumber + 1) + " " + trailerExtra + " >>\nstartxref\n" +
       std::to_string(xref - shift) + "\n%%EOF\n";
  b.bytes = s;
  return b;
}

const std::vector<Body> kSimple = {
    {1, "<< /Type /Catalog /Pages 2 0 R >>"},
    {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
    {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>"},
    {4, "<< /Length 5 0 R >>\nstream\nBT /F1 12 Tf (Hi) Tj ET\nendstream"},
    {5, "23"},
};

std::string Ten(size_t n) {
  char line[16];
  std::snprintf(line, sizeof line, "%010zu", n);
  return line;
}

int Load(TPDFDocument& doc, const std::string& bytes, const std::u16string& password = u"") {
  TMemoryStream stream(bytes);
  return doc.LoadFromStream(stream, password);
}

std::string StreamData(TPDFDocument& doc, int number) {
  auto* stream = PDFObjectAs<TPDFStream>(doc.GetObjectByNumber(number));
  return stream != nullptr ? stream->Data : "<no stream>";
}

TEST(PDFDocument, LoadsWellFormedFile) {
  TPDFDocument doc;
  ASSERT_EQ(Load(doc, BuildPDF(kSimple).bytes), 0);
  EXPECT_EQ(doc.Version, "1.7");
  TPDFDictionary* pages = doc.GetPagesRoot();
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->GetInteger("Count", 0), 1);
  EXPECT_EQ(pages->ObjectNumber, 2);
  // The Length is an object that comes later in the file.
  EXPECT_EQ(StreamData(doc, 4), "BT /F1 12 Tf (Hi) Tj ET");
  // References resolve through the document.
  auto* page = PDFObjectAs<TPDFDictionary>(doc.GetObjectByNumber(3));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetValue("Parent", true), pages);
  EXPECT_EQ(doc.FindIndObj(99), nullptr);
  EXPECT_EQ(doc.FindIndObj(4)->WriteText(),
            "4 0 obj\n<<\n/Length 23\n>>\nstream\nBT /F1 12 Tf (Hi) Tj ET\nendstream\nendobj\n");
}

TEST(PDFDocument, RefusesWhatIsNoPDF) {
  TPDFDocument doc;
  EXPECT_EQ(Load(doc, ""), 2);
  EXPECT_EQ(Load(doc, "hello world"), 2);
  // A header but no objects at all: no page tree.
  EXPECT_EQ(Load(doc, "%PDF-1.4\ntrailer << /Root 1 0 R >>\n%%EOF\n"), 2);
  EXPECT_TRUE(doc.Data.empty());
  EXPECT_EQ(doc.IndirectObjects.size(), 0u);
}

TEST(PDFDocument, RepairsDamagedFiles) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::vector<Case> cases;
  const std::string junk300(300, 'x'), junk2000(2000, 'y');
  cases.push_back({"300 bytes of junk, offsets from the first byte", BuildPDF(kSimple, "/Root 1 0 R", junk300).bytes});
  cases.push_back({"300 bytes of junk, offsets from the header", BuildPDF(kSimple, "/Root 1 0 R", junk300, false).bytes});
  cases.push_back({"2000 bytes of junk, offsets from the header", BuildPDF(kSimple, "/Root 1 0 R", junk2000, false).bytes});
  cases.push_back({"2000 bytes of junk, offsets from the first byte", BuildPDF(kSimple, "/Root 1 0 R", junk2000).bytes});
  {
    std::vector<Body> seven = kSimple;  // seven entries, every offset zero
    seven.push_back({6, "(six)"});
    seven.push_back({7, "(seven)"});
    std::string s = BuildPDF(seven).bytes;
    for (size_t p = s.find("xref\n") + 10; (p = s.find(" 00000 n", p)) != std::string::npos; p += 8)
      s.replace(p - 10, 10, "0000000000");
    cases.push_back({"all offsets zero", s});
  }
  {
    std::string s = BuildPDF(kSimple).bytes;  // no startxref at all
    s.erase(s.find("startxref"));
    cases.push_back({"no startxref", s});
  }
  {
    // Offsets a few bytes off either way.
    Built b = BuildPDF(kSimple);
    std::string s = b.bytes;
    const size_t table = s.find("xref\n");
    s.replace(s.find(" 00000 n", table) - 10, 10, Ten(b.offsets[0] + 4));
    cases.push_back({"offset 4 bytes late", s});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPDFDocument doc;
    ASSERT_EQ(Load(doc, c.bytes), 0);
    ASSERT_NE(doc.GetPagesRoot(), nullptr);
    EXPECT_EQ(doc.GetPagesRoot()->GetInteger("Count", 0), 1);
    EXPECT_EQ(StreamData(doc, 4), "BT /F1 12 Tf (Hi) Tj ET");
  }
}

}  // namespace
