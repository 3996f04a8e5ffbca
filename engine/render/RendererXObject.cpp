// SPDX-License-Identifier: Apache-2.0
// XObjects (the Do operator), marked content and optional content.
//
// A form runs its content in a nested run: under its Matrix, clipped to its
// BBox, from the graphics state current at Do, with its own resources or,
// without them, those of the content that drew it. Each form stream goes
// through the renderer's recursion guard, so a form that draws itself,
// directly or through a chain, stops there and the page goes on.
#include <cmath>
#include <functional>
#include <string>
#include <string_view>

#include "core/Limits.h"
#include "core/Objects.h"
#include "render/Renderer.h"
#include "render/RendererRun.h"
#include "render/CairoBinding.h"
#include "render/ExternalRendererBinding.h"
#include "render/Painter.h"

namespace {

// A name operand ("/Im#201") as the key it names ("Im 1"); false when the
// operand is no name.
bool NameKey(const std::string& operand, std::string& key) {
  if (operand.size() < 2 || operand[0] != '/') return false;
  key = NameTokenKey(operand);
  return true;
}

std::string_view NameValue(const TPDFObject* obj) {
  const TPDFName* n = PDFObjectAs<TPDFName>(obj);
  return n ? n->GetValue() : std::string_view();
}

}  // namespace

// ---------------------------------------------------------------------------
// Optional content

bool TPDFRenderer::IsOCGOn(const std::string& referenceText) const {
  for (const TOptionalContentState& entry : FOptions.OCGStates)
    if (entry.State == 0 && entry.Text == referenceText) return false;
  return true;
}

bool TPDFRenderer::IsOCMDVisible(TPDFDictionary* ocmd) {
  if (!ocmd) return true;
  int on = 0, off = 0;
  auto count = [&](TPDFObject* member) {
    const TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(member);
    if (!ref || !PDFObjectAs<TPDFDictionary>(Resolve(member))) return;
    if (IsOCGOn(ref->AsString())) ++on;
    else ++off;
  };
  TPDFObject* groups = ocmd->GetValue("OCGs");
  if (PDFObjectAs<TPDFIndRef>(groups) && PDFObjectAs<TPDFDictionary>(Resolve(groups))) {
    count(groups);
  } else if (const TPDFArray* array = PDFObjectAs<TPDFArray>(Resolve(groups))) {
    for (int32_t i = 0; i < array->GetCount(); ++i) count(array->GetItem(i));
  }
  std::string_view policy = NameValue(Resolve(ocmd->GetValue("P")));
  if (policy.empty()) policy = "AnyOn";
  if (policy == "AllOn") return off == 0;
  if (policy == "AnyOn") return on > 0;
  if (policy == "AllOff") return on == 0;
  if (policy == "AnyOff") return off > 0;
  return false;
}

bool TPDFRenderer::IsOptionalContentVisible(TPDFObject* oc) {
  TPDFDictionary* dict = PDFObjectAs<TPDFDictionary>(Resolve(oc));
  if (!dict) return true;
  const std::string_view type = NameValue(Resolve(dict->GetValue("Type")));
  // A membership dictionary may be written in place; a group must be a
  // reference, which is what names it.
  if (type == "OCMD") return IsOCMDVisible(dict);
  if (type == "OCG" && PDFObjectAs<TPDFIndRef>(oc)) return IsOCGOn(oc->AsString());
  return true;
}

void TPDFRenderer::BeginMarkedContent(TRun& run, const std::string& tag,
                                      const std::string& properties) {
  if (run.MarkedContentStack.size() >= size_t(PDFLimits::kMaxMarkedContentDepth))
    throw PDFLimits::TLimitReached("more than " + std::to_string(PDFLimits::kMaxMarkedContentDepth) +
                                   " marked-content sections open (their limit)");
  run.MarkedContentStack.push_back(run.ContentVisible);
  if (TextSink() && !run.ActualText && properties.size() >= 2 && Device().CapturesText())
    BeginActualText(run, properties);
  if (tag != "/OC" || !run.Resources || properties.size() < 2) return;
  TPDFDictionary* list = PDFObjectAs<TPDFDictionary>(Resolve(run.Resources->GetValue("Properties")));
  std::string key;
  if (!list || !NameKey(properties, key)) return;
  TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(list->GetValue(key));
  TPDFDictionary* dict = PDFObjectAs<TPDFDictionary>(Resolve(ref));
  if (!dict) return;
  // An inner section can hide more, never show what an outer one hid.
  const std::string_view type = NameValue(Resolve(dict->GetValue("Type")));
  if (type == "OCG") run.ContentVisible = run.ContentVisible && IsOCGOn(ref->AsString());
  else if (type == "OCMD") run.ContentVisible = run.ContentVisible && IsOCMDVisible(dict);
}

void TPDFRenderer::EndMarkedContent(TRun& run) {
  if (run.ActualText && run.MarkedContentStack.size() == run.ActualText->Depth) FinishActualText(run);
  if (run.MarkedContentStack.empty()) {
    run.ContentVisible = true;
    return;
  }
  run.ContentVisible = run.MarkedContentStack.back();
  run.MarkedContentStack.pop_back();
}

// ---------------------------------------------------------------------------
// XObjects

void TPDFRenderer::DoXObject(TRun& run, const std::string& nameOperand) {
  if (!run.ContentVisible || !run.Resources) return;
  std::string key;
  if (!NameKey(nameOperand, key)) return;
  TPDFDictionary* xobjects = PDFObjectAs<TPDFDictionary>(Resolve(run.Resources->GetValue("XObject")));
  if (!xobjects) return;
  TPDFObject* entry = xobjects->GetValue(key);
  TPDFIndRef* reference = PDFObjectAs<TPDFIndRef>(entry);
  TPDFStream* stream = PDFObjectAs<TPDFStream>(Resolve(entry));
  if (!stream) return;
  TPDFDictionary* dict = stream->Dictionary;
  if (!IsOptionalContentVisible(dict->GetValue("OC"))) return;
  const std::string_view subtype = NameValue(Resolve(dict->GetValue("Subtype")));
  if (subtype == "Form") {
    DrawFormXObject(run, stream, reference);
  } else if (subtype == "Image") {
    DoImageXObject(run, stream, reference);
  }
}

namespace {

// Reads an array of numbers: false when it is missing, not an array, holds
// anything but numbers, or has fewer than minCount items.
bool ReadNumbers(TPDFRenderer& r, TPDFObject* obj, int32_t minCount, std::vector<double>& out) {
  const TPDFArray* array = PDFObjectAs<TPDFArray>(r.Resolve(obj));
  if (!array || array->GetCount() < minCount) return false;
  out.clear();
  for (int32_t i = 0; i < array->GetCount(); ++i) {
    const TPDFNumeric* n = PDFObjectAs<TPDFNumeric>(r.Resolve(array->GetItem(i)));
    if (!n) return false;
    out.push_back(n->GetValue());
  }
  return true;
}

}  // namespace

void TPDFRenderer::ClipToBox(TRun& run, double x1, double y1, double x2, double y2) {
  AddBoxPath(run, x1, y1, x2, y2);
  if (FPainter && !FPainter->ClipToBox()) {
    FPainter->SetClip(2);
    FPainter->EndPath();
  }
  run.PathBegun = false;
}

void TPDFRenderer::AddBoxPath(TRun& run, double x1, double y1, double x2, double y2, bool alongX) {
  TPDFGenericCanvas& canvas = *run.Canvas;
  const bool user = DrawsInUserSpace();
  auto corner = [&](double x, double y) { return user ? TPDFPoint{x, y} : TransformPoint(x, y); };
  const TPDFPoint a = corner(x1, y1), b = alongX ? corner(x2, y1) : corner(x1, y2), c = corner(x2, y2),
                  d = alongX ? corner(x1, y2) : corner(x2, y1);
  canvas.MoveTo(a.x, a.y);
  canvas.LineTo(b.x, b.y);
  canvas.LineTo(c.x, c.y);
  canvas.LineTo(d.x, d.y);
  canvas.ClosePath();
}

bool TPDFRenderer::ResourcesMayBlend(TPDFObject* resources, int depth, int& budget, bool multiplyCounts) {
  const TPDFDictionary* res = PDFObjectAs<TPDFDictionary>(Resolve(resources));
  if (!res) return false;
  if (--budget < 0 || depth > 8) return true;
  if (const TPDFDictionary* states = PDFObjectAs<TPDFDictionary>(Resolve(res->GetValue("ExtGState")))) {
    for (int32_t i = 0; i < states->GetCount(); ++i) {
      const TPDFDictionary* state = PDFObjectAs<TPDFDictionary>(Resolve(states->GetEntry(i).Value));
      if (!state) continue;
      TPDFObject* bm = Resolve(state->GetValue("BM"));
      if (const TPDFArray* modes = PDFObjectAs<TPDFArray>(bm)) bm = Resolve(modes->GetItem(0));
      const std::string_view mode = NameValue(bm);
      if (!mode.empty() && mode != "Normal" && mode != "Compatible" && (multiplyCounts || mode != "Multiply"))
        return true;
    }
  }
  // Forms and tiling patterns draw with resources of their own.
  for (const char* kind : {"XObject", "Pattern"}) {
    const TPDFDictionary* items = PDFObjectAs<TPDFDictionary>(Resolve(res->GetValue(kind)));
    if (!items) continue;
    for (int32_t i = 0; i < items->GetCount(); ++i) {
      const TPDFStream* item = PDFObjectAs<TPDFStream>(Resolve(items->GetEntry(i).Value));
      if (!item || !item->Dictionary) continue;
      TPDFObject* inner = item->Dictionary->GetValue("Resources");
      if (inner && Resolve(inner) != res && ResourcesMayBlend(inner, depth + 1, budget, multiplyCounts)) return true;
      if (budget < 0) return true;
    }
  }
  return false;
}

void TPDFRenderer::DrawFormXObject(TRun& run, TPDFStream* form, TPDFIndRef* reference) {
  TPDFDictionary* dict = form->Dictionary;
  // Matrix: six numbers; any other count is ignored. A matrix that is not
  // finite, or that flattens the form to a line or a point, draws nothing.
  TPDFMatrix matrix = TPDFMatrix::Identity();
  std::vector<double> v;
  if (ReadNumbers(*this, dict->GetValue("Matrix"), 6, v) && v.size() == 6) {
    matrix = TPDFMatrix{v[0], v[1], v[2], v[3], v[4], v[5]};
    for (double x : v)
      if (!std::isfinite(x)) return;
    if (TPDFMatrix inverse; !InvertMatrix(matrix, inverse)) return;
  }
  bool clip = false;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (ReadNumbers(*this, dict->GetValue("BBox"), 4, v)) {
    for (size_t i = 0; i < 4; ++i)
      if (!std::isfinite(v[i])) return;
    x1 = v[0], y1 = v[1], x2 = v[2], y2 = v[3];
    clip = true;
  }

  TPDFRecursionGuard guard(*FNesting, form);
  if (!guard.Entered()) return;

  TPDFMatrix m;
  ConcatMatrix(m, matrix, FMatrix);
  FParentResources = run.Resources;
  SaveGraphicsState(run);
  // A painter that keeps the CTM takes the form's matrix; the interpreter
  // stays in the form's own space.
  if (PainterTakesMatrix(matrix)) m = FMatrix;
  FMatrix = m;
  if (DrawsInUserSpace()) FPainter->SetMatrix(FMatrix);

  if (clip) {
    // A path left open before Do is not part of the form's clip.
    run.Canvas->BeginPath();
    ClipToBox(run, x1, y1, x2, y2);
  }

  // The nested run starts from the state current at Do (with the form's
  // matrix), and the q above takes back what it leaves.
  FInheritedState = run.GState;
  FInheritedState.CTM = FMatrix;
  FUseInheritedState = true;
  TNestedRunLeave leave{*this, run};
  auto content = [&] { RunContentStream(*run.Canvas, form, reference, {}); };

  TGroupAttributes group;
  if (TPDFDictionary* g = PDFObjectAs<TPDFDictionary>(Resolve(dict->GetValue("Group")))) {
    group.Present = true;
    group.Transparent = NameValue(Resolve(g->GetValue("S"))) == "Transparency";
    const TPDFBoolean* i = PDFObjectAs<TPDFBoolean>(Resolve(g->GetValue("I")));
    const TPDFBoolean* k = PDFObjectAs<TPDFBoolean>(Resolve(g->GetValue("K")));
    group.Isolated = i && i->GetValue();
    group.Knockout = k && k->GetValue();
    int budget = 200;
    TPDFObject* resources = dict->GetValue("Resources");
    group.Blends = ResourcesMayBlend(resources ? resources : run.Resources, 0, budget);
  }
  if (FPainter && FPainter->LayersFormGroups() && group.Present) return DrawCairoFormGroup(run, group, content);
  if (FPainter && FPainter->DefersTransparency()) {
    // Printing's first pass takes a transparent group as one object: the box
    // of its clip goes to the second pass whole, and nothing of it is
    // printed now. A form inside the boxes already kept has nothing to add.
    double x = 0, y = 0, w = FPixelWidth, h = FPixelHeight;
    FPainter->GetClipBounds(x, y, w, h);
    if (IsInPrinterBox(x, y, x + w, y + h)) return;
    const TPDFGraphicsState& gs = run.GState;
    if (group.Transparent && (gs.FillAlpha < 1 || gs.StrokeAlpha < 1 || gs.BlendMode != 0 || gs.SoftMaskActive ||
                              group.Knockout || group.Isolated)) {
      AddPrinterBox(x, y, x + w, y + h);
      return;
    }
  }
  if (FPainter && FPainter->DrawsTransparencyGroups()) return DrawExternalRendererFormGroup(run, group, content);
  if (group.Transparent) return DrawLayeredFormGroup(run, group, content);
  content();
}

void TPDFRenderer::DrawLayeredFormGroup(TRun& run, const TGroupAttributes& group,
                                        const std::function<void()>& content) {
  // The opacity, blend mode and soft mask in force at Do belong to the group
  // as a whole: its content is painted without them into a layer, which
  // takes them once when it goes onto the page. Without them, and without
  // knockout, a group paints directly, unless it is isolated and its content
  // blends: that content blends with the group's own, not with the page.
  // A non-isolated group whose content blends starts from a copy of the page
  // below it, and the layer then takes that copy's place (which counts the
  // page once, however translucent the group is). When the group has a
  // blend mode of its own, its content runs twice: first for its coverage
  // alone, which tells the group's colour from the page's in the layer.
  // A knockout group's layer starts clear; on its backdrop (not isolated,
  // content that blends) each paint blends with the page below the group
  // and not with what the group painted before it.
  // Inside a knockout group every group is one object of it: its objects
  // are put together on a layer of its own, which then knocks out as one.
  // A group that is not isolated and blends starts there from the knockout
  // group's backdrop, as each object of the knockout group does; its own
  // colour, told from that backdrop by its coverage, is the object.
  const TPDFGraphicsState& gs = run.GState;
  TPagePainter* p = FPainter.get();
  const bool own = gs.FillAlpha < 1 || gs.StrokeAlpha < 1 || gs.BlendMode != 0 || gs.SoftMask;
  const bool layered = own || group.Knockout || (group.Isolated && group.Blends) || FInKnockoutLayer;
  if (!p || !layered) return content();
  const bool onBackdrop = !group.Isolated && group.Blends;
  const bool onKnockoutBackdrop = onBackdrop && !group.Knockout && FInKnockoutLayer && FKnockoutLayerOnBackdrop;
  // The group's content paints into its own layer from here.
  struct TLayerKind {
    TPDFRenderer& R;
    bool InKnockout, OnBackdrop;
    ~TLayerKind() {
      R.FInKnockoutLayer = InKnockout;
      R.FKnockoutLayerOnBackdrop = OnBackdrop;
    }
  } layerKind{*this, FInKnockoutLayer, FKnockoutLayerOnBackdrop};
  FInKnockoutLayer = group.Knockout;
  // A knockout group inside another keeps the outer one's backdrop.
  FKnockoutLayerOnBackdrop = group.Knockout && onBackdrop && (!layerKind.InKnockout || layerKind.OnBackdrop);
  p->SetSoftMask(nullptr);
  p->SetBlendMode(0);
  const TPDFGraphicsState atDo = FInheritedState;
  TPDFDictionary* const parentResources = FParentResources;
  FInheritedState.FillAlpha = FInheritedState.StrokeAlpha = 1.0;
  FInheritedState.BlendMode = 0;
  FInheritedState.SoftMask.reset();
  FInheritedState.SoftMaskActive = false;
  if (onBackdrop && !group.Knockout && (gs.BlendMode != 0 || onKnockoutBackdrop) &&
      p->BeginGroup(false, TGroupLayerStart::Coverage)) {
    const TPDFGraphicsState plain = FInheritedState;
    {
      struct TKeepCoverage {
        TPagePainter& P;
        ~TKeepCoverage() { P.EndGroup(1); }
      } keep{*p};
      content();
    }
    FInheritedState = plain;
    FUseInheritedState = true;
    FParentResources = parentResources;
  }
  if (!p->BeginGroup(group.Knockout, onBackdrop ? TGroupLayerStart::OnBackdrop : TGroupLayerStart::Clear)) {
    FInKnockoutLayer = layerKind.InKnockout;
    FKnockoutLayerOnBackdrop = layerKind.OnBackdrop;
    FInheritedState = atDo;
    FUseInheritedState = true;
    FParentResources = parentResources;
    return content();
  }
  struct TComposite {
    TPagePainter& P;
    const TPDFGraphicsState& State;
    ~TComposite() {
      P.SetSoftMask(State.SoftMask);
      P.SetBlendMode(State.BlendMode);
      P.EndGroup(State.FillAlpha);
      // What is painted next sets its own blend mode.
      P.SetBlendMode(0);
    }
  } composite{*p, gs};
  content();
}

void TPDFRenderer::DrawCairoFormGroup(TRun& run, const TGroupAttributes& group,
                                      const std::function<void()>& content) {
  TPagePainter* p = FPainter.get();
  if (!p || !p->GetCairo() || !p->GetCairo()->HasGroupEntries()) return content();
  cairo_surface_t *saved = nullptr, *s1 = nullptr, *s2 = nullptr;
  cairo_t *savedContext = nullptr, *c1 = nullptr, *c2 = nullptr;
  if (group.Knockout && p->GetCairoOutputSurface()) {
    // A vector surface has no pixels to copy as the group's backdrop: the
    // group goes on a clear layer of its own, where each drawing takes out
    // what the group drew before under it. A drawing there meets a clear
    // layer, and its blend mode blends with nothing: in a group that is not
    // isolated it does not blend with the page either.
    p->BeginCairoKnockoutLayer();
    FInheritedState.Knockout = false;
    struct TEndLayer {
      TPagePainter& P;
      ~TEndLayer() { P.EndCairoKnockoutLayer(); }
    } endLayer{*p};
    content();
  } else if (group.Knockout) {
    // Fills knock out what the group drew before them: the group's colour
    // goes to one layer, its coverage to another that masks it.
    p->BeginCairoGroup(saved, s1, savedContext, c1, false);
    p->SetCairoTarget(saved, savedContext);
    p->BeginCairoGroup(saved, s2, savedContext, c2, true);
    p->SetCairoTarget(saved, savedContext);
    p->BeginCairoMask(s2, s1, c2, c1, group.Isolated);
    FInheritedState.Knockout = false;
    content();
    // On a vector surface each fill left a new mask layer.
    s2 = p->GetCairoMaskSurface();
    c2 = p->GetCairoMaskContext();
    p->EndCairoMask(saved, savedContext);
    p->DestroyCairoPair(s2, c2);
    p->DestroyCairoPair(s1, c1);
  } else if (group.Isolated) {
    // Coverage first, then colour; the colour reaches the page through the
    // coverage. The second run starts from the default state.
    p->BeginCairoGroup(saved, s1, savedContext, c1, true);
    FInheritedState.Knockout = group.Knockout;
    content();
    p->SetCairoTarget(saved, savedContext);
    p->BeginCairoGroup(saved, s2, savedContext, c2, false);
    FInheritedState.Knockout = false;
    content();
    p->SetCairoTarget(saved, savedContext);
    p->CompositeCairoMask(s1, s2);
    p->DestroyCairoPair(s2, c2);
    p->DestroyCairoPair(s1, c1);
  } else if (group.Transparent) {
    DrawLayeredFormGroup(run, group, content);
  } else {
    content();
  }
}

void TPDFRenderer::DrawExternalRendererFormGroup(TRun& run, const TGroupAttributes& group,
                                     const std::function<void()>& content) {
  TPagePainter* p = FPainter.get();
  TExternalRenderer* o = p ? p->GetExternalRenderer() : nullptr;
  if (!o || !o->HasGroupEntries()) return content();
  void* const renderer = p->GetExternalRendererHandle();
  // Nothing of a form outside the clip can show.
  if (!o->OvpR_has_clip(renderer)) return;
  TPDFGraphicsState& gs = run.GState;
  const TPDFMatrix base = FPatternBaseMatrix;
  if (group.Transparent &&
      (gs.FillAlpha < 1 || gs.StrokeAlpha < 1 || gs.BlendMode != 0 ||
       o->OvpR_renderer_has_softmask(renderer) || group.Knockout || group.Isolated)) {
    // The group is drawn opaque into a layer of its own and blended onto the
    // page with the alpha and blend mode in force at Do.
    const double fillAlpha = gs.FillAlpha, strokeAlpha = gs.StrokeAlpha;
    const uint8_t blend = gs.BlendMode;
    gs.FillAlpha = gs.StrokeAlpha = 1.0;
    gs.BlendMode = 0;
    if (void* layer = o->OvpR_renderer_group_create(renderer, group.Transparent, group.Knockout,
                                                    group.Isolated)) {
      o->OvpR_renderer_clear_softmask(layer);
      p->SetExternalRendererHandle(layer);
      p->SetPageMatrixExternalRenderer(FMatrix);
      FPatternBaseMatrix = FMatrix;
      FUseInheritedState = true;
      FInheritedState = gs;
      FInheritedState.CTM = FMatrix;
      struct TBlend {
        TPDFRenderer& R;
        TExternalRenderer& O;
        void* Layer;
        void* Renderer;
        double Alpha;
        uint8_t Blend;
        TPDFMatrix Base;
        ~TBlend() {
          O.OvpR_renderer_blend_group(Layer, Alpha, TExternalRenderer::BlendModeToOperator(Blend));
          O.OvpR_renderer_destroy(Layer);
          R.FPainter->SetExternalRendererHandle(Renderer);
          R.FPatternBaseMatrix = Base;
          R.FPainter->SetPageMatrixExternalRenderer(Base);
        }
      } blendBack{*this, *o, layer, renderer, fillAlpha, blend, base};
      content();
    }
    gs.FillAlpha = fillAlpha;
    gs.StrokeAlpha = strokeAlpha;
    gs.BlendMode = blend;
    return;
  }
  p->SetPageMatrixExternalRenderer(FMatrix);
  FPatternBaseMatrix = FMatrix;
  content();
  FPatternBaseMatrix = base;
  p->SetPageMatrixExternalRenderer(base);
}
