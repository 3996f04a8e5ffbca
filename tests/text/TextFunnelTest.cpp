// SPDX-License-Identifier: Apache-2.0
// The text funnel on runs given directly: how runs merge into blocks (word
// gaps, continuations, baselines, colours, the match switch, the area), what
// each writer makes of the blocks, and that damaged input stays bounded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/TextFunnel.h"

namespace {

const TPDFMatrix kIdentity = TPDFMatrix::Identity();

struct TRunSpec {
  std::u16string text;
  double x, y, width;
  std::string color = "#000000";
};

// A run with equally wide characters, 10 points high, at font size 10.
void Add(TPDFTextFunnel& f, const TRunSpec& r) {
  std::vector<double> pos;
  for (size_t i = 0; i < r.text.size(); ++i) pos.push_back(r.x + r.width * double(i) / double(r.text.size()));
  f.AddText(kIdentity, r.text, pos, r.x, r.y, r.width, 10, 10, "Helv", {r.color, {0, 0, 0}});
}

std::u16string Plain(TPDFTextFunnel& f) {
  std::u16string t;
  f.GetPlainText(t);
  return t;
}

TEST(TextFunnel, MergesRunsIntoBlocks) {
  struct Case {
    const char* name;
    std::vector<TRunSpec> runs;
    bool wordGaps;
    bool acrossColors;
    std::u16string plain;
  };
  const std::vector<Case> cases = {
      {"word gap of 3 points", {{u"Hello", 0, 0, 25}, {u"World", 28, 0, 25}}, false, false, u"Hello World\r\n"},
      {"word gap with words apart", {{u"Hello", 0, 0, 25}, {u"World", 28, 0, 25}}, true, false, u"Hello\r\nWorld\r\n"},
      {"close gap of 1 point", {{u"Hello", 0, 0, 25}, {u"World", 26, 0, 25}}, false, false, u"HelloWorld\r\n"},
      {"close gap, words apart", {{u"Hello", 0, 0, 25}, {u"World", 26, 0, 25}}, true, false, u"HelloWorld\r\n"},
      {"start on the baseline", {{u"Hello", 0, 0, 25}, {u"X", 10, 0, 5}}, false, false, u"HelloX\r\n"},
      {"baselines 2 apart", {{u"Hello", 0, 0, 25}, {u"World", 28, 2, 25}}, false, false, u"Hello\r\nWorld\r\n"},
      {"another colour", {{u"Hello", 0, 0, 25}, {u"World", 28, 0, 25, "#FF0000"}}, false, false,
       u"Hello\r\nWorld\r\n"},
      {"another colour merged", {{u"Hello", 0, 0, 25}, {u"World", 28, 0, 25, "#FF0000"}}, false, true,
       u"Hello World\r\n"},
      {"too far", {{u"Hello", 0, 0, 25}, {u"World", 36, 0, 25}}, false, false, u"Hello\r\nWorld\r\n"},
  };
  for (const Case& c : cases) {
    TPDFTextFunnel f;
    f.BreakAtWordGaps = c.wordGaps;
    f.MergeAcrossColors = c.acrossColors;
    for (const TRunSpec& r : c.runs) Add(f, r);
    EXPECT_EQ(Plain(f), c.plain) << c.name;
  }
}

// Lines down the page (a vertical line, or one turned a quarter clockwise)
// join as lines across it do, and never with a line going the other way,
// even where matrices are ignored and the ends meet.
TEST(TextFunnel, LinesJoinOnlyLinesGoingTheirWay) {
  const TPDFMatrix down{0, -1, 1, 0, 300, 700};  // text x runs down from (300, 700)
  struct TRun {
    const TPDFMatrix* matrix;
    std::u16string text;
    double x, y, width;
  };
  struct Case {
    const char* name;
    std::vector<TRun> runs;
    std::u16string plain;
  };
  const std::vector<Case> cases = {
      {"a word gap down the line", {{&down, u"AB", 0, 0, 20}, {&down, u"CD", 23, 0, 20}}, u"AB CD\r\n"},
      {"a line across from where a line down ends",
       {{&down, u"AB", 0, 0, 20}, {&kIdentity, u"CD", 300.5, 678, 20}},
       u"AB\r\nCD\r\n"},
      {"a line down from where a line across ends",
       {{&kIdentity, u"AB", 280, 700, 20}, {&down, u"CD", 0, 1.5, 20}},
       u"AB\r\nCD\r\n"},
  };
  for (const Case& c : cases) {
    TPDFTextFunnel f;
    f.MergeAcrossFonts = f.MergeAcrossColors = f.IgnoreMatrixKey = true;
    for (const TRun& r : c.runs) {
      std::vector<double> pos;
      for (size_t i = 0; i < r.text.size(); ++i) pos.push_back(r.x + r.width * double(i) / double(r.text.size()));
      f.AddText(*r.matrix, r.text, pos, r.x, r.y, r.width, 10, 10, "Helv", {"#000000", {0, 0, 0}});
    }
    EXPECT_EQ(Plain(f), c.plain) << c.name;
  }
}

TEST(TextFunnel, MatchSwitchAndFirstBlockWins) {
  TPDFTextFunnel f;
  Add(f, {u"Hello", 0, 0, 25});
  f.SetMatch(false);
  Add(f, {u"World", 25, 0, 25});
  EXPECT_EQ(Plain(f), u"Hello\r\nWorld\r\n");
  EXPECT_TRUE(f.Match);

  // Two blocks end within reach of the next run: the older one takes it.
  TPDFTextFunnel g;
  Add(g, {u"A", 0, 0, 25});
  g.SetMatch(false);
  Add(g, {u"B", 0, 0.5, 26});
  Add(g, {u"C", 29, 0, 5});
  EXPECT_EQ(Plain(g), u"A C\r\nB\r\n");
}

TEST(TextFunnel, AreaKeepsRunsStartingInside) {
  TPDFTextFunnel f;
  f.SetArea(0, 792, 612, 396);
  Add(f, {u"top", 72, 700, 15});
  Add(f, {u"bottom", 72, 300, 30});
  Add(f, {u"right", 700, 700, 15});
  EXPECT_EQ(Plain(f), u"top\r\n");

  // Cut to the area instead: only the characters inside stay.
  TPDFTextFunnel t;
  t.SetArea(10, 792, 20, 792);
  t.TrimToArea = true;
  Add(t, {u"abcdef", 0, 100, 30});
  EXPECT_EQ(Plain(t), u"def\r\n");  // "c" starts on the edge
}

TEST(TextFunnel, DetailLinesAndPlainText) {
  TPDFTextFunnel f;
  f.Origin = 1;
  f.PageExtentX = 612;
  f.PageExtentY = 792;
  f.AddText(kIdentity, u"say \"hi\"\r", {72, 74, 76, 78, 80, 82, 84, 86, 88}, 72, 700, 25, 10, 10, "Helv",
            {"#FF0000", {1, 0, 0}});
  std::u16string details;
  f.GetTextWithDetails(details);
  EXPECT_EQ(details, u"\"Helv\",#FF0000,10,72,92,97,92,97,82,72,82,\"say \\\"hi\\\" \"\r\n");
  // Copied text keeps its quotes.
  EXPECT_EQ(Plain(f), u"say \"hi\" \r\n");

  // Width lines: the distance to the next character, the last to the box's end.
  TPDFTextFunnel w;
  w.EmitWidthLines = true;
  w.Scale = 0.5;
  w.AddText(kIdentity, u"ab", {0, 4}, 0, 0, 10, 10, 10, "F", {"#000000", {}});
  w.GetTextWithDetails(details);
  EXPECT_EQ(details, u"\"F\",#000000,10,0,0,5,0,5,5,0,5,\"ab\"\r\n2,3\r\n");
}

TEST(TextFunnel, ShortPositionArraysAreNotReadPast) {
  TPDFTextFunnel f;
  f.EmitWidthLines = true;
  f.TrimSpaces = true;
  f.AddText(kIdentity, u" abc ", {0}, 0, 0, 30, 10, 10, "F", {"#000000", {}});
  f.AddText(kIdentity, u"de", {}, 30, 0, 10, 10, 10, "F", {"#000000", {}});
  std::u16string details;
  f.GetTextWithDetails(details);
  EXPECT_NE(details.find(u"\"abc\"\r\n0,0,0\r\n"), std::u16string::npos);
  EXPECT_NE(details.find(u"\"de\"\r\n0,10\r\n"), std::u16string::npos);
}

TEST(TextFunnel, LayoutPlacesBlocksOnTheGrid) {
  TPDFTextFunnel f;
  f.PageExtentX = 612;
  f.PageExtentY = 792;
  Add(f, {u"Text", 100, 780, 20});  // Top 2: the first row
  f.BuildLayout();
  std::u16string text;
  f.GetLayoutText(text);
  EXPECT_EQ(text, std::u16string(21, u' ') + u"Text\r\n");

  // Tops 80 and 120 are rows 10 and 15.
  TPDFTextFunnel g;
  g.PageExtentX = 612;
  g.PageExtentY = 792;
  Add(g, {u"A", 0, 702, 5});
  Add(g, {u"B", 0, 662, 5});
  g.BuildLayout();
  g.GetLayoutText(text);
  std::u16string want;
  for (int i = 0; i < 8; ++i) want += u"\r\n";
  want += u" A\r\n\r\n\r\n\r\n B\r\n";
  EXPECT_EQ(text, want);

  // Blocks on one line are chained left to right.
  TPDFTextFunnel h;
  h.PageExtentX = 612;
  h.PageExtentY = 792;
  Add(h, {u"right", 300, 780, 25});
  h.SetMatch(false);
  Add(h, {u"left", 50, 780, 20});
  h.BuildLayout();
  h.GetLayoutText(text);
  EXPECT_EQ(text, std::u16string(11, u' ') + u"left" + std::u16string(46, u' ') + u"right\r\n");
}

TEST(TextFunnel, LayoutStaysBoundedOnDamagedInput) {
  // A huge page and a block far down it: the grid is capped.
  TPDFTextFunnel f;
  f.PageExtentX = 1e12;
  f.PageExtentY = 1e12;
  Add(f, {u"far", 1e9, 1e3, 15});
  f.BuildLayout();
  std::u16string text;
  f.GetLayoutText(text);
  EXPECT_LT(text.size(), size_t(3 * TPDFTextFunnel::kMaxLayoutRows + TPDFTextFunnel::kMaxLayoutColumns));

  // A chain that leads back to itself ends where it loops.
  TPDFTextFunnel g;
  g.PageExtentX = 612;
  g.PageExtentY = 792;
  Add(g, {u"one", 0, 780, 15});
  g.SetMatch(false);
  Add(g, {u"two", 100, 780, 15});
  g.BuildLayout();
  g.Blocks[size_t(g.OrderList[1])].Next = 0;
  g.GetLayoutText(text);
  EXPECT_NE(text.find(u"one"), std::u16string::npos);
  EXPECT_NE(text.find(u"two"), std::u16string::npos);
}

}  // namespace
