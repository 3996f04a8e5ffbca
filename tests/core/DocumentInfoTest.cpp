// SPDX-License-Identifier: Apache-2.0
// Information entries, the metadata packet and the API's dates: entries read
// and written as bytes and text, every text change mirrored into an XMP
// packet that keeps one value per property, and partial dates completed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "core/Document.h"
#include "core/XmpMetadata.h"
#include "platform/Stream.h"
#include "tests/common/TestPdfWriter.h"

namespace {

std::string Stream(const std::string& data, const std::string& extra) {
  return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
}

// A one-page file; info is the trailer's Info dictionary (object 4) or empty
// for none, catalogExtra goes into the catalog, object 5 is free for use.
std::string File(const std::string& info, const std::string& catalogExtra = "", const std::string& object5 = "null") {
  std::string pdf = AssembleTestPDF({"<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                                     info.empty() ? "null" : info, object5});
  if (!info.empty()) pdf.replace(pdf.find("/Root 1 0 R"), 11, "/Root 1 0 R /Info 4 0 R");
  return pdf;
}

int Count(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

const char* const kPacket =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
    "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" pdf:Producer=\"Old\">"
    "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Old title</rdf:li></rdf:Alt></dc:title></rdf:Description>"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
    "<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li></rdf:Seq></dc:creator>"
    "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Older title</rdf:li></rdf:Alt></dc:title>"
    "<dc:rights>kept</dc:rights></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

TEST(XMPPacket, NewPacketShape) {
  TXMPMetadata xmp;
  const std::string p = xmp.SavePacket();
  EXPECT_EQ(p.compare(0, 17, "<?xpacket begin=\""), 0) << p;
  EXPECT_EQ(p.find("<?xml"), std::string::npos);
  for (const char* part : {"<x:xmpmeta", "<rdf:RDF", "<dc:format>application/pdf</dc:format>", "<dc:creator>",
                           "<dc:description>", "<dc:title>", "<xmp:CreatorTool/>", "<pdf:Producer/>"})
    EXPECT_NE(p.find(part), std::string::npos) << part << "\n" << p;
  const size_t end = p.rfind("<?xpacket end=\"w\"?>");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(p.substr(end - 1024, 1024), std::string(1023, ' ') + "\n");
}

TEST(XMPPacket, SettersBeforeTheFirstSaveGiveTheSamePacket) {
  // The tree is built on the first save: what was set before is replayed in
  // its order onto the empty packet, as if the tree had been there all along.
  TXMPMetadata lazy, built;
  built.SavePacket();
  for (TXMPMetadata* xmp : {&lazy, &built}) {
    xmp->SetProducer(u"First producer");
    xmp->SetTitle(u"Title \u00C4");
    xmp->SetSubject(u"topic");
    xmp->SetCreateDate(u"D:20240115103000+01'00'");
    xmp->SetProducer(u"Second producer");
    xmp->SetSubject(u"");
    EXPECT_TRUE(xmp->LoadPacket(""));
  }
  const std::string p = lazy.SavePacket();
  EXPECT_EQ(p, built.SavePacket());
  EXPECT_NE(p.find("<pdf:Producer>Second producer</pdf:Producer>"), std::string::npos) << p;
  EXPECT_EQ(p.find("topic"), std::string::npos) << p;
}

TEST(XMPPacket, OneValuePerPropertyAndCachedCreator) {
  TXMPMetadata xmp;
  ASSERT_TRUE(xmp.LoadPacket(kPacket));
  const std::string before = xmp.SavePacket();
  xmp.SetCreator(u"Ann");  // the Seq's item is the cached creator: nothing changes
  EXPECT_EQ(xmp.SavePacket(), before);
  xmp.SetTitle(u"New title");
  xmp.SetProducer(u"New producer");
  const std::string p = xmp.SavePacket();
  EXPECT_EQ(Count(p, "title>"), 2) << p;  // one element, opened and closed
  EXPECT_EQ(p.find("Old"), std::string::npos) << p;
  EXPECT_NE(p.find("New title"), std::string::npos);
  EXPECT_EQ(Count(p, "Producer"), 2) << p;
  EXPECT_NE(p.find("<dc:rights>kept</dc:rights>"), std::string::npos);
}

TEST(XMPPacket, UndeclaredUsualPrefixesAreBound) {
  // As some producers write them: xmp: and dc: used but never declared, and a
  // prefix nobody knows, which stays as written.
  const std::string packet =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"uuid:1\" xap:ModifyDate=\"2011-01-17T22:49:33Z\" "
      "xmlns:xap=\"http://ns.adobe.com/xap/1.0/\"><xmp:ModifyDate>2011-01-17T23:52:40+01:00</xmp:ModifyDate>"
      "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Old</rdf:li></rdf:Alt></dc:title>"
      "<odd:thing>kept</odd:thing></rdf:Description></rdf:RDF></x:xmpmeta>";
  TXMPMetadata xmp;
  ASSERT_TRUE(xmp.LoadPacket(packet));
  xmp.SetModifyDate(u"D:20240115103000Z");
  xmp.SetTitle(u"New");
  const std::string p = xmp.SavePacket();
  EXPECT_EQ(Count(p, "ModifyDate"), 2) << p;  // one element, opened and closed
  EXPECT_NE(p.find("2024-01-15T10:30:00Z"), std::string::npos) << p;
  EXPECT_EQ(p.find("Old"), std::string::npos) << p;
  EXPECT_NE(p.find("<odd:thing>kept</odd:thing>"), std::string::npos) << p;
  // A Description made for dc: describes the same resource as the others.
  EXPECT_EQ(Count(p, "rdf:about=\"uuid:1\""), 2) << p;
  EXPECT_EQ(Count(p, "rdf:about="), 2) << p;
  // Every usual prefix of the saved packet is declared.
  for (const char* prefix : {"xmp", "dc", "rdf", "x"})
    EXPECT_NE(p.find(std::string("xmlns:") + prefix + "=\""), std::string::npos) << prefix << "\n" << p;
}

TEST(XMPPacket, BareRDFRootIsUsedAndKeepsItsShape) {
  // As older writers made them: rdf:RDF at the top, no x:xmpmeta, "about"
  // unqualified, namespaces also declared as the default one.
  const std::string packet =
      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description about='' xmlns='http://ns.adobe.com/xap/1.0/' xmlns:xap='http://ns.adobe.com/xap/1.0/'>"
      "<xap:ModifyDate>2003-10-10T18:04:32-03:00</xap:ModifyDate>"
      "<xap:CreateDate>2003-10-10T18:04:32-03:00</xap:CreateDate></rdf:Description>"
      "<rdf:Description about='' xmlns='http://ns.adobe.com/pdf/1.3/'><Producer>Old producer</Producer>"
      "</rdf:Description>"
      "<rdf:Description about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
      "<dc:creator><rdf:Seq><rdf:li>Old author</rdf:li></rdf:Seq></dc:creator></rdf:Description>"
      "</rdf:RDF>\n<?xpacket end='r'?>";
  TXMPMetadata xmp;
  ASSERT_TRUE(xmp.LoadPacket(packet));
  EXPECT_FALSE(xmp.Unusable());
  xmp.SetCreator(u"Old author");  // the cached value: nothing to change
  xmp.SetModifyDate(u"D:20240115103000Z");
  xmp.SetProducer(u"New producer");
  const std::string p = xmp.SavePacket();
  EXPECT_EQ(p.find("xmpmeta"), std::string::npos) << p;
  EXPECT_EQ(Count(p, "ModifyDate"), 2) << p;
  // New properties are prefixed, never put in a default namespace.
  EXPECT_NE(p.find("<xap:ModifyDate>2024-01-15T10:30:00Z</xap:ModifyDate>"), std::string::npos) << p;
  EXPECT_NE(p.find("<pdf:Producer>New producer</pdf:Producer>"), std::string::npos) << p;
  EXPECT_EQ(Count(p, "Producer>"), 2) << p;
  EXPECT_EQ(Count(p, "Old author"), 1) << p;
  EXPECT_NE(p.find("2003-10-10T18:04:32-03:00</xap:CreateDate>"), std::string::npos) << p;
  // Read again, the saved packet is the same.
  TXMPMetadata again;
  ASSERT_TRUE(again.LoadPacket(p));
  EXPECT_EQ(again.SavePacket(), p);
}

TEST(XMPPacket, BadPacketsLeaveTheStoredOneAlone) {
  TXMPMetadata empty;
  EXPECT_TRUE(empty.LoadPacket(""));
  EXPECT_FALSE(empty.SavePacket().empty());
  for (const char* bad : {"<x:xmpmeta", "not xml at all", "<?xml version=\"1.0\"?><other/>",
                          "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><x:xmpmeta "
                          "xmlns:x=\"adobe:ns:meta/\">&e;</x:xmpmeta>"}) {
    TXMPMetadata xmp;
    xmp.LoadPacket(bad);
    xmp.SetTitle(u"T");
    const std::string p = xmp.SavePacket();
    EXPECT_TRUE(p.empty() || p.find("root:") == std::string::npos) << bad;
    if (std::string(bad).find("DOCTYPE") == std::string::npos) {
      EXPECT_TRUE(p.empty()) << bad;
    }
  }
}

TEST(XMPPacket, Dates) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"D:20240115103000+01'00'", "2024-01-15T10:30:00+01:00"},
      {"D:20240115103000Z", "2024-01-15T10:30:00Z"},
      {"D:20240115103000-05'30", "2024-01-15T10:30:00-05:30"},
      {"D:2024", "2024"},
      {"D:202401", "2024-01"},
      {"D:20240115", "2024-01-15"},
      {"D:2024011510", "2024-01-15T10:00"},
      {"D:202401151030", "2024-01-15T10:30"},
      {"2024-01-15", "2024-01-15"},
  };
  for (const auto& [pdf, xmp] : cases) EXPECT_EQ(TXMPMetadata::PDFDateToXMP(pdf), xmp) << pdf;
}

TEST(DocumentInfo, EntriesAndTheirMirror) {
  // No Info: a read adds an empty one.
  {
    TPDFDocument doc;
    TMemoryStream in(File(""));
    ASSERT_EQ(doc.LoadFromStream(in, u""), 0);
    EXPECT_EQ(doc.GetInfoText("Title"), u"");
    EXPECT_NE(PDFObjectAs<TPDFDictionary>(doc.Trailer->GetValue("Info", true)), nullptr);
  }
  // A string entry changes in place; the packet follows; dc:subject goes to
  // the packet only; text outside PDFDocEncoding is stored as UTF-16.
  TPDFDocument doc;
  TMemoryStream in(File("<< /Title (Old) /Author <FEFF00C4006E006E> /Keywords 5 0 R >>",
                        "/Metadata 6 0 R", Stream("k1 k2", "")));
  ASSERT_EQ(doc.LoadFromStream(in, u""), 0);
  EXPECT_EQ(doc.GetInfoText("Author"), u"\u00C4nn");
  EXPECT_EQ(doc.GetInfoRaw("Keywords"), "k1 k2");
  auto* title = PDFObjectAs<TPDFString>(doc.GetInfoDictionary()->GetValue("Title", true));
  ASSERT_NE(title, nullptr);
  doc.SetInfoText("Title", u"New \u0416");
  EXPECT_EQ(PDFObjectAs<TPDFString>(doc.GetInfoDictionary()->GetValue("Title", true)), title);
  EXPECT_EQ(doc.GetInfoText("Title"), u"New \u0416");
  doc.SetInfoText("Keywords", u"k3");
  EXPECT_EQ(doc.GetInfoRaw("Keywords"), "k3");
  doc.SetInfoText("dc:subject", u"topic");
  EXPECT_EQ(doc.GetInfoRaw("dc:subject"), "");
  ASSERT_TRUE(doc.XMP);
  const std::string p = doc.XMP->SavePacket();
  EXPECT_NE(p.find("New \xD0\x96"), std::string::npos) << p;
  EXPECT_NE(p.find("<rdf:li>topic</rdf:li>"), std::string::npos) << p;
  EXPECT_NE(p.find("<pdf:Keywords>k3</pdf:Keywords>"), std::string::npos) << p;
}

TEST(DocumentInfo, MetadataStream) {
  for (const char* subtypeKey : {"/Subtype", "/SubType"}) {
    TPDFDocument doc;
    TMemoryStream in(File("<< >>", "/Metadata 5 0 R",
                          Stream(kPacket, std::string(" /Type /Metadata ") + subtypeKey + " /XML")));
    ASSERT_EQ(doc.LoadFromStream(in, u""), 0);
    EXPECT_EQ(doc.GetMetadataText(), kPacket) << subtypeKey;
    // Loaded into the packet on the first change.
    doc.SetInfoText("Title", u"T");
    EXPECT_NE(doc.XMP->SavePacket().find("<dc:rights>kept</dc:rights>"), std::string::npos);
  }
  TPDFDocument doc;
  TMemoryStream in(File("<< >>", "/Metadata 5 0 R", Stream(kPacket, " /Type /Metadata /Subtype /Other")));
  ASSERT_EQ(doc.LoadFromStream(in, u""), 0);
  EXPECT_EQ(doc.GetMetadataText(), "");
}

TEST(DocumentInfo, ApiDates) {
  const std::vector<std::pair<std::string, std::u16string>> cases = {
      {"(D:20240115)", u"D:20240115000000-00'00'"},
      {"(D:2024)", u"D:20240101000000-00'00'"},
      {"(20240115103000+01'00')", u"D:20240115103000+01'00'"},
      {"(D:20240115103000+01'00')", u"D:20240115103000+01'00'"},
      {"(D:20240115103000Z)", u"D:20240115103000Z00'00'"},
      {"()", u""},
      {"(D:2)", u""},
  };
  for (const auto& [value, want] : cases) {
    TMemoryStream in(File("<< /CreationDate " + value + " /Title (T) >>"));
    TOrvantaPDFLibrary1111 api;
    ASSERT_EQ(api.OpenDocumentStream(in, u""), 1);
    EXPECT_EQ(api.GetDocInfoItem(7), want) << value;
    EXPECT_EQ(api.TakeErrorCode(), want.empty() ? 999 : 0) << value;
    EXPECT_EQ(api.GetDocInfoItem(8), u"");  // missing
    EXPECT_EQ(api.TakeErrorCode(), 999);
    EXPECT_EQ(api.GetDocInfoItem(2), u"T");
    EXPECT_EQ(api.GetDocInfoItem(0), u"1.4");
    EXPECT_EQ(api.GetDocInfoItem(9), u"");
  }
}

}  // namespace
