// SPDX-License-Identifier: Apache-2.0
#include "output/PageCrop.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "core/Objects.h"
#include "core/PageTree.h"
#include "fonts/PageFonts.h"
#include "output/CompactRewrite.h"
#include "output/PageOutput.h"
#include "output/SvgCompaction.h"
#include "platform/Bitmap.h"
#include "render/GdiPlusSettings.h"
#include "render/Renderer.h"

namespace {

// Vector crops are drawn in the device pixels of this resolution, which the
// surface's scale takes back to points. Paths, text and pictures do not
// depend on it; what the engine lays out as pixels does (shadings other than
// axial ramps, tiling cells, soft masks), and so does what cairo itself
// cannot write as vectors (it draws those at the same resolution).
constexpr double kVectorCropResolution = 300;

// Areas larger than this many points a side are refused: cairo's surfaces
// hold sizes in points, and no page the renderer draws is larger.
constexpr double kMostAreaSide = 14400 * 10;

// The page drawn at the resolution onto the device; what was drawn stays in
// the device's target.
void DrawCropPage(TOutputDevice& device, TPDFDictionary* page, const TPageCropSource& source,
                  const TGDIPlusSettings& options, double resolution, std::string& errorText) {
  TPDFRenderer renderer(&PageFonts(*source.Tree).Render);
  renderer.RenderPage(device, CropRenderOptions(page, source, options, resolution));
  renderer.ReleasePageCaches();
  errorText = renderer.ErrorText();
}

cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  } catch (...) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

// The source's page as drawn; false when there is no page.
bool DrawnPageOfSource(const TPageCropSource& source, TDrawnPage& drawn) {
  TPDFDictionary* page = source.Tree ? source.Tree->PageKeepingSelection(source.Page) : nullptr;
  if (!page) return false;
  drawn = DrawnPageOf(page, source.PageBoxCode, source.ViewRotation);
  return true;
}

}  // namespace

TRenderOptions CropRenderOptions(TPDFDictionary* page, const TPageCropSource& source, const TGDIPlusSettings& options,
                                 double resolution) {
  TRenderOptions render;
  render.Settings = options;
  render.PageBoxCode = source.PageBoxCode;
  render.OCGStates = source.OCGStates;
  render.Page = page;
  render.AcroForm = source.Tree ? source.Tree->InteractiveForm() : nullptr;
  render.ViewRotation = source.ViewRotation;
  render.DPI = resolution;
  return render;
}

bool DrawnPageSize(const TPageCropSource& source, double& width, double& height) {
  width = height = 0;
  TDrawnPage drawn;
  if (!DrawnPageOfSource(source, drawn)) return false;
  // A /UserUnit page is drawn at its printed size, as the render and the
  // viewer show it.
  width = drawn.Width * drawn.UserUnit, height = drawn.Height * drawn.UserUnit;
  return true;
}

bool ClipAreaToPage(const TPageCropSource& source, TPageArea& area) {
  double width = 0, height = 0;
  if (!DrawnPageSize(source, width, height)) return false;
  if (!std::isfinite(area.Left) || !std::isfinite(area.Top) || !std::isfinite(area.Width) ||
      !std::isfinite(area.Height))
    return false;
  const double left = std::max(area.Left, 0.0), top = std::max(area.Top, 0.0);
  const double right = std::min(area.Left + area.Width, width), bottom = std::min(area.Top + area.Height, height);
  if (right <= left || bottom <= top) return false;
  area = {left, top, right - left, bottom - top};
  return true;
}

bool AreaInPageSpace(const TPageCropSource& source, const TPageArea& area, double& llx, double& lly, double& urx,
                     double& ury) {
  TDrawnPage drawn;
  if (!DrawnPageOfSource(source, drawn)) return false;
  // Points from the top-left corner taken to the page's units from the
  // bottom-left corner, then back through the page's turn.
  const double unit = drawn.UserUnit;
  const TPDFBox box =
      drawn.AreaInPageSpace(area.Left / unit, drawn.Height - area.Top / unit, area.Width / unit, area.Height / unit);
  llx = box.X0, lly = box.Y0, urx = box.X1, ury = box.Y1;
  return true;
}

bool TurnArea(const TPageCropSource& source, const TPageArea& area, int32_t viewRotation, TPageArea& turned) {
  double llx = 0, lly = 0, urx = 0, ury = 0;
  if (!AreaInPageSpace(source, area, llx, lly, urx, ury)) return false;
  TPageCropSource other = source;
  other.ViewRotation = viewRotation;
  TDrawnPage drawn;
  if (!DrawnPageOfSource(other, drawn)) return false;
  // The page's rectangle placed on the other drawn page, back to points from
  // its top-left corner.
  const TPDFBox box = drawn.PageBoxOnDrawnPage({llx, lly, urx, ury});
  const double unit = drawn.UserUnit;
  turned = {box.X0 * unit, (drawn.Height - box.Y1) * unit, (box.X1 - box.X0) * unit, (box.Y1 - box.Y0) * unit};
  return true;
}

int32_t RenderPageAreaToVector(const TPageCropSource& source, const TPageArea& wanted, int32_t format,
                               const TGDIPlusSettings& options, std::string& out, std::string& errorText,
                               const std::vector<TInvisibleWord>* invisibleWords, double resolution) {
  errorText.clear();
  if (format != kVectorCropSVG && format != kVectorCropPDF) return 0;
  TPDFDictionary* page = source.Tree ? source.Tree->PageKeepingSelection(source.Page) : nullptr;
  TPageArea area = wanted;
  if (!page || !ClipAreaToPage(source, area)) return 0;
  if (area.Width > kMostAreaSide || area.Height > kMostAreaSide) return 0;

  std::string bytes;
  cairo_surface_t* surface =
      format == kVectorCropSVG
          ? cairo_svg_surface_create_for_stream(AppendToString, &bytes, area.Width, area.Height)
          : cairo_pdf_surface_create_for_stream(AppendToString, &bytes, area.Width, area.Height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    errorText = cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    return 0;
  }
  if (format == kVectorCropSVG)
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PT);
  else  // a crop is the same whenever it is made: no date of its making
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "");
  // The device's pixels to points, the area's corner to the surface's origin;
  // what cairo cannot write as vectors it draws at the device's resolution.
  const double scale = 72.0 / kVectorCropResolution;
  cairo_surface_set_device_scale(surface, scale, scale);
  cairo_surface_set_device_offset(surface, -area.Left, -area.Top);
  cairo_surface_set_fallback_resolution(surface, kVectorCropResolution, kVectorCropResolution);
  {
    TCairoVectorDevice device(surface, std::isfinite(resolution) && resolution > 0 ? resolution : 0);
    DrawCropPage(device, page, source, options, kVectorCropResolution, errorText);
  }
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    errorText = cairo_status_to_string(status);
    return 0;
  }
  if (format == kVectorCropSVG) {
    out += CompactCairoSVG(bytes);
  } else {
    // The words go on top as an update of cairo's file, which the
    // compaction below folds into it.
    std::string layered;
    if (invisibleWords && !invisibleWords->empty() && AddInvisibleTextLayer(bytes, *invisibleWords, layered))
      bytes = std::move(layered);
    // cairo writes every object plainly, lengths as objects of their own
    // and a classic table: a crop of a few words is mostly that structure.
    std::string compact;
    out += RewriteCompactPDF(bytes, compact) ? compact : bytes;
  }
  return 1;
}

int32_t RenderPageAreaToBitmap(const TPageCropSource& source, const TPageArea& wanted, double resolution,
                               const TGDIPlusSettings& options, std::unique_ptr<TBitmap>& bitmap,
                               std::string& errorText) {
  errorText.clear();
  TPDFDictionary* page = source.Tree ? source.Tree->PageKeepingSelection(source.Page) : nullptr;
  TPageArea area = wanted;
  if (!page || !ClipAreaToPage(source, area) || !(resolution > 0) || !std::isfinite(resolution)) return 0;
  TBitmap page32;
  TBitmap* drawn = &page32;
  {
    TBitmapDevice device(page32, true);
    DrawCropPage(device, page, source, options, resolution, errorText);
  }
  if (drawn->Empty() || !drawn->SetPixelFormat(TPixelFormat::pf32bit)) return 0;
  // The area's pixels: those whose centres it holds, at least one.
  const double k = resolution / 72.0;
  const int32_t left = std::clamp(int32_t(std::lround(area.Left * k)), 0, drawn->Width() - 1);
  const int32_t top = std::clamp(int32_t(std::lround(area.Top * k)), 0, drawn->Height() - 1);
  const int32_t right = std::clamp(int32_t(std::lround((area.Left + area.Width) * k)), left + 1, drawn->Width());
  const int32_t bottom = std::clamp(int32_t(std::lround((area.Top + area.Height) * k)), top + 1, drawn->Height());
  auto cut = std::make_unique<TBitmap>(right - left, bottom - top, TPixelFormat::pf32bit);
  if (cut->Empty()) return 0;
  for (int32_t y = top; y < bottom; ++y)
    std::copy_n(drawn->ScanLine(y) + size_t(left) * 4, size_t(right - left) * 4, cut->ScanLine(y - top));
  bitmap = std::move(cut);
  return 1;
}
