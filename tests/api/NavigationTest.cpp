// SPDX-License-Identifier: Apache-2.0
// Finding and following through the API object: a page's words and the
// text found on it (as copying reads it), a page's links with their targets,
// and the outline with its titles, counts, loops and broken items.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "platform/Stream.h"
#include "tests/common/TestPdfWriter.h"

namespace {

std::string Hex(const std::u16string& text) {
  static const char* digits = "0123456789ABCDEF";
  std::string out = "<";
  for (char16_t c : text)
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(c >> shift) & 15];
  return out + ">";
}

// Three pages. Page 1 shows text in Helvetica (F1), a composite font whose
// codes are their own Unicode values (F2) and Helvetica whose byte 0xAD is
// the fi ligature (F3), and holds the links. Page 2 is turned a quarter with
// a crop box that starts at (100, 200). The outline and the named
// destinations lead to all three.
std::string NavigationFile(const std::string& content, const std::string& outlineFirst = "20 0 R") {
  const std::string identity =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "1 beginbfrange <0000> <FFFF> <0000> endbfrange\nendcmap end end";
  const std::string ligature =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "1 beginbfchar <AD> <FB01> endbfchar\n1 beginbfrange <20> <7E> <0020> endbfrange\nendcmap end end";
  return AssembleTestPDF({
      // 1-4: catalog, pages, page 1, its content.
      "<< /Type /Catalog /Pages 2 0 R /Outlines 19 0 R /Dests << /old [3 0 R /Fit] >> "
      "/Names << /Dests 27 0 R >> >>",
      "<< /Type /Pages /Kids [3 0 R 13 0 R 14 0 R] /Count 3 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [6 0 R 7 0 R 8 0 R 9 0 R "
      "10 0 R 11 0 R 12 0 R 30 0 R] /Resources << /Font << /F1 5 0 R /F2 15 0 R /F3 17 0 R >> >> >>",
      TestStreamObject("", content),
      // 5: Helvetica.
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      // 6-12: links; 30 a link whose rectangle is no rectangle.
      "<< /Type /Annot /Subtype /Link /Rect [172 720 72 700] /Dest [13 0 R /XYZ 150 250 2] >>",
      "<< /Type /Annot /Subtype /Link /Rect [72 600 172 620] /A << /S /GoTo /D (chapter) >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [72 500 172 520] /A << /S /URI /URI (https://example.org/a\\nb) >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [72 400 172 420] /A << /S /GoToR /F (other.pdf) /D [4 /Fit] >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [72 300 172 320] /A << /S /Launch /F << /UF (tool.sh) >> >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [72 200 172 220] /A << /S /JavaScript /JS (app.alert(1)) >> >>",
      "<< /Type /Annot /Subtype /Widget /Rect [72 100 172 120] /A << /S /GoTo /D [3 0 R /Fit] >> >>",
      // 13, 14: pages 2 and 3.
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [100 200 500 700] /Rotate 90 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
      // 15, 16: the composite font and its CID font; 17, 18: the ligature font.
      "<< /Type /Font /Subtype /Type0 /BaseFont /Comp /Encoding /Identity-H /DescendantFonts [16 0 R] "
      "/ToUnicode 26 0 R >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Comp "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 1000 >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 18 0 R >>",
      TestStreamObject("", ligature),
      // 19: the outline root; 20-25 its items.
      "<< /Type /Outlines /First " + outlineFirst + " /Count 4 >>",
      // "\x80" is a bullet in PDFDocEncoding.
      "<< /Title (\x80 Start) /Parent 19 0 R /Next 21 0 R /First 22 0 R /Count 2 /Dest [3 0 R /XYZ null 700 0] >>",
      "<< /Title <FEFF00C9007400E9> /Parent 19 0 R /Prev 20 0 R /Next 25 0 R /First 24 0 R /Count -1 "
      "/A << /S /GoTo /D /old >> >>",
      "<< /Title (Named) /Parent 20 0 R /Next 23 0 R /Dest (chapter) >>",
      // A broken sibling link: /Next is a number; and its child loops to its parent.
      "<< /Title (Address) /Parent 20 0 R /Next 7 /First 20 0 R /A << /S /URI /URI (https://example.org) >> >>",
      "<< /Title (Script) /Parent 21 0 R /A << /S /JavaScript /JS (1) >> >>",
      // The last top item loops back to the first.
      "<< /Title (Nowhere) /Parent 19 0 R /Next 20 0 R /Dest [99 0 R /Fit] >>",
      TestStreamObject("", identity),
      // 27-29: the name tree, one level of kids.
      "<< /Kids [28 0 R 29 0 R] >>",
      "<< /Limits [(a) (c)] /Names [(a) [14 0 R /Fit] (chapter) << /D [14 0 R /FitH 500] >>] >>",
      "<< /Limits [(d) (z)] /Names [(zz) [3 0 R /Fit]] /Kids [27 0 R] >>",
      "<< /Type /Annot /Subtype /Link /Rect [72 50 (x) 60] /Dest [3 0 R /Fit] >>",
  });
}

struct Loaded {
  explicit Loaded(const std::string& bytes) {
    TMemoryStream stream(bytes);
    ok = api.OpenDocumentStream(stream, u"") == 1;
    api.ChooseOriginCorner(TKestrel::kCornerTopLeft);
  }
  TOrvantaPDFLibrary1111 api;
  bool ok = false;
};

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 128 ? char(c) : '?';
  return out;
}

TEST(Navigation, OutlineItemsKeepTheirOrderTitlesCountsAndTargets) {
  Loaded doc(NavigationFile(""));
  ASSERT_TRUE(doc.ok);
  std::vector<TKestrelOutlineItem> items;
  ASSERT_EQ(doc.api.GetOutlineItems(items), 6);
  struct Want {
    int depth;
    std::u16string title;
    int count;
    bool children;
    TKestrelTarget::TKind kind;
    int page;
  };
  const std::vector<Want> want = {
      {0, u"\u2022 Start", 2, true, TKestrelTarget::kPage, 1},
      {1, u"Named", 0, false, TKestrelTarget::kPage, 3},
      // Its child leads back to the first item: it is not read again.
      {1, u"Address", 0, false, TKestrelTarget::kUri, 0},
      {0, u"\u00C9t\u00E9", -1, true, TKestrelTarget::kPage, 1},
      {1, u"Script", 0, false, TKestrelTarget::kOtherAction, 0},
      // A page that is none; its /Next leads back to the first item.
      {0, u"Nowhere", 0, false, TKestrelTarget::kNone, 0},
  };
  ASSERT_EQ(items.size(), want.size());
  for (size_t i = 0; i < want.size() && i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].Depth, want[i].depth);
    EXPECT_EQ(items[i].Title, want[i].title);
    EXPECT_EQ(items[i].Count, want[i].count);
    EXPECT_EQ(items[i].HasChildren, want[i].children);
    EXPECT_EQ(items[i].Target.Kind, want[i].kind);
    EXPECT_EQ(items[i].Target.Page, want[i].page);
  }
  // The first item's position: y 700 from the bottom is 92 from the top;
  // its x is kept (null).
  EXPECT_TRUE(std::isnan(items[0].Target.X));
  EXPECT_DOUBLE_EQ(items[0].Target.Y, 92);
  EXPECT_EQ(items[1].Target.View, "FitH");
  EXPECT_EQ(Narrow(items[2].Target.Text), "https://example.org");
  EXPECT_EQ(Narrow(items[4].Target.Text), "JavaScript");
}

TEST(Navigation, OutlineWithoutItemsIsEmpty) {
  std::vector<TKestrelOutlineItem> items;
  Loaded without(NavigationFile("", "null"));
  EXPECT_EQ(without.api.GetOutlineItems(items), 0);
  Loaded broken(NavigationFile("", "(text)"));
  EXPECT_EQ(broken.api.GetOutlineItems(items), 0);
}

TEST(Navigation, LinksGiveTheirBoxesOnTheDrawnPageAndTheirTargets) {
  Loaded doc(NavigationFile(""));
  ASSERT_TRUE(doc.ok);
  std::vector<TKestrelLink> links;
  ASSERT_EQ(doc.api.GetPageLinks(1, links), 1);
  // The widget and the link without a rectangle are left out.
  ASSERT_EQ(links.size(), 6u);
  EXPECT_DOUBLE_EQ(links[0].Box.X, 72);
  EXPECT_DOUBLE_EQ(links[0].Box.Y, 72);
  EXPECT_DOUBLE_EQ(links[0].Box.Width, 100);
  EXPECT_DOUBLE_EQ(links[0].Box.Height, 20);
  struct Want {
    TKestrelTarget::TKind kind;
    int page;
    const char* text;
  };
  const std::vector<Want> want = {
      {TKestrelTarget::kPage, 2, ""},
      {TKestrelTarget::kPage, 3, ""},
      // Control characters never reach the caller.
      {TKestrelTarget::kUri, 0, "https://example.org/ab"},
      {TKestrelTarget::kOtherFile, 5, "other.pdf"},
      {TKestrelTarget::kLaunch, 0, "tool.sh"},
      {TKestrelTarget::kOtherAction, 0, "JavaScript"},
  };
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(links[i].Target.Kind, want[i].kind);
    EXPECT_EQ(links[i].Target.Page, want[i].page);
    EXPECT_EQ(Narrow(links[i].Target.Text), want[i].text);
  }
  // Page 2 is cropped to (100, 200)-(500, 700) and turned a quarter
  // clockwise: its point (150, 250) stands 50 from the left and 50 from the
  // top of the page as drawn.
  EXPECT_DOUBLE_EQ(links[0].Target.X, 50);
  EXPECT_DOUBLE_EQ(links[0].Target.Y, 50);
  EXPECT_DOUBLE_EQ(links[0].Target.Zoom, 2);
  EXPECT_TRUE(std::isnan(links[1].Target.X));
  EXPECT_DOUBLE_EQ(links[1].Target.Y, 292);
  // In inches from the bottom-left corner.
  doc.api.ChooseUnits(TKestrel::kUnitInches);
  doc.api.ChooseOriginCorner(TKestrel::kCornerBottomLeft);
  doc.api.GetPageLinks(1, links);
  EXPECT_DOUBLE_EQ(links[0].Box.X, 1);
  EXPECT_DOUBLE_EQ(links[0].Box.Y, 700.0 / 72);
  EXPECT_EQ(doc.api.GetPageLinks(4, links), 0);
  EXPECT_EQ(doc.api.GetPageLinks(2, links), 1);
  EXPECT_TRUE(links.empty());
}

TEST(Navigation, FindFollowsTheTextAsCopyingReadsIt) {
  const std::string content =
      "BT /F1 10 Tf 72 700 Td (Hello World, a long exam-) Tj 0 -14 Td (ple of text.) Tj ET\n"
      "BT /F2 10 Tf 72 600 Td " + Hex(u"\u6771\u4EAC\u90FD") + " Tj 0 -14 Td " + Hex(u"\u5927\u962A") + " Tj ET\n"
      "BT /F3 10 Tf 72 500 Td (the \255le here) Tj ET\n"
      "BT /F2 10 Tf 72 400 Td " + Hex(u"\u05DD\u05D5\u05DC\u05E9") + " Tj ET\n";
  Loaded doc(NavigationFile(content));
  ASSERT_TRUE(doc.ok);
  struct Case {
    std::u16string what;
    int32_t options;
    size_t matches;
    size_t parts;  // of the first match
  };
  const std::vector<Case> cases = {
      {u"hello", 0, 1, 1},
      {u"  HELLO   world ", 0, 1, 1},
      {u"wor", 0, 1, 1},
      {u"wor", TKestrel::kFindWholeWords, 0, 0},
      {u"world", TKestrel::kFindWholeWords, 1, 1},
      // Broken at the line's end: found whole, or with its hyphen.
      {u"example", 0, 1, 2},
      {u"exam-ple", 0, 1, 2},
      {u"example of", TKestrel::kFindWholeWords, 1, 2},
      // A line break is a space between Latin words, nothing between ideographs.
      {u"exam- ple", 0, 0, 0},
      {u"\u90FD\u5927\u962A", 0, 1, 2},
      {u"\u4EAC", TKestrel::kFindWholeWords, 1, 1},
      {u"file", 0, 1, 1},
      {u"\u05E9\u05DC\u05D5\u05DD", 0, 1, 1},
      {u"e", 0, 8, 1},
      {u"nowhere", 0, 0, 0},
  };
  std::vector<TKestrelTextMatch> matches;
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.what));
    ASSERT_EQ(doc.api.FindPageText(1, c.what, c.options, matches), 1);
    ASSERT_EQ(matches.size(), c.matches);
    if (c.matches > 0) {
      EXPECT_EQ(matches[0].Parts.size(), c.parts);
    }
  }
  // Nothing to find, or no such page.
  EXPECT_EQ(doc.api.FindPageText(1, u"  ", 0, matches), 0);
  EXPECT_EQ(doc.api.FindPageText(9, u"hello", 0, matches), 0);

  // The box of "Hello": from x 72 as wide as Helvetica draws it, around the
  // baseline 92 points below the top.
  doc.api.FindPageText(1, u"hello", 0, matches);
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_NEAR(matches[0].Box.X, 72, 0.01);
  EXPECT_NEAR(matches[0].Box.Width, 22.78, 0.05);
  EXPECT_LT(matches[0].Box.Y, 92);
  EXPECT_GT(matches[0].Box.Y + matches[0].Box.Height, 92);
  EXPECT_EQ(matches[0].Page, 1);
}

// The numbers of a page's links and matches of "e" and of the outline's
// targets, unset ones as -1, in the unit and corner given with the calls or,
// when chosen is set, those chosen for the document.
std::vector<double> PlacedNumbers(TKestrel& api, int32_t units, int32_t corner, bool chosen) {
  std::vector<TKestrelLink> links;
  std::vector<TKestrelTextMatch> matches;
  std::vector<TKestrelOutlineItem> items;
  if (chosen) {
    api.ChooseUnits(units);
    api.ChooseOriginCorner(corner);
    api.GetPageLinks(1, links);
    api.FindPageText(1, u"e", 0, matches);
    api.GetOutlineItems(items);
  } else {
    api.GetPageLinks(1, links, units, corner);
    api.FindPageText(1, u"e", 0, matches, units, corner);
    api.GetOutlineItems(items, units, corner);
  }
  std::vector<double> numbers;
  auto box = [&](const TKestrelRect& r) { numbers.insert(numbers.end(), {r.X, r.Y, r.Width, r.Height}); };
  auto target = [&](const TKestrelTarget& t) {
    for (double v : {t.X, t.Y}) numbers.push_back(std::isnan(v) ? -1 : v);
    box(t.Area);
  };
  for (const TKestrelLink& link : links) {
    box(link.Box);
    target(link.Target);
  }
  for (const TKestrelTextMatch& match : matches) {
    box(match.Box);
    for (const TKestrelRect& part : match.Parts) box(part);
  }
  for (const TKestrelOutlineItem& item : items) target(item.Target);
  return numbers;
}

TEST(Navigation, UnitAndCornerGivenWithTheCallsLeaveTheChosenOnes) {
  Loaded doc(NavigationFile("BT /F1 10 Tf 72 700 Td (Hello there) Tj 0 -14 Td (and here) Tj ET\n"));
  ASSERT_TRUE(doc.ok);
  const std::vector<double> pointsTopLeft =
      PlacedNumbers(doc.api, TKestrel::kUnitPoints, TKestrel::kCornerTopLeft, false);
  ASSERT_GT(pointsTopLeft.size(), 40u);
  const std::pair<int32_t, int32_t> measures[] = {{TKestrel::kUnitInches, TKestrel::kCornerTopLeft},
                                                  {TKestrel::kUnitMillimetres, TKestrel::kCornerBottomRight},
                                                  {TKestrel::kUnitPoints, TKestrel::kCornerTopRight},
                                                  {7, 9}};
  for (const auto& [units, corner] : measures) {
    SCOPED_TRACE(units * 10 + corner);
    // Points from the top-left corner chosen, as Loaded leaves them.
    doc.api.ChooseUnits(TKestrel::kUnitPoints);
    doc.api.ChooseOriginCorner(TKestrel::kCornerTopLeft);
    const std::vector<double> given = PlacedNumbers(doc.api, units, corner, false);
    EXPECT_DOUBLE_EQ(doc.api.GetActivePageWidth(), 612);
    EXPECT_EQ(PlacedNumbers(doc.api, TKestrel::kUnitPoints, TKestrel::kCornerTopLeft, false), pointsTopLeft);
    EXPECT_EQ(given, PlacedNumbers(doc.api, units, corner, true));
  }
  // The page size in a unit given, whatever unit is chosen.
  doc.api.ChooseUnits(TKestrel::kUnitMillimetres);
  EXPECT_DOUBLE_EQ(doc.api.GetActivePageWidth(TKestrel::kUnitInches), 8.5);
  EXPECT_DOUBLE_EQ(doc.api.GetActivePageHeight(TKestrel::kUnitPoints), 792);
  EXPECT_DOUBLE_EQ(doc.api.GetActivePageWidth(), 612 * 25.4 / 72);
}

TEST(Navigation, WordsAreThoseOfThePlainText) {
  Loaded doc(NavigationFile("BT /F1 10 Tf 72 700 Td (one  two) Tj 0 -14 Td (three) Tj ET\n"
                            "BT /F2 10 Tf 72 600 Td " + Hex(u"\u6771\u4EAC") + " Tj ET\n"));
  std::vector<TKestrelWord> words;
  ASSERT_EQ(doc.api.GetPageWords(1, words), 1);
  std::vector<std::u16string> texts;
  for (const TKestrelWord& w : words) texts.push_back(w.Text);
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"one", u"two", u"three", u"\u6771", u"\u4EAC"}));
  ASSERT_EQ(words.size(), 5u);
  EXPECT_EQ(words[2].Line, 1);
  EXPECT_LT(words[0].Box.X + words[0].Box.Width, words[1].Box.X);
  EXPECT_EQ(doc.api.GetPageWords(0, words), 0);
}

// A name tree whose nodes each list the next one twice, as deep as a tree
// may go: every node is read once, so a name in its last leaf is found and
// a name it lacks is looked for in bounded time (read path by path, the
// tree would take 2^64 visits).
TEST(Navigation, NameTreeOfSharedNodesIsReadOnce) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R /Names << /Dests 7 0 R >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
      "<< /Type /Outlines /First 5 0 R >>",
      "<< /Title (Deep) /Parent 4 0 R /Next 6 0 R /Dest (deep) >>",
      "<< /Title (Absent) /Parent 4 0 R /Prev 5 0 R /Dest (absent) >>",
  };
  const int levels = TPDFLinkResolver::kMaxNameTreeDepth;
  for (int level = 0; level < levels; ++level) {
    const std::string next = std::to_string(objects.size() + 2) + " 0 R";
    objects.push_back("<< /Kids [" + next + " " + next + "] >>");
  }
  objects.push_back("<< /Names [(deep) [3 0 R /FitH 150]] >>");
  Loaded doc(AssembleTestPDF(objects));
  ASSERT_TRUE(doc.ok);
  std::vector<TKestrelOutlineItem> items;
  ASSERT_EQ(doc.api.GetOutlineItems(items), 2);
  EXPECT_EQ(items[0].Target.Kind, TKestrelTarget::kPage);
  EXPECT_EQ(items[0].Target.View, "FitH");
  EXPECT_EQ(items[1].Target.Kind, TKestrelTarget::kNone);
}

}  // namespace
