/*
 * Forwards path, paint, clip and graphics-state calls to one installed back end, and does nothing
 * when none is installed. It keeps its own copy of the current point, colours, line width, dash,
 * fill rule and soft mask. StartGDI and StartEPS build a back end for a canvas or an EPS writer
 * and hand it to InstallBackend. Each path call forwards first and then records its end point, so
 * QuadCurveTo can use that point as the curve's start. The destructor drops the back end before it
 * releases the libraries.
 */
#include "render/PDFBrushwen.h"

#include <algorithm>

#include "render/CairoBinding.h"
#include "render/GDIPlusBinding.h"
#include "render/OvpRBinding.h"
#include "render/PDFBrushwenBackend.h"

// Puts the colour's low byte in bits 16–23 and its third byte in bits 0–7, under the alpha byte.
// For example, color 0x112233 with alpha 1 gives a = 255 and the result 0xFF332211.
uint32_t ColorToARGB(uint32_t color, double alpha) {
  // Clamped so that an out-of-range alpha cannot spill past the alpha byte.
  const uint32_t a = static_cast<uint32_t>(PDFRound(std::clamp(alpha, 0.0, 1.0) * 255));
  return (a << 24) | ((color & 0xFF) << 16) | (((color >> 8) & 0xFF) << 8) |
         ((color >> 16) & 0xFF);
}

TPDFBrushwen::TPDFBrushwen() = default;

TPDFBrushwen::~TPDFBrushwen() {
  // The back end's library objects (and a recording it makes) go before the
  // library is shut down.
  FBackend.reset();
  ReleaseGDIPlus();
  ReleaseLayerLibraries();
}

void TPDFBrushwen::StartGDI(TCanvas& canvas) {
  FTargetCanvas = &canvas;
  InstallBackend(kBrushwenGDI, MakeGDIBackend(*this, canvas));
}

void TPDFBrushwen::StartEPS(TPDFEPSExport& writer) {
  InstallBackend(kBrushwenEPS, MakeEPSBackend(*this, writer));
}

void TPDFBrushwen::InstallBackend(uint8_t mode, std::unique_ptr<TPDFBrushwenBackend> backend,
                                  const TGDIPlusSettings* settings) {
  FBackend = std::move(backend);
  // A null back end sets the mode to none, so the mode checks in SetLineWidth and SetClip act only
  // when a back end is present.
  FMode = FBackend ? mode : uint8_t(kBrushwenNone);
  // Without settings, the earlier settings stay.
  if (settings) FSettings = *settings;
}

void TPDFBrushwen::BeginPath() {
  if (FBackend) FBackend->BeginPath();
}

void TPDFBrushwen::MoveTo(double x, double y) {
  if (FBackend) FBackend->MoveTo(x, y);
  SetCurrentPoint(x, y);
}

void TPDFBrushwen::LineTo(double x, double y) {
  if (FBackend) FBackend->LineTo(x, y);
  SetCurrentPoint(x, y);
}

void TPDFBrushwen::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (FBackend) FBackend->CurveTo(x1, y1, x2, y2, x3, y3);
  SetCurrentPoint(x3, y3);
}

void TPDFBrushwen::QuadCurveTo(double x1, double y1, double x2, double y2) {
  // When the back end cannot draw the quadratic itself, it is turned into a cubic whose control
  // points lie two-thirds of the way toward Q. For P0 = (0,0), Q = (3,3) and P2 = (6,0), this
  // gives c1 = (2,2) and c2 = (4,2).
  if (FBackend && !FBackend->QuadCurveTo(FCurrentX, FCurrentY, x1, y1, x2, y2)) {
    // Written as 2*(Q - P0)/3 rather than 2/3*(Q - P0) so that whole numbers
    // stay whole where they can.
    const double c1x = FCurrentX + 2 * (x1 - FCurrentX) / 3;
    const double c1y = FCurrentY + 2 * (y1 - FCurrentY) / 3;
    const double c2x = x1 + (x2 - x1) / 3;
    const double c2y = y1 + (y2 - y1) / 3;
    FBackend->CurveTo(c1x, c1y, c2x, c2y, x2, y2);
  }
  // The current point moves even with no back end, so a later quadratic starts from the right
  // place.
  SetCurrentPoint(x2, y2);
}

void TPDFBrushwen::ClosePath() {
  if (FBackend) FBackend->ClosePath();
}

void TPDFBrushwen::Stroke() {
  if (FBackend) FBackend->Stroke();
}

void TPDFBrushwen::Fill() {
  if (FBackend) FBackend->Fill();
}

void TPDFBrushwen::FillAndStroke() {
  if (FBackend) FBackend->FillAndStroke();
}

void TPDFBrushwen::DrawImageWithMatrix(TGraphic* graphic, double x0, double y0, double x1,
                                       double y1, double x2, double y2) {
  if (FBackend && graphic) FBackend->DrawImageWithMatrix(graphic, x0, y0, x1, y1, x2, y2);
}

void TPDFBrushwen::SetFillColor(uint32_t color) {
  FFillColor = color;
  // A plain colour replaces any fill pattern.
  FFillPattern = nullptr;
}

void TPDFBrushwen::SetStrokeColor(uint32_t color) {
  FStrokeColor = color;
  FStrokePattern = nullptr;
}

void TPDFBrushwen::SetLineWidth(double width) {
  FLineWidth = width;
  // Only in GDI+ mode, and only when MinLineWidth is non-zero, does a width up to 1.0 (zero
  // included) become MinLineWidth. For example, 0.5 with a minimum of 2 gives 2, while 1.5 is
  // kept.
  if (FMode == kBrushwenGDIPlus && FSettings.MinLineWidth != 0 && width <= 1.0)
    FLineWidth = FSettings.MinLineWidth;
}

void TPDFBrushwen::SetDash(const std::vector<double>& dashes, double phase) {
  FDash = dashes;
  FDashPhase = phase;
}

void TPDFBrushwen::SetGDIPlusDash(const std::vector<float>& dashes, double offset) {
  FGDIPlusDash = dashes;
  FGDIPlusDashOffset = offset;
}

void TPDFBrushwen::SetFillRule(uint8_t rule) {
  FFillRule = rule;
  if (FBackend) FBackend->FillRuleChanged();
}

void TPDFBrushwen::SetSoftMask(const std::shared_ptr<const TPDFMaskImage>& mask) {
  // An unchanged mask pointer returns early, so the back end is not told of a change.
  if (mask == FSoftMask) return;
  FSoftMask = mask;
  if (FBackend) FBackend->SoftMaskChanged();
}

void TPDFBrushwen::SetClip(uint8_t rule) {
  // The back end hears FillRuleChanged before Clip. The pending flag is set only for GDI+, Cairo
  // and OvpR, and the changed flag only for GDI+.
  SetFillRule(rule);
  if (FMode == kBrushwenGDIPlus || FMode == kBrushwenCairo || FMode == kBrushwenOvpR)
    FClipPending = true;
  if (FMode == kBrushwenGDIPlus) FClipChanged = true;
  if (FBackend) FBackend->Clip(rule);
}

void TPDFBrushwen::EndPath() {
  if (FBackend) FBackend->EndPath();
}

void TPDFBrushwen::SaveState() {
  if (FBackend) FBackend->SaveState();
}

void TPDFBrushwen::RestoreState() {
  if (FBackend) FBackend->RestoreState();
}

void TPDFBrushwen::DiscardPaint(bool fill, bool stroke) {
  if (FBackend) FBackend->DiscardPaint(fill, stroke);
}

void TPDFBrushwen::DropOpenPath() {
  if (FBackend) FBackend->DropOpenPath();
}

// Without a back end, ClipToBox, PaintBorder and ConcatUserMatrix report false, while ClipsToText
// and PaintsTextWithoutGlyphs report true.
bool TPDFBrushwen::ClipToBox() { return FBackend && FBackend->ClipToBox(); }
bool TPDFBrushwen::PaintBorder(bool stroke) { return FBackend && FBackend->PaintBorder(stroke); }
bool TPDFBrushwen::ClipsToText() const { return !FBackend || FBackend->ClipsToText(); }
bool TPDFBrushwen::PaintsTextWithoutGlyphs() const { return !FBackend || FBackend->PaintsTextWithoutGlyphs(); }

bool TPDFBrushwen::ConcatUserMatrix(const TPDFMatrix& m) { return FBackend && FBackend->ConcatUserMatrix(m); }

void TPDFBrushwen::LineWidthOperator(double width) {
  if (FBackend) FBackend->LineWidthSet(width);
}

void TPDFBrushwen::LineCapOperator(int32_t cap) {
  if (FBackend) FBackend->LineCapSet(cap);
}

void TPDFBrushwen::LineJoinOperator(int32_t join) {
  if (FBackend) FBackend->LineJoinSet(join);
}

void TPDFBrushwen::MiterLimitOperator(double limit) {
  if (FBackend) FBackend->MiterLimitSet(limit);
}

void TPDFBrushwen::DashOperator(const std::vector<double>& dash, double phase) {
  // The dash is stored before it is forwarded, so the state matches what the back end received.
  SetDash(dash, phase);
  if (FBackend) FBackend->DashSet(dash, phase);
}

void TPDFBrushwen::ColorCommandOperator(const std::string& command) {
  if (FBackend) FBackend->ColorCommandSet(command);
}
