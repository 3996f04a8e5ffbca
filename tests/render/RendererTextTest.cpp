// SPDX-License-Identifier: Apache-2.0
// Text showing through a font given to the renderer directly: where glyphs
// land for character and word spacing, horizontal scaling, TJ adjustments,
// rise and vertical writing; how the text matrix moves; what each render
// mode paints and how clipping text clips once at the end of the object.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/Objects.h"
#include "core/Utilities.h"
#include "fonts/FontRasterizer.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"
#include "render/RecordingCanvas.h"
#include "render/Renderer.h"
#include "render/TextFont.h"

namespace {

using L = TPDFRecordingCanvas;

struct Glyph {
  double x, y;  // the glyph origin in the device
  std::string key;
};

// Every glyph is a box 500 wide and 700 high in thousandths of an em; the
// origins land in Glyphs.
class BoxRasterizer : public TPDFFontRasterizer {
 public:
  int32_t DrawGlyph(double& X, double& Y, TPDFGenericCanvas* Canvas, const TPDFMatrix& Matrix,
                    const std::string& Key, bool) override {
    TPDFMatrix m;
    ConcatMatrix(m, TPDFMatrix{Scale, 0, 0, Scale, 0, 0}, Matrix);
    ConcatMatrix(m, TPDFMatrix{1, 0, 0, 1, X, Y}, m);
    const TPDFPoint o = TransformByMatrix(m, {0, 0});
    Glyphs.push_back({o.x, o.y, Key});
    if (Key == "none") return 0;
    const TPDFPoint a = o, b = TransformByMatrix(m, {500 / Scale, 0}),
                    c = TransformByMatrix(m, {500 / Scale, 700 / Scale}),
                    d = TransformByMatrix(m, {0, 700 / Scale});
    Canvas->MoveTo(a.x, a.y);
    Canvas->LineTo(b.x, b.y);
    Canvas->LineTo(c.x, c.y);
    Canvas->LineTo(d.x, d.y);
    Canvas->ClosePath();
    return 1;
  }
  double GetGlyphScale() override { return Scale; }
  double Scale = 1.0;
  std::vector<Glyph> Glyphs;
};

class TextRenderer : public TPDFRenderer {
 public:
  bool HasFont = true;
  TPDFTextFont Font;

 protected:
  bool GetTextFont(TPDFTextFont& font) override {
    if (!HasFont) return false;
    font = Font;
    return true;
  }
};

class TextShow : public ::testing::Test {
 protected:
  TextShow() {
    R.UsePainter(std::make_unique<TPagePainter>());
    R.Painter()->InstallBackend(kPainterGDIPlus, MakeRecordingBackend(*R.Painter(), Trace));
    Dict = Store.NewDictionary();
    for (int i = 0; i < 256; ++i) {
      Widths[size_t(i)] = 500;
      Keys[size_t(i)] = "g" + std::to_string(i);
      KeyOf[size_t(i)] = &Keys[size_t(i)];
    }
    Widths[32] = 250;
    R.Font.Rasterizer = &Raster;
    R.Font.Widths = Widths.data();
    R.Font.GlyphKeys = KeyOf.data();
  }
  void Run(const std::string& content) {
    R.SetMatrix(TPDFMatrix::Identity());
    Trace.clear();
    Raster.Glyphs.clear();
    R.Painter()->SetClipPending(false);  // the recording back end never takes a clip
    R.RunContentStream(*R.Painter(), Dict, nullptr, content);
  }
  std::vector<double> Xs() const {
    std::vector<double> xs;
    for (const Glyph& g : Raster.Glyphs) xs.push_back(g.x);
    return xs;
  }
  // Paint calls of the trace (no path building).
  std::vector<std::string> Paints() const {
    std::vector<std::string> out;
    for (const std::string& l : Trace)
      if ((l.rfind("Fill", 0) == 0 && l.rfind("FillRule", 0) != 0) || l.rfind("Stroke", 0) == 0 ||
          l.rfind("EndPath", 0) == 0)
        out.push_back(l);
    return out;
  }

  TPDFStructure Store;
  TPDFDictionary* Dict = nullptr;
  TextRenderer R;
  BoxRasterizer Raster;
  std::array<double, 256> Widths{};
  std::array<std::string, 256> Keys;
  std::array<const std::string*, 256> KeyOf{};
  std::vector<std::string> Trace;
};

TEST_F(TextShow, SpacingScalingAdjustmentsAndRisePlaceGlyphs) {
  // Size 10: a glyph is 5 wide, a space 2.5. The last glyph of each case is
  // shown by a second operator, so it also checks where the matrix moved.
  struct Case {
    const char* state;
    const char* show;
    std::vector<double> xs;
  } cases[] = {
      {"", "(AB) Tj (C) Tj", {100, 105, 110}},
      {"1 Tc", "(AB) Tj (C) Tj", {100, 106, 112}},
      {"-1 Tc", "(AB) Tj", {100, 104}},
      // Word spacing is for the byte 32 only.
      {"2 Tw", "(A B) Tj (C) Tj", {100, 105, 109.5, 114.5}},
      {"2 Tw", "(A\\041B) Tj", {100, 105, 110}},
      // Scaling shrinks advances and spacing once.
      {"50 Tz", "(AB) Tj (C) Tj", {100, 102.5, 105}},
      {"50 Tz 2 Tc", "(AB) Tj (C) Tj", {100, 103.5, 107}},
      {"50 Tz", "[(A) -500 (B)] TJ (C) Tj", {100, 105, 107.5}},
      {"", "[(A) -500 (B) 250 (C)] TJ", {100, 110, 112.5}},
      // Numbers alone move the matrix.
      {"", "[-1000 -500] TJ (A) Tj", {115}},
      {"200 Tz", "[-1000] TJ (A) Tj", {120}},
  };
  for (const Case& c : cases) {
    Run(std::string("BT /F 10 Tf ") + c.state + " 1 0 0 1 100 200 Tm " + c.show + " ET");
    EXPECT_EQ(Xs(), c.xs) << c.state << " " << c.show;
    for (const Glyph& g : Raster.Glyphs) EXPECT_EQ(g.y, 200) << c.state << " " << c.show;
  }
  Run("BT /F 10 Tf 3 Ts 0 0 Td (A) Tj -2 Ts (A) Tj ET");
  ASSERT_EQ(Raster.Glyphs.size(), 2u);
  EXPECT_DOUBLE_EQ(Raster.Glyphs[0].y, 3);
  EXPECT_DOUBLE_EQ(Raster.Glyphs[1].y, -2);
  EXPECT_DOUBLE_EQ(Raster.Glyphs[1].x, 5);
}

TEST_F(TextShow, TextMatrixAndFontSizeScaleGlyphs) {
  // A rotated text matrix under a scaled device matrix.
  R.Font.Widths = Widths.data();
  Trace.clear();
  Raster.Glyphs.clear();
  R.SetMatrix({2, 0, 0, 2, 0, 0});
  R.RunContentStream(*R.Painter(), Dict, nullptr, "BT /F 10 Tf 0 1 -1 0 50 60 Tm (AB) Tj ET");
  ASSERT_EQ(Raster.Glyphs.size(), 2u);
  EXPECT_DOUBLE_EQ(Raster.Glyphs[1].x, 100);
  EXPECT_DOUBLE_EQ(Raster.Glyphs[1].y, 130);
  // The far corner of the second glyph's box: 5 by 7 in text space, turned
  // and doubled.
  EXPECT_NE(std::find(Trace.begin(), Trace.end(), L::Line("LineTo", {86, 140})), Trace.end());
}

TEST_F(TextShow, NothingHappensWithoutFontOrSize) {
  Run("BT /F 0 Tf 1 Tc (AB) Tj /F 10 Tf 0 Tc (A) Tj ET");
  EXPECT_EQ(Xs(), (std::vector<double>{0}));
  R.HasFont = false;
  Run("BT /F 10 Tf (AB) Tj ET 7 8 m");
  EXPECT_TRUE(Raster.Glyphs.empty());
  EXPECT_EQ(Trace.back(), L::Line("MoveTo", {7, 8}));
}

TEST_F(TextShow, HexStringsAreShownByTheirCodes) {
  Run("BT /F 10 Tf <FEFF0041> Tj <4 1> Tj ET");
  std::vector<std::string> keys;
  for (const Glyph& g : Raster.Glyphs) keys.push_back(g.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"g254", "g255", "g0", "g65", "g65"}));
}

TEST_F(TextShow, GlyphScaleOfTheRasterizerAppliesOnce) {
  // A font program drawing 2000 units to the em: positions are handed over in
  // its units, advances and adjustments stay in text space.
  Raster.Scale = 2.0;
  Run("BT /F 10 Tf 50 Tz 4 Ts 1 0 0 1 100 200 Tm [(A) -500 (B)] TJ (C) Tj ET");
  EXPECT_EQ(Xs(), (std::vector<double>{100, 105, 107.5}));
  for (const Glyph& g : Raster.Glyphs) EXPECT_DOUBLE_EQ(g.y, 204);
}

TEST_F(TextShow, RenderModesPaintAndClip) {
  struct Case {
    int mode;
    std::vector<std::string> paints;
  } cases[] = {
      {0, {"Fill fill=0000FF alpha 1 rule 1"}},
      {1, {"Stroke stroke=00FF00 alpha 1 width 2"}},
      {2, {"FillAndStroke fill=0000FF alpha 1 rule 1 stroke=00FF00 alpha 1 width 2"}},
      {3, {"EndPath"}},
      // The clip comes once, at ET, after both shows are painted.
      {4, {"Fill fill=0000FF alpha 1 rule 1", "Fill fill=0000FF alpha 1 rule 1", "EndPath clip"}},
      {5, {"Stroke stroke=00FF00 alpha 1 width 2", "Stroke stroke=00FF00 alpha 1 width 2",
           "EndPath clip"}},
      {6, {"FillAndStroke fill=0000FF alpha 1 rule 1 stroke=00FF00 alpha 1 width 2",
           "FillAndStroke fill=0000FF alpha 1 rule 1 stroke=00FF00 alpha 1 width 2", "EndPath clip"}},
      {7, {"EndPath", "EndPath", "EndPath clip"}},
  };
  for (const Case& c : cases) {
    Run("1 0 0 rg 0 1 0 RG 2 w BT /F 10 Tf " + std::to_string(c.mode) + " Tr (AB) Tj (C) Tj ET");
    std::vector<std::string> expected = c.paints;
    if (c.mode < 4) expected.push_back(expected.back());
    EXPECT_EQ(Paints(), expected) << c.mode;
  }
  // The clip is every glyph of the object: three boxes of four corners.
  Run("BT /F 10 Tf 7 Tr (AB) Tj (C) Tj ET");
  size_t from = 0;
  for (size_t i = 0; i < Trace.size(); ++i)
    if (Trace[i] == "EndPath") from = i + 1;
  int moves = 0;
  for (size_t i = from; i < Trace.size(); ++i) moves += Trace[i].rfind("MoveTo", 0) == 0;
  EXPECT_EQ(moves, 3);
  // Text that is not clipping leaves no clip behind.
  Run("BT /F 10 Tf 4 Tr 0 Tr ET BT (A) Tj ET");
  EXPECT_EQ(Paints(), (std::vector<std::string>{"Fill fill=000000 alpha 1 rule 1"}));
}

TEST_F(TextShow, CompositeFontsSplitCodesAndUseCIDWidths) {
  auto cidWidth = [](int32_t cid, int32_t& w) {
    w = cid == 65 ? 600 : 300;
    return cid == 65 || cid == 32;
  };
  auto defaultWidth = [](int32_t& w) {
    w = 1000;
    return true;
  };
  R.Font.Composite = true;
  R.Font.CIDWidth = cidWidth;
  R.Font.DefaultCIDWidth = defaultWidth;
  R.Font.SplitCodes = [](const std::string& bytes, std::vector<uint16_t>& codes, std::vector<uint8_t>& lengths) {
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      codes.push_back(uint16_t(uint8_t(bytes[i]) << 8 | uint8_t(bytes[i + 1])));
      lengths.push_back(2);
    }
  };
  // Code 32 takes word spacing only with the space flag.
  for (bool space : {false, true}) {
    R.Font.SpaceFlag = space;
    Run("BT /F 10 Tf 1 Tc 2 Tw <00410020 0042> Tj <0041> Tj ET");
    EXPECT_EQ(Xs(), space ? (std::vector<double>{0, 7, 13, 24}) : (std::vector<double>{0, 7, 11, 22}));
    EXPECT_EQ(Raster.Glyphs[0].key, "GID:65");
  }
  // Without a width list every glyph is one em, with no spacing.
  R.Font.CIDWidth = nullptr;
  R.Font.DefaultCIDWidth = nullptr;
  Run("BT /F 10 Tf 1 Tc <00410042> Tj ET");
  EXPECT_EQ(Xs(), (std::vector<double>{0, 10}));

  // Vertical writing: the glyph hangs half a width left and vy below the
  // pen; the pen moves down by w1 plus spacing.
  R.Font.CIDWidth = cidWidth;
  R.Font.DefaultCIDWidth = defaultWidth;
  R.Font.Vertical = true;
  Run("BT /F 10 Tf 1 Tc 1 0 0 1 100 200 Tm <00410042> Tj [500] TJ <0041> Tj ET");
  ASSERT_EQ(Raster.Glyphs.size(), 3u);
  EXPECT_DOUBLE_EQ(Raster.Glyphs[0].x, 97);
  EXPECT_DOUBLE_EQ(Raster.Glyphs[0].y, 191.2);
  EXPECT_DOUBLE_EQ(Raster.Glyphs[1].x, 95);
  EXPECT_DOUBLE_EQ(Raster.Glyphs[1].y, 182.2);
  EXPECT_DOUBLE_EQ(Raster.Glyphs[2].y, 168.2);
}

TEST_F(TextShow, CompositeGlyphKeys) {
  TWordPairList map;
  map.Add(65, 7);
  map.Sort();
  R.Font.Composite = true;
  R.Font.SplitCodes = [](const std::string& bytes, std::vector<uint16_t>& codes, std::vector<uint8_t>& lengths) {
    for (unsigned char b : bytes) {
      codes.push_back(b);
      lengths.push_back(1);
    }
  };
  auto keys = [&](const std::string& show) {
    Run("BT /F 10 Tf " + show + " Tj ET");
    std::vector<std::string> out;
    for (const Glyph& g : Raster.Glyphs) out.push_back(g.key);
    return out;
  };
  // The font's own glyph map; unmapped codes go as they are when the map is
  // a substitute's table, and to glyph 0 when it is the font's own.
  R.Font.GlyphMap = &map;
  EXPECT_EQ(keys("(AB)"), (std::vector<std::string>{"GID:7", "GID:66"}));
  R.Font.GlyphMapEnabled = true;
  EXPECT_EQ(keys("(AB)"), (std::vector<std::string>{"GID:7", "GID:0"}));
  // The map is indexed by CID: a code reaches it through the encoding CMap.
  R.Font.CMapIndex = 3;
  R.Font.LookupCMapCode = [](int32_t index, int32_t code, uint32_t) { return index == 3 && code == 66 ? 65 : -1; };
  EXPECT_EQ(keys("(B)"), (std::vector<std::string>{"GID:7"}));
  // Through the encoding CMap.
  R.Font.GlyphMap = nullptr;
  R.Font.LookupCMapCode = [](int32_t index, int32_t code, uint32_t) { return index == 3 && code == 65 ? 900 : -1; };
  EXPECT_EQ(keys("(AB)"), (std::vector<std::string>{"GID:900", "GID:66"}));
  // The CMap is asked for a code of the length it was split with: a
  // one-byte <20> beside two-byte codes is not <0020>, with the font's glyph
  // map or without.
  R.Font.SplitCodes = [](const std::string& bytes, std::vector<uint16_t>& codes, std::vector<uint8_t>& lengths) {
    for (size_t i = 0; i < bytes.size();) {
      const bool one = bytes[i] == ' ' || i + 1 == bytes.size();
      codes.push_back(one ? uint8_t(bytes[i]) : uint16_t(uint8_t(bytes[i]) << 8 | uint8_t(bytes[i + 1])));
      lengths.push_back(one ? 1 : 2);
      i += one ? 1 : 2;
    }
  };
  R.Font.LookupCMapCode = [](int32_t, int32_t code, uint32_t length) {
    return code != 0x20 ? -1 : length == 1 ? 65 : 32;
  };
  EXPECT_EQ(keys("<002020>"), (std::vector<std::string>{"GID:32", "GID:65"}));
  R.Font.GlyphMap = &map;
  EXPECT_EQ(keys("<002020>"), (std::vector<std::string>{"GID:0", "GID:7"}));
  R.Font.GlyphMap = nullptr;
  R.Font.SpaceFlag = true;
  R.Font.LookupCMapCode = [](int32_t, int32_t, uint32_t) { return -1; };
  EXPECT_EQ(keys("( )"), (std::vector<std::string>{"GID:32"}));
}

}  // namespace
