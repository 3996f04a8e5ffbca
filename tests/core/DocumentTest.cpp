// SPDX-License-Identifier: Apache-2.0
// Document load and the lazy object table, on small files built in memory with
// their offsets computed, so each case shows exactly the damage it is about.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/Document.h"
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
  return stream != nullptr ? std::string(stream->RawData()) : "<no stream>";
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

// Borrowed bytes are read where they lie, also once leading junk (too long
// for the header to be found) is skipped, and a failed load keeps no view of them.
TEST(PDFDocument, ReadsBorrowedBytesWhereTheyLie) {
  const std::string junk(2000, 'x');
  for (const std::string& bytes : {BuildPDF(kSimple).bytes, BuildPDF(kSimple, "/Root 1 0 R", junk, false).bytes}) {
    TPDFDocument doc;
    ASSERT_EQ(doc.LoadFromBorrowedBytes(bytes, u""), 0);
    EXPECT_GE(doc.Data.data(), bytes.data());
    EXPECT_EQ(doc.Data.data() + doc.Data.size(), bytes.data() + bytes.size());
    EXPECT_EQ(doc.Data.substr(0, 5), "%PDF-");
    EXPECT_EQ(StreamData(doc, 4), "BT /F1 12 Tf (Hi) Tj ET");
  }
  const std::string noPDF = "hello world";
  TPDFDocument doc;
  EXPECT_EQ(doc.LoadFromBorrowedBytes(noPDF, u""), 2);
  EXPECT_TRUE(doc.Data.empty());
}

// A stream parsed from the file reads its data in the file's bytes; setting
// its data (from its own bytes, as decryption does) gives it a copy of its own,
// which a save writes. A second load into the same document drops the streams
// of the first before their bytes.
TEST(PDFDocument, StreamsReadInPlaceOwnTheirDataOnceSet) {
  const std::string bytes = BuildPDF(kSimple).bytes;
  TPDFDocument doc;
  ASSERT_EQ(doc.LoadFromBorrowedBytes(bytes, u""), 0);
  auto* stream = PDFObjectAs<TPDFStream>(doc.GetObjectByNumber(4));
  ASSERT_NE(stream, nullptr);
  auto inFile = [&](std::string_view v) { return v.data() >= bytes.data() && v.data() < bytes.data() + bytes.size(); };
  EXPECT_TRUE(inFile(stream->RawData()));
  stream->SetRawData(stream->RawData().substr(3));
  EXPECT_FALSE(inFile(stream->RawData()));
  stream->SetRawData(stream->RawData());
  EXPECT_EQ(stream->RawData(), "/F1 12 Tf (Hi) Tj ET");
  EXPECT_EQ(stream->GetDecodedData(), "/F1 12 Tf (Hi) Tj ET");
  TMemoryStream saved;
  ASSERT_TRUE(doc.WriteToStream(saved));
  const std::string written = saved.Bytes();
  EXPECT_NE(written.find("/Length 20\n>>\nstream\n/F1 12 Tf (Hi) Tj ET\nendstream"), std::string::npos);

  ASSERT_EQ(Load(doc, written), 0);
  EXPECT_EQ(StreamData(doc, 4), "/F1 12 Tf (Hi) Tj ET");
  ASSERT_EQ(Load(doc, bytes), 0);
  EXPECT_EQ(StreamData(doc, 4), "BT /F1 12 Tf (Hi) Tj ET");
}

// A file whose size changes between the size asked and the read (another
// program writing it) is read as far as the read gave, up to the size asked;
// a file from the large-block size on is read into memory of its own, which a
// second load replaces and frees.
TEST(PDFDocument, ReadsWhatTheFileGaveUpToItsSize) {
  // The bytes of a stream whose size claims another length.
  class TSizedStream : public TMemoryStream {
   public:
    TSizedStream(std::string bytes, int64_t size) : TMemoryStream(std::move(bytes)), size_(size) {}
    int64_t Size() override { return size_; }

   private:
    int64_t size_;
  };
  const std::string small = BuildPDF(kSimple).bytes;
  std::vector<Body> bigBodies = kSimple;
  bigBodies.push_back({6, "<< /Length " + std::to_string(300 << 10) + " >>\nstream\n" + std::string(300 << 10, 'z') +
                              "\nendstream"});
  const std::string big = BuildPDF(bigBodies).bytes;
  ASSERT_GE(big.size(), kPlatformLargeBlock);
  const std::string tail = "% appended after the size was taken\n";
  struct Case {
    const char* name;
    std::string bytes;
    int64_t size;
    int result;
    size_t dataSize;
  };
  const Case cases[] = {
      {"empty", "", 0, 2, 0},
      {"shrank to nothing", "", int64_t(small.size()), 2, 0},
      {"shrank by its last line", small.substr(0, small.size() - 6), int64_t(small.size()), 0, small.size() - 6},
      {"grew", small + tail, int64_t(small.size()), 0, small.size()},
      {"large", big, int64_t(big.size()), 0, big.size()},
      {"large, shrank", big.substr(0, big.size() - 6), int64_t(big.size()), 0, big.size() - 6},
      {"large, grew", big + tail, int64_t(big.size()), 0, big.size()},
  };
  TPDFDocument doc;  // one document for all: each load replaces the last one's bytes
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSizedStream stream(c.bytes, c.size);
    ASSERT_EQ(doc.LoadFromStream(stream, u""), c.result);
    if (c.result != 0) continue;
    EXPECT_EQ(doc.Data, std::string_view(c.bytes).substr(0, c.dataSize));
    EXPECT_EQ(StreamData(doc, 4), "BT /F1 12 Tf (Hi) Tj ET");
    if (c.bytes.size() >= big.size() - 6) {
      EXPECT_EQ(StreamData(doc, 6), std::string(300 << 10, 'z'));
    }
  }
}

TEST(PDFDocument, StreamBoundsWithWrongLength) {
  struct Case {
    const char* name;
    std::string body;
    std::string data;
    std::string next = "23";  // object 5
    bool last = false;        // object 4 written last in the file
  };
  // Data that hold the words "endstream" and "endobj" (text in a string).
  const std::string words = "BT (endstream endobj) Tj ET";
  // A Length that runs from object 4's data to object 5's "endstream".
  const std::string streamFive = "<< /Length 3 >>\nstream\nabc\nendstream";
  const std::string intoFive = "0123456789\nendstream\nendobj\n5 0 obj\n<< /Length 3 >>\nstream\nabc";
  const std::vector<Case> cases = {
      {"Length right", "<< /Length 10 >>\nstream\n0123456789\nendstream", "0123456789"},
      {"Length 10 too long", "<< /Length 20 >>\nstream\n0123456789\nendstream", "0123456789"},
      {"Length too short", "<< /Length 4 >>\nstream\n0123456789\nendstream", "0123456789"},
      {"Length too long, CR LF before endstream", "<< /Length 99 >>\nstream\r\n01234 6789\r\nendstream",
       "01234 6789"},
      // Without a usable Length the data run to "endstream".
      {"Length not a number", "<< /Length /Ten >>\nstream\n0123456789\nendstream", "0123456789"},
      {"no Length", "<< /Filter [] >>\nstream\n0123456789\r\nendstream", "0123456789"},
      {"no endstream", "<< /Length 99 >>\nstream\n0123456789", "<no stream>"},
      {"no Length, no endstream", "<< >>\nstream\n0123456789", "<no stream>"},
      {"Length naming its own object", "<< /Length 4 0 R >>\nstream\n0123456789\nendstream", "0123456789"},
      {"Length right, the data hold endstream",
       "<< /Length " + std::to_string(words.size()) + " >>\nstream\n" + words + "\nendstream", words},
      {"Length right, the data hold endstream, the file's last object",
       "<< /Length " + std::to_string(words.size()) + " >>\nstream\n" + words + "\nendstream", words, "23", true},
      {"Length too long, ending at the next object's endstream",
       "<< /Length " + std::to_string(intoFive.size()) + " >>\nstream\n0123456789\nendstream", "0123456789",
       streamFive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Body> bodies = kSimple;
    bodies[3].text = c.body;
    bodies[4].text = c.next;
    if (c.last) std::swap(bodies[3], bodies[4]);
    TPDFDocument doc;
    ASSERT_EQ(Load(doc, BuildPDF(bodies).bytes), 0);
    EXPECT_EQ(StreamData(doc, 4), c.data);
    if (auto* stream = PDFObjectAs<TPDFStream>(doc.GetObjectByNumber(4)))
      EXPECT_EQ(stream->Dictionary->GetInteger("Length", -1), static_cast<int32_t>(c.data.size()));
    else
      EXPECT_NE(PDFObjectAs<TPDFDictionary>(doc.GetObjectByNumber(4)), nullptr);
  }
}

TEST(PDFDocument, LargeStreamsBoundedWithoutAPassOverTheFile) {
  // A stream larger than a nearby search is bounded by its Length and its own
  // bytes; only a wrong Length sends the search to the keyword positions of the
  // whole file.
  const std::string data(300 << 10, 'z');
  for (const bool rightLength : {true, false}) {
    SCOPED_TRACE(rightLength ? "Length right" : "Length wrong");
    std::vector<Body> bodies = kSimple;
    bodies[3].text = "<< /Length " + std::to_string(rightLength ? data.size() : 12) + " >>\nstream\n" + data +
                     "\nendstream";
    TPDFDocument doc;
    ASSERT_EQ(Load(doc, BuildPDF(bodies).bytes), 0);
    EXPECT_EQ(StreamData(doc, 4), data);
    EXPECT_EQ(doc.FoundDataKeywords() != nullptr, !rightLength);
  }
}

TEST(PDFDocument, ObjectHeaders) {
  std::vector<Body> bodies = kSimple;
  bodies.push_back({6, "<68656C6C6F>"});
  Built b = BuildPDF(bodies);
  // "obj" glued to a hex string is not a header (same length, so offsets stay).
  std::string s = b.bytes;
  s.replace(s.find("6 0 obj\n<68"), 11, "6 0 obj<68 ");
  TPDFDocument doc;
  ASSERT_EQ(Load(doc, s), 0);
  EXPECT_NE(PDFObjectAs<TPDFNull>(doc.GetObjectByNumber(6)), nullptr);
  // Glued to "[" it is.
  bodies[4].text = "[1 2]";
  s = BuildPDF(bodies).bytes;
  s.replace(s.find("5 0 obj\n[1 2]"), 13, "5 0 obj[1 2] ");
  ASSERT_EQ(Load(doc, s), 0);
  EXPECT_NE(PDFObjectAs<TPDFArray>(doc.GetObjectByNumber(5)), nullptr);
}

// A file of plain objects (catalog 1, pages 2, page 3, then `objects`) and of
// members of object streams (number, stream, index), indexed by a
// cross-reference stream numbered size - 1.
struct StreamMember {
  int number, stream, index;
};
std::string BuildXRefStreamPDF(const std::vector<std::pair<int, std::string>>& objects,
                               const std::vector<StreamMember>& members, int size, const std::string& pageExtra = "") {
  std::string s = "%PDF-1.5\n";
  struct E {
    int type;
    uint32_t f2;
    uint16_t f3;
  };
  std::vector<E> entries(static_cast<size_t>(size), E{0, 0, 0});
  auto add = [&](int n, const std::string& text) {
    entries[static_cast<size_t>(n)] = {1, static_cast<uint32_t>(s.size()), 0};
    s += std::to_string(n) + " 0 obj\n" + text + "\nendobj\n";
  };
  add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]" + pageExtra + " >>");
  for (const auto& [n, text] : objects) add(n, text);
  for (const StreamMember& m : members)
    entries[static_cast<size_t>(m.number)] = {2, static_cast<uint32_t>(m.stream), static_cast<uint16_t>(m.index)};
  const size_t xref = s.size();
  entries[static_cast<size_t>(size - 1)] = {1, static_cast<uint32_t>(xref), 0};
  std::string bin;
  for (const E& e : entries) {
    bin += static_cast<char>(e.type);
    for (int k = 3; k >= 0; --k) bin += static_cast<char>((e.f2 >> (8 * k)) & 0xFF);
    bin += static_cast<char>(e.f3 >> 8);
    bin += static_cast<char>(e.f3 & 0xFF);
  }
  s += std::to_string(size - 1) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(size) +
       " /W [1 4 2] /Root 1 0 R /Length " + std::to_string(bin.size()) + " >>\nstream\n" + bin +
       "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return s;
}

// Objects 1-3 plain, 10 an object stream holding 4 and 5; entries: 6 a member
// index beyond N, 7 a member of itself, 8 a member of stream 9, which is a
// member of stream 8.
std::string BuildObjectStreamPDF() {
  const std::string members = "4 0 5 7 (four) [1 2 3]";
  return BuildXRefStreamPDF({{10, "<< /Type /ObjStm /N 2 /First 8 /Length " + std::to_string(members.size()) +
                                      " >>\nstream\n" + members + "\nendstream"}},
                            {{4, 10, 0}, {5, 10, 1}, {6, 10, 5}, {7, 7, 0}, {8, 9, 0}, {9, 8, 0}}, 12, " /Extra 4 0 R");
}

// Members 4 and 5 of the object streams written here: (four) and [1 2 3].
void ExpectMembersFourAndFive(TPDFDocument& doc) {
  auto* four = PDFObjectAs<TPDFString>(doc.GetObjectByNumber(4));
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(four->Value, "four");
  auto* five = PDFObjectAs<TPDFArray>(doc.GetObjectByNumber(5));
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(five->GetCount(), 3);
}

TEST(PDFDocument, ObjectStreamMembers) {
  TPDFDocument doc;
  ASSERT_EQ(Load(doc, BuildObjectStreamPDF()), 0);
  ExpectMembersFourAndFive(doc);
  EXPECT_TRUE(doc.FindIndObj(5)->Plain);
  // Unreachable members become null objects, without recursing forever.
  for (int n : {6, 7, 8, 9}) {
    SCOPED_TRACE(n);
    EXPECT_NE(PDFObjectAs<TPDFNull>(doc.GetObjectByNumber(n)), nullptr);
  }
  // The object stream was decoded once.
  EXPECT_EQ(doc.ObjectStreams.size(), 1u);
}

// A header whose second object number has ten digits or more names no object
// (the longest once overflowed a 64-bit multiply while its digits were read);
// the member before it is still read.
TEST(PDFDocument, ObjectStreamHeaderNumberOfManyDigits) {
  for (const std::string number : {"1234567890", "99999999999999999999", "123456789012345678901234567890123"}) {
    SCOPED_TRACE(number);
    const std::string header = "4 0 " + number + " 7 ";
    const std::string members = header + "(four) [1 2 3]";
    const std::string file = BuildXRefStreamPDF(
        {{10, "<< /Type /ObjStm /N 2 /First " + std::to_string(header.size()) + " /Length " +
                  std::to_string(members.size()) + " >>\nstream\n" + members + "\nendstream"}},
        {{4, 10, 0}, {5, 10, 1}}, 12);
    TPDFDocument doc;
    ASSERT_EQ(Load(doc, file), 0);
    auto* four = PDFObjectAs<TPDFString>(doc.GetObjectByNumber(4));
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->Value, "four");
    EXPECT_NE(PDFObjectAs<TPDFNull>(doc.GetObjectByNumber(5)), nullptr);
  }
}

// A big object stream (members 100 up) gives each member's text up once it is
// parsed; members parsed later, in any order, and a member parsed a second
// time still read their own text.
TEST(PDFDocument, BigObjectStreamDropsParsedMemberTexts) {
  constexpr int kMembers = 3000;
  std::string header, body;
  std::vector<std::string> texts;
  for (int i = 0; i < kMembers; ++i) {
    texts.push_back("<< /Member " + std::to_string(i) + " /Pad (" + std::string(120, 'a' + i % 26) + ") >>");
    header += std::to_string(100 + i) + " " + std::to_string(body.size()) + " ";
    body += texts.back() + "\n";
  }
  const std::string members = header + body;
  std::vector<StreamMember> entries;
  for (int i = 0; i < kMembers; ++i) entries.push_back({100 + i, 10, i});
  const std::string s =
      BuildXRefStreamPDF({{10, "<< /Type /ObjStm /N " + std::to_string(kMembers) + " /First " +
                                   std::to_string(header.size()) + " /Length " + std::to_string(members.size()) +
                                   " >>\nstream\n" + members + "\nendstream"}},
                         entries, 100 + kMembers + 1);

  TPDFDocument doc;
  ASSERT_EQ(Load(doc, s), 0);
  auto expectMember = [&](TPDFObject* obj, int i) {
    SCOPED_TRACE(i);
    auto* dict = PDFObjectAs<TPDFDictionary>(obj);
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->AsString(), "<<\n/Member " + std::to_string(i) + "\n/Pad (" + std::string(120, 'a' + i % 26) +
                                    ")\n>>\n");
  };
  // Every other member first, the rest backwards: the texts left move between parses.
  for (int i = 0; i < kMembers; i += 2) expectMember(doc.GetObjectByNumber(100 + i), i);
  ASSERT_EQ(doc.ObjectStreams.size(), 1u);
  const size_t decoded = members.size();
  for (int i = kMembers - 1; i > 0; i -= 2) expectMember(doc.GetObjectByNumber(100 + i), i);
  EXPECT_LT(doc.ObjectStreams[0]->Data.size(), decoded / 2);

  // A second object for a member parsed before reads it from the stream decoded again.
  auto again = std::make_unique<TPDFIndObj>(&doc);
  again->ObjectNumber = 100 + 7;
  again->Compressed = true;
  again->StreamNumber = 10;
  again->StreamIndex = 7;
  TPDFIndObj* second = again.get();
  doc.IndirectObjects.push_back(std::move(again));
  expectMember(second->GetObject(), 7);
  EXPECT_NE(second->GetObject(), doc.GetObjectByNumber(107));
}

TEST(PDFDocument, OffByOneTableIsRenumbered) {
  // Numbered from 1: the entry for object 1 is labelled 2, and so on.
  Built b = BuildPDF(kSimple);
  std::string s = b.bytes;
  const size_t table = s.find("xref\n0 6\n");
  std::string rows = "xref\n2 5\n";
  for (size_t off : b.offsets) rows += Ten(off) + " 00000 n \n";
  const size_t trailer = s.find("trailer");
  s.replace(table, trailer - table, rows);
  const size_t startxref = s.find("startxref\n") + 10;
  s.replace(startxref, s.find('\n', startxref) - startxref, std::to_string(table));
  TPDFDocument doc;
  ASSERT_EQ(Load(doc, s), 0);
  EXPECT_EQ(StreamData(doc, 4), "BT /F1 12 Tf (Hi) Tj ET");
  ASSERT_NE(doc.GetPagesRoot(), nullptr);
  EXPECT_EQ(doc.GetPagesRoot()->ObjectNumber, 2);
}

TEST(PDFDocument, PagesPointingAtAPage) {
  std::vector<Body> bodies = kSimple;
  bodies[0].text = "<< /Type /Catalog /Pages 3 0 R >>";
  TPDFDocument doc;
  ASSERT_EQ(Load(doc, BuildPDF(bodies).bytes), 0);
  ASSERT_NE(doc.GetPagesRoot(), nullptr);
  EXPECT_EQ(doc.GetPagesRoot()->ObjectNumber, 2);
}

// No usable table: a scan finds object 5 twice.
std::string ScannedFileWithTwoFives() {
  std::vector<Body> bodies = kSimple;
  bodies.push_back({5, "42"});
  std::string s = BuildPDF(bodies).bytes;
  s.erase(s.find("startxref"));
  return s;
}

TEST(PDFDocument, ScanKeepsTheFirstOfTwoObjectsWithOneNumber) {
  // Every lookup gives the same one.
  TPDFDocument doc;
  ASSERT_EQ(Load(doc, ScannedFileWithTwoFives()), 0);
  TPDFIndObj* first = doc.FindIndObj(5);
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(doc.FindIndObj(5), first);
}

// Of two objects with one number, DeleteObject removes the one look-ups give,
// wherever it stands in the list: what references meant is gone, the other stays.
TEST(PDFDocument, DeleteObjectRemovesTheObjectLookupsGive) {
  TPDFDocument doc;
  ASSERT_EQ(Load(doc, ScannedFileWithTwoFives()), 0);
  TPDFIndObj* picked = doc.FindIndObj(5);
  ASSERT_NE(picked, nullptr);
  auto isFive = [](const auto& ind) { return ind->ObjectNumber == 5; };
  auto first = std::find_if(doc.IndirectObjects.begin(), doc.IndirectObjects.end(), isFive);
  auto second = std::find_if(first + 1, doc.IndirectObjects.end(), isFive);
  ASSERT_NE(second, doc.IndirectObjects.end());
  // The picked one comes second in the list, as a damaged file may have it.
  if (first->get() == picked) std::iter_swap(first, second);
  doc.RebuildObjectIndex();
  ASSERT_EQ(doc.FindIndObj(5), picked);
  TPDFIndObj* other = first->get();
  ASSERT_NE(other, picked);

  doc.DeleteObject(5, 0);
  EXPECT_EQ(doc.FindIndObj(5), other);
  EXPECT_EQ(std::count_if(doc.IndirectObjects.begin(), doc.IndirectObjects.end(), isFive), 1);
  doc.DeleteObject(5, 0);
  EXPECT_EQ(doc.FindIndObj(5), nullptr);
}

// A file without a usable table whose object stream has a number that another
// object uses too: look-ups of that number give the other object, yet the
// members found in the stream still read from it.
TEST(PDFDocument, ScannedObjectStreamWhoseNumberLeadsElsewhere) {
  std::string s = "%PDF-1.5\n";
  auto add = [&](int n, const std::string& text) { s += std::to_string(n) + " 0 obj\n" + text + "\nendobj\n"; };
  add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Extra [4 0 R 5 0 R] >>");
  // The other object comes after the stream: of a number found twice by a scan,
  // the later one is the newest.
  const std::string members = "4 0 5 7 (four) [1 2 3]";
  add(10, "<< /Type /ObjStm /N 2 /First 8 /Length " + std::to_string(members.size()) + " >>\nstream\n" + members +
              "\nendstream");
  add(10, "(another object 10)");
  s += "trailer\n<< /Root 1 0 R /Size 11 >>\n%%EOF\n";
  TPDFDocument doc;
  ASSERT_EQ(Load(doc, s), 0);
  auto* ten = PDFObjectAs<TPDFString>(doc.GetObjectByNumber(10));
  ASSERT_NE(ten, nullptr) << "look-ups of 10 give the stream: the case is not shown";
  EXPECT_EQ(ten->Value, "another object 10");
  ExpectMembersFourAndFive(doc);
}

TEST(PDFDocument, LinearizedDictionaryIsEmptied) {
  std::vector<Body> bodies = kSimple;
  bodies.insert(bodies.begin(), Body{9, "<< /Linearized 1 /L 1000 /N 1 >>"});
  std::string s = BuildPDF(bodies).bytes;
  s.replace(s.find("9 0 obj"), 7, "9   0 obj");  // blanks between number and generation
  TPDFDocument doc;
  ASSERT_EQ(Load(doc, s), 0);
  EXPECT_TRUE(doc.Linearized);
  auto* lin = PDFObjectAs<TPDFDictionary>(doc.GetObjectByNumber(9));
  ASSERT_NE(lin, nullptr);
  EXPECT_EQ(lin->GetCount(), 0);
}

TEST(PDFDocument, EncryptedFileIsRefusedWithoutAHandler) {
  TPDFDocument doc;
  // A handler we do not support is a failed load, not a refused password: no other
  // password would open it.
  EXPECT_EQ(Load(doc, BuildPDF(kSimple, "/Root 1 0 R /Encrypt << /Filter /Unknown >>").bytes), 2);
  EXPECT_TRUE(doc.IndirectObjects.empty());
}

TEST(PDFDocument, EncryptionTheDocumentDoesNotNeed) {
  // O and U that no password matches.
  const std::string hash = "<" + std::string(64, 'A') + ">";
  const std::string standard = "/Filter /Standard /V 4 /R 4 /Length 128 /P -4 /O " + hash + " /U " + hash;
  struct Case {
    const char* name;
    std::vector<Body> extra;
    std::string trailer;
    int result;  // of the load without a password
  } cases[] = {
      // An Encrypt entry that names a damaged or missing object.
      {"Encrypt names a string", {{6, "(not a dictionary)"}}, "/Encrypt 6 0 R", 0},
      {"Encrypt names a missing object", {}, "/Encrypt 9 0 R", 0},
      // Only embedded files go through a cipher; strings and streams are as stored.
      {"embedded files only",
       {{6, "<< " + standard +
                " /CF << /StdCF << /AuthEvent /EFOpen /CFM /AESV2 /Length 16 >> >> /StmF /Identity /StrF /Identity"
                " /EFF /StdCF >>"}},
       "/Encrypt 6 0 R",
       0},
      {"streams encrypted too",
       {{6, "<< " + standard + " /CF << /StdCF << /CFM /AESV2 /Length 16 >> >> /StmF /StdCF /StrF /Identity >>"}},
       "/Encrypt 6 0 R",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Body> bodies = kSimple;
    bodies.insert(bodies.end(), c.extra.begin(), c.extra.end());
    TPDFDocument doc;
    ASSERT_EQ(Load(doc, BuildPDF(bodies, "/Root 1 0 R /ID [<00><00>] " + c.trailer).bytes), c.result);
    if (c.result == 0) {
      EXPECT_EQ(StreamData(doc, 4), "BT /F1 12 Tf (Hi) Tj ET");
    }
  }
}

// A document that draws each page once forgets what only the page read and
// reads it again, the same, when asked; pages, fonts, content and whatever
// holds a font of its own stay parsed.
TEST(PDFDocument, ForgetsWhatAPageAloneRead) {
  struct Case {
    int number;
    std::string text;
    bool forgotten;
  };
  const std::vector<Case> cases = {
      {6, "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 2 /Resources << /Shading << /Sh << "
          "/ShadingType 2 /Coords [0 0 1 1] /Function << /FunctionType 2 /C0 [0] /C1 [1] >> >> >> >> >>\n"
          "stream\nq \nendstream",
       true},
      {7, "<< /Subtype /Image /Width 1 /Height 1 /Length 1 >>\nstream\nA\nendstream", true},
      {8, "<< /PatternType 2 /Shading 9 0 R /Matrix [1 0 0 1 5 5] >>", true},
      {9, "<< /ShadingType 4 /Decode [0 1 0 1 0 1] /Length 3 >>\nstream\nabc\nendstream", true},
      {10, "<< /Type /ExtGState /CA 0.5 /Font [11 0 R 12] >>", true},
      {11, "[ 500 250.5 -3 ]", true},
      {12, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Widths 11 0 R >>", false},
      {13, "<< /Type /XObject /Subtype /Form /Length 2 /Resources << /Font << /F1 << /Subtype /Type3 "
           "/CharProcs << >> /FontMatrix [1 0 0 1 0 0] >> >> >> >>\nstream\nq \nendstream",
       false},
      {14, "[ 1 0 R 2 ]", false},
      {15, "[ ]", false},
      {16, "<< /Length 2 >>\nstream\nq \nendstream", false},
      {3, "", false},
  };
  std::vector<Body> bodies = kSimple;
  for (const Case& c : cases)
    if (!c.text.empty()) bodies.push_back({c.number, c.text});
  TPDFDocument doc;
  ASSERT_EQ(Load(doc, BuildPDF(bodies).bytes), 0);
  // Parsed before the page: not the page's, kept whatever it is.
  ASSERT_NE(doc.GetObjectByNumber(5), nullptr);
  std::vector<std::string> texts;
  doc.NoteParsesForPage();
  for (const Case& c : cases) texts.push_back(doc.GetObjectByNumber(c.number)->AsString());
  const int32_t objectsDrawing = doc.Store->GetCount();
  const int32_t freed = doc.ForgetPageObjects();
  EXPECT_GT(freed, 0);
  EXPECT_EQ(doc.Store->GetCount(), objectsDrawing - freed);
  EXPECT_TRUE(doc.FindIndObj(5)->Parsed);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].number);
    EXPECT_EQ(doc.FindIndObj(cases[i].number)->Parsed, !cases[i].forgotten);
    EXPECT_EQ(doc.GetObjectByNumber(cases[i].number)->AsString(), texts[i]);
  }
  // Read again, they are as many objects as before, and outside a page
  // nothing is noted, so nothing goes.
  EXPECT_EQ(doc.Store->GetCount(), objectsDrawing);
  EXPECT_EQ(doc.ForgetPageObjects(), 0);
  EXPECT_EQ(StreamData(doc, 9), "abc");
}

TEST(PDFDocument, BlankDocument) {
  TPDFDocument doc;
  EXPECT_EQ(doc.InitBlankDocument(), 1);
  EXPECT_EQ(doc.Version, "1.4");
  TPDFDictionary* pages = doc.GetPagesRoot();
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->ObjectNumber, 1);
  EXPECT_EQ(pages->GetInteger("Count", 0), 1);
  auto* page = PDFObjectAs<TPDFDictionary>(doc.GetObjectByNumber(2));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetText("MediaBox"), "[ 0 0 612 792 ]");
  EXPECT_EQ(doc.GetRootDictionary()->ObjectNumber, 3);
  EXPECT_EQ(doc.Trailer->GetText("Info"), "");  // a reference, not text
  EXPECT_EQ(PDFObjectAs<TPDFIndRef>(doc.Trailer->GetValue("Info"))->TargetNumber, 4);
  auto* id = PDFObjectAs<TPDFArray>(doc.Trailer->GetValue("ID"));
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(PDFObjectAs<TPDFString>(id->GetItem(0))->Value.size(), 16u);
  // New objects continue the numbering and keep Size one above the highest.
  const int32_t size = doc.Trailer->GetInteger("Size", 0);
  TPDFIndObj* added = doc.AddIndirectObject(doc.Store->NewNumeric(7), true);
  EXPECT_EQ(added->ObjectNumber, size);
  EXPECT_EQ(doc.Trailer->GetInteger("Size", 0), size + 1);
  EXPECT_EQ(doc.FindIndObj(size), added);
  doc.DeleteObject(size, 0);
  EXPECT_EQ(doc.FindIndObj(size), nullptr);
}

}  // namespace
