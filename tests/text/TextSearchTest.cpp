// SPDX-License-Identifier: Apache-2.0
// Search over lines made here: each character's box is its place in units
// along its line (a surrogate pair two units wide), so that a match reads
// back as "line:first-last" units of the page's text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/PlatformText.h"
#include "text/TextSearch.h"

namespace {

std::vector<TPDFTextLine> LinesOf(const std::vector<std::u16string>& texts) {
  std::vector<TPDFTextLine> lines;
  for (size_t i = 0; i < texts.size(); ++i) {
    TPDFTextLine line;
    line.Text = texts[i];
    const double bottom = -10.0 * double(i);
    for (size_t k = 0; k < texts[i].size();) {
      const size_t at = k;
      DecodeUtf16Char(texts[i], k);
      if (k == at) ++k;
      for (size_t n = at; n < k; ++n) line.Boxes.push_back({double(at), bottom, double(k), bottom + 8});
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// The matches as "line:first-last" per box, matches parted by "|".
std::string Found(const std::vector<std::u16string>& page, const std::u16string& what, bool wholeWords,
                  bool matchAccents) {
  TPDFFindOptions options;
  options.WholeWords = wholeWords;
  options.MatchAccents = matchAccents;
  std::string out;
  for (const TPDFTextHit& hit : FindInLines(LinesOf(page), PrepareSearchText(what), options)) {
    if (!out.empty()) out += "|";
    for (size_t b = 0; b < hit.Boxes.size(); ++b) {
      const TPDFTextBox& box = hit.Boxes[b];
      out += (b ? " " : "") + std::to_string(int(std::lround(-box.Bottom / 10))) + ":" +
             std::to_string(int(box.Left)) + "-" + std::to_string(int(box.Right) - 1);
    }
  }
  return out;
}

struct TCase {
  std::u16string what;
  std::vector<std::u16string> page;
  std::string want;  // "" for no match
  bool wholeWords = false;
  bool matchAccents = false;
};

void Check(const std::vector<TCase>& cases) {
  for (const TCase& c : cases) {
    SCOPED_TRACE(WideToAnsi(c.what) + " in " + WideToAnsi(c.page.front()) + (c.wholeWords ? " (whole words)" : "") +
                 (c.matchAccents ? " (accents count)" : ""));
    EXPECT_EQ(Found(c.page, c.what, c.wholeWords, c.matchAccents), c.want);
  }
}

TEST(TextSearch, CaseFoldsInEveryScriptAndPlane) {
  Check({
      // "ß" is "ss" both ways, and the box is the one letter's.
      {u"STRASSE", {u"Stra\u00DFe"}, "0:0-5"},
      {u"stra\u00DFe", {u"STRASSE"}, "0:0-6"},
      {u"ss", {u"\u00DF"}, "0:0-0"},
      {u"\u1E9E", {u"gro\u00DF"}, "0:3-3"},
      // Greek with its final sigma, Cyrillic, Armenian, Cherokee.
      {u"\u03A3\u0399\u03A3\u03A5\u03A6\u039F\u03A3", {u"\u03C3\u03B9\u03C3\u03C5\u03C6\u03BF\u03C2"}, "0:0-6"},
      {u"\u041F\u0420\u0418\u0412\u0415\u0422", {u"\u043F\u0440\u0438\u0432\u0435\u0442"}, "0:0-5"},
      {u"\u0531\u0532", {u"\u0561\u0562"}, "0:0-1"},
      {u"\u13A0", {u"\uAB70"}, "0:0-0"},
      // Capital I with a dot is an i and its dot, which is an accent.
      {u"istanbul", {u"\u0130stanbul"}, "0:0-7"},
      // Letters beyond the basic plane: Deseret, Adlam, and bold
      // mathematical letters (compatibility forms of plain ones).
      {u"\U00010428\U00010429", {u"x \U00010400\U00010401"}, "0:2-5"},
      {u"\U0001E922", {u"\U0001E900"}, "0:0-1"},
      {u"abc", {u"\U0001D400\U0001D401\U0001D402"}, "0:0-5"},
      // Zero-width characters show nothing.
      {u"word", {u"wo\u200Brd"}, "0:0-4"},
      {u"\u0395", {u"\u03B5"}, "0:0-0"},
  });
}

TEST(TextSearch, CompatibilityFormsAreTheirLetters) {
  Check({
      // Full-width Latin and digits, both ways.
      {u"abc 123", {u"\uFF21\uFF22\uFF23 \uFF11\uFF12\uFF13"}, "0:0-6"},
      {u"\uFF41\uFF42\uFF43", {u"ABC"}, "0:0-2"},
      // Every ligature, not only those of a list: ﬁ, ﬃ, ﬅ, ﬆ, Ĳ, ǆ, Armenian ﬓ.
      {u"fi", {u"\uFB01"}, "0:0-0"},
      {u"office", {u"o\uFB03ce"}, "0:0-3"},
      {u"\uFB03", {u"offing"}, "0:1-3"},
      {u"stst", {u"\uFB05\uFB06"}, "0:0-1"},
      {u"ijssel", {u"\u0132ssel"}, "0:0-4"},
      {u"dz", {u"\u01C6"}, "0:0-0"},
      {u"\u0574\u0576", {u"\uFB13"}, "0:0-0"},
      // Squared and Roman forms, superscripts, half-width kana.
      {u"5kg", {u"5\u338F"}, "0:0-1"},
      {u"xii", {u"\u216B"}, "0:0-0"},
      {u"m2", {u"m\u00B2"}, "0:0-1"},
      {u"\u30AB", {u"\uFF76"}, "0:0-0"},
      // A match may end inside what one character folds to: its whole box.
      {u"f", {u"\uFB01"}, "0:0-0"},
  });
}

TEST(TextSearch, AccentsCountOnlyWhenAsked) {
  Check({
      // By default the page's accents are passed over where the search has none...
      {u"cafe", {u"caf\u00E9"}, "0:0-3"},
      {u"cafe", {u"cafe\u0301"}, "0:0-4"},
      {u"resume", {u"R\u00C9SUM\u00C9"}, "0:0-5"},
      {u"\u05E9\u05DC\u05D5\u05DD", {u"\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD"}, "0:0-6"},
      {u"nguyen", {u"Nguy\u1EC5n"}, "0:0-5"},
      // ...but an accent searched for must be there, whichever way it is written.
      {u"caf\u00E9", {u"cafe"}, ""},
      {u"caf\u00E9", {u"cafe\u0301"}, "0:0-4"},
      {u"cafe\u0301", {u"caf\u00E9"}, "0:0-3"},
      {u"\u0301", {u"cafe\u0301"}, "0:4-4"},
      // Marks on one letter in either order: shadda and fatha.
      {u"\u0645\u064E\u0651", {u"\u0645\u0651\u064E\u062F"}, "0:0-2"},
      {u"\u0645\u0651\u064E\u062F", {u"\u0645\u064E\u0651\u062F"}, "0:0-3"},
      // When accents count, they must agree, and a match does not stop
      // short of the accents of its last letter.
      {u"cafe", {u"caf\u00E9"}, "", false, true},
      {u"cafe", {u"cafe\u0301"}, "", false, true},
      {u"caf\u00E9", {u"cafe\u0301 caf\u00E9"}, "0:0-4|0:6-9", false, true},
      {u"caf\u00C9", {u"CAF\u00C9"}, "0:0-3", false, true},
      {u"resume", {u"resume r\u00E9sum\u00E9"}, "0:0-5", false, true},
  });
}

TEST(TextSearch, WholeWordsOfFoldedText) {
  Check({
      {u"fi", {u"\uFB01"}, "0:0-0", true},
      {u"fi", {u"\uFB01le"}, "", true},
      {u"file", {u"\uFB01le."}, "0:0-2", true},
      {u"strasse", {u"Die Stra\u00DFe, hier"}, "0:4-9", true},
      {u"s", {u"\u00DF"}, "", true},
      // The accents of a word are part of it.
      {u"cafe", {u"caf\u00E9 au lait"}, "0:0-3", true},
      {u"cafe", {u"cafe\u0301s"}, "", true},
      {u"abc", {u"\uFF21\uFF22\uFF23\uFF24"}, "", true},
      // Letters beyond the basic plane are letters; ideographs beyond it
      // stand each as a word, as those of the basic plane do.
      {u"\U00010428", {u"\U00010400\U00010401"}, "", true},
      {u"\U00010428", {u"\U00010400 \U00010401"}, "0:0-1", true},
      {u"\U00020000", {u"\U00020000\U00020001"}, "0:0-1", true},
      {u"\u4EAC", {u"\u4EAC\u90FD"}, "0:0-0", true},
  });
}

TEST(TextSearch, FoldedTextAcrossLines) {
  Check({
      // A word broken at a line's end after an accented letter is found whole.
      {u"resume", {u"r\u00E9su-", u"m\u00E9 here"}, "0:0-4 1:0-1"},
      {u"office work", {u"o\uFB03ce", u"work"}, "0:0-3 1:0-3"},
      // Ideographs beyond the basic plane run on across a line break.
      {u"\U00020000\U00020001", {u"\U00020000", u"\U00020001"}, "0:0-1 1:0-1"},
  });
}

TEST(TextSearch, SpacesBetweenIdeographsAreNotNeeded) {
  Check({
      // A space of the text layer between ideographs or kana, typed or not.
      {u"\u5927\u5B66\u56F3\u66F8", {u"\u306E \u5927 \u5B66 \u56F3 \u66F8 \u9928"}, "0:2-8"},
      {u"\u5927 \u5B66", {u"\u306E \u5927 \u5B66 \u9928"}, "0:2-4"},
      {u"\u5927 \u5B66", {u"\u5927\u5B66"}, "0:0-1"},
      {u"\u306E\u5927", {u"\u306E\u3000\u5927"}, "0:0-2"},
      // Beside other scripts a space still counts, and a match does not
      // begin or end on the space it may pass over.
      {u"\u5927b", {u"\u5927 b"}, ""},
      {u"\u5927 b", {u"\u5927 b"}, "0:0-2"},
      {u"\u5927", {u"\u5927 \u5B66"}, "0:0-0"},
      {u"\u5B66", {u"\u5927 \u5B66"}, "0:2-2"},
      {u"\u5927\u5B66", {u"\u5927 \u5B66 \u5927\u5B66"}, "0:0-2|0:4-5", true},
  });
}

TEST(TextSearch, PreparedTextIsFoldedAndBounded) {
  EXPECT_EQ(PrepareSearchText(u"  \uFB01ND  Stra\u00DFe  "), U"find strasse");
  EXPECT_EQ(PrepareSearchText(u"\u200B\u00AD "), U"");
  // Cut once folded: a long text of ligatures stays within the bound.
  EXPECT_EQ(PrepareSearchText(std::u16string(kMaxSearchLength, u'\uFB03')).size(), kMaxSearchLength);
}

}  // namespace
