// SPDX-License-Identifier: Apache-2.0
// The direct-access reader on small hand-made files: junk before the header,
// a table that starts one number late, stream lengths that are wrong or
// refer to their own stream, entries that name another object, the cache,
// and the encryption state of a file without Encrypt.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/DirectAccess.h"
#include "platform/Stream.h"

namespace {

struct TFileParts {
  std::string junk;       // before "%PDF-"; offsets count from the header
  bool offByOne = false;  // the table starts at object 1 with the free-list head
  int wrongEntry = 0;     // this object's entry points at the object before it
};

// Objects bodies[i] as object i + 1 with a classic table; Root is object 1.
std::string Build(const std::vector<std::string>& bodies, const TFileParts& parts = {}) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n" + std::string(parts.offByOne ? "1 " : "0 ") + std::to_string(bodies.size() + 1) + "\n";
  pdf += "0000000000 65535 f \n";
  for (size_t i = 0; i < bodies.size(); ++i) {
    char line[32];
    const size_t at = int(i + 1) == parts.wrongEntry ? offsets[i - 1] : offsets[i];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return parts.junk + pdf;
}

std::string Stream(const std::string& data, const std::string& length) {
  return "<< /Length " + length + " >>\nstream\n" + data + "\nendstream";
}

const std::vector<std::string> kObjects = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
    Stream("BT (Hi) Tj ET", "13"),
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
};

std::string Text(TPDFObject* obj) { return obj ? obj->AsString() : "(none)"; }

// The dictionary's Type name, or what else the object is.
std::string TypeOf(TPDFObject* obj) {
  auto* d = PDFObjectAs<TPDFDictionary>(obj);
  return d ? std::string(d->GetTypeName()) : Text(obj);
}

std::string StreamData(TPDFObject* obj) {
  auto* s = PDFObjectAs<TPDFStream>(obj);
  return s ? s->GetDecodedData() : "(no stream)";
}

TEST(SmartReader, ReadsObjectsOfDamagedTables) {
  {
    TMemoryStream file(Build(kObjects, {std::string(300, 'j') + "\n", false, 0}));
    TSmartPDFReader reader(&file);
    ASSERT_EQ(reader.Status, 0);
    EXPECT_TRUE(reader.Shifted);
    EXPECT_EQ(reader.Version, "1.4");
    EXPECT_EQ(TypeOf(reader.LoadObject(5, nullptr)), "Font");
    EXPECT_EQ(StreamData(reader.LoadObject(4, nullptr)), "BT (Hi) Tj ET");
  }
  {
    TMemoryStream file(Build(kObjects, {"", true, 0}));
    TSmartPDFReader reader(&file);
    ASSERT_EQ(reader.Status, 0);
    EXPECT_EQ(TypeOf(reader.LoadObject(1, nullptr)), "Catalog");
    EXPECT_EQ(reader.GetHighestObjectNumber(), 5);
  }
  {
    // An entry that points at another object's text names no object.
    TMemoryStream file(Build(kObjects, {"", false, 5}));
    TSmartPDFReader reader(&file);
    EXPECT_EQ(reader.LoadObject(5, nullptr), nullptr);
    EXPECT_EQ(reader.GetObjectText(0), "");
    EXPECT_EQ(reader.GetObjectText(99), "");
  }
}

TEST(SmartReader, StreamDataByLengthOrByEndstream) {
  struct Case {
    const char* name;
    std::string length;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"exact", "13", "BT (Hi) Tj ET"},
      {"two short", "11", "BT (Hi) Tj ET"},
      {"past the object", "5000", "BT (Hi) Tj ET"},
      // Without a usable Length the data run to "endstream".
      {"not a number", "/Eleven", "BT (Hi) Tj ET"},
      {"its own stream", "4 0 R", "BT (Hi) Tj ET"},
      {"another object", "6 0 R", "BT (Hi) Tj ET"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> objects = kObjects;
    objects[3] = Stream("BT (Hi) Tj ET", c.length);
    objects.push_back("13");
    TMemoryStream file(Build(objects));
    TSmartPDFReader reader(&file);
    EXPECT_EQ(StreamData(reader.LoadObject(4, nullptr)), c.want) << c.name;
  }
  // A stream after the end of a dictionary object (one the table does not
  // list) is not that object's data.
  std::vector<std::string> objects = kObjects;
  objects[2] += "\nendobj\n9 0 obj\n" + Stream("BT (Hi) Tj ET", "13");
  TMemoryStream file(Build(objects));
  TSmartPDFReader reader(&file);
  EXPECT_EQ(Text(reader.LoadObject(3, nullptr)).find("stream"), std::string::npos);
}

TEST(SmartReader, CacheKeepsTheLastHundredObjects) {
  std::vector<std::string> objects = kObjects;
  for (int i = 0; i < 120; ++i) objects.push_back(std::to_string(i));
  TMemoryStream file(Build(objects));
  TSmartPDFReader reader(&file);
  TPDFObject* first = reader.LoadObject(6, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(reader.LoadObject(6, nullptr), first);
  for (int n = 7; n < 7 + TSmartPDFReader::kCacheCapacity; ++n) reader.LoadObject(n, nullptr);
  TPDFObject* again = reader.LoadObject(6, nullptr);
  EXPECT_NE(again, first);  // pushed out and parsed again
  EXPECT_EQ(Text(again), "0");
}

TEST(SmartReader, HeadersAndEncryptionState) {
  TMemoryStream notPdf(std::string("hello world"));
  EXPECT_EQ(TSmartPDFReader(&notPdf).Status, 1);
  TMemoryStream noTable(std::string("%PDF-1.7\n1 0 obj\n<<>>\nendobj\n"));
  EXPECT_EQ(TSmartPDFReader(&noTable).Status, 2);

  TMemoryStream file(Build(kObjects));
  TSmartPDFReader reader(&file);
  TSmartPDFInfo info(reader, true, u"");
  EXPECT_EQ(info.EncryptionState, 0);
  EXPECT_EQ(info.PageCount, 1u);
  EXPECT_TRUE(info.CheckPassword(u""));
  EXPECT_FALSE(info.CheckPassword(u"secret"));
}

}  // namespace
