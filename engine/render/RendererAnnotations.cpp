// SPDX-License-Identifier: Apache-2.0
// Annotations drawn over (and Highlight annotations under) the page content.
//
// Each annotation draws its normal appearance, fitted into its rectangle and
// clipped to it. Without an appearance a Link gets its border, a Stamp one of
// the built-in stamp drawings, and the markup kinds (lines, polygons, ink,
// squares and circles, text markup) a drawing made from their own entries. Appearances are
// forms like any other: they go through the recursion guard, so one that
// draws itself stops there and the page goes on.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/Objects.h"
#include "render/AnnotationDrawing.h"
#include "render/ColorOperators.h"
#include "render/Painter.h"
#include "render/Renderer.h"
#include "render/RendererRun.h"
#include "render/StampAppearances.h"

namespace {

// Annotation flags.
constexpr int64_t kFlagHidden = 2, kFlagPrint = 4, kFlagNoView = 32;

// Border widths above this are taken as damage.
constexpr double kMaxBorderWidth = 1000;

std::string_view NameOf(const TPDFObject* obj) {
  const TPDFName* n = PDFObjectAs<TPDFName>(obj);
  return n ? n->GetValue() : std::string_view();
}

// Points as a path: moved to the first, lines to the others, closed or not.
void AppendPolyline(std::string& text, const std::vector<double>& xy, bool close) {
  for (size_t i = 0; i + 1 < xy.size(); i += 2) AppendPoint(text, xy[i], xy[i + 1], i == 0 ? "m" : "l");
  // A single point still draws a dot with round caps.
  if (xy.size() == 2) AppendPoint(text, xy[0], xy[1], "l");
  if (close) text += "h\n";
}

// The ending of a line at (x, y), the line running on from there along the
// unit vector (ux, uy), as its LE entry names it, for a border width w:
// arrows with wings 9.9 w long at 27 degrees to the line (R... turned the
// other way), a square, circle or diamond 6 w across, a butt across the
// line and a slash at 30 degrees to it. The paint operator follows each:
// closed shapes are filled with IC too when fill is set. "" for None and
// names not known.
std::string LineEnding(std::string_view style, double x, double y, double ux, double uy, double w,
                       bool fill) {
  const double r = std::max(1.0, w);
  const double nx = -uy, ny = ux;  // across the line
  std::string text;
  const char* closed = fill ? "b\n" : "s\n";
  auto arrow = [&](double along, bool close) {
    const double a = along * 8.8 * r, b = 4.5 * r;
    AppendPoint(text, x + a * ux + b * nx, y + a * uy + b * ny, "m");
    AppendPoint(text, x, y, "l");
    AppendPoint(text, x + a * ux - b * nx, y + a * uy - b * ny, "l");
    text += close ? closed : "S\n";
  };
  const double h = 3 * r;
  if (style == "OpenArrow" || style == "ClosedArrow") {
    arrow(1, style == "ClosedArrow");
  } else if (style == "ROpenArrow" || style == "RClosedArrow") {
    arrow(-1, style == "RClosedArrow");
  } else if (style == "Square") {
    AppendPolyline(text, {x - h, y - h, x + h, y - h, x + h, y + h, x - h, y + h}, true);
    text += closed;
  } else if (style == "Diamond") {
    AppendPolyline(text, {x - h, y, x, y - h, x + h, y, x, y + h}, true);
    text += closed;
  } else if (style == "Circle") {
    const double k = 0.5523 * h;
    AppendPoint(text, x + h, y, "m");
    const double quarters[4][6] = {{h, k, k, h, 0, h}, {-k, h, -h, k, -h, 0},
                                   {-h, -k, -k, -h, 0, -h}, {k, -h, h, -k, h, 0}};
    for (const auto& q : quarters) {
      for (int i = 0; i < 4; i += 2) {
        AppendPostScriptNumber(text, x + q[i]);
        AppendPostScriptNumber(text, y + q[i + 1]);
      }
      AppendPoint(text, x + q[4], y + q[5], "c");
    }
    text += closed;
  } else if (style == "Butt" || style == "Slash") {
    // The slash leans 30 degrees off the cross line, towards the line.
    const double s = style == "Slash" ? 0.5 : 0, c = style == "Slash" ? 0.866 : 1;
    const double dx = (c * nx + s * ux) * h, dy = (c * ny + s * uy) * h;
    AppendPoint(text, x - dx, y - dy, "m");
    AppendPoint(text, x + dx, y + dy, "l");
    text += "S\n";
  }
  return text;
}

}  // namespace

bool FiniteNumbers(TPDFRenderer& r, TPDFObject* obj, size_t count, std::vector<double>& out) {
  const TPDFArray* array = PDFObjectAs<TPDFArray>(r.Resolve(obj));
  if (!array) return false;
  out.clear();
  for (int32_t i = 0; i < array->GetCount(); ++i) {
    const TPDFNumeric* n = PDFObjectAs<TPDFNumeric>(r.Resolve(array->GetItem(i)));
    if (!n || !std::isfinite(n->GetValue())) return false;
    out.push_back(n->GetValue());
  }
  return count ? out.size() == count : !out.empty();
}

std::string ColorOperator(TPDFRenderer& r, TPDFDictionary* annot, const char* key, bool stroke) {
  std::vector<double> v;
  TPDFObject* entry = annot->GetValue(key);
  if (!entry) return stroke ? "0 G\n" : "0 g\n";
  if (!FiniteNumbers(r, entry, 0, v)) return "";
  std::string text;
  for (double c : v) AppendPostScriptNumber(text, std::clamp(c, 0.0, 1.0));
  switch (v.size()) {
    case 1: return text + (stroke ? "G\n" : "g\n");
    case 3: return text + (stroke ? "RG\n" : "rg\n");
    case 4: return text + (stroke ? "K\n" : "k\n");
    default: return "";
  }
}

double BorderWidth(TPDFRenderer& r, TPDFDictionary* annot) {
  double width = 1;
  if (TPDFDictionary* bs = PDFObjectAs<TPDFDictionary>(r.Resolve(annot->GetValue("BS")))) {
    if (const TPDFNumeric* w = PDFObjectAs<TPDFNumeric>(r.Resolve(bs->GetValue("W")))) width = w->GetValue();
  } else if (const TPDFArray* border = PDFObjectAs<TPDFArray>(r.Resolve(annot->GetValue("Border")))) {
    if (border->GetCount() > 2)
      if (const TPDFNumeric* w = PDFObjectAs<TPDFNumeric>(r.Resolve(border->GetItem(2)))) width = w->GetValue();
  }
  return std::isfinite(width) && width >= 0 && width <= kMaxBorderWidth ? width : 1;
}

std::string DashOperator(TPDFRenderer& r, TPDFDictionary* annot) {
  std::vector<double> dash;
  if (TPDFDictionary* bs = PDFObjectAs<TPDFDictionary>(r.Resolve(annot->GetValue("BS")))) {
    if (NameOf(r.Resolve(bs->GetValue("S"))) != "D") return "";
    if (!bs->GetValue("D")) dash = {3};
    else if (!FiniteNumbers(r, bs->GetValue("D"), 0, dash)) return "";
  } else if (const TPDFArray* border = PDFObjectAs<TPDFArray>(r.Resolve(annot->GetValue("Border")))) {
    if (border->GetCount() < 4 || !FiniteNumbers(r, border->GetItem(3), 0, dash)) return "";
  } else {
    return "";
  }
  // A pattern with a negative length, or nothing but gaps, is drawn solid.
  double total = 0;
  for (double d : dash) {
    if (d < 0) return "";
    total += d;
  }
  if (!(total > 0)) return "";
  std::string text = "[";
  for (double d : dash) AppendPostScriptNumber(text, d);
  return text + "] 0 d\n";
}

void AppendPoint(std::string& text, double x, double y, const char* op) {
  AppendPostScriptNumber(text, x);
  AppendPostScriptNumber(text, y);
  text += op;
  text += '\n';
}

void AppendEllipse(std::string& text, double cx, double cy, double rx, double ry) {
  // Control points 0.5523 of the radius from the ends.
  const double k = 0.5523;
  AppendPoint(text, cx + rx, cy, "m");
  const double quarters[4][6] = {{rx, k * ry, k * rx, ry, 0, ry},
                                 {-k * rx, ry, -rx, k * ry, -rx, 0},
                                 {-rx, -k * ry, -k * rx, -ry, 0, -ry},
                                 {k * rx, -ry, rx, -k * ry, rx, 0}};
  for (const auto& q : quarters) {
    for (int i = 0; i < 4; i += 2) {
      AppendPostScriptNumber(text, cx + q[i]);
      AppendPostScriptNumber(text, cy + q[i + 1]);
    }
    AppendPoint(text, cx + q[4], cy + q[5], "c");
  }
  text += "h\n";
}

// The drawing of a markup annotation without an appearance, in page space,
// from its colours, border and points, as other viewers draw them: Line
// (L), PolyLine and Polygon (Vertices; a polygon is filled with IC), Ink
// (InkList, round ends and joins), Square and Circle (the rectangle, or the
// ellipse in it, inside the border, filled with IC), and the text
// markups over their
// QuadPoints (upper-left, upper-right, lower-left, lower-right of each box):
// Highlight fills the boxes with bowed ends, Underline, StrikeOut and
// Squiggly draw a line 1/16 of the box's height thick at 1/7 and 3/7 of its
// height, or a zigzag between the bottom and 1/7. "" when there is nothing
// to draw.
std::string TPDFRenderer::MarkupAppearanceContent(TPDFDictionary* annot, std::string_view subtype) {
  std::string text;
  const bool quads = subtype == "Highlight" || subtype == "Underline" || subtype == "StrikeOut" ||
                     subtype == "Squiggly";
  if (quads) {
    std::vector<double> q;
    if (!FiniteNumbers(*this, annot->GetValue("QuadPoints"), 0, q) || q.size() < 8) return "";
    const bool fill = subtype == "Highlight";
    const std::string color = ColorOperator(*this, annot, "C", !fill);
    if (color.empty()) return "";
    text += color;
    for (size_t i = 0; i + 8 <= q.size(); i += 8) {
      const TPDFPoint ul{q[i], q[i + 1]}, ur{q[i + 2], q[i + 3]}, ll{q[i + 4], q[i + 5]}, lr{q[i + 6], q[i + 7]};
      const double h = std::hypot(ul.x - ll.x, ul.y - ll.y), w = std::hypot(lr.x - ll.x, lr.y - ll.y);
      if (!(h > 0) || !(w > 0)) continue;
      if (fill) {
        // The box with its two ends bowed out by about a quarter of its
        // height: each end is a curve between its two corners.
        const double ax = (lr.x - ll.x) / w * h / 4.25, ay = (lr.y - ll.y) / w * h / 4.25;
        // side -1 bows the left end out to the left, +1 the right end.
        auto curve = [&](const TPDFPoint& from, const TPDFPoint& to, double side) {
          AppendPostScriptNumber(text, from.x + side * (ax + ay));
          AppendPostScriptNumber(text, from.y + side * (ay - ax));
          AppendPostScriptNumber(text, to.x + side * (ax - ay));
          AppendPostScriptNumber(text, to.y + side * (ay + ax));
          AppendPoint(text, to.x, to.y, "c");
        };
        AppendPoint(text, ll.x, ll.y, "m");
        curve(ll, ul, -1);
        AppendPoint(text, ur.x, ur.y, "l");
        curve(ur, lr, 1);
        text += "f\n";
        continue;
      }
      // A point t of the way along the bottom and u of the way up.
      auto at = [&](double t, double u) {
        const double bx = ll.x + t * (lr.x - ll.x), by = ll.y + t * (lr.y - ll.y);
        const double tx = ul.x + t * (ur.x - ul.x), ty = ul.y + t * (ur.y - ul.y);
        return TPDFPoint{bx + u * (tx - bx), by + u * (ty - by)};
      };
      AppendPostScriptNumber(text, h / 16);
      text += "w\n";
      if (subtype == "Squiggly") {
        // Teeth h/7 wide; at most a few thousand of them per box.
        const double step = std::max(h / 7, w / 4096);
        AppendPoint(text, ll.x, ll.y, "m");
        bool up = true;
        for (double x = step; x < w + step; x += step, up = !up) {
          const TPDFPoint p = at(std::min(x, w) / w, up ? 1 / 7.0 : 0);
          AppendPoint(text, p.x, p.y, "l");
        }
      } else {
        const double u = subtype == "Underline" ? 1 / 7.0 : 3 / 7.0;
        const TPDFPoint a = at(0, u), b = at(1, u);
        AppendPoint(text, a.x, a.y, "m");
        AppendPoint(text, b.x, b.y, "l");
      }
      text += "S\n";
    }
    return text;
  }

  // Each path as its operators; a closed one is filled with IC.
  std::vector<std::string> paths;
  bool close = false;
  std::vector<double> points;
  const double width = BorderWidth(*this, annot);
  std::string endings;
  if (subtype == "Line") {
    if (!FiniteNumbers(*this, annot->GetValue("L"), 4, points)) return "";
    AppendPolyline(paths.emplace_back(), points, false);
    // The line endings (LE: the start's, then the end's), solid, in the
    // border's colour and width, closed ones filled with IC.
    const double length = std::hypot(points[2] - points[0], points[3] - points[1]);
    const TPDFArray* le = PDFObjectAs<TPDFArray>(Resolve(annot->GetValue("LE")));
    const std::string inside = annot->GetValue("IC") ? ColorOperator(*this, annot, "IC", false) : "";
    if (le && length > 0 && std::isfinite(length) && width > 0) {
      const double ux = (points[2] - points[0]) / length, uy = (points[3] - points[1]) / length;
      for (int32_t end = 0; end < 2 && end < le->GetCount(); ++end) {
        const std::string_view style = NameOf(Resolve(le->GetItem(end)));
        endings += end == 0 ? LineEnding(style, points[0], points[1], ux, uy, width, !inside.empty())
                            : LineEnding(style, points[2], points[3], -ux, -uy, width, !inside.empty());
      }
      if (!endings.empty()) endings = inside + "[] 0 d\n" + endings;
    }
  } else if (subtype == "PolyLine" || subtype == "Polygon") {
    if (!FiniteNumbers(*this, annot->GetValue("Vertices"), 0, points) || points.size() < 4) return "";
    points.resize(points.size() / 2 * 2);
    close = subtype == "Polygon";
    AppendPolyline(paths.emplace_back(), points, close);
  } else if (subtype == "Ink") {
    const TPDFArray* list = PDFObjectAs<TPDFArray>(Resolve(annot->GetValue("InkList")));
    if (!list) return "";
    for (int32_t i = 0; i < list->GetCount(); ++i)
      if (FiniteNumbers(*this, list->GetItem(i), 0, points) && points.size() >= 2) {
        points.resize(points.size() / 2 * 2);
        AppendPolyline(paths.emplace_back(), points, false);
      }
    text += "1 J 1 j\n";
  } else if (subtype == "Square" || subtype == "Circle") {
    // The rectangle less half the border, so that the stroke stays inside.
    // RD (the margins of a cloudy border) is left aside, as other viewers
    // leave it.
    double rect[4];
    if (!annot->GetRectangle("Rect", rect)) return "";
    double x1 = rect[0], y1 = rect[1], x2 = rect[2], y2 = rect[3];
    const double inset = std::min({width / 2, (x2 - x1) / 2, (y2 - y1) / 2});
    x1 += inset, y1 += inset, x2 -= inset, y2 -= inset;
    close = true;
    std::string& path = paths.emplace_back();
    if (subtype == "Square") {
      AppendPolyline(path, {x1, y1, x2, y1, x2, y2, x1, y2}, true);
    } else {
      AppendEllipse(path, (x1 + x2) / 2, (y1 + y2) / 2, (x2 - x1) / 2, (y2 - y1) / 2);
    }
  } else {
    return "";
  }
  const std::string stroke = ColorOperator(*this, annot, "C", true);
  const std::string fill = close && annot->GetValue("IC") ? ColorOperator(*this, annot, "IC", false) : "";
  if (stroke.empty() && fill.empty()) return "";
  text += stroke + fill + DashOperator(*this, annot);
  AppendPostScriptNumber(text, width);
  text += "w\n";
  const char* paint = !fill.empty() && !stroke.empty() && width > 0 ? "b\n"
                      : !fill.empty()                                ? "f\n"
                      : width > 0                                     ? "S\n"
                                                                      : "n\n";
  for (const std::string& path : paths) text += path + paint;
  if (!stroke.empty()) text += endings;
  return text;
}

void TPDFRenderer::DrawAnnotations(TRun& run, int pass) {
  TPDFDictionary* page = PDFObjectAs<TPDFDictionary>(run.ContentObject);
  if (!page) return;
  const TPDFArray* annots = PDFObjectAs<TPDFArray>(Resolve(page->GetValue("Annots")));
  if (!annots) return;
  // A back end that blends every mode draws them all in page order (see
  // RunContentStream); one in user space takes the page's matrix.
  const bool inOrder = FPainter && FPainter->BlendsAllModes();
  // A back end that blends the non-separable modes blends Multiply too.
  const bool multiplies = FPainter && FPainter->BlendsNonSeparableModes();
  const bool user = DrawsInUserSpace();
  // Printing draws what is marked for print; the others what may be viewed.
  const bool printing = FPainter && FPainter->Printing();
  auto toPage = [&] {
    FMatrix = FPageMatrix;
    if (user) FPainter->SetMatrix(FMatrix);
  };
  for (int32_t i = 0; i < annots->GetCount(); ++i) {
    // Annotations are objects of their own; one written in place is skipped.
    TPDFObject* item = annots->GetItem(i);
    if (!PDFObjectAs<TPDFIndRef>(item)) continue;
    TPDFDictionary* annot = PDFObjectAs<TPDFDictionary>(Resolve(item));
    if (!annot) continue;
    int64_t flags = 0;
    if (const TPDFNumeric* f = PDFObjectAs<TPDFNumeric>(Resolve(annot->GetValue("F"))))
      if (std::isfinite(f->GetValue()) && std::fabs(f->GetValue()) < 4294967296.0)
        flags = int64_t(f->GetValue());
    // A highlight goes under the content; one without an appearance of its
    // own is drawn over it instead where the back end multiplies, as other
    // viewers draw it (an opaque fill under it would hide it).
    const bool highlight = NameOf(Resolve(annot->GetValue("Subtype"))) == "Highlight" &&
                           !(multiplies && !PDFObjectAs<TPDFDictionary>(Resolve(annot->GetValue("AP"))));
    const bool field = annot->GetValue("FT") != nullptr;
    if (field && !FOptions.Settings.DrawFormFields) continue;
    if (!field && (!FOptions.Settings.DrawAnnotations || FOptions.Settings.FormFieldsOnly)) continue;
    if (!inOrder && (pass == 1) != highlight) continue;
    const bool shown = (flags & kFlagHidden) == 0 &&
                       (printing ? (flags & kFlagPrint) != 0 : (flags & kFlagNoView) == 0);
    if (!shown) continue;
    toPage();
    DrawAnnotation(run, annot);
    toPage();
  }
}

void TPDFRenderer::DrawAnnotation(TRun& run, TPDFDictionary* annot) {
  double rect[4];
  if (!annot->GetRectangle("Rect", rect)) return;
  const double x1 = rect[0], y1 = rect[1], x2 = rect[2], y2 = rect[3];
  if (!(x2 - x1 > 0) || !(y2 - y1 > 0) || !std::isfinite(x2 - x1) || !std::isfinite(y2 - y1)) return;
  const bool user = DrawsInUserSpace();
  TPDFGenericCanvas& canvas = *run.Canvas;
  // A form field whose appearance the viewer is to make, or that has none.
  if (DrawFieldAppearance(run, annot, x1, y1, x2, y2)) return;

  if (TPDFDictionary* ap = PDFObjectAs<TPDFDictionary>(Resolve(annot->GetValue("AP")))) {
    TPDFObject* n = ap->GetValue("N");
    TPDFIndRef* reference = PDFObjectAs<TPDFIndRef>(n);
    n = Resolve(n);
    TPDFObject* appearance = nullptr;
    if (TPDFDictionary* states = PDFObjectAs<TPDFDictionary>(n)) {
      // The state named by AS. An AS given by reference names the stream
      // itself, or (when it leads to a name) the state.
      TPDFObject* as = annot->GetValue("AS");
      reference = nullptr;
      if (PDFObjectAs<TPDFIndRef>(as) && PDFObjectAs<TPDFStream>(Resolve(as))) {
        reference = PDFObjectAs<TPDFIndRef>(as);
        appearance = Resolve(as);
      } else if (const TPDFName* state = PDFObjectAs<TPDFName>(Resolve(as))) {
        TPDFObject* entry = states->GetValue(state->GetValue());
        reference = PDFObjectAs<TPDFIndRef>(entry);
        appearance = Resolve(entry);
      }
    } else {
      appearance = n;
    }
    DrawAppearanceStream(run, PDFObjectAs<TPDFStream>(appearance), reference, x1, y1, x2, y2);
    return;
  }

  const std::string_view subtype = NameOf(Resolve(annot->GetValue("Subtype")));
  if (subtype == "Link") {
    TPDFGraphicsState& gs = run.GState;
    SaveGraphicsState(run);
    BeginPathOnce(run);
    double width = 1.0;
    if (const TPDFArray* c = PDFObjectAs<TPDFArray>(Resolve(annot->GetValue("C")))) {
      std::vector<double> v;
      const bool numbers = c->GetCount() == 0 || FiniteNumbers(*this, annot->GetValue("C"), 0, v);
      TPDFRGBValue rgb;
      bool set = numbers;
      if (!numbers || v.size() == 2 || v.size() > 4) set = false;
      else if (v.empty()) width = 0, set = false;
      else if (v.size() == 1) rgb = {v[0], v[0], v[0]};
      else if (v.size() == 3) rgb = {v[0], v[1], v[2]};
      else FColorConverter.CMYKToRGB({v[0], v[1], v[2], v[3]}, rgb);
      if (set) {
        gs.StrokeRGB = FColorConverter.RGBToColor(rgb);
        gs.StrokeColorText.clear();
        for (double component : {rgb.R, rgb.G, rgb.B}) AppendPostScriptNumber(gs.StrokeColorText, component);
        gs.StrokeColorText += "setrgbcolor";
      }
    } else {
      gs.StrokeRGB = 0;
      gs.StrokeColorText = "0 setgray";
    }
    std::vector<double> dash;
    if (TPDFDictionary* bs = PDFObjectAs<TPDFDictionary>(Resolve(annot->GetValue("BS")))) {
      if (const TPDFNumeric* w = PDFObjectAs<TPDFNumeric>(Resolve(bs->GetValue("W"))))
        width = width == 0 ? 0 : w->GetValue();
      if (!FiniteNumbers(*this, bs->GetValue("D"), 0, dash)) dash.clear();
    } else if (const TPDFArray* border = PDFObjectAs<TPDFArray>(Resolve(annot->GetValue("Border")))) {
      if (border->GetCount() > 2) {
        const TPDFNumeric* w = PDFObjectAs<TPDFNumeric>(Resolve(border->GetItem(2)));
        if (width != 0) width = w ? w->GetValue() : 0;
      }
      if (border->GetCount() > 3 && !FiniteNumbers(*this, border->GetItem(3), 0, dash)) dash.clear();
    } else {
      width = 0;
    }
    if (!std::isfinite(width) || width < 0) width = 0;
    if (width > kMaxBorderWidth) width = 1.0;

    // Dash lengths in whole units; an odd count repeats each length. A
    // pattern with nothing to draw (all lengths 0, or a negative one) is
    // drawn solid.
    std::vector<double> lengths;
    double total = 0;
    bool negative = false;
    for (double d : dash) {
      const double l = double(PDFRound(d));
      negative = negative || l < 0;
      total += l;
      lengths.push_back(l);
      if (dash.size() % 2 == 1) lengths.push_back(l);
    }
    if (negative || !(total > 0)) lengths.clear();
    if (FPainter) {
      // The border's state as operators (for a painter that writes them),
      // then as the state the stroke paints with.
      FPainter->ColorCommandOperator(gs.StrokeColorText);
      FPainter->LineWidthOperator(width);
      FPainter->LineCapOperator(0);
      FPainter->LineJoinOperator(0);
      FPainter->DashOperator(lengths, 0);
      FPainter->SetStrokeColor(gs.StrokeRGB);
      FPainter->SetStrokeColorCommand(gs.StrokeColorText);
      FPainter->SetStrokeAlpha(1.0);
      FPainter->SetLineCap(0);
      FPainter->SetLineJoin(0);
      FPainter->SetMiterLimit(10.0);
      if (user) {
        FPainter->SetLineWidth(width);
      } else {
        // The width is in page units like every other line; the back end
        // measures dashes in line widths.
        const TPDFPoint o = TransformPoint(0, 0), w = TransformPoint(0, width);
        FPainter->SetLineWidth(std::hypot(w.x - o.x, w.y - o.y));
        std::vector<float> pattern;
        for (double l : lengths) pattern.push_back(float(l / (width > 0 ? width : 1.0)));
        FPainter->SetGDIPlusDash(pattern, 0);
      }
    }
    // Round the rectangle the way "re" goes, from the lower left corner to
    // the right: dashes then start where other viewers start them.
    AddBoxPath(run, x1, y1, x2, y2, true);
    if (!FPainter || !FPainter->PaintBorder(width != 0)) {
      if (FPainter) FPainter->SetClip(2);
      if (width != 0) canvas.Stroke();
      else if (FPainter) FPainter->EndPath();
    }
    run.PathBegun = false;
    RestoreGraphicsState(run, true);
  } else if (subtype == "Stamp") {
    std::string_view name = NameOf(Resolve(annot->GetValue("Name")));
    if (name.empty()) name = "Draft";
    const std::string content = GetStampAppearanceContent(name);
    // The drawing at one scale, centred in the rectangle.
    constexpr double bw = TStampDrawingBox::Right - TStampDrawingBox::Left;
    constexpr double bh = TStampDrawingBox::Top - TStampDrawingBox::Bottom;
    const double s = std::min((x2 - x1) / bw, (y2 - y1) / bh);
    const TPDFMatrix place{s, 0, 0, s, x1 + ((x2 - x1) - bw * s) / 2 - TStampDrawingBox::Left * s,
                           y1 + ((y2 - y1) - bh * s) / 2 - TStampDrawingBox::Bottom * s};
    TPDFMatrix device;
    ConcatMatrix(device, place, FMatrix);
    SaveGraphicsState(run);
    struct TLeave {
      TPDFRenderer& R;
      TRun& Run;
      ~TLeave() { R.RestoreGraphicsState(Run, true); }
    } leave{*this, run};
    if (!PainterTakesMatrix(place)) FMatrix = device;
    FParentResources = run.Resources;
    RunContentStream(canvas, annot, nullptr, content);
  } else if (const std::string content = MarkupAppearanceContent(annot, subtype); !content.empty()) {
    // Drawn in page space from the default state, with the annotation's
    // opacity (CA) on fills and strokes; a highlight multiplies.
    SaveGraphicsState(run);
    TNestedRunLeave leave{*this, run};
    TPDFGraphicsState start;
    if (const TPDFNumeric* ca = PDFObjectAs<TPDFNumeric>(Resolve(annot->GetValue("CA"))))
      if (std::isfinite(ca->GetValue())) start.FillAlpha = start.StrokeAlpha = std::clamp(ca->GetValue(), 0.0, 1.0);
    if (subtype == "Highlight") start.BlendMode = uint8_t(BlendModeCode("Multiply", true));
    FInheritedState = start;
    FInheritedState.CTM = FMatrix;
    FUseInheritedState = true;
    FParentResources = run.Resources;
    RunContentStream(canvas, annot, nullptr, content);
  }
}

void TPDFRenderer::DrawAppearanceStream(TRun& run, TPDFStream* stream, TPDFIndRef* reference, double x1, double y1,
                                        double x2, double y2) {
  if (!stream || !reference) return;
  std::vector<double> bbox, m;
  if (!FiniteNumbers(*this, stream->Dictionary->GetValue("BBox"), 4, bbox)) return;
  TPDFMatrix matrix = TPDFMatrix::Identity();
  if (TPDFObject* mo = stream->Dictionary->GetValue("Matrix")) {
    if (FiniteNumbers(*this, mo, 0, m)) {
      if (m.size() < 6) return;
      matrix = TPDFMatrix{m[0], m[1], m[2], m[3], m[4], m[5]};
    } else if (PDFObjectAs<TPDFArray>(Resolve(mo))) {
      return;  // numbers that are not finite, or not numbers at all
    }
  }
  // The box as the matrix maps it: all four corners, so that a matrix
  // that turns by other than right angles still fits.
  const TPDFBox mapped = TransformBox(matrix, {bbox[0], bbox[1], bbox[2], bbox[3]});
  const double bx1 = mapped.X0, by1 = mapped.Y0, bx2 = mapped.X1, by2 = mapped.Y1;
  if (!(bx2 - bx1 > 0) || !(by2 - by1 > 0) || !std::isfinite(bx2 - bx1) || !std::isfinite(by2 - by1))
    return;
  const double sx = (x2 - x1) / (bx2 - bx1), sy = (y2 - y1) / (by2 - by1);
  TPDFMatrix fit{sx, 0, 0, sy, x1 - bx1 * sx, y1 - by1 * sy}, placement;
  ConcatMatrix(placement, matrix, fit);
  TPDFRecursionGuard guard(*FNesting, stream);
  if (!guard.Entered()) return;
  RunPlacedAppearance(run, placement, x1, y1, x2, y2, stream, reference, {}, run.Resources);
}

void TPDFRenderer::RunPlacedAppearance(TRun& run, const TPDFMatrix& placement, double x1, double y1, double x2,
                                       double y2, TPDFObject* content, TPDFIndRef* reference,
                                       std::string_view contentText, TPDFDictionary* resources) {
  TPDFMatrix device;
  ConcatMatrix(device, placement, FMatrix);
  for (double v : {device.a, device.b, device.c, device.d, device.e, device.f})
    if (!std::isfinite(v)) return;
  SaveGraphicsState(run);
  BeginPathOnce(run);
  ClipToBox(run, x1, y1, x2, y2);
  const TPDFMatrix kept = FMatrix;
  struct TLeave {
    TPDFRenderer& R;
    TRun& Run;
    TPDFMatrix Kept;
    bool InAnnotation;
    ~TLeave() {
      R.FInAnnotation = InAnnotation;
      R.FMatrix = Kept;
      R.RestoreGraphicsState(Run, true);
    }
  } leave{*this, run, kept, FInAnnotation};
  // A painter that keeps the CTM takes the placement; the interpreter
  // stays in page space.
  if (!PainterTakesMatrix(placement)) FMatrix = device;
  FParentResources = resources;
  FInAnnotation = true;
  RunContentStream(*run.Canvas, content, reference, contentText);
}
