// SPDX-License-Identifier: Apache-2.0
// Glyph rasteriser that draws with an installed font through the system's
// glyph outlines, without reading the font's data itself: the outline of a
// character comes from the font host as lines and quadratic splines, is
// turned into lines and cubic curves, and is replayed through the caller's
// matrix. It serves the CJK substitutes of CID fonts without a program and
// the standard fonts when installed-font outlines are asked for.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "fonts/FontRasterizer.h"
#include "platform/Bitmap.h"
#include "platform/FontHost.h"
#include "platform/Gdi.h"
#include "platform/GdiPlus.h"

struct TFontPoint {
  double X = 0, Y = 0;
};
struct TFontLine {
  TFontPoint LineEnd;
};
struct TFontSpline {  // cubic Bezier piece
  TFontPoint Control1, Control2, SplineEnd;
};
using TFontPiece = std::variant<TFontLine, TFontSpline>;

// Contours of one glyph: a start point each and pieces that each start where
// the previous one ended.
class TFontCurveCollection {
public:
  std::vector<TFontPoint> ContourStarts;
  std::vector<std::vector<TFontPiece>> ContourParts;

  void NewContour(double X, double Y);
  // Pieces go to the last contour (nothing happens before the first).
  void AddLine(double X, double Y);
  void AddSpline(const TFontPoint& Control1, const TFontPoint& Control2, const TFontPoint& End);
};

// Turns the outline of one character of an installed font into contours.
class TTTFToVectorConverter {
public:
  TFont OutlineFont;  // "Arial", 28 points at creation
  TFontCurveCollection Contours;
  int32_t AdvanceX = 0;  // advance of the last glyph outlined, in pixels
  int32_t ResolutionDpi = 96;

  TTTFToVectorConverter();
  virtual ~TTTFToVectorConverter();
  virtual void SetFont(const TFont& Font) { OutlineFont = Font; }
  // Outlines the character Code (Unicode) of OutlineFont; a character the
  // font has no outline for gives no contours.
  void BuildOutline(uint32_t Code);
  // Adds the contours of an outline in the system's form: line records add
  // lines, quadratic spline records add one cubic piece per control point,
  // cubic records their pieces.
  void AddOutline(const TGlyphOutline& Outline);
};

class TPDFSimpleTrueTypeRasterizer : public TPDFFontRasterizer {
public:
  // Horizontal pixels per inch of the screen, read at creation.
  int32_t ScreenResolution = 96;

  TPDFSimpleTrueTypeRasterizer();
  ~TPDFSimpleTrueTypeRasterizer() override;

  // The installed font to draw with; the substitution rules set its face,
  // style and character set.
  TFont& HolderFont() { return FFontHolder; }

  // Keys "CID:n" and "GID:n" name the character n (Unicode) of the font.
  // Glyph names ("A", "uni65E5", "a20", "U+0041") are drawn as the character
  // they stand for. Returns 1 when the key gave a character code above 0.
  int32_t DrawGlyph(double& X, double& Y, TPDFGenericCanvas* Canvas, const TPDFMatrix& Matrix,
                    const std::string& Key, bool Reserved) override;
  double GetGlyphScale() override { return 1.0; }
  // On a canvas that draws glyph runs, makes the glyph-run font of the
  // holder font (once; it stays for the rasteriser's life). DrawGlyph then
  // hands filled glyphs of one character to the canvas instead of outlining
  // them.
  void AttachCanvas(TPDFGenericCanvas* Canvas) override;
  void SetTextRenderMode(int32_t Mode) override { TextRenderMode = Mode; }
  // Text rendering mode (0 to 7) of the glyphs drawn next: only mode 0
  // (fill) is handed to a glyph-run canvas.
  int32_t TextRenderMode = 0;
  bool HasGlyphRunFont() const { return FGlyphRunFont != nullptr; }

  // The point size at which one em is 1000 pixels on a screen of the given
  // resolution (750 when the resolution is below 1).
  static int32_t OutlineFontSize(int32_t Resolution);
  // The character code a key names, 0 when none.
  static uint32_t KeyToCharacter(const std::string& Key);

private:
  struct TGlyphRunFontDeleter {
    void operator()(GpFont* font) const { GdipDeleteFont(font); }
  };
  TFont FFontHolder;
  // The small bitmap whose device context carries the holder font for the
  // glyph-run font.
  TBitmap FHolderBitmap{10, 10, TPixelFormat::pf24bit};
  std::unique_ptr<TDeviceContext> FHolderDC;
  std::unique_ptr<GpFont, TGlyphRunFontDeleter> FGlyphRunFont;
  bool FGlyphRunFontTried = false;
};
