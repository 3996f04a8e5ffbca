// SPDX-License-Identifier: Apache-2.0
// The writer of new page content: text objects, lines and rectangles
// appended to the operators of the page that is selected for writing.
//
// It keeps a small text and graphics state whose operators it writes only
// when they changed since they were last written (a pending flag per
// operator text), and after every drawing operation calls OnChange, through
// which the page tree stores the whole buffer as the page's last content
// stream. Numbers are written at Precision decimals, halves to even,
// without trailing zeros, each followed by one blank; every operator line
// ends with LF.
//
// Nothing here fails: without a font, text measures 0 wide and is written
// with whatever font operator came before; a font without a dictionary is
// refused by SetFont.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/PageTree.h"

class TPDFFont;

class TPDFPainter : public TPDFContentWriter {
 public:
  explicit TPDFPainter(TPDFPageTree* owner = nullptr);

  void Reset() override;
  void LoadContentText(std::string_view text) override;
  std::string GetContentText() const override;
  void PrependContentText(std::string_view text) override;

  // The default text and drawing state (the values after creation, font and
  // buffer kept), every operator pending again.
  void SetDefaults();
  void SetAllPending();

  // Current font and size; a size not above 0 becomes 1. No font, or one
  // without a dictionary, changes nothing.
  void SetFont(TPDFFont* font, double size);
  // One text object at (x, y) in points; text is UTF-16.
  void DrawText(std::u16string_view text, double x, double y);
  void DrawLine(double x1, double y1, double x2, double y2);
  // top is the upper edge; the rectangle extends down by height.
  void DrawRectangle(bool fill, bool stroke, double left, double top, double width, double height);
  void DrawRoundedRectangle(bool fill, bool stroke, double left, double top, double width, double height,
                            double radius);
  void SetLineWidth(double width);
  void SetDash(double on, double off);

  double GetTextWidth(std::u16string_view text) const;
  double GetAscentHeight() const;
  double GetBoxHeight() const;
  // 1 box left, 2 top, 3 right, 4 bottom, scaled to the size; 0 otherwise.
  double GetFontMetric(int32_t selector) const;

  // Writing primitives.
  void AppendText(std::string_view text, char separator);
  void AppendNumber(double value);
  void AppendStringOperand(std::string_view bytes, std::string_view op);
  static std::string EscapeString(std::string_view bytes);
  std::string FormatNumber(double value) const;
  void DoChange();

  TPDFPageTree* Owner;
  TPDFFont* Font = nullptr;  // not owned
  double FontSize = 0;
  uint8_t Alignment = 0;       // 0 left, 1 centre, 2 right
  uint8_t DecorationKind = 0;  // 0 none, 1 underline, 2 double underline, 3 strike-out, 4 overline
  uint8_t HighlightKind = 0;   // 0 none, 1 rectangle, 2 rounded rectangle behind the text
  double WordSpacing = 0;      // Tw
  double CharSpacing = 0;      // Tc
  double HorizontalScaling = 100;  // Tz, per cent
  double TextRise = 0;             // Ts
  bool Kerning = false;
  int32_t RenderMode = 0;  // Tr
  double LineWidth = 1.0;
  double MiterLimit = 10.0;
  int32_t LineCap = 0, LineJoin = 0;
  double DashOn = 0, DashOff = 0;  // multiples of the line width
  double DecorationThickness = 0;
  double DecorationOffset = 0;

  // An operator text with its pending flag.
  struct TOperator {
    std::string Text;
    bool Pending = true;
    void Set(std::string text) {
      Text = std::move(text);
      Pending = true;
    }
  };
  TOperator FontOp, TextFill, ShapeFill, Stroke, LineStyle, Dash, Scaling, Rise, Spacing;
  bool RenderModePending = true;
  std::string HighlightColor = "0.5 0.5 0.5 rg";
  std::string DecorationColor = "0 0 0 RG";
  std::string DashOverride;  // when not empty, replaces every dash SetDash builds

 private:
  // Writes the operator when pending and clears its flag.
  void WritePending(TOperator& op);
  void BeginText();
  void WriteTextShow(std::u16string_view text);
  void DrawDecoration(double x, double y, double w);
  std::string Buffer;
};

// The painter of the page tree, attached on first use.
TPDFPainter& PagePainter(TPDFPageTree& tree);
