// SPDX-License-Identifier: Apache-2.0
// Saving a whole document: what the written file holds (objects from their parsed
// form, object streams unpacked, one classic table over every number), encrypted
// documents saved with their own key, the metadata packet stored, and a save that
// fails leaving the target as it was.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "api/Kestrel.h"
#include "core/Document.h"
#include "core/FormFields.h"
#include "platform/Stream.h"
#include "tests/common/TestPdfWriter.h"

namespace {

int Load(TPDFDocument& doc, const std::string& bytes, const std::u16string& password = u"") {
  TMemoryStream stream(bytes);
  return doc.LoadFromStream(stream, password);
}

std::string Save(TPDFDocument& doc) {
  TMemoryStream out;
  EXPECT_TRUE(doc.WriteToStream(out));
  return out.Bytes();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool HaveQpdf() { return std::system("qpdf --version >/dev/null 2>&1") == 0; }

// qpdf --check's exit code (0 clean, 2 errors, 3 warnings).
int QpdfCheck(const std::string& path, const std::string& password = "") {
  const std::string cmd =
      "qpdf --check " + (password.empty() ? "" : "--password=" + password + " ") + "'" + path + "' >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/velomira-save-XXXXXX";
    Path = mkdtemp(name) ? name : "";
  }
  ~TempFolder() {
    chmod(Path.c_str(), 0700);
    std::system(("rm -rf '" + Path + "'").c_str());
  }
  std::string operator/(const std::string& name) const { return Path + "/" + name; }
  // The names in the folder.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(Path.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }
  std::string Path;
};

// Objects 1-3 plain, object stream 10 holding 4 and 5, cross-reference stream 11;
// no object 6 to 9.
std::string ObjectStreamFile() {
  std::string s = "%PDF-1.5\n";
  std::vector<std::pair<int, size_t>> plain;
  auto add = [&](int n, const std::string& text) {
    plain.push_back({n, s.size()});
    s += std::to_string(n) + " 0 obj\n" + text + "\nendobj\n";
  };
  add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Extra 4 0 R >>");
  add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  const std::string members = "4 0 5 7 (four) [1 2 3]";
  add(10, TestStreamObject("/Type /ObjStm /N 2 /First 8", members));
  std::vector<std::array<uint32_t, 3>> entries(12, {0, 0, 0});
  for (auto [n, off] : plain) entries[n] = {1, static_cast<uint32_t>(off), 0};
  entries[4] = {2, 10, 0};
  entries[5] = {2, 10, 1};
  const size_t xref = s.size();
  entries[11] = {1, static_cast<uint32_t>(xref), 0};
  std::string bin;
  for (const auto& e : entries) {
    bin += static_cast<char>(e[0]);
    for (int k = 3; k >= 0; --k) bin += static_cast<char>((e[1] >> (8 * k)) & 0xFF);
    bin += static_cast<char>(e[2] >> 8);
    bin += static_cast<char>(e[2] & 0xFF);
  }
  s += "11 0 obj\n" + TestStreamObject("/Type /XRef /Size 12 /W [1 4 2] /Root 1 0 R", bin) +
       "\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return s;
}

// The table's lines, by number.
std::vector<std::string> TableLines(const std::string& pdf) {
  std::vector<std::string> lines;
  const size_t at = pdf.rfind("\nxref\n");
  if (at == std::string::npos) return lines;
  std::istringstream in(pdf.substr(at + 6));
  std::string head;
  std::getline(in, head);
  const int count = std::stoi(head.substr(2));
  for (int i = 0; i < count; ++i) {
    std::string line(20, '\0');
    in.read(line.data(), 20);
    lines.push_back(line);
  }
  return lines;
}

TEST(DocumentSave, ObjectStreamsUnpackedIntoOneTable) {
  TPDFDocument doc;
  ASSERT_EQ(Load(doc, ObjectStreamFile()), 0);
  const std::string saved = Save(doc);
  EXPECT_EQ(saved.compare(0, 15, "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n"), 0);
  // Plain objects in the order of their old offsets, members as plain objects, the
  // object stream left out, the old cross-reference stream an ordinary stream.
  const size_t p3 = saved.find("\n3 0 obj\n"), p1 = saved.find("\n1 0 obj\n"), p2 = saved.find("\n2 0 obj\n");
  ASSERT_NE(p3, std::string::npos);
  EXPECT_LT(p3, p1);
  EXPECT_LT(p1, p2);
  EXPECT_NE(saved.find("4 0 obj\n(four)\nendobj\n"), std::string::npos);
  EXPECT_NE(saved.find("5 0 obj\n[ 1 2 3 ]\nendobj\n"), std::string::npos);
  EXPECT_EQ(saved.find("10 0 obj"), std::string::npos);
  EXPECT_NE(saved.find("11 0 obj\n<<"), std::string::npos);
  EXPECT_EQ(saved.find("/XRefStm"), std::string::npos);

  // The stream that selecting page 1 made to draw into holds nothing: it stays out.
  const std::vector<std::string> lines = TableLines(saved);
  ASSERT_EQ(lines.size(), 12u) << saved;
  EXPECT_EQ(lines[0], "0000000000 65535 f \n");
  for (int n : {6, 7, 8, 9, 10}) EXPECT_EQ(lines[n], "0000000000 00000 f \n") << n;
  for (int n : {1, 2, 3, 4, 5, 11}) {
    ASSERT_EQ(lines[n].substr(10), " 00000 n \n") << n;
    const size_t offset = std::stoul(lines[n].substr(0, 10));
    EXPECT_EQ(saved.compare(offset, std::to_string(n).size() + 7, std::to_string(n) + " 0 obj\n"), 0) << n;
  }
  EXPECT_NE(saved.find("/Size 12"), std::string::npos);
  const size_t startxref = saved.rfind("startxref\n");
  EXPECT_EQ(std::stoul(saved.substr(startxref + 10)), saved.rfind("xref\n0 12\n"));
  EXPECT_EQ(saved.substr(saved.size() - 6), "%%EOF\n");

  // The document stays as it was: a second save gives the same bytes, and the copy reads back.
  EXPECT_EQ(Save(doc), saved);
  TPDFDocument again;
  ASSERT_EQ(Load(again, saved), 0);
  auto* four = PDFObjectAs<TPDFString>(again.GetObjectByNumber(4));
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(four->Value, "four");
  EXPECT_EQ(again.PageTree->GetPageCount(), 1);

  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
  TempFolder dir;
  WriteFile(dir / "out.pdf", saved);
  EXPECT_EQ(QpdfCheck(dir / "out.pdf"), 0);
}

// The text of object n in a saved file, header to "endobj".
std::string ObjectText(const std::string& pdf, int n) {
  const std::string head = "\n" + std::to_string(n) + " 0 obj\n";
  const size_t at = pdf.find(head);
  if (at == std::string::npos) return {};
  return pdf.substr(at + head.size(), pdf.find("endobj", at) - at - head.size());
}

TEST(DocumentSave, SelectingPagesAddsNothingUnlessDrawnOn) {
  // /Contents of page 3 as the file has it: none, a stream, a direct array, an
  // array by reference (object 5); object 4 is a content stream.
  struct Case {
    const char* contents;
    const char* saved;  // the page's /Contents in the copy ("" for none)
  };
  const Case cases[] = {
      {"", ""},
      {" /Contents 4 0 R", "/Contents 4 0 R"},
      {" /Contents [4 0 R]", "/Contents [ 4 0 R ]"},
      {" /Contents 5 0 R", "/Contents 5 0 R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    const std::string pdf = AssembleTestPDF(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]") + c.contents + " >>",
         TestStreamObject("", "0 0 10 10 re f"), "[4 0 R]"});
    TPDFDocument doc;
    ASSERT_EQ(Load(doc, pdf), 0);
    TPDFStream* drawing = doc.PageTree->ContentStreams.back();
    const std::string saved = Save(doc);
    EXPECT_EQ(TableLines(saved).size(), 6u) << saved;
    EXPECT_EQ(saved.find("/LC"), std::string::npos) << saved;
    const std::string page = ObjectText(saved, 3);
    if (*c.saved) {
      EXPECT_NE(page.find(c.saved), std::string::npos) << page;
    } else {
      EXPECT_EQ(page.find("/Contents"), std::string::npos) << page;
    }
    EXPECT_NE(ObjectText(saved, 5).find("[ 4 0 R ]"), std::string::npos);
    // The page is still ready to draw on, into the same stream; a second save is the same.
    ASSERT_EQ(doc.PageTree->ContentStreams.back(), drawing);
    EXPECT_EQ(Save(doc), saved);

    // Once drawn on, the stream is saved with the page.
    drawing->SetData("0 0 m 20 20 l S\n", false);
    const std::string drawn = Save(doc);
    EXPECT_EQ(TableLines(drawn).size(), 7u);
    ASSERT_NE(ObjectText(drawn, 6).find("0 0 m 20 20 l S"), std::string::npos) << drawn;
    TPDFDocument back;
    ASSERT_EQ(Load(back, drawn), 0);
    ASSERT_FALSE(back.PageTree->ContentStreams.empty());
    // The copy's page holds what the file had, then the drawing (reused, not a new stream).
    const bool hadContent = *c.contents != 0;
    ASSERT_EQ(back.PageTree->ContentStreams.size(), hadContent ? 2u : 1u);
    if (hadContent) {
      EXPECT_EQ(back.PageTree->ContentStreams[0]->GetDecodedData(), "0 0 10 10 re f");
    }
    EXPECT_EQ(back.PageTree->ContentStreams.back()->GetDecodedData(), "0 0 m 20 20 l S\n");
  }
}

TEST(DocumentSave, NumbersWithoutObjectsAreFree) {
  // Objects 1-5 and 7: eight lines, number 6 free in the table.
  std::string pdf = AssembleTestPDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /X 7 0 R >>", "(four)",
                                     "(five)", "(six)", "(seven)"});
  const size_t table = pdf.find("xref\n0 8\n") + 9;
  pdf.replace(table + 6 * 20, 20, "0000000000 65535 f \n");
  pdf.replace(pdf.find("/Size 8"), 7, "/Size 3");  // and a wrong Size
  TPDFDocument doc;
  ASSERT_EQ(Load(doc, pdf), 0);
  const std::string saved = Save(doc);
  const std::vector<std::string> lines = TableLines(saved);
  ASSERT_EQ(lines.size(), 8u) << saved;
  EXPECT_EQ(lines[6], "0000000000 00000 f \n");
  EXPECT_EQ(lines[7].substr(10), " 00000 n \n");
  EXPECT_NE(saved.find("/Size 8"), std::string::npos);
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
  TempFolder dir;
  WriteFile(dir / "out.pdf", saved);
  EXPECT_EQ(QpdfCheck(dir / "out.pdf"), 0);
}

// A stream that starts where a table line cannot point.
class FarStream : public TMemoryStream {
 public:
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    const int64_t p = TMemoryStream::Seek(offset, origin);
    return p < 0 ? p : p + 9999999990;
  }
};

TEST(DocumentSave, OffsetsBeyondTenDigitsAreRefused) {
  TPDFDocument doc;
  ASSERT_EQ(Load(doc, ObjectStreamFile()), 0);
  FarStream far;
  EXPECT_FALSE(doc.WriteToStream(far));
}

// Every object's strings and decoded stream data, by number.
std::map<int, std::string> Content(TPDFDocument& doc) {
  std::map<int, std::string> content;
  for (int n = 1; n < 40; ++n) {
    TPDFObject* obj = doc.GetObjectByNumber(n);
    if (obj == nullptr) continue;
    std::string text;
    if (auto* s = PDFObjectAs<TPDFStream>(obj)) {
      s->Decode(text);
      text = s->Dictionary->AsString() + text;
    } else {
      text = obj->AsString();
    }
    content[n] = text;
  }
  return content;
}

// A damaged file without a table: its objects as "n g obj" ... "endobj" in this
// order, then the trailer.
std::string ScannedFile(const std::vector<std::tuple<int, int, std::string>>& objects, const std::string& trailer) {
  std::string s = "%PDF-1.4\n";
  for (const auto& [n, g, text] : objects) s += std::to_string(n) + " " + std::to_string(g) + " obj\n" + text + "\nendobj\n";
  return s + "trailer\n" + trailer + "\n%%EOF\n";
}

// Every reference without its generation: the copy writes each one with the
// generation of the object its number leads to.
std::string WithoutGenerations(std::string text) {
  static const std::regex ref(R"((\d+) \d+ R)");
  return std::regex_replace(text, ref, "$1 R");
}

TEST(DocumentSave, NumbersDefinedTwiceKeepWhatReferencesFound) {
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";
  const std::string tree = "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>";
  const std::string stale = "<< /Type /Catalog /Pages 2 0 R >>";
  const std::string members = "3 0 4 60 " + std::string(page).append(60 - page.size(), ' ') + page;
  const std::string objectStream = TestStreamObject("/Type /ObjStm /N 2 /First 9", members);
  struct Case {
    const char* what;
    std::string pdf;
    int pages;
  };
  const Case cases[] = {
      // The catalog's /Pages number leads to a stale catalog; the tree is the other
      // object of that number, before it and after it in the file.
      {"tree under a number held twice, last",
       ScannedFile({{1, 0, stale}, {2, 0, stale}, {3, 0, page}, {4, 0, page}, {2, 0, tree}}, "<< /Root 1 0 R >>"), 2},
      {"tree under a number held twice, first",
       ScannedFile({{1, 0, stale}, {3, 0, page}, {4, 0, page}, {2, 0, tree}, {2, 0, stale}}, "<< /Root 1 0 R >>"), 2},
      // Two generations of the catalog and the tree (the later ones, which the
      // trailer names, are found); the Info dictionary the save adds must not
      // change which of them lookups find.
      {"generations",
       ScannedFile({{1, 0, stale}, {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}, {3, 0, page},
                    {1, 1, "<< /Type /Catalog /Pages 2 1 R >>"}, {2, 1, tree}, {4, 0, page}},
                   "<< /Root 1 1 R /Prev 9999 >>"),
       2},
      // The object stream's number leads to a string (written after it, so the
      // newer): the string is written, not left out as a container.
      {"object stream under a number held twice",
       ScannedFile({{1, 0, stale}, {5, 0, objectStream}, {2, 0, tree}, {5, 0, "(not a stream)"}}, "<< /Root 1 0 R >>"),
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPDFDocument doc;
    ASSERT_EQ(Load(doc, c.pdf), 0);
    ASSERT_EQ(doc.PageTree->GetPageCount(), c.pages);
    doc.SetInfoText("Title", u"Copy");
    const std::string saved = Save(doc);
    // What lookups find after the save (which stores the metadata packet).
    std::map<int, std::string> before = Content(doc);
    EXPECT_EQ(saved.find("/Prev"), std::string::npos);
    TPDFDocument copy;
    ASSERT_EQ(Load(copy, saved), 0) << saved;
    EXPECT_EQ(copy.PageTree->GetPageCount(), c.pages) << saved;
    std::map<int, std::string> after = Content(copy);
    for (const auto& [n, text] : before) {
      // Pages are left aside: selecting one gives it an empty stream, which the
      // copy numbers anew once it selects its own.
      if (text.find("/Type /Page\n") != std::string::npos || text.find("/LC") != std::string::npos) continue;
      EXPECT_EQ(WithoutGenerations(after[n]), WithoutGenerations(text)) << n;
    }
    if (!HaveQpdf()) continue;
    // Readers that match generations find the same objects in the copy.
    TempFolder dir;
    WriteFile(dir / "out.pdf", saved);
    FILE* p = popen(("qpdf --show-npages '" + (dir / "out.pdf") + "' 2>/dev/null").c_str(), "r");
    char line[32] = {};
    ASSERT_NE(p, nullptr);
    const bool read = std::fgets(line, sizeof line, p) != nullptr;
    pclose(p);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::atoi(line), c.pages);
  }
}

// A plain file with strings and a compressed stream, encrypted by qpdf.
std::string EncryptedWithQpdf(const TempFolder& dir, const std::string& how) {
  std::string pdf = AssembleTestPDF(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
       TestStreamObject("", "BT /F1 12 Tf 72 700 Td (Hello, saved world) Tj ET"),
       "<< /Title (A title) /Author <FEFF00C400F6> >>"});
  pdf.replace(pdf.find("/Root 1 0 R"), 11, "/Root 1 0 R /Info 5 0 R");
  WriteFile(dir / "plain.pdf", pdf);
  const std::string cmd = "qpdf --allow-weak-crypto --object-streams=disable --encrypt user owner " + how + " -- '" + (dir / "plain.pdf") +
                          "' '" + (dir / "enc.pdf") + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return {};
  return ReadFile(dir / "enc.pdf");
}

TEST(DocumentSave, EncryptedDocumentsSavedWithTheirKey) {
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
  const struct {
    const char* how;
    const char* shown;  // in qpdf --show-encryption
  } kCases[] = {
      {"40", "RC4"}, {"128 --use-aes=n", "RC4"}, {"128 --use-aes=y", "AESv2"}, {"256", "AESv3"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.how);
    TempFolder dir;
    const std::string encrypted = EncryptedWithQpdf(dir, c.how);
    ASSERT_FALSE(encrypted.empty());
    TPDFDocument doc;
    ASSERT_EQ(Load(doc, encrypted, u"user"), 0);
    const std::map<int, std::string> before = Content(doc);
    bool found = false;  // qpdf numbers the objects anew
    for (const auto& [number, text] : before) found |= text.find("Hello, saved world") != std::string::npos;
    ASSERT_TRUE(found);
    const std::string first = Save(doc), second = Save(doc);
    EXPECT_EQ(first.find("Hello, saved world"), std::string::npos);  // not in the clear
    if (std::string(c.shown) != "RC4") {
      EXPECT_NE(first, second);  // new initial vectors
    }
    EXPECT_EQ(Content(doc), before);  // the document itself is unchanged
    for (const std::string* saved : {&first, &second}) {
      for (const char16_t* password : {u"user", u"owner"}) {
        TPDFDocument back;
        ASSERT_EQ(Load(back, *saved, password), 0);
        EXPECT_EQ(Content(back), before);
      }
      TPDFDocument refused;
      EXPECT_EQ(Load(refused, *saved, u"wrong"), 1);
    }
    WriteFile(dir / "saved.pdf", first);
    EXPECT_EQ(QpdfCheck(dir / "saved.pdf", "user"), 0);
    // The same method, revision, key length and rights as the input.
    auto show = [](const std::string& path) {
      std::string text;
      if (FILE* p = popen(("qpdf --show-encryption --password=user '" + path + "' 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
        pclose(p);
      }
      return text;
    };
    const std::string shown = show(dir / "saved.pdf");
    EXPECT_EQ(shown, show(dir / "enc.pdf"));
    if (std::string(c.shown) != "RC4") {
      EXPECT_NE(shown.find(std::string("stream encryption method: ") + c.shown), std::string::npos) << shown;
    }
  }
}

TEST(DocumentSave, MetadataStoredUncompressed) {
  // One catalog without Metadata, one whose Metadata is no packet we can read.
  const std::string unreadable = TestStreamObject("/Type /Metadata /Subtype /XML /Filter /Unknown", "xyz");
  for (const std::string& metadata : {std::string(), unreadable}) {
    std::string pdf = AssembleTestPDF({"<< /Type /Catalog /Pages 2 0 R" +
                                           std::string(metadata.empty() ? "" : " /Metadata 4 0 R") + " >>",
                                       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                                       metadata.empty() ? "null" : metadata});
    TPDFDocument doc;
    ASSERT_EQ(Load(doc, pdf), 0);
    doc.SetInfoText("Title", u"Saved title");
    TPDFDocument back;
    ASSERT_EQ(Load(back, Save(doc)), 0);
    EXPECT_EQ(back.GetInfoText("Title"), u"Saved title");
    auto* stream = PDFObjectAs<TPDFStream>(back.GetRootDictionary()->GetValue("Metadata", true));
    ASSERT_NE(stream, nullptr);
    if (metadata.empty()) {
      EXPECT_EQ(stream->Dictionary->GetValue("Filter"), nullptr);
      EXPECT_EQ(stream->Dictionary->GetTypeName(), "Metadata");
      EXPECT_NE(stream->RawData().find("Saved title"), std::string::npos);
      EXPECT_EQ(stream->RawData(), back.GetMetadataText());
    } else {
      EXPECT_EQ(stream->RawData(), "xyz");  // kept, not replaced by a packet of ours
    }
  }
}

TEST(DocumentSave, FormPacketsStoredBeforeTheObjects) {
  const std::string templ = "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"/>";
  const std::string datasets = "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"/>";
  const std::string edited =
      "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><a>1</a></xfa:data>"
      "</xfa:datasets>";
  const std::string pdf = AssembleTestPDF(
      {"<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
       "<< /Fields [] /XFA [(template) 5 0 R (datasets) 6 0 R] >>", TestStreamObject("", templ),
       TestStreamObject("", datasets)});
  auto packet = [](const std::string& bytes, const char* name) {
    TPDFDocument doc;
    EXPECT_EQ(Load(doc, bytes), 0);
    TPDFForm form;
    form.LoadFields(PDFObjectAs<TPDFDictionary>(doc.GetRootDictionary()->GetValue("AcroForm", true)));
    return form.GetXFAPacket(name);
  };
  TPDFDocument doc;
  ASSERT_EQ(Load(doc, pdf), 0);
  // Without a form the packets are written as read.
  EXPECT_EQ(packet(Save(doc), "datasets"), datasets);
  doc.Form = std::make_unique<TPDFForm>();
  doc.Form->LoadFields(PDFObjectAs<TPDFDictionary>(doc.GetRootDictionary()->GetValue("AcroForm", true)));
  ASSERT_TRUE(doc.Form->LoadXFA());
  doc.Form->XFA->DatasetsText = edited;
  const std::string saved = Save(doc);
  EXPECT_EQ(packet(saved, "datasets"), edited);
  EXPECT_EQ(packet(saved, "template"), templ);
  EXPECT_EQ(TableLines(saved).size(), 7u);  // stored into the existing streams

  // Loading another document drops the form and the packet of the one before.
  doc.SetInfoText("Title", u"First document");
  ASSERT_EQ(Load(doc, pdf), 0);
  EXPECT_EQ(doc.Form, nullptr);
  const std::string other = Save(doc);
  EXPECT_EQ(other.find("First document"), std::string::npos);
  EXPECT_EQ(packet(other, "datasets"), datasets);
}

TEST(DocumentSave, FileReplacedOnlyWhenComplete) {
  TempFolder dir;
  const std::string source = dir / "doc.pdf";
  WriteFile(source, ObjectStreamFile());
  const std::string original = ReadFile(source);
  TPDFDocument doc;
  {
    TMemoryStream in(original);
    ASSERT_EQ(doc.LoadFromStream(in, u""), 0);
  }
  chmod(source.c_str(), 0640);

  // Over the source itself: replaced, with the source's rights, and nothing else left.
  ASSERT_TRUE(doc.SaveToFile(std::u16string(source.begin(), source.end())));
  const std::string saved = ReadFile(source);
  EXPECT_NE(saved, original);
  EXPECT_NE(saved.find("4 0 obj\n(four)"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(source.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"doc.pdf"});

  // A file size limit met midway (in a child, which ignores the signal it raises).
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(doc.SaveToFile(std::u16string(source.begin(), source.end())) ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not fail";
  EXPECT_EQ(ReadFile(source), saved);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"doc.pdf"});

  // A folder we may not write to (root may write anywhere: then there is nothing to see).
  chmod(dir.Path.c_str(), 0500);
  if (access(dir.Path.c_str(), W_OK) != 0) {
    EXPECT_FALSE(doc.SaveToFile(std::u16string(source.begin(), source.end())));
    EXPECT_EQ(ReadFile(source), saved);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"doc.pdf"});
  }
  chmod(dir.Path.c_str(), 0700);
  // A name that is a folder, or a folder that is missing.
  EXPECT_FALSE(doc.SaveToFile(std::u16string(dir.Path.begin(), dir.Path.end())));
  const std::string missing = dir / "no/such.pdf";
  EXPECT_FALSE(doc.SaveToFile(std::u16string(missing.begin(), missing.end())));
}

TEST(DocumentSave, ApiSaveSetsModDate) {
  TempFolder dir;
  WriteFile(dir / "in.pdf", ObjectStreamFile());
  TOrvantaPDFLibrary1111 api;
  const std::string in = dir / "in.pdf", out = dir / "out.pdf";
  ASSERT_EQ(api.OpenDocumentFile(std::u16string(in.begin(), in.end()), u""), 1);
  EXPECT_EQ(api.GetDocInfoItem(8), u"");
  api.ActivatePage(1);
  ASSERT_EQ(api.WriteDocumentFile(std::u16string(out.begin(), out.end())), 1);
  EXPECT_EQ(api.TakeErrorCode(), 0);
  EXPECT_EQ(api.GetDocInfoItem(8).size(), 23u);
  EXPECT_EQ(api.GetPageTotal(), 1);
  TOrvantaPDFLibrary1111 back;
  ASSERT_EQ(back.OpenDocumentFile(std::u16string(out.begin(), out.end()), u""), 1);
  EXPECT_EQ(back.GetDocInfoItem(8), api.GetDocInfoItem(8));
  EXPECT_NE(ReadFile(out).find("<xmp:ModifyDate>"), std::string::npos);
  const std::string bad = dir / "missing/out.pdf";
  EXPECT_EQ(api.WriteDocumentFile(std::u16string(bad.begin(), bad.end())), 0);
}

}  // namespace
