// SPDX-License-Identifier: Apache-2.0
#include "render/Painter.h"

#include <algorithm>

#include "render/CairoBinding.h"
#include "render/ExternalRendererBinding.h"
#include "render/GdiPlusBinding.h"
#include "render/PainterBackend.h"

uint32_t ColorToARGB(uint32_t color, double alpha) {
  // Clamped so that an out-of-range alpha cannot spill past the alpha byte.
  const uint32_t a = static_cast<uint32_t>(PDFRound(std::clamp(alpha, 0.0, 1.0) * 255));
  // Bits above the low 24 of color are dropped. R moves from the low byte to bits 16..23 and B
  // from bits 16..23 to the low byte, while G stays. For example, color 0x0000FF with alpha 1
  // gives 0xFFFF0000.
  return (a << 24) | ((color & 0xFF) << 16) | (((color >> 8) & 0xFF) << 8) |
         ((color >> 16) & 0xFF);
}

TPagePainter::TPagePainter() = default;

TPagePainter::~TPagePainter() {
  // The back end's library objects (and a recording it makes) go before the
  // library is shut down.
  FBackend.reset();
  ReleaseGDIPlus();
  // The cairo and external renderer bindings that back ends attached are destroyed last, after the
  // back end that drew with them is gone.
  ReleaseLayerLibraries();
}

void TPagePainter::Start(const TPainterStart& start) {
  // std::visit picks the Begin overload for the variant's alternative. An empty start
  // (std::monostate) does nothing, so mode and back end stay as they were.
  std::visit([this](const auto& s) { Begin(s); }, start);
}

void TPagePainter::Begin(const TGdiStart& start) {
  // Only the address is kept, so the canvas must outlive the drawing done through this painter.
  FTargetCanvas = &start.Canvas;
  InstallBackend(kPainterGDI, MakeGDIBackend(*this, start.Canvas));
}

void TPagePainter::Begin(const TEpsStart& start) { InstallBackend(kPainterEPS, MakeEPSBackend(*this, start.Writer)); }

void TPagePainter::InstallBackend(uint8_t mode, std::unique_ptr<TPainterBackend> backend,
                                  const TGDIPlusSettings* settings) {
  // Assigning destroys any back end installed before, so each painter has at most one.
  FBackend = std::move(backend);
  // A null back end leaves kPainterNone, so every dispatch below does nothing. Without settings,
  // the copy made earlier stays.
  FMode = FBackend ? mode : uint8_t(kPainterNone);
  if (settings) FSettings = *settings;
}

void TPagePainter::BeginPath() {
  if (FBackend) FBackend->BeginPath();
}

void TPagePainter::MoveTo(double x, double y) {
  if (FBackend) FBackend->MoveTo(x, y);
  // The current point is kept even without a back end, because QuadCurveTo's conversion starts
  // from it.
  SetCurrentPoint(x, y);
}

void TPagePainter::LineTo(double x, double y) {
  if (FBackend) FBackend->LineTo(x, y);
  SetCurrentPoint(x, y);
}

void TPagePainter::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (FBackend) FBackend->CurveTo(x1, y1, x2, y2, x3, y3);
  SetCurrentPoint(x3, y3);
}

void TPagePainter::QuadCurveTo(double x1, double y1, double x2, double y2) {
  // For example, with current point (0,0), control (3,3) and end (6,0), the cubic gets controls
  // (2,2) and (4,2): c2x = 3 + (6-3)/3 = 4 and c2y = 3 + (0-3)/3 = 2.
  if (FBackend && FBackend->TakesQuadCurves()) {
    FBackend->QuadCurveTo(x1, y1, x2, y2);
  } else if (FBackend) {
    // Written as 2*(Q - P0)/3 rather than 2/3*(Q - P0) so that whole numbers
    // stay whole where they can.
    const double c1x = FCurrentX + 2 * (x1 - FCurrentX) / 3;
    const double c1y = FCurrentY + 2 * (y1 - FCurrentY) / 3;
    const double c2x = x1 + (x2 - x1) / 3;
    const double c2y = y1 + (y2 - y1) / 3;
    FBackend->CurveTo(c1x, c1y, c2x, c2y, x2, y2);
  }
  SetCurrentPoint(x2, y2);
}

void TPagePainter::ClosePath() {
  if (FBackend) FBackend->ClosePath();
}

void TPagePainter::Stroke() {
  if (FBackend) FBackend->Stroke();
}

void TPagePainter::Fill() {
  if (FBackend) FBackend->Fill();
}

void TPagePainter::FillAndStroke() {
  if (FBackend) FBackend->FillAndStroke();
}

void TPagePainter::DrawImageWithMatrix(TGraphic* graphic, double x0, double y0, double x1,
                                       double y1, double x2, double y2) {
  // A null graphic draws nothing.
  if (FBackend && graphic) FBackend->DrawImageWithMatrix(graphic, x0, y0, x1, y1, x2, y2);
}

void TPagePainter::SetFillColor(uint32_t color) {
  FFillColor = color;
  // Setting a colour drops any pattern, so a pattern must be set after its colour.
  FFillPattern = nullptr;
}

void TPagePainter::SetStrokeColor(uint32_t color) {
  FStrokeColor = color;
  FStrokePattern = nullptr;
}

void TPagePainter::SetLineWidth(double width) {
  FLineWidth = width;
  // Each width resets the pen to round, so SetPenMatrix has to follow SetLineWidth. The minimum
  // below replaces every width up to 1, including 0 and negative ones.
  FPenMatrix = TPDFMatrix::Identity();
  FPenTransformed = false;
  if (FMode == kPainterGDIPlus && FSettings.MinLineWidth != 0 && width <= 1.0)
    FLineWidth = FSettings.MinLineWidth;
}

void TPagePainter::SetPenMatrix(const TPDFMatrix& m) {
  // Translation is dropped because only the pen's shape matters. The pen counts as transformed
  // unless the linear part is exactly the identity.
  FPenMatrix = {m.a, m.b, m.c, m.d, 0, 0};
  FPenTransformed = !(m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1);
}

void TPagePainter::SetDash(const std::vector<double>& dashes, double phase) {
  FDash = dashes;
  FDashPhase = phase;
}

void TPagePainter::SetGDIPlusDash(const std::vector<float>& dashes, double offset) {
  FGDIPlusDash = dashes;
  FGDIPlusDashOffset = offset;
}

void TPagePainter::SetFillRule(uint8_t rule) {
  // Unlike the blend mode and soft mask, the rule is passed on even when it is unchanged.
  FFillRule = rule;
  if (FBackend) FBackend->FillRuleChanged();
}

void TPagePainter::SetBlendMode(uint8_t mode) {
  if (mode == FBlendMode) return;
  FBlendMode = mode;
  if (FBackend) FBackend->BlendModeChanged();
}

bool TPagePainter::BeginGroup(bool knockout, TGroupLayerStart start) {
  // The count grows only when the back end made a layer, so an EndGroup without an open group is
  // ignored instead of reaching the back end.
  if (!FBackend || !FBackend->BeginGroup(knockout, start)) return false;
  ++FOpenGroups;
  return true;
}

void TPagePainter::EndGroup(double alpha) {
  if (FOpenGroups == 0 || !FBackend) return;
  --FOpenGroups;
  FBackend->EndGroup(alpha);
}

void TPagePainter::SetSoftMask(const std::shared_ptr<const TPDFMaskImage>& mask) {
  // Masks are compared by pointer; an equal mask in another object still notifies the back end.
  if (mask == FSoftMask) return;
  FSoftMask = mask;
  if (FBackend) FBackend->SoftMaskChanged();
}

void TPagePainter::SetClip(uint8_t rule) {
  // The rule is stored before the back end's Clip runs, so the back end reads the new rule through
  // GetFillRule.
  SetFillRule(rule);
  if (FMode == kPainterGDIPlus || FMode == kPainterCairo || FMode == kPainterExternalRenderer)
    FClipPending = true;
  // Only GDI+ marks the clip as changed; cairo and the external renderer take only the pending
  // flag.
  if (FMode == kPainterGDIPlus) FClipChanged = true;
  if (FBackend) FBackend->Clip(rule);
}

void TPagePainter::EndPath() {
  if (FBackend) FBackend->EndPath();
}

void TPagePainter::ClipToQuadrilaterals(std::span<const TPDFQuadrilateral> quads) {
  BeginPath();
  for (const TPDFQuadrilateral& q : quads) {
    // Points go through the painter's own MoveTo and LineTo, so the current point follows them. An
    // empty span still sets an empty path as the clip.
    MoveTo(q[0].x, q[0].y);
    for (size_t k = 1; k < q.size(); ++k) LineTo(q[k].x, q[k].y);
    ClosePath();
  }
  // Rule 1 is nonzero winding.
  SetClip(1);
  EndPath();
}

void TPagePainter::SaveState() {
  if (FBackend) FBackend->SaveState();
}

void TPagePainter::RestoreState() {
  if (FBackend) FBackend->RestoreState();
}

void TPagePainter::DiscardPaint(bool fill, bool stroke) {
  if (FBackend) FBackend->DiscardPaint(fill, stroke);
}

void TPagePainter::DropOpenPath() {
  if (FBackend) FBackend->DropOpenPath();
}

bool TPagePainter::ClipToBox() { return FBackend && FBackend->ClipToBox(); }
bool TPagePainter::PaintBorder(bool stroke) { return FBackend && FBackend->PaintBorder(stroke); }
// Without a back end, these two queries answer true while the others below answer false.
bool TPagePainter::ClipsToText() const { return !FBackend || FBackend->ClipsToText(); }
bool TPagePainter::PaintsTextWithoutGlyphs() const { return !FBackend || FBackend->PaintsTextWithoutGlyphs(); }
bool TPagePainter::DrawsInUserSpace() const { return FBackend && FBackend->DrawsInUserSpace(); }
bool TPagePainter::BlendsAllModes() const { return FBackend && FBackend->BlendsAllModes(); }
bool TPagePainter::BlendsNonSeparableModes() const {
  // Non-separable modes are reported false while the anti-aliased back end records a metafile,
  // even when the back end blends them.
  return FBackend && FBackend->BlendsNonSeparableModes() && !FMetafileTarget;
}
bool TPagePainter::DrawsTransparencyGroups() const { return FBackend && FBackend->DrawsTransparencyGroups(); }
bool TPagePainter::LayersFormGroups() const { return FBackend && FBackend->LayersFormGroups(); }
bool TPagePainter::DrawsPatternsItself() const { return FBackend && FBackend->DrawsPatternsItself(); }
bool TPagePainter::TakesSoftMaskImages() const { return FBackend && FBackend->TakesSoftMaskImages(); }
bool TPagePainter::PrepareImageDecoder(TPDFImageDecoder& decoder) {
  return FBackend && FBackend->PrepareImageDecoder(decoder);
}
bool TPagePainter::DrawDecodedImage(const TPDFImageDecoder& decoder, const std::string& name) {
  return FBackend && FBackend->DrawDecodedImage(decoder, name);
}

bool TPagePainter::ConcatUserMatrix(const TPDFMatrix& m) { return FBackend && FBackend->ConcatUserMatrix(m); }

void TPagePainter::LineWidthOperator(double width) {
  if (FBackend) FBackend->LineWidthSet(width);
}

void TPagePainter::LineCapOperator(int32_t cap) {
  if (FBackend) FBackend->LineCapSet(cap);
}

void TPagePainter::LineJoinOperator(int32_t join) {
  if (FBackend) FBackend->LineJoinSet(join);
}

void TPagePainter::MiterLimitOperator(double limit) {
  if (FBackend) FBackend->MiterLimitSet(limit);
}

void TPagePainter::DashOperator(const std::vector<double>& dash, double phase) {
  // The dash is kept for painting before the back end writes the operator.
  SetDash(dash, phase);
  if (FBackend) FBackend->DashSet(dash, phase);
}

void TPagePainter::ColorCommandOperator(const std::string& command) {
  if (FBackend) FBackend->ColorCommandSet(command);
}
