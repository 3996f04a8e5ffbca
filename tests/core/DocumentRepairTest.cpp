// SPDX-License-Identifier: Apache-2.0
// Repair of damaged files whose objects live in object streams, and of files that
// lost their "endobj"s: files built in memory with their offsets computed, each
// damaged in one way.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/Document.h"
#include "platform/Stream.h"
#include "tests/common/TestPdfWriter.h"

namespace {

int Load(TPDFDocument& doc, const std::string& bytes, const std::u16string& password = u"") {
  TMemoryStream stream(bytes);
  return doc.LoadFromStream(stream, password);
}

int32_t PageCount(TPDFDocument& doc) {
  TPDFDictionary* pages = doc.GetPagesRoot();
  return pages != nullptr ? pages->GetInteger("Count", -1) : -1;
}

std::string StringObject(TPDFDocument& doc, int number) {
  auto* s = PDFObjectAs<TPDFString>(doc.GetObjectByNumber(number));
  return s != nullptr ? std::string(s->GetValue()) : "<no string>";
}

struct XRefRow {
  int number, type;
  uint32_t field2;
  uint16_t field3;
};

// A cross-reference stream object with W [1 4 2] over the rows given.
std::string XRefStreamObject(int number, const std::vector<XRefRow>& rows, const std::string& extra) {
  std::string bin, index;
  for (const XRefRow& r : rows) {
    index += std::to_string(r.number) + " 1 ";
    bin += static_cast<char>(r.type);
    for (int k = 3; k >= 0; --k) bin += static_cast<char>((r.field2 >> (8 * k)) & 0xFF);
    bin += static_cast<char>(r.field3 >> 8);
    bin += static_cast<char>(r.field3 & 0xFF);
  }
  return std::to_string(number) + " 0 obj\n<< /Type /XRef /W [1 4 2] /Index [" + index + "] " + extra +
         " /Length " + std::to_string(bin.size()) + " >>\nstream\n" + bin + "\nendstream\nendobj\n";
}

// An object stream holding (number, text) members.
std::string ObjectStreamObject(int number, const std::vector<std::pair<int, std::string>>& members) {
  std::string head, body;
  for (const auto& [n, text] : members) {
    head += std::to_string(n) + " " + std::to_string(body.size()) + " ";
    body += text + "\n";
  }
  return std::to_string(number) + " 0 obj\n<< /Type /ObjStm /N " + std::to_string(members.size()) +
         " /First " + std::to_string(head.size()) + " /Length " + std::to_string(head.size() + body.size()) +
         " >>\nstream\n" + head + body + "\nendstream\nendobj\n";
}

// Catalog 1 and object 5 stand in the file; the page tree (2, 3), object 4 and a
// second copy of 5 live in object stream 6; object 4 stands again after the object
// stream. A cross-reference stream (7) covers it all. With update, an incremental
// update adds object 8 with its own cross-reference stream (9) whose Prev is the
// offset of 7 plus prevShift.
struct Built {
  std::string bytes;
  size_t xref = 0, update = 0;
};

Built BuildObjectStreamFile(bool update, int prevShift = 0) {
  Built b;
  std::string& s = b.bytes;
  s = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  const size_t catalog = s.size();
  s += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  s += "5 0 obj\n(five in the file)\nendobj\n";
  const size_t stream = s.size();
  s += ObjectStreamObject(6, {{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                              {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"},
                              {4, "(four in the stream)"},
                              {5, "(five in the stream)"}});
  const size_t four = s.size();
  s += "4 0 obj\n(four in the file)\nendobj\n";
  b.xref = s.size();
  s += XRefStreamObject(7,
                        {{1, 1, static_cast<uint32_t>(catalog), 0},
                         {2, 2, 6, 0},
                         {3, 2, 6, 1},
                         {4, 1, static_cast<uint32_t>(four), 0},
                         {5, 2, 6, 3},
                         {6, 1, static_cast<uint32_t>(stream), 0},
                         {7, 1, static_cast<uint32_t>(b.xref), 0}},
                        "/Size 8 /Root 1 0 R");
  s += "startxref\n" + std::to_string(b.xref) + "\n%%EOF\n";
  if (update) {
    const size_t eight = s.size();
    s += "8 0 obj\n(eight)\nendobj\n";
    b.update = s.size();
    s += XRefStreamObject(9, {{8, 1, static_cast<uint32_t>(eight), 0}, {9, 1, static_cast<uint32_t>(b.update), 0}},
                          "/Size 10 /Root 1 0 R /Prev " + std::to_string(static_cast<long long>(b.xref) + prevShift));
    s += "startxref\n" + std::to_string(b.update) + "\n%%EOF\n";
  }
  return b;
}

void ReplaceStartXRef(std::string& s, const std::string& value) {
  const size_t at = s.rfind("startxref\n") + 10;
  s.replace(at, s.find('\n', at) - at, value);
}

TEST(PDFDocumentRepair, ObjectStreamsFoundByTheScan) {
  struct Case {
    const char* name;
    std::string bytes;
    bool hasEight;
  };
  std::vector<Case> cases;
  cases.push_back({"intact", BuildObjectStreamFile(false).bytes, false});
  {
    // startxref leads nowhere and no "trailer" keyword exists: the trailer comes
    // from the cross-reference stream the scan finds.
    std::string s = BuildObjectStreamFile(false).bytes;
    ReplaceStartXRef(s, "999999");
    cases.push_back({"startxref past the end", s, false});
  }
  {
    std::string s = BuildObjectStreamFile(false).bytes;
    s.erase(s.rfind("startxref"));
    cases.push_back({"no startxref", s, false});
  }
  {
    // An update whose Prev misses the older section (as some linearized files
    // that were updated have it): the chain breaks after the newest section.
    cases.push_back({"Prev of the update 20 bytes off", BuildObjectStreamFile(true, -20).bytes, true});
  }
  {
    // The catalog's row of the cross-reference stream is zeroed: the chain reads,
    // but the table leads to no page tree.
    Built b = BuildObjectStreamFile(false);
    std::string s = b.bytes;
    const size_t data = s.find("stream\n", b.xref) + 7;
    s.replace(data, 7, std::string(7, '\0'));
    cases.push_back({"catalog entry zeroed", s, false});
  }
  {
    // The object stream's /Type is damaged: the table names it as the
    // members' container, and its N and First still read it.
    std::string s = BuildObjectStreamFile(false).bytes;
    s.replace(s.find("/Type /ObjStm"), 13, "/Type /Potato");
    cases.push_back({"object stream of another type", s, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPDFDocument doc;
    ASSERT_EQ(Load(doc, c.bytes), 0);
    EXPECT_EQ(PageCount(doc), 1);
    auto* page = PDFObjectAs<TPDFDictionary>(doc.GetObjectByNumber(3));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetTypeName(), "Page");
    // Which copy wins: the table says so when it is read; without it, file order
    // (the header after the object stream is newer, the one before is older).
    EXPECT_EQ(StringObject(doc, 4), "four in the file");
    EXPECT_EQ(StringObject(doc, 5), "five in the stream");
    EXPECT_EQ(StringObject(doc, 8), c.hasEight ? "eight" : "<no string>");
  }
}

// An update that frees an object: a reference to it reads as null, not as the
// older revision's object. The update is a hybrid section, whose table marks
// free what its XRefStm holds compressed (for readers without streams): that
// object stays readable.
TEST(PDFDocumentRepair, ObjectsFreedByAnUpdateAreGone) {
  Built b = BuildObjectStreamFile(false);
  std::string& s = b.bytes;
  const size_t eight = s.size();
  s += "8 0 obj\n(eight)\nendobj\n";
  const size_t stream = s.size();
  s += ObjectStreamObject(10, {{11, "(eleven in the stream)"}});
  const size_t stm = s.size();
  s += XRefStreamObject(12,
                        {{10, 1, static_cast<uint32_t>(stream), 0},
                         {11, 2, 10, 0},
                         {12, 1, static_cast<uint32_t>(stm), 0}},
                        "/Size 13");
  const size_t table = s.size();
  auto pad = [](size_t v) {
    std::string digits = std::to_string(v);
    return std::string(10 - digits.size(), '0') + digits;
  };
  s += "xref\n0 1\n0000000000 65535 f \n4 1\n0000000000 00001 f \n8 1\n" + pad(eight) +
       " 00000 n \n11 1\n0000000000 00000 f \ntrailer\n<< /Size 13 /Root 1 0 R /Prev " + std::to_string(b.xref) +
       " /XRefStm " + std::to_string(stm) + " >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
  TPDFDocument doc;
  ASSERT_EQ(Load(doc, s), 0);
  EXPECT_EQ(PageCount(doc), 1);
  EXPECT_EQ(StringObject(doc, 4), "<no string>");
  EXPECT_EQ(StringObject(doc, 5), "five in the stream");
  EXPECT_EQ(StringObject(doc, 8), "eight");
  EXPECT_EQ(StringObject(doc, 11), "eleven in the stream");
}

TEST(PDFDocumentRepair, CatalogFoundWhenNoTrailerNamesOne) {
  // Objects 1 to 3 (a catalog of a one-page tree), then object 9: a second
  // catalog, of a tree of two pages (4, 5 and 6), that no trailer names.
  const std::string body =
      "%PDF-1.4\n"
      "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
      "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
      "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>\nendobj\n"
      "4 0 obj\n<< /Type /Pages /Kids [5 0 R 6 0 R] /Count 2 >>\nendobj\n"
      "5 0 obj\n<< /Type /Page /Parent 4 0 R /MediaBox [0 0 200 100] >>\nendobj\n"
      "6 0 obj\n<< /Type /Page /Parent 4 0 R /MediaBox [0 0 200 100] >>\nendobj\n"
      "9 0 obj\n<< /Type /Catalog /Pages 4 0 R >>\nendobj\n";
  struct Case {
    const char* name;
    std::string bytes;
    int32_t pages;
  };
  const Case cases[] = {
      // No startxref, and the one trailer names no catalog: the file's last
      // catalog is taken.
      {"trailer without Root", body + "trailer\n<< /Size 10 >>\n%%EOF\n", 2},
      // The trailer is cut short in its ID (no ">>" follows): no trailer.
      {"trailer cut short", body + "trailer\n<< /Size 10 /Root 1 0 R /ID [<00ff\x81\x92 \x07", 2},
      // A table whose entries all lie at offset 0 names the catalog in its
      // trailer; a later section's trailer (what the scan finds) has no Root:
      // the catalog the chain named is kept.
      {"chain's catalog kept",
       body + "xref\n0 8\n0000000000 65535 f \n" + [] {
         std::string rows;
         for (int i = 0; i < 7; ++i) rows += "0000000000 00000 n \n";
         return rows;
       }() + "trailer\n<< /Size 10 /Root 1 0 R >>\nstartxref\n" + std::to_string(body.size()) +
           "\n%%EOF\ntrailer\n<< /Size 10 >>\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPDFDocument doc;
    ASSERT_EQ(Load(doc, c.bytes), 0);
    EXPECT_EQ(PageCount(doc), c.pages);
  }
  // A file without any catalog still fails.
  TPDFDocument none;
  EXPECT_EQ(Load(none, "%PDF-1.4\n2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n"), 2);
}

TEST(PDFDocumentRepair, ObjectStreamMembersOfAnEncryptedFile) {
  // Members of an encrypted object stream can only be read once the key is known.
  if (std::system("qpdf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf is not installed";
  const std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /Extra 6 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
                                      "<< /Length 11 >>\nstream\n0 0 m 9 9 l\nendstream",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] >>",
                                      "(a secret string)"};
  char dir[] = "/tmp/velomira-repair-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string in = std::string(dir) + "/in.pdf", out = std::string(dir) + "/out.pdf";
  std::ofstream(in, std::ios::binary) << AssembleTestPDF(objects);
  const std::string cmd = "qpdf --object-streams=generate --encrypt user owner 256 -- '" + in + "' '" + out +
                          "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::stringstream ss;
  ss << std::ifstream(out, std::ios::binary).rdbuf();
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(dir);
  std::string s = ss.str();
  ReplaceStartXRef(s, "0");

  {
    TPDFDocument refused;
    EXPECT_EQ(Load(refused, s, u"wrong"), 1);
  }
  TPDFDocument doc;
  ASSERT_EQ(Load(doc, s, u"user"), 0);
  EXPECT_EQ(PageCount(doc), 2);
  auto* catalog = doc.GetRootDictionary();
  auto* extra = PDFObjectAs<TPDFString>(catalog->GetValue("Extra", true));
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->GetValue(), "a secret string");
  auto* pages = doc.GetPagesRoot();
  ASSERT_NE(pages, nullptr);
  auto* kids = PDFObjectAs<TPDFArray>(pages->GetValue("Kids", true));
  ASSERT_NE(kids, nullptr);
  auto* page = PDFObjectAs<TPDFDictionary>(doc.GetObjectByNumber(PDFObjectAs<TPDFIndRef>(kids->GetItem(0))->TargetNumber));
  ASSERT_NE(page, nullptr);
  // Selecting the first page may have made its Contents an array.
  TPDFObject* value = page->GetValue("Contents", true);
  if (auto* array = PDFObjectAs<TPDFArray>(value)) value = doc.GetObjectByNumber(PDFObjectAs<TPDFIndRef>(array->GetItem(0))->TargetNumber);
  auto* contents = PDFObjectAs<TPDFStream>(value);
  ASSERT_NE(contents, nullptr);
  EXPECT_EQ(contents->GetDecodedData(), "0 0 m 9 9 l");
}

TEST(PDFDocumentRepair, FileWithoutEndobjIsReadObjectByObject) {
  // Some megabytes of objects, none closed by "endobj": every other one a
  // dictionary (with a Length, as if it had lost its stream), the others streams
  // whose Length is wrong. Each object's search for its "stream" and "endstream"
  // must stop at its own end, not take the next object's data, and not cost a pass
  // over the rest of the file.
  constexpr int kObjects = 40000;
  std::string s = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\n"
                  "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\n"
                  "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>\n";
  const std::string filler(60, 'x');
  for (int n = 10; n < 10 + kObjects; ++n) {
    s += std::to_string(n) + " 0 obj\n";
    if (n % 2 == 0)
      s += "<< /Kind /Plain /N " + std::to_string(n) + " /Length 5 >>\n";
    else
      s += "<< /Length 999999 >>\nstream\n" + filler + std::to_string(n) + "\nendstream\n";
  }
  s += "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
  ASSERT_GT(s.size(), 3000000u);

  TPDFDocument doc;
  ASSERT_EQ(Load(doc, s), 0);
  EXPECT_EQ(PageCount(doc), 1);
  int plain = 0, streams = 0;
  for (int n = 10; n < 10 + kObjects; ++n) {
    TPDFObject* obj = doc.GetObjectByNumber(n);
    if (n % 2 == 0) {
      auto* dict = PDFObjectAs<TPDFDictionary>(obj);
      plain += dict != nullptr && dict->GetInteger("N", 0) == n;
    } else {
      auto* stream = PDFObjectAs<TPDFStream>(obj);
      streams += stream != nullptr && stream->RawData() == filler + std::to_string(n);
    }
  }
  EXPECT_EQ(plain, kObjects / 2);
  EXPECT_EQ(streams, kObjects / 2);
}

// Files written object by object, with or without their cross-reference table:
// each revision's objects, its table and trailer (Prev naming the revision
// before) and its end marker.
class TRevisionWriter {
 public:
  TRevisionWriter() { bytes = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"; }
  void Object(int number, const std::string& text) {
    offsets.emplace_back(number, bytes.size());
    bytes += std::to_string(number) + " 0 obj\n" + text + "\nendobj\n";
  }
  // A page whose MediaBox is as wide as its number says.
  void Page(int number, int parent, int width) {
    Object(number, "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox [0 0 " +
                       std::to_string(width) + " 100] >>");
  }
  void Table(const std::string& trailer) {
    const size_t at = bytes.size();
    bytes += "xref\n";
    for (const auto& [number, offset] : offsets) {
      char row[32];
      std::snprintf(row, sizeof row, "%010zu 00000 n \n", offset);
      bytes += std::to_string(number) + " 1\n" + row;
    }
    bytes += "trailer\n<< " + trailer + (prev ? " /Prev " + std::to_string(prev) : "") + " >>\nstartxref\n" +
             std::to_string(at) + "\n%%EOF\n";
    offsets.clear();
    prev = at;
  }
  std::string bytes;

 private:
  std::vector<std::pair<int, size_t>> offsets;
  size_t prev = 0;
};

// The widths of a loaded document's pages, in page order.
std::vector<int> PageWidths(TPDFDocument& doc) {
  std::vector<int> widths;
  for (int32_t n = 1; n <= doc.PageTree->GetPageCount(); ++n) {
    TPDFDictionary* page = doc.PageTree->GetPageDictionary(n);
    auto* box = page != nullptr ? PDFEntry<TPDFArray>(page, "MediaBox") : nullptr;
    auto* w = box != nullptr ? PDFObjectAs<TPDFNumeric>(box->GetItem(2)) : nullptr;
    widths.push_back(w != nullptr ? w->GetInteger() : 0);
  }
  return widths;
}

// Files cut short, as an interrupted download leaves them, and files whose page
// tree is gone: the pages are found from the page objects the file still holds.
TEST(PDFDocumentRepair, PagesOfFilesCutShortOrWithoutPageTree) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> widths;
    bool repaired;
  };
  std::vector<Case> cases;
  {
    // Pages 3, 5, 4 in the file, the tree giving them as 3, 4, 5.
    TRevisionWriter w;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [3 0 R 5 0 R 4 0 R] /Count 3 >>");
    w.Page(3, 2, 103);
    w.Page(4, 2, 105);
    w.Page(5, 2, 104);
    std::string whole = w.bytes;
    w.Table("/Size 6 /Root 1 0 R");
    cases.push_back({"intact, the tree's order", w.bytes, {103, 104, 105}, false});
    cases.push_back({"table cut off, the tree whole", whole, {103, 104, 105}, true});
  }
  {
    // An update replaces the one-page tree by one of three pages; the update's
    // table, trailer and end marker are cut off, the first revision's stay.
    TRevisionWriter w;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.Page(3, 2, 103);
    w.Table("/Size 4 /Root 1 0 R");
    w.Page(4, 2, 104);
    w.Page(5, 2, 105);
    w.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
    const std::string cut = w.bytes + "6 0 obj\n<< /Length 1000 >>\nstream\nxxxx";
    w.Table("/Size 6 /Root 1 0 R");
    cases.push_back({"update whole", w.bytes, {103, 104, 105}, false});
    cases.push_back({"update cut short", cut, {103, 104, 105}, true});
  }
  {
    // The page tree and the catalog stand at the end, after the pages.
    TRevisionWriter w;
    w.Page(3, 2, 103);
    w.Page(5, 2, 105);
    w.Page(4, 2, 104);
    const std::string cut = w.bytes;
    w.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Table("/Size 6 /Root 1 0 R");
    cases.push_back({"tree at the end cut off: pages in file order", cut, {103, 105, 104}, true});
  }
  {
    // A catalog without /Pages, and pages no tree holds; the table is sound.
    TRevisionWriter w;
    w.Object(1, "<< /Type /Catalog >>");
    w.Page(3, 2, 103);
    w.Page(4, 2, 104);
    w.Table("/Size 5 /Root 1 0 R");
    cases.push_back({"no page tree at all", w.bytes, {103, 104}, true});
  }
  {
    // A tree that has lost a node: the page it held is found all the same.
    TRevisionWriter w;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
    w.Page(3, 2, 103);
    w.Page(4, 6, 104);
    cases.push_back({"a node of the tree cut away", w.bytes, {103, 104}, true});
  }
  {
    // A count of millions over one page and a kid whose object is gone: the
    // pages are those of the tree, a blank Letter page in place of the lost one.
    TRevisionWriter w;
    w.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.Object(2, "<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 213804087 >>");
    w.Page(3, 2, 103);
    const std::string cut = w.bytes;
    w.Table("/Size 4 /Root 1 0 R");
    cases.push_back({"a count no file holds, intact", w.bytes, {103, 612}, false});
    cases.push_back({"a count no file holds, table cut off", cut, {103, 612}, true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPDFDocument doc;
    ASSERT_EQ(Load(doc, c.bytes), 0);
    ASSERT_EQ(doc.PageTree->GetPageCount(), static_cast<int32_t>(c.widths.size()));
    EXPECT_EQ(PageWidths(doc), c.widths);
    EXPECT_EQ(doc.Repaired, c.repaired);
  }
}

}  // namespace
