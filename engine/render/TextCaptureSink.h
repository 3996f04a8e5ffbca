// SPDX-License-Identifier: Apache-2.0
// Where text capture hands what it measures: the renderer in its text mode
// draws nothing and gives every run of shown text, with its place on the
// page, to a sink the caller installs. The page text's funnel is one.
#pragma once

#include <string>
#include <vector>

#include "fonts/Matrix.h"

// The colour of a run: "#RRGGBB" (or eight hex digits of CMYK) and its
// components from 0 to 1.
struct TPDFTextColor {
  std::string ColorText;
  std::vector<double> Components;
};

class TTextCaptureSink {
 public:
  virtual ~TTextCaptureSink() = default;

  // What the sink asks of the capture.
  // The colour of a run in CMYK where it was filled in DeviceCMYK.
  bool ReportCMYK = false;
  // Runs measured from the baseline up, without the font's descent.
  bool OmitDescent = false;
  // Glyphs that stand for control characters keep them (else a space).
  bool KeepControlChars = false;
  // Two blanks in a row end the run.
  bool BreakAtDoubleBlank = false;
  // A word gap ends the run.
  bool BreakAtWordGaps = false;
  // The page's visible box in the runs' space (SetPageBox): characters
  // wholly outside it are not on the page.
  bool HasPageBox = false;
  // The straight lines the page draws are wanted too (AddDrawnLine).
  bool WantsDrawnLines = false;

  // A new page: whatever the sink holds of the last one is dropped.
  virtual void Clear() = 0;
  virtual void SetPageBox(double left, double bottom, double right, double top) = 0;
  // One run: its text, the start of each character (charPos, text space of
  // the matrix), its box x, y, width, height in text space, the em height on
  // the page, the font's name and the colour.
  virtual void AddText(const TPDFMatrix& matrix, const std::u16string& text, const std::vector<double>& charPos,
                       double x, double y, double width, double height, double fontSize,
                       const std::string& fontName, const TPDFTextColor& color) = 0;
  // Whether the next run may join the one before it.
  virtual void SetMatch(bool value) = 0;
  // The text one glyph stands for, made the letters a reader reads in the
  // order the line is drawn in.
  virtual void PrepareGlyphText(std::u16string& text) const = 0;
  // Whether the text holds a letter of a right-to-left script.
  virtual bool HasRightToLeftLetters(const std::u16string& text) const { return false; }
  // With WantsDrawnLines: one line the page draws, from and to in the runs'
  // space, running across or down the page: a stroked straight segment, or
  // the middle of a filled rectangle thinner than kThinFilledLine (a table's
  // rules, a cell's border). Curves and slanted segments are not handed over.
  static constexpr double kThinFilledLine = 3.0;
  virtual void AddDrawnLine(const TPDFPoint& from, const TPDFPoint& to) {}
};
