// SPDX-License-Identifier: Apache-2.0
// The text funnel: the positioned runs that text capture meets on a page are
// filtered, merged into blocks by distance (a run that continues a block, or
// follows it after a word gap) and written as plain text, as one detail line
// per block, or laid out on a character grid.
//
// For callers:
// - Runs with positions that are not finite, with fewer character positions
//   than characters, or outside the area are dropped (or cut, with
//   TrimToArea); nothing a run holds is read past its arrays. Characters
//   wholly outside the page box, when one is set, are cut off.
// - The layout grid is bounded in rows and columns whatever the page size,
//   and a chain of blocks that leads back to itself ends where it loops.
// - Matching finds its candidates through an index on the blocks' baseline
//   ends; the first block (in creation order) that matches wins.
// - A run of combining marks that the font draws apart from their letters
//   (raised, lowered, moved over them) joins the upright block whose line it
//   sits on, in the order it is drawn in, without a space.
// - When matrices are ignored (layout and plain text), a run raised or
//   lowered within a block's height right where its text ends (an index or
//   an exponent) joins it without a space, and the block keeps its line.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "fonts/Matrix.h"
#include "render/TextCaptureSink.h"
#include "text/TextReadingOrder.h"

// Characters of the scripts written without spaces between words: CJK
// punctuation, kana, ideographs and the full-width forms (not Hangul: Korean
// puts spaces between words).
bool IsUnspacedScript(char16_t c);

struct TPDFTextFunnelBlock {
  TPDFPoint Corner1, Corner2, Corner3, Corner4;
  std::u16string Text;
  std::vector<double> CharX;
  std::string FontLabel;
  std::string MatrixKey;
  std::string ColorText;
  double FontSize = 0;
  // Its text runs straight down the page (a vertical line, or a line turned
  // a quarter clockwise): only runs going the same way join it.
  bool GoesDown = false;
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0, Width = 0, Height = 0;
  int32_t Prev = -1, Next = -1;
  bool Written = false;
  int32_t CenterX = 0, CenterY = 0;
  std::vector<double> Components;
};

class TPDFTextFunnel final : public TTextCaptureSink {
 public:
  // The layout grid never grows past these, however large the page.
  static constexpr int32_t kMaxLayoutRows = 10000;
  static constexpr int32_t kMaxLayoutColumns = 4000;

  std::vector<TPDFTextFunnelBlock> Blocks;
  // The blocks in output order, as indexes into Blocks (set by PrepareBlocks).
  std::vector<int32_t> OrderList;
  // With WantsDrawnLines: the lines the page draws, in the runs' space, the
  // first kMaxDrawnLines of them.
  static constexpr size_t kMaxDrawnLines = 20000;
  struct TDrawnLine {
    TPDFPoint From, To;
  };
  std::vector<TDrawnLine> DrawnLines;
  int32_t Origin = 0;  // 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right
  double Scale = 1.0;
  double PageExtentX = 0, PageExtentY = 0;
  bool EmitWidthLines = false;
  bool Match = true;
  double WordSpacingFactor = 0.7;
  bool MergeAcrossFonts = false, MergeAcrossColors = false, IgnoreMatrixKey = false;
  bool OrderByPosition = false;
  bool SkipOverlapping = false, SkipOnlyDuplicates = false;
  // Letters drawn twice over themselves (to look bold, or as a shadow) are
  // read once: a run whose every letter repeats one already taken, within
  // a tenth of the em on the page, is dropped.
  bool DropOverprinted = true;
  bool TrimToArea = false;
  bool LastBlockOnly = false;
  bool DropRotatedRuns = false;
  bool TrimSpaces = false;
  bool DropUnderscoreLines = false;
  bool HasLimit = false;
  double LimitLeft = 0, LimitTop = 0, LimitRight = 0, LimitBottom = 0;
  // The page's visible box in the runs' space (HasPageBox): characters wholly
  // outside it are not on the page and are dropped (set by the renderer).
  double PageBoxLeft = 0, PageBoxBottom = 0, PageBoxRight = 0, PageBoxTop = 0;
  double RowPitch = 8.0;
  double ColumnPitch = 5.0;

  void Clear() override;
  // One run: its text, the start of each character (charPos, text space of
  // the matrix), its box x, y, width, height in text space, the em height on
  // the page, the font's name and the colour.
  void AddText(const TPDFMatrix& matrix, const std::u16string& text, const std::vector<double>& charPos,
               double x, double y, double width, double height, double fontSize,
               const std::string& fontName, const TPDFTextColor& color) override;
  void SetMatch(bool value) override { Match = value; }
  // Ligatures of right-to-left scripts in drawn order, presentation forms
  // as the letters they show.
  void PrepareGlyphText(std::u16string& text) const override;
  bool HasRightToLeftLetters(const std::u16string& text) const override { return HasRightToLeftText(text); }
  void AddDrawnLine(const TPDFPoint& from, const TPDFPoint& to) override {
    if (DrawnLines.size() < kMaxDrawnLines) DrawnLines.push_back({from, to});
  }
  // The area in page points, y upward: top is its upper edge.
  void SetArea(double left, double top, double width, double height);
  void SetPageBox(double left, double bottom, double right, double top) override;

  // Writers. Lines end with CR LF.
  // Types 3 to 6: per block a line "font",colour,size,x1,y1,...,x4,y4,"text"
  // (and with EmitWidthLines a line of character widths).
  void GetTextWithDetails(std::u16string& text);
  // Type 8: each block's text on its own line.
  void GetPlainText(std::u16string& text);
  // Type 7: blocks chained into lines, then written on a character grid.
  void BuildLayout();
  void GetLayoutText(std::u16string& text);
  // The integer box of every block; OrderList in creation order.
  void PrepareBlocks();

 private:
  // Baseline ends (Corner2) of the blocks, by grid cell and by exact y.
  std::unordered_map<uint64_t, std::vector<int32_t>> FEndCells;
  std::unordered_map<double, std::vector<int32_t>> FEndLines;
  // The letters taken so far, by grid cell of their page position.
  struct TTakenLetter {
    char16_t Letter;
    double X, Y, Tolerance;
  };
  std::unordered_map<uint64_t, std::vector<TTakenLetter>> FLetterCells;
  bool IsOverprint(const std::u16string& text, const std::vector<TPDFPoint>& at, double tolerance) const;
  void TakeLetters(const std::u16string& text, const std::vector<TPDFPoint>& at, double tolerance);
  void IndexBlockEnd(int32_t block, bool add);
  int32_t FindMatch(const std::string& fontName, const std::string& colorText, const std::string& key,
                    double fontSize, const TPDFPoint& s, bool goesDown, char16_t first, bool marks,
                    bool& continuation, bool& close, bool& script);
  bool Eligible(const TPDFTextFunnelBlock& b, const std::string& fontName,
                const std::string& colorText, const std::string& key, bool goesDown) const;
  double OutX(double v) const;
  double OutY(double v) const;
  void SortOrderByPosition();
};
