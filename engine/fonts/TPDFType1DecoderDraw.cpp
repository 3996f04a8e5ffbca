// Drawing a glyph: the command list is replayed once into a recorded shape,
// which is cached per key and replayed through the glyph's matrix.
#include <cmath>

#include "core/OrvantaPDFLibraryExtra.h"
#include "fonts/PDFMatrix.h"
#include "fonts/TPDFType1Decoder.h"

namespace {

// Splits "word(a,b,c) tag" into the word and the next argument on request.
struct TCommandLine {
  // The operator name: the text before the first '(', or the whole line when there is none.
  std::string_view word;
  // Text after the '(' that Next has not yet consumed; each call removes one argument and its
  // separator.
  std::string_view args;
  bool hasArgs = false;

  explicit TCommandLine(std::string_view line) {
    const size_t open = line.find('(');
    if (open == std::string_view::npos) {
      word = line;
    } else {
      word = line.substr(0, open);
      args = line.substr(open + 1);
      hasArgs = true;
    }
  }
  // Returns the next argument, cut at the next ',' or ')'. When neither is left, the rest of the
  // text is taken and args becomes empty.
  double Next() {
    const size_t cut = args.find_first_of(",)");
    std::string_view a;
    if (cut == std::string_view::npos) {
      a = args;
      args = {};
    } else {
      a = args.substr(0, cut);
      args.remove_prefix(cut + 1);
    }
    return ParsePDFDecimal(std::string(a));
  }
};

}  // namespace

// Reads the x advance from the first hsbw or sbw command. hsbw(sbx, wx) skips one argument and
// sbw(sbx, sby, wx, wy) skips two. With GlyphScale 0.001, hsbw(50,500) gives Width 0.5. Returns
// false for any FontKind but 1, when the commands cannot be had, when neither command appears, or
// when the scaled width is not finite; Width is written even in that last case.
bool TPDFType1Decoder::GetGlyphAdvance(const std::string& Key, double& Width) {
  if (FontKind != 1 || !GetGlyphCommands(Key)) return false;
  for (const std::string& text : GlyphCommands) {
    TCommandLine line(text);
    if (line.word != "hsbw" && line.word != "sbw") continue;
    line.Next();
    if (line.word == "sbw") line.Next();
    Width = line.Next() * GlyphScale;
    return std::isfinite(Width);
  }
  return false;
}

int32_t TPDFType1Decoder::DrawGlyph(double& X, double& Y, TPDFGenericCanvas* Canvas,
                                    const TPDFMatrix& Matrix, const std::string& Key, bool) {
  // Glyph units are scaled by GlyphScale first, then the origin is moved to (X, Y) in placed, the
  // matrix that every replay of the shape goes through.
  TPDFMatrix m = Matrix;
  if (GlyphScale != 1.0)
    ConcatMatrix(m, TPDFMatrix{GlyphScale, 0, 0, GlyphScale, 0, 0}, m);
  const TPDFMatrix placed = [&] {
    TPDFMatrix r;
    ConcatMatrix(r, TPDFMatrix{1, 0, 0, 1, X, Y}, m);
    return r;
  }();

  // A shape already recorded for Key is replayed without reading the commands again; this path
  // returns 1 whether or not a canvas is given.
  auto cached = ShapeCache.find(Key);
  if (cached != ShapeCache.end()) {
    if (Canvas != nullptr)
      DrawShapeToCanvas(*Canvas, *cached->second, placed);
    return 1;
  }
  // The entry is added before recording, so the shape filled below is the one later calls for Key
  // find.
  TPDFGenericShape& shape =
      *ShapeCache.emplace(Key, std::make_unique<TPDFGenericShape>()).first->second;
  GetGlyphCommands(Key);
  double k = 1;
  // With per-Font-DICT scales, the charstring is fetched only so that CurrentFD can be read
  // afterwards. k rescales points from GlyphScale to that DICT's scale, e.g. 0.002 / 0.001 gives k
  // = 2. An out-of-range CurrentFD keeps k = 1.
  if (!FDGlyphScale.empty()) {
    std::string unused;
    GetCharString(Key, unused);
    if (CurrentFD >= 0 && CurrentFD < static_cast<int32_t>(FDGlyphScale.size()))
      k = FDGlyphScale[CurrentFD] / GlyphScale;
  }
  // Points in the glyph units of the font's first Font DICT.
  auto moveTo = [&](double px, double py) { shape.MoveTo(k * px, k * py); };
  auto lineTo = [&](double px, double py) { shape.LineTo(k * px, k * py); };
  auto curveTo = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
    shape.CurveTo(k * x1, k * y1, k * x2, k * y2, k * x3, k * y3);
  };

  // x, y is the current point; sbx, sby is the side bearing of the last hsbw or sbw, which seac
  // offsets the accent from.
  double x = 0, y = 0, sbx = 0, sby = 0;
  // After seac, later hsbw or sbw commands still update the side bearing but leave the current
  // point where seac put it.
  bool inComposite = false;
  // Stays 0 unless an endchar is replayed.
  int32_t result = 0;
  if (Canvas != nullptr) {
    for (const std::string& text : GlyphCommands) {
      TCommandLine line(text);
      const std::string_view w = line.word;
      if (w == "hsbw") {
        sbx = line.Next();
        line.Next();
        if (!inComposite) {
          x = sbx;
          y = 0;
        }
      } else if (w == "sbw") {
        sbx = line.Next();
        sby = line.Next();
        if (!inComposite) {
          x = sbx;
          y = sby;
        }
      } else if (w == "rmoveto" || w == "hmoveto" || w == "vmoveto") {
        // Each move first closes the subpath it ends.
        shape.ClosePath();
        if (w == "rmoveto") {
          x += line.Next();
          y += line.Next();
        } else if (w == "hmoveto") {
          x += line.Next();
        } else {
          y += line.Next();
        }
        moveTo(x, y);
      } else if (w == "setcurrentpoint") {
        x = line.Next();
        y = line.Next();
      } else if (w == "rlineto") {
        x += line.Next();
        y += line.Next();
        lineTo(x, y);
      } else if (w == "rrcurveto") {
        const double x1 = x + line.Next(), y1 = y + line.Next();
        const double x2 = x1 + line.Next(), y2 = y1 + line.Next();
        x = x2 + line.Next();
        y = y2 + line.Next();
        curveTo(x1, y1, x2, y2, x, y);
        lineTo(x, y);
      } else if (w == "flex" || w == "t2flex") {
        // Only flex carries a leading reference offset; both forms then read two relative curves
        // of six arguments each.
        if (w == "flex") {
          x += line.Next();
          y += line.Next();
        }
        for (int curve = 0; curve < 2; ++curve) {
          const double x1 = x + line.Next(), y1 = y + line.Next();
          const double x2 = x1 + line.Next(), y2 = y1 + line.Next();
          x = x2 + line.Next();
          y = y2 + line.Next();
          curveTo(x1, y1, x2, y2, x, y);
        }
      } else if (w == "closepath") {
        shape.ClosePath();
      } else if (w == "endchar") {
        shape.ClosePath();
        result = 1;
      } else if (w == "seac") {
        // The first argument is skipped and the next two are the accent offset, added to the side
        // bearing: sbx 20 with adx 300 puts the point at x = 320.
        inComposite = true;
        line.Next();
        const double adx = line.Next(), ady = line.Next();
        x = sbx + adx;
        y = sby + ady;
      }
    }
    DrawShapeToCanvas(*Canvas, shape, placed);
  }
  return result;
}
