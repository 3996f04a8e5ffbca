// Operators of the graphics state, paths, clipping, painting and the text
// state, and the hand-over of the painting state to the painter.
#include <cmath>
#include <string>

#include "core/OrvantaPDFLibraryLimits.h"
#include "core/OrvantaPDFLibraryStructure.h"
#include "render/OrvantaPDFLibraryRenderer.h"
#include "render/OrvantaPDFLibraryRendererRun.h"
#include "render/PDFBrushwen.h"

namespace {

// Wraps ConcatMatrix(r, m, current) as a value; cm and the text moves pass the new matrix first
// and the one in force second.
TPDFMatrix Times(const TPDFMatrix& m, const TPDFMatrix& current) {
  TPDFMatrix r;
  ConcatMatrix(r, m, current);
  return r;
}

// Line widths above this are taken as damage.
constexpr double kMaxLineWidth = 1000;

}  // namespace

TPDFMatrix TPDFRenderer::PatternMatrix() const {
  // Pattern space is the page's (or the form's), whatever the CTM; painters
  // that take user-space paths keep the CTM.
  return DrawsInUserSpace() ? FMatrix : FPatternBaseMatrix;
}

// With no painter this does nothing. A stroke pattern switches the painter's matrix to pattern
// space, and Paint puts it back. The external renderer takes the width in user units along with
// the blend mode. Other painters get the length of the transformed vector (0, LineWidth); for
// example, a CTM scale of 2 and width 0.5 give 1. Dash lengths are turned into multiples of the
// line width: [6 3] at width 3 gives [2 1], and a width of 0 uses 1.
void TPDFRenderer::ApplyStrokeState(TRun& run) {
  TPDFBrushwen* p = FPainter.get();
  if (!p) return;
  const TPDFGraphicsState& gs = run.GState;
  p->SetStrokeAlpha(gs.StrokeAlpha);
  if (gs.StrokePattern) {
    p->SetMatrix(PatternMatrix());
    p->SetStrokePattern(gs.StrokePattern);
  } else {
    p->SetStrokeColor(gs.StrokeRGB);
  }
  if (IsExternalRendererMode(FOutputMode)) {
    p->SetBlendMode(gs.BlendMode);
    p->SetLineWidth(gs.LineWidth);
  } else {
    const TPDFPoint a = TransformPoint(0, 0), b = TransformPoint(0, gs.LineWidth);
    p->SetLineWidth(std::hypot(b.x - a.x, b.y - a.y));
    std::vector<float> dash;
    double offset = 0;
    if (!gs.DashArray.empty()) {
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

// The rule is as Paint picks it: 2 for the starred operators, 1 otherwise.
void TPDFRenderer::ApplyFillState(TRun& run, uint8_t rule) {
  TPDFBrushwen* p = FPainter.get();
  if (!p) return;
  const TPDFGraphicsState& gs = run.GState;
  p->SetFillAlpha(gs.FillAlpha);
  if (IsExternalRendererMode(FOutputMode)) p->SetBlendMode(gs.BlendMode);
  p->SetFillRule(rule);
  if (gs.FillPattern) {
    p->SetMatrix(PatternMatrix());
    p->SetFillPattern(gs.FillPattern);
  } else {
    p->SetFillColor(gs.FillRGB);
  }
}

// At the limit it throws before anything changes. The stack grows 100 slots at a time, and the
// painter saves in step, so Q restores both together.
void TPDFRenderer::SaveGraphicsState(TRun& run) {
  if (run.GStateDepth >= PDFLimits::kMaxSavedStates)
    throw PDFLimits::TLimitReached("more than " + std::to_string(PDFLimits::kMaxSavedStates) +
                                   " graphics states saved by q (their limit)");
  if (run.GStateDepth >= int32_t(run.GStateStack.size()))
    run.GStateStack.resize(run.GStateStack.size() + 100);
  if (FPainter) FPainter->SaveState();
  run.GStateStack[run.GStateDepth++] = run.GState;
}

void TPDFRenderer::RestoreGraphicsState(TRun& run, bool reselectFont) {
  // A Q without its q keeps the state and the device clip: restoring a clip
  // saved outside this run would widen what a form may paint.
  const bool matched = run.GStateDepth > 0;
  if (matched) run.GState = run.GStateStack[--run.GStateDepth];
  if (FPainter && matched) FPainter->RestoreState();
  // The matrix is taken from the CTM even after an unmatched Q, so the painter and FMatrix agree.
  FMatrix = run.GState.CTM;
  if (FPainter) FPainter->SetMatrix(FMatrix);
  if (reselectFont) SelectStateFont(run);
}

// Only the first m or re of a path begins the canvas path; Paint and n clear the flag.
void TPDFRenderer::BeginPathOnce(TRun& run) {
  if (run.PathBegun) return;
  run.PathBegun = true;
  run.Canvas->BeginPath();
}

// S and s only stroke; f, F and f* only fill; B, B*, b and b* do both; a trailing '*' picks rule
// 2. For example, "b*" strokes and fills with rule 2 and closes the path first. The guard below
// resets the painter's matrix on every return when a pattern was applied.
void TPDFRenderer::Paint(TRun& run, std::string_view op) {
  TPDFGenericCanvas& canvas = *run.Canvas;
  run.PathBegun = false;
  const bool stroke = op == "S" || op == "s" || op[0] == 'B' || op[0] == 'b';
  const bool fill = op != "S" && op != "s";
  const uint8_t rule = op.size() == 2 && op[1] == '*' ? 2 : 1;
  if (stroke) ApplyStrokeState(run);
  if (fill) ApplyFillState(run, rule);
  // A pattern set the painter's matrix to pattern space for this paint only.
  struct TMatrixBack {
    TPDFBrushwen* P;
    const TPDFMatrix& M;
    ~TMatrixBack() {
      if (P) P->SetMatrix(M);
    }
  } matrixBack{(fill && run.GState.FillPattern) || (stroke && run.GState.StrokePattern) ? FPainter.get() : nullptr,
               FMatrix};
  if (op == "s" || op == "b" || op == "b*") canvas.ClosePath();
  // Hidden optional content ends the path without painting it.
  if (!run.ContentVisible) {
    if (FPainter) FPainter->EndPath();
    return;
  }
  // A fill at alpha 0.5, a pattern colour space, a blend mode or a soft mask makes the object not
  // simple, so only its bounds are recorded. A path without bounds, or one inside a box already
  // recorded, is just ended.
  if (FOutputMode == omPrinterOvpR && FPainter) {
    // The first pass of printing paints simple objects; the boxes of the
    // others are kept for the second pass.
    const TPDFGraphicsState& g = run.GState;
    const bool simple = (!fill || (g.FillAlpha >= 1 && !g.FillColorSpace.starts_with("Pattern"))) &&
                        (!stroke || (g.StrokeAlpha >= 1 && !g.StrokeColorSpace.starts_with("Pattern"))) &&
                        g.BlendMode == 0 && !g.SoftMaskActive;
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

// Returns false for an operator it does not handle. Points are mapped to device space unless the
// painter draws in user space.
bool TPDFRenderer::RunStateOperator(TRun& run, std::string_view op) {
  TPDFGraphicsState& gs = run.GState;
  TPDFOperandStack& st = run.Operands;
  TPDFGenericCanvas& canvas = *run.Canvas;
  const bool user = DrawsInUserSpace();
  auto map = [&](double x, double y) { return user ? TPDFPoint{x, y} : TransformPoint(x, y); };
  // Pops y before x because the operands were pushed x first.
  auto popPoint = [&]() {
    const double y = st.PopNumber();
    const double x = st.PopNumber();
    return map(x, y);
  };
  // Moves the text line matrix by (tx, ty) in text space and restarts the text matrix there; Td,
  // TD, T*, ' and " use it.
  auto setTextLine = [&](double tx, double ty) {
    gs.TextLineMatrix = Times({1, 0, 0, 1, tx, ty}, gs.TextLineMatrix);
    gs.TextMatrix = gs.TextLineMatrix;
  };

  switch (op[0]) {
    case 'q':
      if (op != "q") return false;
      SaveGraphicsState(run);
      return true;
    case 'Q':
      if (op != "Q") return false;
      RestoreGraphicsState(run, true);
      return true;
    case 'c':
      if (op == "cm") {
        TPDFMatrix m;
        // The six numbers are popped in reverse, f first.
        m.f = st.PopNumber(), m.e = st.PopNumber(), m.d = st.PopNumber();
        m.c = st.PopNumber(), m.b = st.PopNumber(), m.a = st.PopNumber();
        // Stored in gs.CTM as well, so that Q brings back the matrix in force at q.
        FMatrix = Times(m, FMatrix);
        gs.CTM = FMatrix;
        if (FPainter) FPainter->SetMatrix(FMatrix);
        return true;
      }
      if (op == "c") {
        const TPDFPoint p3 = popPoint(), p2 = popPoint(), p1 = popPoint();
        canvas.CurveTo(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
        gs.CurrentX = p3.x, gs.CurrentY = p3.y;
        return true;
      }
      return false;
    case 'w':
      if (op != "w") return false;
      gs.LineWidth = st.PopNumber();
      // Outside the external renderer, a zero width becomes 72/FDPI (1 at 72 dpi, 0.24 at 300
      // dpi). A width above 1000 or one that is not finite becomes 1.
      if (!IsExternalRendererMode(FOutputMode) && gs.LineWidth == 0) gs.LineWidth = 72.0 / FDPI;
      if (gs.LineWidth > kMaxLineWidth || !std::isfinite(gs.LineWidth)) gs.LineWidth = 1.0;
      return true;
    case 'J':
      if (op != "J") return false;
      gs.LineCap = PDFRound(st.PopNumber());
      return true;
    case 'j':
      if (op != "j") return false;
      gs.LineJoin = PDFRound(st.PopNumber());
      return true;
    case 'M':
      if (op != "M") return false;
      gs.MiterLimit = st.PopNumber();
      return true;
    case 'd':
      if (op == "d") {
        gs.DashPhase = st.PopNumber();
        // run.ShowCount, capped by the stack's count, gives how many array numbers to pop after
        // the phase. An odd count is doubled, so [3] becomes [3 3] and [2 1 4] becomes [2 1 4 2 1
        // 4]. The count is then reset to 0.
        const int32_t n = std::min(run.ShowCount, st.Count());
        std::vector<double> dash(size_t(n), 0.0);
        for (int32_t i = n - 1; i >= 0; --i) dash[size_t(i)] = st.PopNumber();
        if (n % 2 == 1) dash.insert(dash.end(), dash.begin(), dash.end());
        gs.DashArray = std::move(dash);
        run.ShowCount = 0;
        if (FPainter) FPainter->SetDash(gs.DashArray, gs.DashPhase);
        return true;
      }
      if (op == "d1") {
        run.Uncoloured = true;
        return true;
      }
      return false;
    case 'r':
      // The rendering intent is popped and ignored.
      if (op == "ri") {
        st.PopOperand();
        return true;
      }
      if (op == "re") {
        const double h = st.PopNumber(), w = st.PopNumber(), y = st.PopNumber(), x = st.PopNumber();
        BeginPathOnce(run);
        // Each corner is mapped separately, so a turned CTM gives a turned quadrilateral; the
        // current point becomes the start corner.
        const TPDFPoint a = map(x, y), b = map(x + w, y), c = map(x + w, y + h), d = map(x, y + h);
        canvas.MoveTo(a.x, a.y);
        canvas.LineTo(b.x, b.y);
        canvas.LineTo(c.x, c.y);
        canvas.LineTo(d.x, d.y);
        canvas.ClosePath();
        gs.CurrentX = a.x, gs.CurrentY = a.y;
        return true;
      }
      return false;
    case 'm':
      if (op != "m") return false;
      {
        const TPDFPoint p = popPoint();
        BeginPathOnce(run);
        canvas.MoveTo(p.x, p.y);
        gs.CurrentX = p.x, gs.CurrentY = p.y;
      }
      return true;
    case 'l':
      if (op != "l") return false;
      {
        const TPDFPoint p = popPoint();
        // For a zero-length segment at width 2, the line goes to (x-0.02, y-0.02), but the current
        // point stays the popped one.
        if (p.x != gs.CurrentX || p.y != gs.CurrentY) {
          canvas.LineTo(p.x, p.y);
        } else {
          // A zero-length segment still paints its caps.
          const double w = 0.01 * gs.LineWidth;
          canvas.LineTo(gs.CurrentX - w, gs.CurrentY - w);
        }
        gs.CurrentX = p.x, gs.CurrentY = p.y;
      }
      return true;
    case 'v':
      if (op != "v") return false;
      {
        // v takes the current point as its first control point; y, below, repeats the end point as
        // its second.
        const TPDFPoint p3 = popPoint(), p2 = popPoint();
        canvas.CurveTo(gs.CurrentX, gs.CurrentY, p2.x, p2.y, p3.x, p3.y);
        gs.CurrentX = p3.x, gs.CurrentY = p3.y;
      }
      return true;
    case 'y':
      if (op != "y") return false;
      {
        const TPDFPoint p3 = popPoint(), p1 = popPoint();
        canvas.CurveTo(p1.x, p1.y, p3.x, p3.y, p3.x, p3.y);
        gs.CurrentX = p3.x, gs.CurrentY = p3.y;
      }
      return true;
    case 'h':
      if (op != "h") return false;
      canvas.ClosePath();
      return true;
    case 'W':
      if (op != "W" && op != "W*") return false;
      // W gives rule 1 and W* rule 2; the clip takes effect with the next n or paint operator.
      if (FPainter) FPainter->SetClip(op == "W" ? 1 : 2);
      return true;
    case 'n':
      if (op != "n") return false;
      run.PathBegun = false;
      if (FPainter) FPainter->EndPath();
      return true;
    case 'f':
    case 'F':
      if (op != "f" && op != "F" && op != "f*") return false;
      Paint(run, op);
      return true;
    case 'S':
      if (op != "S") return false;
      Paint(run, op);
      return true;
    case 's':
      if (op == "s") {
        Paint(run, op);
        return true;
      }
      if (op == "sh") {
        PaintShading(run, st.PopOperand());
        return true;
      }
      return false;
    case 'B':
      if (op == "B" || op == "B*") {
        Paint(run, op);
        return true;
      }
      if (op == "BT") {
        // BT resets both text matrices to the identity.
        gs.TextMatrix = gs.TextLineMatrix = TPDFMatrix::Identity();
        BeginTextObject(run);
        return true;
      }
      return false;
    case 'b':
      if (op != "b" && op != "b*") return false;
      Paint(run, op);
      return true;
    case 'E':
      if (op != "ET") return false;
      EndTextObject(run);
      return true;
    case 'T':
      if (op.size() != 2) return false;
      switch (op[1]) {
        case 'c': gs.CharSpacing = st.PopNumber(); return true;
        case 'w': gs.WordSpacing = st.PopNumber(); return true;
        case 'z': gs.HorizontalScaling = st.PopNumber(); return true;
        case 'L': gs.Leading = st.PopNumber(); return true;
        case 's': gs.TextRise = st.PopNumber(); return true;
        case 'r': gs.TextRenderMode = PDFRound(st.PopNumber()); return true;
        // The size is popped before the font name, then the font is selected.
        case 'f':
          gs.FontSize = st.PopNumber();
          gs.FontResource = st.PopOperand();
          SelectStateFont(run);
          return true;
        case 'd':
        case 'D': {
          const double ty = st.PopNumber(), tx = st.PopNumber();
          setTextLine(tx, ty);
          // TD also sets the leading to -ty, so 0 -14 TD gives a leading of 14.
          if (op[1] == 'D') gs.Leading = -ty;
          return true;
        }
        case 'm': {
          TPDFMatrix m;
          m.f = st.PopNumber(), m.e = st.PopNumber(), m.d = st.PopNumber();
          m.c = st.PopNumber(), m.b = st.PopNumber(), m.a = st.PopNumber();
          // Tm replaces both matrices; it does not concatenate with them.
          gs.TextMatrix = gs.TextLineMatrix = m;
          return true;
        }
        case '*': setTextLine(0, -gs.Leading); return true;
        // Tj shows one string. TJ relies on ShowCount being set for its array and shows nothing at
        // 0.
        case 'j': run.ShowCount = 1; ShowText(run); return true;
        case 'J': if (run.ShowCount > 0) ShowText(run); return true;
        default: return false;
      }
    case '\'':
      if (op != "'") return false;
      setTextLine(0, -gs.Leading);
      run.ShowCount = 1;
      ShowText(run);
      return true;
    case '"':
      if (op != "\"") return false;
      {
        // The line moves first. The string is popped before the two spacings, then pushed back so
        // that ShowText finds it on top.
        setTextLine(0, -gs.Leading);
        std::string text = st.PopOperand();
        gs.CharSpacing = st.PopNumber();
        gs.WordSpacing = st.PopNumber();
        st.Push(text);
        run.ShowCount = 1;
        ShowText(run);
      }
      return true;
    default:
      return false;
  }
}
