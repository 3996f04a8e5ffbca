// SPDX-License-Identifier: Apache-2.0
// Page content writer: lazily written text and graphics state, text objects
// that continue one another, lines and rectangles.
#include "fonts/PageContentWriter.h"

#include <cmath>

#include "core/Objects.h"
#include "core/Utilities.h"
#include "fonts/Font.h"

namespace {

constexpr char16_t kNoBreakSpace = 0x00A0;
constexpr const char* kNoDash = "[] 0 d";

// Copies the text with each no-break space turned into a plain space, so the font encodes a blank
// and the word-spacing path of WriteTextShow can find it.
std::u16string WithPlainSpaces(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c == kNoBreakSpace) c = u' ';
  return out;
}

}  // namespace

// Reset writes every default and marks each operator pending first; the line parameters set after
// it are not among SetDefaults' values.
TPDFPainter::TPDFPainter(TPDFPageTree* owner) : Owner(owner) {
  Reset();
  LineWidth = 1.0;
  MiterLimit = 10.0;
  LineCap = LineJoin = 0;
  Kerning = false;
}

void TPDFPainter::SetDefaults() {
  Alignment = DecorationKind = HighlightKind = 0;
  WordSpacing = CharSpacing = TextRise = 0;
  HorizontalScaling = 100;
  RenderMode = 0;
  DashOn = DashOff = 0;
  TextFill.Text = "0 0 0 rg";
  ShapeFill.Text = "1 1 1 rg";
  Stroke.Text = "0 0 0 RG";
  LineStyle.Text = "1 w";
  Dash.Text = kNoDash;
  Scaling.Text = "100 Tz";
  Rise.Text = "0 Ts";
  Spacing.Text = "0 Tw 0 Tc";
  HighlightColor = "0.5 0.5 0.5 rg";
  DecorationColor = "0 0 0 RG";
}

// After this the next drawing call writes each operator again even if unchanged. The render mode
// has its own flag, as it is no TOperator.
void TPDFPainter::SetAllPending() {
  for (TOperator* op : {&FontOp, &TextFill, &ShapeFill, &Stroke, &LineStyle, &Dash, &Scaling, &Rise, &Spacing})
    op->Pending = true;
  RenderModePending = true;
}

void TPDFPainter::Reset() {
  SetDefaults();
  Font = nullptr;
  FontSize = 0;
  FontOp.Text.clear();
  Buffer.clear();
  SetAllPending();
  DoChange();
}

void TPDFPainter::LoadContentText(std::string_view text) {
  Buffer.assign(text);
  if (!Buffer.empty() && Buffer.back() != ' ') Buffer += ' ';
}

std::string TPDFPainter::GetContentText() const {
  std::string text = Buffer;
  if (text.empty() || text.back() != '\n') text += '\n';
  return text;
}

void TPDFPainter::PrependContentText(std::string_view text) { Buffer.insert(0, text); }

std::string TPDFPainter::FormatNumber(double value) const { return FormatDecimalText(value, Precision) + " "; }

void TPDFPainter::AppendText(std::string_view text, char separator) {
  if (text.empty()) return;
  Buffer += text;
  if (separator != 0) Buffer += separator;
}

void TPDFPainter::AppendNumber(double value) { Buffer += FormatNumber(value); }

std::string TPDFPainter::EscapeString(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 8);
  AppendEscapedLiteral(out, bytes);
  return out;
}

// With an empty op, as the kerned TJ array uses, only the bracketed string and a newline are
// written.
void TPDFPainter::AppendStringOperand(std::string_view bytes, std::string_view op) {
  Buffer += '(';
  Buffer += EscapeString(bytes);
  Buffer += ')';
  Buffer += op;
  Buffer += '\n';
}

void TPDFPainter::DoChange() {
  if (OnChange) OnChange();
}

// The flag clears whether or not anything was written, so an operator with empty text stays
// silent.
void TPDFPainter::WritePending(TOperator& op) {
  if (op.Pending) AppendText(op.Text, '\n');
  op.Pending = false;
}

// ---------------------------------------------------------------------------
// State

void TPDFPainter::SetFont(TPDFFont* font, double size) {
  // Size is forced positive before the font check; a null font or one without Reference changes
  // nothing. Decoration thickness is 6.25 % of the size: 0.75 at size 12.
  if (size <= 0) size = 1;
  if (font == nullptr || font->Reference == nullptr) return;
  Font = font;
  FontSize = size;
  DecorationThickness = size * 6.25 / 100;
  DecorationOffset = 0;
  FontOp.Set("/" + font->ResourceName + " " + FormatNumber(size) + "Tf");
  TextFill.Pending = true;
  ShapeFill.Pending = true;
}

void TPDFPainter::SetLineWidth(double width) {
  // Miter limit, width, cap and join go out together as one operator text, so any change rewrites
  // all four.
  LineWidth = std::fabs(width);
  LineStyle.Set(FormatNumber(MiterLimit) + "M " + FormatNumber(LineWidth) + "w " + IntToText(LineCap) + " J " +
                IntToText(LineJoin) + " j");
}

void TPDFPainter::SetDash(double on, double off) {
  // Either length below 0.1 means a solid line; a non-empty DashOverride replaces whichever text
  // was chosen.
  std::string text = on < 0.1 || off < 0.1 ? std::string(kNoDash) : "[ " + FormatNumber(on) + FormatNumber(off) + "] 0 d";
  if (!DashOverride.empty()) text = DashOverride;
  Dash.Set(std::move(text));
}

// ---------------------------------------------------------------------------
// Metrics

double TPDFPainter::GetTextWidth(std::u16string_view text) const {
  // Glyph widths are in thousandths of the font size: widths summing 1500 at size 12 give 18.
  // Character spacing is then added per code unit and word spacing per blank (space or no-break
  // space), and the total is scaled by HorizontalScaling percent.
  if (Font == nullptr) return 0;
  double sum = 0;
  int32_t blanks = 0;
  for (char16_t c : text) {
    sum += Font->GetGlyphWidth(c);
    if (c == u' ' || c == kNoBreakSpace) ++blanks;
  }
  double width = FontSize * sum / 1000;
  if (CharSpacing != 0) width += static_cast<double>(text.size()) * CharSpacing;
  if (WordSpacing != 0) width += blanks * WordSpacing;
  return width * HorizontalScaling / 100;
}

double TPDFPainter::GetAscentHeight() const { return Font ? Font->Ascent * FontSize / 1000 : 0; }

double TPDFPainter::GetBoxHeight() const {
  return Font ? (Font->BoxTop - Font->BoxBottom) * FontSize / 1000 : 0;
}

double TPDFPainter::GetFontMetric(int32_t selector) const {
  if (Font == nullptr) return 0;
  switch (selector) {
    case 1: return Font->BoxLeft * FontSize / 1000;
    case 2: return Font->BoxTop * FontSize / 1000;
    case 3: return Font->BoxRight * FontSize / 1000;
    case 4: return Font->BoxBottom * FontSize / 1000;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// Drawing

void TPDFPainter::BeginText() {
  // A text object that just ended is continued instead of starting another.
  if (Buffer.size() >= 3 && Buffer.compare(Buffer.size() - 3, 3, "ET\n") == 0)
    Buffer.resize(Buffer.size() - 3);
  else
    AppendText("BT", '\n');
}

// Three forms: with kerning, a TJ array of code runs split by kerning numbers; with word spacing,
// a TJ array with a gap after each blank code; otherwise a single Tj.
void TPDFPainter::WriteTextShow(std::u16string_view text) {
  if (Kerning && !text.empty() && Font != nullptr) {
    // Runs of codes between the pairs the font adjusts.
    Buffer += '[';
    std::string run;
    uint32_t previous = 0;
    bool first = true;
    for (char16_t c : text) {
      const std::string bytes = Font->EncodeText(std::u16string_view(&c, 1));
      uint32_t code = 0;
      // The character's code bytes are read big-endian, so 0x01 0x02 gives 0x0102, the form
      // GetKerning is asked with.
      for (char b : bytes) code = (code << 8) | static_cast<uint8_t>(b);
      const int32_t kern = first ? 0 : Font->GetKerning(previous, code);
      // A nonzero adjustment closes the run so far as its own string and writes the number between
      // strings.
      if (kern != 0) {
        AppendStringOperand(run, "");
        AppendNumber(kern);
        run.clear();
      }
      run += bytes;
      previous = code;
      first = false;
    }
    if (run.empty())
      AppendText("] TJ", '\n');
    else
      AppendStringOperand(run, "] TJ");
    return;
  }
  const std::string codes = Font ? Font->EncodeText(WithPlainSpaces(text)) : std::string();
  if (WordSpacing != 0 && FontSize != 0) {
    // Tw does not space two-byte codes: each blank code gets its own adjustment.
    const long g = std::lround(std::nearbyint(WordSpacing * 1000 / FontSize));
    const std::string gap = ")" + IntToText(-g) + "(";
    std::string body;
    // Codes are read two bytes at a time; a blank code is 0x00 0x20, and each one is followed by
    // the gap.
    for (size_t i = 0; i < codes.size(); i += 2) {
      const std::string_view pair = std::string_view(codes).substr(i, 2);
      body += EscapeString(pair);
      if (pair.size() == 2 && pair[0] == '\0' && pair[1] == ' ') body += gap;
    }
    AppendText("[(" + body + ")]TJ", '\n');
    return;
  }
  AppendStringOperand(codes, "Tj");
}

void TPDFPainter::DrawText(std::u16string_view text, double x, double y) {
  const bool measured = HighlightKind != 0 || DecorationKind != 0 || Alignment == 1 || Alignment == 2;
  // The width leaves out the character spacing after the last character. Alignment 1 centres the
  // text on x, and 2 ends it at x.
  const double w = measured ? GetTextWidth(text) - HorizontalScaling / 100 * CharSpacing : 0;
  if (Alignment == 1) x -= w / 2;
  if (Alignment == 2) x -= w;

  // The highlight goes in before the text so the text paints over it: half a unit wider on each
  // side, with a quarter of its height as corner radius when rounded. TextFill turns pending
  // because the rectangle's fill colour replaced the current one.
  if (HighlightKind == 1 || HighlightKind == 2) {
    const std::string saved = ShapeFill.Text;
    ShapeFill.Set(HighlightColor);
    const double left = x - 0.5, top = y + GetFontMetric(2) + TextRise, height = GetBoxHeight();
    if (HighlightKind == 1)
      DrawRectangle(true, false, left, top, w + 1, height);
    else
      DrawRoundedRectangle(true, false, left, top, w + 1, height, height / 4);
    ShapeFill.Set(saved);
    TextFill.Pending = true;
  }

  if (RenderModePending) AppendText(IntToText(RenderMode) + " Tr", '\n');
  // Render modes 1, 2, 5 and 6 stroke the glyphs, so stroke colour, line style and dash must be
  // written first.
  if (RenderMode == 1 || RenderMode == 2 || RenderMode == 5 || RenderMode == 6) {
    WritePending(Stroke);
    WritePending(LineStyle);
    WritePending(Dash);
  }
  RenderModePending = false;
  for (TOperator* op : {&FontOp, &TextFill, &Scaling, &Rise, &Spacing}) WritePending(*op);

  // May reopen the text object the previous DrawText closed, so texts drawn in a row share one BT
  // ... ET.
  BeginText();
  AppendText("1 0 0 1 " + FormatNumber(x) + FormatNumber(y) + "Tm", '\n');
  WriteTextShow(text);
  AppendText("ET", '\n');

  // Decoration lines come after ET, since path operators are not allowed inside a text object.
  if (DecorationKind >= 1 && DecorationKind <= 4) DrawDecoration(x, y, w);
  DoChange();
}

void TPDFPainter::DrawDecoration(double x, double y, double w) {
  const std::string savedStroke = Stroke.Text, savedDash = Dash.Text;
  const double savedWidth = LineWidth;
  Stroke.Set(DecorationColor);
  SetLineWidth(DecorationThickness);
  // Dash lengths are multiples of the line width: DashOn 2 at thickness 0.75 gives 1.5.
  if (DashOn != 0 && DashOff != 0)
    SetDash(DashOn * LineWidth, DashOff * LineWidth);
  else if (Dash.Text != kNoDash)
    Dash.Text = kNoDash;
  Dash.Pending = true;
  const double size = FontSize, offset = DecorationOffset;
  switch (DecorationKind) {
    case 1:
      DrawLine(x, y - size * 12.5 / 100 - offset, x + w, y - size * 12.5 / 100 - offset);
      break;
    case 2:
      DrawLine(x, y - size * 12.5 / 100 - offset, x + w, y - size * 12.5 / 100 - offset);
      DrawLine(x, y - size * 25 / 100 - 2 * offset, x + w, y - size * 25 / 100 - 2 * offset);
      break;
    case 3:
      DrawLine(x, y + size * 0.3 + offset, x + w, y + size * 0.3 + offset);
      break;
    case 4: {
      const double yd = y + GetAscentHeight() + size * 12.5 / 100 + offset;
      DrawLine(x, yd, x + w, yd);
      break;
    }
    default:
      break;
  }
  SetLineWidth(savedWidth);
  Dash.Set(savedDash);
  Stroke.Set(savedStroke);
}

void TPDFPainter::DrawLine(double x1, double y1, double x2, double y2) {
  WritePending(Stroke);
  WritePending(LineStyle);
  WritePending(Dash);
  AppendText(FormatNumber(x1) + FormatNumber(y1) + "m " + FormatNumber(x2) + FormatNumber(y2) + "l S", '\n');
  DoChange();
}

namespace {

const char* PaintOperator(bool fill, bool stroke) { return fill && stroke ? "B" : fill ? "f" : stroke ? "S" : "n"; }

}  // namespace

void TPDFPainter::DrawRectangle(bool fill, bool stroke, double left, double top, double width, double height) {
  WritePending(Stroke);
  WritePending(ShapeFill);
  WritePending(LineStyle);
  WritePending(Dash);
  AppendNumber(left);
  // PDF re takes the lower-left corner, so the given top is lowered by the height: top 100 and
  // height 20 give y 80.
  AppendNumber(top - height);
  AppendNumber(width);
  AppendNumber(height);
  AppendText("re", '\n');
  AppendText(PaintOperator(fill, stroke), '\n');
  DoChange();
  TextFill.Pending = true;
}

void TPDFPainter::DrawRoundedRectangle(bool fill, bool stroke, double L, double T, double W, double H, double R) {
  // These three are written whether or not they are pending, and their flags are left as they
  // were.
  AppendText(Stroke.Text, '\n');
  AppendText(ShapeFill.Text, '\n');
  AppendText(LineStyle.Text, '\n');
  WritePending(Dash);
  const double B = T - H;
  // k, about 0.5523 R, places the control points of a cubic that follows a quarter circle: R 4
  // gives k about 2.21. The path starts on the left edge above the lower-left corner and runs
  // anticlockwise round the four corners.
  const double k = R * 4 * (std::sqrt(2.0) - 1) / 3;
  auto line = [this](std::initializer_list<double> numbers, const char* op) {
    for (double v : numbers) AppendNumber(v);
    AppendText(op, '\n');
  };
  line({L, B + R}, "m");
  line({L, B + R - k, L + R - k, B, L + R, B}, "c");
  line({L + W - R, B}, "l");
  line({L + W - R + k, B, L + W, B + R - k, L + W, B + R}, "c");
  line({L + W, T - R}, "l");
  line({L + W, T - R + k, L + W - R + k, T, L + W - R, T}, "c");
  line({L + R, T}, "l");
  line({L + R - k, T, L, T - R + k, L, T - R}, "c");
  line({L, B + R}, "l");
  AppendText(PaintOperator(fill, stroke), '\n');
  DoChange();
  TextFill.Pending = true;
}

// Reuses the tree's painter when it is a TPDFPainter; otherwise a new one is attached, and the
// cast relies on AttachPainter storing it in Painter.
TPDFPainter& PagePainter(TPDFPageTree& tree) {
  if (auto* painter = dynamic_cast<TPDFPainter*>(tree.Painter.get())) return *painter;
  tree.AttachPainter(std::make_unique<TPDFPainter>(&tree));
  return static_cast<TPDFPainter&>(*tree.Painter);
}
