// SPDX-License-Identifier: Apache-2.0
// Operators of the graphics state, paths, clipping, painting and the text
// state, and the hand-over of the painting state to the painter.
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>

#include "core/Limits.h"
#include "core/Objects.h"
#include "render/Renderer.h"
#include "render/RendererRun.h"
#include "render/Painter.h"

namespace {

// Wraps ConcatMatrix so a product can be written as an expression; the order, m first and current
// second, is the one cm and the text-line moves rely on.
TPDFMatrix Times(const TPDFMatrix& m, const TPDFMatrix& current) {
  TPDFMatrix r;
  ConcatMatrix(r, m, current);
  return r;
}

// Device line widths are kept within this many pixels (wider than any page
// drawn; beyond it the drawing library's coordinates would overflow).
constexpr double kMaxDeviceLineWidth = 1 << 20;

}  // namespace

// True only when a painter exists and its ConcatUserMatrix accepts m; Concat then leaves FMatrix
// and the state's CTM as they are.
bool TPDFRenderer::PainterTakesMatrix(const TPDFMatrix& m) {
  return FPainter && FPainter->ConcatUserMatrix(m);
}

TPDFMatrix TPDFRenderer::PatternMatrix() const {
  // Pattern space is the page's (or the form's), whatever the CTM; painters
  // that take user-space paths keep the CTM.
  return DrawsInUserSpace() ? FMatrix : FPatternBaseMatrix;
}

// Hands the run's stroke state to the painter just before a paint that strokes, and does nothing
// without a painter. For a pattern, KeepPatternCell first draws a released cell again, then the
// painter's matrix is moved to pattern space; Paint's TMatrixBack puts it back afterwards.
void TPDFRenderer::ApplyStrokeState(TRun& run) {
  TPagePainter* p = FPainter.get();
  if (!p) return;
  const TPDFGraphicsState& gs = run.GState;
  p->SetSoftMask(gs.SoftMask);
  p->SetStrokeAlpha(gs.StrokeAlpha);
  if (gs.StrokePattern) {
    KeepPatternCell(gs.StrokePattern);
    p->SetMatrix(PatternMatrix());
    p->SetStrokePattern(gs.StrokePattern);
  } else {
    p->SetStrokeColor(gs.StrokeRGB);
  }
  p->SetStrokeColorCommand(gs.StrokeColorText);
  p->SetBlendMode(gs.BlendMode);
  if (p->DrawsInUserSpace()) {
    p->SetLineWidth(gs.LineWidth);
  } else {
    // Line width in device pixels is the distance between the images of (0, 0) and (0, LineWidth).
    // For example, with CTM 2 0 0 2 0 0 and width 3, the points lie 6 pixels apart. The result is
    // capped at kMaxDeviceLineWidth.
    const TPDFPoint a = TransformPoint(0, 0), b = TransformPoint(0, gs.LineWidth);
    p->SetLineWidth(std::min(std::hypot(b.x - a.x, b.y - a.y), kMaxDeviceLineWidth));
    // The width is the device length of the user space's y unit; a matrix
    // that stretches x otherwise (or skews) shapes the pen as well, so that
    // a vertical line under "4 0 0 1 cm" is four times as wide as a
    // horizontal one. A matrix that only scales evenly and turns keeps the
    // round pen.
    const TPDFMatrix& m = FMatrix;
    // y and x are the lengths of the CTM's y and x units; the tolerance grows with the square of
    // the larger one, so it follows the matrix's scale.
    const double y = std::hypot(m.c, m.d), x = std::hypot(m.a, m.b);
    const double tolerance = 1e-9 * std::max(x, y) * std::max(x, y);
    // The pen matrix is the CTM's linear part divided by y, so the y unit keeps length 1 and the
    // width set above is not counted twice. Under 2 0 0 4 cm, y is 4, x is 2, and the pen matrix
    // is {0.5, 0, 0, 1}. Requiring y > 0 keeps the division defined.
    if (y > 0 && std::isfinite(x) && std::isfinite(y) &&
        (std::fabs(x * x - y * y) > tolerance || std::fabs(m.a * m.c + m.b * m.d) > tolerance))
      p->SetPenMatrix({m.a / y, m.b / y, m.c / y, m.d / y, 0, 0});
    std::vector<float> dash;
    double offset = 0;
    if (!gs.DashArray.empty()) {
      // Dash lengths and the phase go to the painter as multiples of the user-space line width,
      // and width 0 counts as 1. With width 2, dash [6 2] and phase 1, the painter gets {3, 1} and
      // offset 0.5. An empty array passes an empty vector.
      const double unit = gs.LineWidth > 0 ? gs.LineWidth : 1.0;
      dash.reserve(gs.DashArray.size());
      for (double d : gs.DashArray) dash.push_back(float(d / unit));
      offset = gs.DashPhase / unit;
    }
    p->SetGDIPlusDash(dash, offset);
  }
  p->SetLineJoin(gs.LineJoin);
  p->SetLineCap(gs.LineCap);
  p->SetMiterLimit(gs.MiterLimit);
}

// Fill counterpart of ApplyStrokeState. rule is 1 for nonzero and 2 for even-odd, as Paint and
// Clip number them.
void TPDFRenderer::ApplyFillState(TRun& run, uint8_t rule) {
  TPagePainter* p = FPainter.get();
  if (!p) return;
  const TPDFGraphicsState& gs = run.GState;
  p->SetSoftMask(gs.SoftMask);
  p->SetFillAlpha(gs.FillAlpha);
  p->SetBlendMode(gs.BlendMode);
  p->SetFillRule(rule);
  if (gs.FillPattern) {
    KeepPatternCell(gs.FillPattern);
    p->SetMatrix(PatternMatrix());
    p->SetFillPattern(gs.FillPattern);
  } else {
    p->SetFillColor(gs.FillRGB);
  }
  p->SetFillColorCommand(gs.FillColorText);
}

// The limit is checked before anything changes, so a throw leaves the painter and the stack in
// step. Slots above the depth are kept and overwritten, so repeated q/Q pairs do not grow the
// vector. The painter saves its own state alongside, and RestoreGraphicsState pops both.
void TPDFRenderer::SaveGraphicsState(TRun& run) {
  if (run.GStateDepth >= PDFLimits::kMaxSavedStates)
    throw PDFLimits::TLimitReached("more than " + std::to_string(PDFLimits::kMaxSavedStates) +
                                   " graphics states saved by q (their limit)");
  if (FPainter) FPainter->SaveState();
  if (run.GStateDepth < int32_t(run.GStateStack.size())) run.GStateStack[run.GStateDepth] = run.GState;
  else run.GStateStack.push_back(run.GState);
  ++run.GStateDepth;
}

void TPDFRenderer::RestoreGraphicsState(TRun& run, bool reselectFont) {
  // A Q without its q keeps the state and the device clip: restoring a clip
  // saved outside this run would widen what a form may paint.
  const bool matched = run.GStateDepth > 0;
  // Depth is lowered first, so the slot read is the one the matching q filled.
  if (matched) run.GState = run.GStateStack[--run.GStateDepth];
  if (FPainter && matched) FPainter->RestoreState();
  // cm changes both FMatrix and the state's CTM, so FMatrix follows the restored CTM and the
  // painter is given it again, even on an unmatched Q.
  FMatrix = run.GState.CTM;
  if (FPainter) FPainter->SetMatrix(FMatrix);
  // The font belongs to the state. The Q operator passes true; the tile rendering in the patterns
  // code passes false.
  if (reselectFont) SelectStateFont(run);
}

// Only m and re open a canvas path. Paint and n clear the flag, so the next path opens afresh.
void TPDFRenderer::BeginPathOnce(TRun& run) {
  if (run.PathBegun) return;
  run.PathBegun = true;
  run.Canvas->BeginPath();
}

// Operators decode as follows: S and s stroke only; f, F and f* fill only; B, B*, b and b* both
// fill and stroke. A trailing '*' selects rule 2. op must not be empty, since op[0] is read.
void TPDFRenderer::Paint(TRun& run, std::string_view op) {
  TPDFGenericCanvas& canvas = *run.Canvas;
  run.PathBegun = false;
  const bool stroke = op == "S" || op == "s" || op[0] == 'B' || op[0] == 'b';
  const bool fill = op != "S" && op != "s";
  const uint8_t rule = op.size() == 2 && op[1] == '*' ? 2 : 1;
  // A fill-only tiling pattern may be drawn in place. PaintTilingInPlace then ends the path
  // itself, and no brush state is set.
  if (fill && !stroke && run.ContentVisible && PaintTilingInPlace(run, rule)) return;
  if (stroke) ApplyStrokeState(run);
  if (fill) ApplyFillState(run, rule);
  // A pattern set the painter's matrix to pattern space for this paint only.
  struct TMatrixBack {
    TPagePainter* P;
    const TPDFMatrix& M;
    ~TMatrixBack() {
      if (P) P->SetMatrix(M);
    }
  } matrixBack{(fill && run.GState.FillPattern) || (stroke && run.GState.StrokePattern) ? FPainter.get() : nullptr,
               FMatrix};
  // s, b and b* close the subpath after the state is applied, so the stroke joins the ends. This
  // happens even when the content is hidden, before the path is discarded.
  if (op == "s" || op == "b" || op == "b*") canvas.ClosePath();
  if (!run.ContentVisible) {
    if (FPainter) FPainter->DiscardPaint(fill, stroke);
    return;
  }
  // A box is added only for paths whose bounds are known and not already inside a box. Such
  // non-simple paths are not painted now. Simple ones are painted. Paths inside an existing box,
  // or without bounds, just end.
  if (FPainter && FPainter->DefersTransparency()) {
    // The first pass of printing paints simple objects; the boxes of the
    // others are kept for the second pass.
    const bool simple = PrintsDirectly(run.GState, fill, stroke);
    double x = 0, y = 0, w = 0, h = 0;
    if (FPainter->GetPathBounds(x, y, w, h) && !IsInPrinterBox(x, y, x + w, y + h)) {
      if (!simple) {
        AddPrinterBox(x, y, x + w, y + h);
      } else if (fill && stroke) {
        canvas.FillAndStroke();
        return;
      } else {
        fill ? canvas.Fill() : canvas.Stroke();
        return;
      }
    }
    FPainter->EndPath();
    return;
  }
  if (fill && stroke) canvas.FillAndStroke();
  else if (fill) canvas.Fill();
  else canvas.Stroke();
}

// ---------------------------------------------------------------------------
// The operator table: every operator the interpreter knows, each with its
// routine. A token that names none of them is an operand.

struct TPDFRenderer::TOperators {
  using R = TPDFRenderer;
  using Run = TPDFRenderer::TRun;
  using TRoutine = void (*)(R&, Run&, std::string_view);

  // Points of path operators, in the painter's coordinates.
  static TPDFPoint Map(R& r, double x, double y) {
    // When the painter takes user-space paths, points pass unchanged; otherwise they are mapped
    // through TransformPoint to device pixels.
    return r.DrawsInUserSpace() ? TPDFPoint{x, y} : r.TransformPoint(x, y);
  }
  // Operands are pushed x then y, so y comes off first.
  static TPDFPoint PopPoint(R& r, Run& run) {
    const double y = run.Operands.PopNumber();
    const double x = run.Operands.PopNumber();
    return Map(r, x, y);
  }
  // The six operands a b c d e f are popped in reverse order, f first.
  static TPDFMatrix PopMatrix(Run& run) {
    TPDFOperandStack& st = run.Operands;
    TPDFMatrix m;
    m.f = st.PopNumber(), m.e = st.PopNumber(), m.d = st.PopNumber();
    m.c = st.PopNumber(), m.b = st.PopNumber(), m.a = st.PopNumber();
    return m;
  }
  // The translation is composed with the line matrix through Times, and the text matrix restarts
  // at the new line start, dropping the advances shown since.
  static void SetTextLine(Run& run, double tx, double ty) {
    TPDFGraphicsState& gs = run.GState;
    gs.TextLineMatrix = Times({1, 0, 0, 1, tx, ty}, gs.TextLineMatrix);
    gs.TextMatrix = gs.TextLineMatrix;
  }

  // Graphics state.
  static void Save(R& r, Run& run, std::string_view) { r.SaveGraphicsState(run); }
  static void Restore(R& r, Run& run, std::string_view) { r.RestoreGraphicsState(run, true); }
  // The new CTM is also stored in the run's state, so Q can restore it.
  static void Concat(R& r, Run& run, std::string_view) {
    const TPDFMatrix m = PopMatrix(run);
    if (r.PainterTakesMatrix(m)) return;
    r.FMatrix = Times(m, r.FMatrix);
    run.GState.CTM = r.FMatrix;
    if (r.FPainter) r.FPainter->SetMatrix(r.FMatrix);
  }
  // The painter's LineWidthOperator gets the raw operand. Only the stored width is then adjusted:
  // at 144 DPI, width 0 becomes 0.5, and a non-finite width becomes 1.
  static void LineWidth(R& r, Run& run, std::string_view) {
    TPDFGraphicsState& gs = run.GState;
    gs.LineWidth = run.Operands.PopNumber();
    if (r.FPainter) r.FPainter->LineWidthOperator(gs.LineWidth);
    // Width 0 is the thinnest line: one device pixel where the interpreter
    // draws in pixels.
    if (gs.LineWidth == 0 && !r.DrawsInUserSpace()) gs.LineWidth = 72.0 / r.FOptions.DPI;
    if (!std::isfinite(gs.LineWidth)) gs.LineWidth = 1.0;
  }
  static void LineCap(R& r, Run& run, std::string_view) {
    run.GState.LineCap = PDFRound(run.Operands.PopNumber());
    if (r.FPainter) r.FPainter->LineCapOperator(run.GState.LineCap);
  }
  static void LineJoin(R& r, Run& run, std::string_view) {
    run.GState.LineJoin = PDFRound(run.Operands.PopNumber());
    if (r.FPainter) r.FPainter->LineJoinOperator(run.GState.LineJoin);
  }
  static void MiterLimit(R& r, Run& run, std::string_view) {
    run.GState.MiterLimit = run.Operands.PopNumber();
    if (r.FPainter) r.FPainter->MiterLimitOperator(run.GState.MiterLimit);
  }
  // The element count comes from run.ShowCount, capped by the operands present, and elements are
  // popped last first. An odd count is doubled: [3] becomes [3 3], and [2 1 4] becomes [2 1 4 2 1
  // 4]. ShowCount is cleared so a later TJ does not reuse it.
  static void Dash(R& r, Run& run, std::string_view) {
    TPDFGraphicsState& gs = run.GState;
    TPDFOperandStack& st = run.Operands;
    gs.DashPhase = st.PopNumber();
    const int32_t n = std::min(run.ShowCount, st.Count());
    std::vector<double> dash(size_t(n), 0.0);
    for (int32_t i = n - 1; i >= 0; --i) dash[size_t(i)] = st.PopNumber();
    if (n % 2 == 1) dash.insert(dash.end(), dash.begin(), dash.end());
    gs.DashArray = std::move(dash);
    run.ShowCount = 0;
    if (r.FPainter) r.FPainter->DashOperator(gs.DashArray, gs.DashPhase);
  }
  // d1: the glyph is a shape painted in the showing colour; its colour
  // operators do nothing, and what it strokes takes the fill colour too.
  static void GlyphMetrics(R& r, Run& run, std::string_view) {
    run.Uncoloured = true;
    if (!r.FType3Glyph.Font) return;
    TPDFGraphicsState& gs = run.GState;
    gs.StrokeRGB = gs.FillRGB;
    gs.StrokeColorText = gs.FillColorText;
    gs.StrokeColorSpace = gs.FillColorSpace;
    gs.StrokePattern = gs.FillPattern;
  }
  // The rendering intent's operand is dropped; it changes nothing here.
  static void Intent(R&, Run& run, std::string_view) { run.Operands.PopOperand(); }
  static void ExtGState(R&, Run& run, std::string_view) {
    ApplyExtGState(run.Colour, run.Operands.PopOperand());
  }
  // When RunColorOperator does not take the operator, its name goes back on the stack as an
  // operand.
  static void Colour(R& r, Run& run, std::string_view op) {
    run.Colour.Painter = r.FPainter.get();
    run.Colour.Uncoloured = run.Uncoloured;
    if (!RunColorOperator(run.Colour, op)) run.Operands.Push(std::string(op));
  }

  // Paths, clips and painting.
  static void MoveTo(R& r, Run& run, std::string_view) {
    // The current point is kept in painter coordinates, the same ones Map returns.
    const TPDFPoint p = PopPoint(r, run);
    r.BeginPathOnce(run);
    run.Canvas->MoveTo(p.x, p.y);
    run.GState.CurrentX = p.x, run.GState.CurrentY = p.y;
  }
  static void LineTo(R& r, Run& run, std::string_view) {
    TPDFGraphicsState& gs = run.GState;
    const TPDFPoint p = PopPoint(r, run);
    // The comparison is made in painter coordinates. A repeated point adds a segment to a point 1%
    // of the line width up and to the left; with width 2 that is (x - 0.02, y - 0.02). The current
    // point stays p.
    if (p.x != gs.CurrentX || p.y != gs.CurrentY) {
      run.Canvas->LineTo(p.x, p.y);
    } else {
      // A zero-length segment still paints its caps.
      const double w = 0.01 * gs.LineWidth;
      run.Canvas->LineTo(gs.CurrentX - w, gs.CurrentY - w);
    }
    gs.CurrentX = p.x, gs.CurrentY = p.y;
  }
  static void CurveTo(R& r, Run& run, std::string_view) {
    const TPDFPoint p3 = PopPoint(r, run), p2 = PopPoint(r, run), p1 = PopPoint(r, run);
    run.Canvas->CurveTo(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
    run.GState.CurrentX = p3.x, run.GState.CurrentY = p3.y;
  }
  // For v, the first control point is the current point.
  static void CurveFromCurrent(R& r, Run& run, std::string_view) {  // v
    TPDFGraphicsState& gs = run.GState;
    const TPDFPoint p3 = PopPoint(r, run), p2 = PopPoint(r, run);
    run.Canvas->CurveTo(gs.CurrentX, gs.CurrentY, p2.x, p2.y, p3.x, p3.y);
    gs.CurrentX = p3.x, gs.CurrentY = p3.y;
  }
  // For y, the second control point equals the end point.
  static void CurveToEnd(R& r, Run& run, std::string_view) {  // y
    const TPDFPoint p3 = PopPoint(r, run), p1 = PopPoint(r, run);
    run.Canvas->CurveTo(p1.x, p1.y, p3.x, p3.y, p3.x, p3.y);
    run.GState.CurrentX = p3.x, run.GState.CurrentY = p3.y;
  }
  // Operands x y w h come off in reverse. Each corner is mapped on its own, so rotation and skew
  // keep the shape. The current point ends at the first corner.
  static void Rectangle(R& r, Run& run, std::string_view) {
    TPDFOperandStack& st = run.Operands;
    const double h = st.PopNumber(), w = st.PopNumber(), y = st.PopNumber(), x = st.PopNumber();
    r.BeginPathOnce(run);
    const TPDFPoint a = Map(r, x, y), b = Map(r, x + w, y), c = Map(r, x + w, y + h),
                    d = Map(r, x, y + h);
    TPDFGenericCanvas& canvas = *run.Canvas;
    canvas.MoveTo(a.x, a.y);
    canvas.LineTo(b.x, b.y);
    canvas.LineTo(c.x, c.y);
    canvas.LineTo(d.x, d.y);
    canvas.ClosePath();
    run.GState.CurrentX = a.x, run.GState.CurrentY = a.y;
  }
  static void ClosePath(R&, Run& run, std::string_view) { run.Canvas->ClosePath(); }
  // W gives rule 1 and W* gives rule 2. The path is not ended here; the next paint or n ends it.
  static void Clip(R& r, Run& run, std::string_view op) {
    run.GState.AddClipPath();
    if (r.FPainter) r.FPainter->SetClip(op == "W" ? 1 : 2);
  }
  // n ends the path without painting, which leaves only its clip, if any.
  static void EndPath(R& r, Run& run, std::string_view) {
    run.PathBegun = false;
    if (r.FPainter) r.FPainter->EndPath();
  }
  static void Paint(R& r, Run& run, std::string_view op) { r.Paint(run, op); }
  static void Shading(R& r, Run& run, std::string_view) {
    r.PaintShading(run, run.Operands.PopOperand());
  }

  // Text objects, text state and text showing.
  static void BeginText(R& r, Run& run, std::string_view) {
    run.GState.TextMatrix = run.GState.TextLineMatrix = TPDFMatrix::Identity();
    r.BeginTextObject(run);
  }
  static void EndText(R& r, Run& run, std::string_view) { r.EndTextObject(run); }
  static void CharSpacing(R&, Run& run, std::string_view) { run.GState.CharSpacing = run.Operands.PopNumber(); }
  static void WordSpacing(R&, Run& run, std::string_view) { run.GState.WordSpacing = run.Operands.PopNumber(); }
  static void HorizontalScaling(R&, Run& run, std::string_view) {
    run.GState.HorizontalScaling = run.Operands.PopNumber();
  }
  static void Leading(R&, Run& run, std::string_view) { run.GState.Leading = run.Operands.PopNumber(); }
  static void Rise(R&, Run& run, std::string_view) { run.GState.TextRise = run.Operands.PopNumber(); }
  static void RenderMode(R&, Run& run, std::string_view) {
    run.GState.TextRenderMode = PDFRound(run.Operands.PopNumber());
  }
  static void Font(R& r, Run& run, std::string_view) {
    run.GState.FontSize = run.Operands.PopNumber();
    run.GState.FontResource = run.Operands.PopOperand();
    r.SelectStateFont(run);
  }
  // For TD, op[1] is 'D', and the leading becomes -ty: "0 -14 TD" sets it to 14.
  static void MoveText(R&, Run& run, std::string_view op) {  // Td, TD
    const double ty = run.Operands.PopNumber(), tx = run.Operands.PopNumber();
    SetTextLine(run, tx, ty);
    if (op[1] == 'D') run.GState.Leading = -ty;
  }
  static void TextMatrix(R&, Run& run, std::string_view) {
    run.GState.TextMatrix = run.GState.TextLineMatrix = PopMatrix(run);
  }
  // T* moves down by the leading: with leading 14, the line start moves by (0, -14).
  static void NextLine(R&, Run& run, std::string_view) { SetTextLine(run, 0, -run.GState.Leading); }
  // ShowCount 1 tells ShowText that one string operand waits.
  static void ShowString(R& r, Run& run, std::string_view) {  // Tj
    run.ShowCount = 1;
    r.ShowText(run);
  }
  // TJ shows text only when the array before it left a count; an empty array shows nothing.
  static void ShowArray(R& r, Run& run, std::string_view) {  // TJ
    if (run.ShowCount > 0) r.ShowText(run);
  }
  static void NextLineShow(R& r, Run& run, std::string_view) {  // '
    SetTextLine(run, 0, -run.GState.Leading);
    run.ShowCount = 1;
    r.ShowText(run);
  }
  // The operands are aw ac string. The string is popped, then ac, then aw, and the string is
  // pushed back for ShowText after the spacing is set.
  static void SpacingNextLineShow(R& r, Run& run, std::string_view) {  // "
    TPDFOperandStack& st = run.Operands;
    SetTextLine(run, 0, -run.GState.Leading);
    std::string text = st.PopOperand();
    run.GState.CharSpacing = st.PopNumber();
    run.GState.WordSpacing = st.PopNumber();
    st.Push(std::move(text));
    run.ShowCount = 1;
    r.ShowText(run);
  }

  // Arrays, images, XObjects and marked content.
  static void Array(R& r, Run& run, std::string_view) { r.CollectArray(run); }
  static void InlineImage(R& r, Run& run, std::string_view) { r.DoInlineImage(run); }
  static void XObject(R& r, Run& run, std::string_view) { r.DoXObject(run, run.Operands.PopOperand()); }
  // For BDC, the properties operand is on top, so it is popped before the tag.
  static void BeginMarked(R& r, Run& run, std::string_view) {  // BDC
    const std::string properties = run.Operands.PopOperand();
    r.BeginMarkedContent(run, run.Operands.PopOperand(), properties);
  }
  static void BeginMarkedPlain(R& r, Run& run, std::string_view) {  // BMC
    r.BeginMarkedContent(run, run.Operands.PopOperand(), std::string());
  }
  static void EndMarked(R& r, Run& run, std::string_view) { r.EndMarkedContent(run); }  // EMC

  struct TEntry {
    std::string_view Name;
    TRoutine Routine;
  };
  // Sorted by name for the binary search.
  static constexpr TEntry kTable[] = {
      {"\"", SpacingNextLineShow}, {"'", NextLineShow}, {"B", Paint}, {"B*", Paint},
      {"BDC", BeginMarked}, {"BI", InlineImage}, {"BMC", BeginMarkedPlain}, {"BT", BeginText},
      {"CS", Colour}, {"Do", XObject}, {"EMC", EndMarked}, {"ET", EndText}, {"F", Paint},
      {"G", Colour}, {"J", LineCap}, {"K", Colour}, {"M", MiterLimit}, {"Q", Restore},
      {"RG", Colour}, {"S", Paint}, {"SC", Colour}, {"SCN", Colour}, {"T*", NextLine},
      {"TD", MoveText}, {"TJ", ShowArray}, {"TL", Leading}, {"Tc", CharSpacing},
      {"Td", MoveText}, {"Tf", Font}, {"Tj", ShowString}, {"Tm", TextMatrix},
      {"Tr", RenderMode}, {"Ts", Rise}, {"Tw", WordSpacing}, {"Tz", HorizontalScaling},
      {"W", Clip}, {"W*", Clip}, {"[", Array}, {"b", Paint}, {"b*", Paint}, {"c", CurveTo},
      {"cm", Concat}, {"cs", Colour}, {"d", Dash}, {"d1", GlyphMetrics}, {"f", Paint},
      {"f*", Paint}, {"g", Colour}, {"gs", ExtGState}, {"h", ClosePath}, {"j", LineJoin},
      {"k", Colour}, {"l", LineTo}, {"m", MoveTo}, {"n", EndPath}, {"q", Save},
      {"re", Rectangle}, {"rg", Colour}, {"ri", Intent}, {"s", Paint}, {"sc", Colour},
      {"scn", Colour}, {"sh", Shading}, {"v", CurveFromCurrent}, {"w", LineWidth},
      {"y", CurveToEnd},
  };
  // Span ends are stored in uint8_t, and End reaches the table's size, so the size must stay below
  // 256.
  static_assert(std::size(kTable) < 256, "Find keeps table positions in bytes");

  // For "Tf", the span for 'T' covers T* through Tz, and the loop compares each entry. A token
  // starting with '1' or '/' finds an empty span and returns nullptr at once. op must not be
  // empty.
  static TRoutine Find(std::string_view op) {
    // The entries of each first byte, found once: the table is sorted, so
    // they stand together. Operands (numbers, names, strings, dictionaries)
    // start with a byte that no operator has; most tokens leave at once.
    struct TSpan {
      uint8_t Begin = 0, End = 0;
    };
    // Built once, on the first call. A byte's Begin is set at its first entry, while its span is
    // still empty, and End moves past each later entry; this holds only because the sorted table
    // keeps each byte's entries together.
    static const std::array<TSpan, 256> spans = [] {
      std::array<TSpan, 256> all{};
      for (size_t i = 0; i < std::size(kTable); ++i) {
        TSpan& span = all[static_cast<unsigned char>(kTable[i].Name[0])];
        if (span.Begin == span.End) span.Begin = uint8_t(i);
        span.End = uint8_t(i + 1);
      }
      return all;
    }();
    const TSpan span = spans[static_cast<unsigned char>(op[0])];
    for (uint8_t i = span.Begin; i < span.End; ++i)
      if (kTable[i].Name == op) return kTable[i].Routine;
    return nullptr;
  }
};

// An unknown token becomes an operand for the operator that follows it.
void TPDFRenderer::Dispatch(TRun& run, std::string_view op) {
  if (TOperators::TRoutine routine = TOperators::Find(op)) return routine(*this, run, op);
  run.Operands.Push(std::string(op));
}
