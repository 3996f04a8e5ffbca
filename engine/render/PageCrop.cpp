#include "render/PageCrop.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/CompactRewrite.h"
#include "core/PageTree.h"
#include "platform/Bitmap.h"
#include "render/GdiPlusSettings.h"
#include "render/PageOutput.h"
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

// The page drawn at the resolution in the output mode the caller set up;
// what was drawn stays in the renderer's targets.
void DrawCropPage(TPDFRenderer& renderer, TPDFDictionary* page, const TPageCropSource& source,
                  const TGDIPlusSettings& options, double resolution, std::string& errorText) {
  renderer.FSettings = options;
  renderer.FPageBoxCode = source.PageBoxCode;
  renderer.FOCGStates = source.OCGStates;
  renderer.FPage = page;
  renderer.FViewRotation = source.ViewRotation;
  renderer.FDPI = resolution;
  renderer.RenderPage();
  renderer.ReleasePageCaches();
  errorText = renderer.FErrorText;
}

cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  } catch (...) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

// A number of cairo's SVG with at most two decimals, as written in place:
// the hundredth of a point is far below what any output shows.
void AppendShortNumber(std::string& out, const char* begin, const char* end) {
  const char* dot = std::find(begin, end, '.');
  if (end - dot <= 3) {
    out.append(begin, end);
    return;
  }
  char* stop = nullptr;
  const std::string text(begin, end);
  double value = std::strtod(text.c_str(), &stop);
  if (stop != text.c_str() + text.size() || !std::isfinite(value)) {
    out.append(begin, end);
    return;
  }
  value = std::round(value * 100) / 100;
  if (value == 0) value = 0;  // no "-0"
  char buffer[40];
  int n = std::snprintf(buffer, sizeof buffer, "%.2f", value);
  if (n <= 0 || n >= int(sizeof buffer)) {
    out.append(begin, end);
    return;
  }
  while (n > 0 && buffer[n - 1] == '0') --n;
  if (n > 0 && buffer[n - 1] == '.') --n;
  out.append(buffer, n);
}

// The numbers of an attribute's value shortened.
void AppendShortNumbers(std::string& out, std::string_view value) {
  size_t i = 0;
  while (i < value.size()) {
    const char c = value[i];
    if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
      size_t j = i + 1;
      while (j < value.size() && ((value[j] >= '0' && value[j] <= '9') || value[j] == '.')) ++j;
      // An exponent is left as cairo wrote it.
      if (j < value.size() && (value[j] == 'e' || value[j] == 'E')) {
        while (j < value.size() && value[j] != ' ' && value[j] != ',') ++j;
        out.append(value.substr(i, j - i));
      } else {
        AppendShortNumber(out, value.data() + i, value.data() + j);
      }
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
}

// A number of hundredths as the shortest text SVG reads: "1.5", ".05",
// "-.5", "12".
std::string HundredthsText(int64_t v) {
  std::string text = v < 0 ? "-" : "";
  const uint64_t a = v < 0 ? uint64_t(-(v + 1)) + 1 : uint64_t(v);
  if (a / 100 != 0 || a == 0) text += std::to_string(a / 100);
  if (const uint64_t f = a % 100; f != 0) {
    text += '.';
    text += char('0' + f / 10);
    if (f % 10) text += char('0' + f % 10);
  }
  return text;
}

// Path data of cairo's SVG (absolute M, L, C and Z) written with relative
// pieces in hundredths of a point, each piece's command letter only where
// it changes and no separator the syntax does not need. The places are
// rounded before the differences are taken, so nothing drifts along a path.
// False, with nothing written, for data of any other form.
bool AppendRelativePath(std::string& out, std::string_view data) {
  std::string text;
  char last = 0;     // the letter of the piece before
  bool first = true;
  int64_t cx = 0, cy = 0, sx = 0, sy = 0;  // current point, subpath start
  auto number = [&](int64_t v) {
    const std::string n = HundredthsText(v);
    // A separator where the previous character would run into this number.
    if (!text.empty()) {
      const char prev = text.back();
      const bool prevNumber = std::isdigit(uint8_t(prev)) || prev == '.';
      bool prevHasDot = false;
      for (size_t k = text.size(); k-- > 0 && (std::isdigit(uint8_t(text[k])) || text[k] == '.');)
        if (text[k] == '.') prevHasDot = true;
      if (prevNumber && n[0] != '-' && !(n[0] == '.' && prevHasDot)) text += ' ';
    }
    text += n;
  };
  size_t i = 0;
  auto skip = [&] {
    while (i < data.size() && (data[i] == ' ' || data[i] == ',')) ++i;
  };
  auto read = [&](int64_t& v) {
    skip();
    const size_t start = i;
    while (i < data.size() && (std::isdigit(uint8_t(data[i])) || data[i] == '-' || data[i] == '.')) ++i;
    if (i == start) return false;
    const std::string token(data.substr(start, i - start));
    char* stop = nullptr;
    const double value = std::strtod(token.c_str(), &stop);
    if (stop != token.c_str() + token.size() || !std::isfinite(value) || std::fabs(value) > 1e12) return false;
    v = std::llround(value * 100);
    return true;
  };
  while (true) {
    skip();
    if (i >= data.size()) break;
    const char command = data[i++];
    int64_t p[6];
    int count = command == 'M' || command == 'L' ? 2 : command == 'C' ? 6 : command == 'Z' ? 0 : -1;
    if (count < 0) return false;
    for (int k = 0; k < count; ++k)
      if (!read(p[k])) return false;
    if (command == 'Z') {
      if (last != 'z') text += 'z';
      last = 'z';
      cx = sx, cy = sy;
      continue;
    }
    // A move after a move would be read as a line: its letter stays.
    const char letter = first ? 'M' : char(command - 'A' + 'a');
    if (letter != last || letter == 'm') text += letter;
    last = letter;
    for (int k = 0; k < count; k += 2) number(first ? p[k] : p[k] - cx), number(first ? p[k + 1] : p[k + 1] - cy);
    first = false;
    cx = p[count - 2], cy = p[count - 1];
    if (command == 'M') sx = cx, sy = cy;
  }
  out += text;
  return true;
}

// cairo's SVG writes coordinates with six decimals. Outlines and places
// written in points (a path without a transform of its own: glyph outlines,
// fills and clips; the place of each glyph shown) keep two; numbers under a
// transform (strokes, pictures, patterns) are left as written.
std::string ShortenSVGNumbers(const std::string& svg) {
  std::string out;
  out.reserve(svg.size());
  size_t at = 0;
  while (at < svg.size()) {
    const size_t open = svg.find('<', at);
    if (open == std::string::npos) break;
    const size_t close = svg.find('>', open);
    if (close == std::string::npos) break;
    out.append(svg, at, open - at);
    const std::string_view element(svg.data() + open, close + 1 - open);
    const bool path = element.substr(0, 6) == "<path ", use = element.substr(0, 5) == "<use ";
    if ((!path && !use) || element.find(" transform=") != std::string_view::npos) {
      out.append(element);
      at = close + 1;
      continue;
    }
    // The attributes whose numbers are shortened: d of a path, x and y of a
    // use.
    size_t i = 0;
    while (i < element.size()) {
      const size_t eq = element.find("=\"", i);
      if (eq == std::string_view::npos) break;
      const size_t end = element.find('"', eq + 2);
      if (end == std::string_view::npos) break;
      size_t nameStart = eq;
      while (nameStart > 0 && element[nameStart - 1] != ' ') --nameStart;
      const std::string_view name = element.substr(nameStart, eq - nameStart);
      out.append(element.substr(i, eq + 2 - i));
      const std::string_view value = element.substr(eq + 2, end - eq - 2);
      if (path && name == "d") {
        if (!AppendRelativePath(out, value)) {
          // Path data without the spaces its syntax does not need: none
          // beside a command's letter or before a minus sign.
          std::string numbers;
          AppendShortNumbers(numbers, value);
          for (size_t k = 0; k < numbers.size(); ++k) {
            if (numbers[k] == ' ' && !out.empty() && k + 1 < numbers.size()) {
              const char before = out.back(), after = numbers[k + 1];
              if (std::isalpha(uint8_t(before)) || std::isalpha(uint8_t(after)) || after == '-') continue;
            }
            out += numbers[k];
          }
        }
      } else if (use && (name == "x" || name == "y")) {
        AppendShortNumbers(out, value);
      } else {
        out.append(value);
      }
      i = end;
    }
    out.append(element.substr(i));
    at = close + 1;
  }
  out.append(svg, std::min(at, svg.size()), std::string::npos);
  return out;
}

}  // namespace

namespace {

// The box of the page as drawn, and its turn; false when there is no page.
bool DrawnBox(const TPageCropSource& source, TPDFRenderer::TDrawnPageBox& box) {
  TPDFDictionary* page = source.Tree ? source.Tree->PageKeepingSelection(source.Page) : nullptr;
  if (!page) return false;
  TPDFRenderer renderer(nullptr);
  renderer.FPageBoxCode = source.PageBoxCode;
  renderer.FPage = page;
  renderer.FViewRotation = source.ViewRotation;
  box = renderer.DrawnPageBox();
  return true;
}

}  // namespace

bool DrawnPageSize(const TPageCropSource& source, double& width, double& height) {
  width = height = 0;
  TPDFRenderer::TDrawnPageBox box{};
  if (!DrawnBox(source, box)) return false;
  width = box.width, height = box.height;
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
  TPDFRenderer::TDrawnPageBox box{};
  if (!DrawnBox(source, box)) return false;
  // A point of the drawn page (x right, y down from its top-left corner) in
  // the page's space: the page turned back.
  auto toPage = [&](double x, double y) -> std::pair<double, double> {
    switch (box.rotate) {
      case 90: return {box.llx + y, box.lly + x};
      case 180: return {box.urx - x, box.lly + y};
      case 270: return {box.urx - y, box.ury - x};
      default: return {box.llx + x, box.ury - y};
    }
  };
  const auto [x1, y1] = toPage(area.Left, area.Top);
  const auto [x2, y2] = toPage(area.Left + area.Width, area.Top + area.Height);
  llx = std::min(x1, x2), urx = std::max(x1, x2);
  lly = std::min(y1, y2), ury = std::max(y1, y2);
  return true;
}

int32_t RenderPageAreaToVector(const TPageCropSource& source, const TPageArea& wanted, int32_t format,
                               const TGDIPlusSettings& options, std::string& out, std::string& errorText) {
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
    TPDFRenderer renderer(&PageFonts(*source.Tree).Render);
    renderer.FOutputMode = omCairoVector;
    renderer.FVectorSurface = surface;
    DrawCropPage(renderer, page, source, options, kVectorCropResolution, errorText);
  }
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    errorText = cairo_status_to_string(status);
    return 0;
  }
  if (format == kVectorCropSVG) {
    out += ShortenSVGNumbers(bytes);
  } else {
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
  TPDFRenderer renderer(&PageFonts(*source.Tree).Render);
  renderer.FOutputMode = omBitmap;
  renderer.FKeep32Bits = true;
  DrawCropPage(renderer, page, source, options, resolution, errorText);
  TBitmap* drawn = renderer.FTargetBitmap.get();
  if (!drawn || drawn->Empty() || !drawn->SetPixelFormat(TPixelFormat::pf32bit)) return 0;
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
