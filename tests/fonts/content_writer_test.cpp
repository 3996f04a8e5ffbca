// SPDX-License-Identifier: Apache-2.0
// The page content writer: the operators it writes, the text objects it
// continues, the spaced and kerned forms of text, and how pages take what it
// writes (the API's font and text calls included).
#include <gtest/gtest.h>

#include <string>

#include "api/Kestrel.h"
#include "core/CMap.h"
#include "core/Document.h"
#include "core/Objects.h"
#include "fonts/Font.h"
#include "fonts/PageContentWriter.h"
#include "platform/Stream.h"
#include "tests/common/TestPdfWriter.h"

namespace {

// A standard font under a resource name of our choosing.
struct Helvetica {
  Helvetica() {
    doc.InitBlankDocument();
    font.SetupStandardFont("Helvetica", 5);
  }
  TPDFDocument doc;
  TPDFFont font{doc.Store.get(), "F1"};
};

// A two-byte font (codes are the UTF-16 units) without a program.
struct TwoByteFont {
  TwoByteFont() {
    doc.InitBlankDocument();
    font.Kind = 9;
    font.CodeMap->SetIdentity();
    font.Reference = doc.Store->NewIndRef(40, 0);
  }
  TPDFDocument doc;
  TPDFFont font{doc.Store.get(), "F2"};
};

TEST(ContentWriter, FirstTextRepeatsTheStateAndLaterTextContinuesTheObject) {
  Helvetica h;
  TPDFPainter p;
  p.SetFont(&h.font, 12);
  p.DrawText(u"Hi", 72, 720);
  EXPECT_EQ(p.GetContentText(),
            "0 Tr\n/F1 12 Tf\n0 0 0 rg\n100 Tz\n0 Ts\n0 Tw 0 Tc\nBT\n1 0 0 1 72 720 Tm\n(Hi)Tj\nET\n");
  // Nothing pending in between: the same text object goes on.
  p.DrawText(u"Yo", 72, 700);
  EXPECT_EQ(p.GetContentText(),
            "0 Tr\n/F1 12 Tf\n0 0 0 rg\n100 Tz\n0 Ts\n0 Tw 0 Tc\nBT\n1 0 0 1 72 720 Tm\n(Hi)Tj\n"
            "1 0 0 1 72 700 Tm\n(Yo)Tj\nET\n");
  // A new size goes before a new text object; the render mode is not repeated.
  p.SetFont(&h.font, 0);
  p.DrawText(u"(a\\b)\u00e9", 10.5, 0.00001);
  EXPECT_EQ(p.GetContentText().substr(p.GetContentText().find("(Yo)Tj\nET\n") + 10),
            "/F1 1 Tf\n0 0 0 rg\nBT\n1 0 0 1 10.5 0 Tm\n(\\(a\\\\b\\)\xe9)Tj\nET\n");
}

TEST(ContentWriter, NumbersBuffersAndPaths) {
  TPDFPainter p;
  const std::pair<double, const char*> numbers[] = {
      {0.5, "0.5 "}, {72, "72 "}, {1.0 / 3, "0.3333 "}, {-0.5, "-0.5 "}, {0.00001, "0 "}, {2.00005, "2 "}};
  for (const auto& [value, text] : numbers) EXPECT_EQ(p.FormatNumber(value), text) << value;

  EXPECT_EQ(p.GetContentText(), "\n");
  p.LoadContentText("q");
  EXPECT_EQ(p.GetContentText(), "q \n");
  p.LoadContentText("");
  p.DrawRectangle(false, false, 10, 100, 50, 20);
  EXPECT_EQ(p.GetContentText(), "0 0 0 RG\n1 1 1 rg\n1 w\n[] 0 d\n10 80 50 20 re\nn\n");
  p.SetLineWidth(-0.75);
  p.SetDash(3, 0.05);
  p.DrawLine(10, 20, 30, 20);
  EXPECT_NE(p.GetContentText().find("10 M 0.75 w 0 J 0 j\n[] 0 d\n10 20 m 30 20 l S\n"), std::string::npos)
      << p.GetContentText();
  p.SetDash(3, 2);
  p.DrawLine(0, 0, 1, 1);
  EXPECT_NE(p.GetContentText().find("[ 3 2 ] 0 d\n0 0 m 1 1 l S\n"), std::string::npos);
}

TEST(ContentWriter, SpacedTextAdjustsOnlyWholeBlankCodes) {
  TwoByteFont f;
  TPDFPainter p;
  p.SetFont(&f.font, 10);
  p.WordSpacing = 2;  // 200 thousandths of the size
  // U+0100 U+2041 puts the bytes 00 20 at an odd offset: not a blank.
  p.DrawText(u"a b\u0100\u2041", 0, 0);
  const std::string text = p.GetContentText();
  static const char kExpected[] = "[(\0a\0 )-200(\0b\x01\0\x20\x41)]TJ\n";
  EXPECT_NE(text.find(std::string(kExpected, sizeof kExpected - 1)), std::string::npos) << text;
}

TEST(ContentWriter, KernedTextGoesThroughTheFontsCodes) {
  Helvetica h;
  h.font.KerningPairs.push_back({0x41u * 65536 + 0x56, -80});  // A V
  h.font.KerningPairs.push_back({0x56u * 65536 + 0x80, 30});   // V Euro (0x80 in WinAnsiEncoding)
  TPDFPainter p;
  p.SetFont(&h.font, 12);
  p.Kerning = true;
  p.DrawText(u"AV\u20ac", 0, 0);
  EXPECT_NE(p.GetContentText().find("[(A)\n-80 (V)\n30 (\x80)] TJ\nET\n"), std::string::npos) << p.GetContentText();
  // The font lists no pair: one string.
  h.font.KerningPairs.clear();
  p.DrawText(u"AV", 0, 0);
  EXPECT_NE(p.GetContentText().find("[(AV)] TJ\n"), std::string::npos);
}

TEST(ContentWriter, AlignmentDecorationAndHighlightUseTheWidth) {
  Helvetica h;
  TPDFPainter p;
  p.SetFont(&h.font, 10);
  // "AA" is 2 x 667 / 1000 x 10 = 13.34 wide.
  p.Alignment = 2;
  p.DecorationKind = 1;
  p.HighlightKind = 1;
  p.DrawText(u"AA", 100, 50);
  const std::string text = p.GetContentText();
  EXPECT_NE(text.find("0.5 0.5 0.5 rg\n1 w\n[] 0 d\n86.16 47.75 14.34 11.56 re\nf\n"), std::string::npos) << text;
  EXPECT_NE(text.find("1 0 0 1 86.66 50 Tm\n"), std::string::npos) << text;
  EXPECT_NE(text.find("0 0 0 RG\n10 M 0.625 w 0 J 0 j\n[] 0 d\n86.66 48.75 m 100 48.75 l S\n"), std::string::npos)
      << text;
}

TEST(ContentWriter, FontWithoutDictionaryIsRefused) {
  TPDFDocument doc;
  doc.InitBlankDocument();
  TPDFFont font(doc.Store.get(), "F9");  // as a failed embedding leaves it
  TPDFPainter p;
  p.SetFont(&font, 12);
  EXPECT_EQ(p.Font, nullptr);
  EXPECT_EQ(p.FontSize, 0);
}

// ---------------------------------------------------------------------------
// Pages and the API

std::string Contents(TPDFDocument& doc) {
  std::string all;
  auto* array = PDFObjectAs<TPDFArray>(doc.PageTree->SelectedPage->GetValue("Contents", true));
  for (int32_t i = 0; array && i < array->GetCount(); ++i) {
    auto* ref = PDFObjectAs<TPDFIndRef>(array->GetItem(i));
    auto* stream = PDFObjectAs<TPDFStream>(ref ? ref->Resolve() : array->GetItem(i));
    all += "[" + (stream ? stream->GetDecodedData() : std::string("?")) + "]";
  }
  return all;
}

TEST(ContentWriterPages, BlankPageTakesTheTextAsIs) {
  TOrvantaPDFLibrary1111 api;
  EXPECT_EQ(api.WriteTextAt(200, 660, u""), 1);
  EXPECT_TRUE(api.SelectedDocument->Fonts.empty());
  EXPECT_EQ(api.GetActiveFontHandle(), 0);
  EXPECT_EQ(api.WriteTextAt(200, 660, u"This is a sample PDF document.\u0416"), 1);
  ASSERT_EQ(api.SelectedDocument->Fonts.size(), 1u);
  const std::string name = api.SelectedDocument->Fonts[0]->ResourceName;
  EXPECT_EQ(name.size(), 16u);
  EXPECT_EQ(name.rfind("KestrelF", 0), 0u);
  EXPECT_EQ(Contents(*api.SelectedDocument),
            "[0 Tr\n/" + name + " 12 Tf\n0 0 0 rg\n100 Tz\n0 Ts\n0 Tw 0 Tc\nBT\n1 0 0 1 200 660 Tm\n"
            "(This is a sample PDF document.)Tj\nET\n]");
  auto* resources = api.SelectedDocument->PageTree->GetResources();
  EXPECT_NE(resources->AsString().find("/" + name + " "), std::string::npos) << resources->AsString();
  EXPECT_EQ(api.GetActiveFontSize(), 12);
}

TEST(ContentWriterPages, OwnContentIsBracketedOnceWhenFirstWritten) {
  const std::string pdf = AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
      TestStreamObject("", "2 0 0 2 0 0 cm"),
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
  });
  TOrvantaPDFLibrary1111 api;
  TMemoryStream stream(pdf);
  ASSERT_EQ(api.OpenDocumentStream(stream, u""), 1);
  ASSERT_EQ(api.ActivatePage(1), 1);
  EXPECT_EQ(Contents(*api.SelectedDocument), "[2 0 0 2 0 0 cm][]");  // selecting changes no content
  ASSERT_NE(api.AddStandardFontByIndex(8), 0);
  ASSERT_EQ(api.ApplyFontSize(20), 1);
  api.WriteTextAt(100, 100, u"one");
  api.WriteTextAt(100, 80, u"two");
  const std::string contents = Contents(*api.SelectedDocument);
  EXPECT_EQ(contents.rfind("[q\n][2 0 0 2 0 0 cm][Q\n0 Tr\n/", 0), 0u) << contents;
  EXPECT_NE(contents.find("(one)Tj\n1 0 0 1 100 80 Tm\n(two)Tj\nET\n]"), std::string::npos) << contents;

  // Page 2 gets the font at the size in use, with no bracket (it has no content).
  ASSERT_EQ(api.ActivatePage(2), 1);
  EXPECT_EQ(api.GetActiveFontSize(), 20);
  api.WriteTextAt(10, 10, u"x");
  EXPECT_EQ(Contents(*api.SelectedDocument).rfind("[0 Tr\n/", 0), 0u) << Contents(*api.SelectedDocument);
  EXPECT_NE(Contents(*api.SelectedDocument).find(" 20 Tf\n"), std::string::npos);

  // Back on page 1 the writer continues the tagged stream behind the bracket.
  ASSERT_EQ(api.ActivatePage(1), 1);
  api.WriteTextAt(100, 60, u"three");
  const std::string again = Contents(*api.SelectedDocument);
  EXPECT_EQ(again.rfind("[q\n][q\n][2 0 0 2 0 0 cm][Q\nQ\n0 Tr\n", 0), 0u) << again;
  EXPECT_NE(again.find("(three)Tj\nET\n]"), std::string::npos);
}

TEST(ContentWriterPages, FontCallsRefuseWhatIsNoFontOfTheDocument) {
  TOrvantaPDFLibrary1111 api;
  EXPECT_EQ(api.AddStandardFontByIndex(14), 0);
  EXPECT_EQ(api.AddStandardFontByIndex(-1), 0);
  const int32_t doc = api.ObjectToHandle(api.SelectedDocument);
  EXPECT_EQ(api.ActivateFont(doc), 0);
  EXPECT_EQ(api.ActivateFont(0), 0);
  const int32_t courier = api.AddStandardFontByIndex(0);
  ASSERT_NE(courier, 0);
  EXPECT_EQ(api.GetActiveFontHandle(), courier);
  // A font without a dictionary (a failed embedding) is never set.
  auto orphan = std::make_unique<TPDFFont>(api.SelectedDocument->Store.get(), "KestrelF00000000");
  const int32_t orphanHandle = api.ObjectToHandle(orphan.get());
  api.SelectedDocument->Fonts.push_back(std::move(orphan));
  EXPECT_EQ(api.ActivateFont(orphanHandle), 0);
  EXPECT_EQ(api.GetActiveFontHandle(), courier);
  EXPECT_EQ(api.ApplyFontSize(-3), 1);
  EXPECT_EQ(api.GetActiveFontSize(), 1);
}

}  // namespace
