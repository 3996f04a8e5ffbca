// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/Objects.h"
#include "render/ColorOperators.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"
#include "render/SoftMask.h"

namespace {

// A back end that blends every mode and composes groups itself, in user
// space, as the external renderer does; it draws nothing.
class TComposingBackend : public TPainterBackend {
 public:
  using TPainterBackend::TPainterBackend;
  void BeginPath() override {}
  void MoveTo(double, double) override {}
  void LineTo(double, double) override {}
  void CurveTo(double, double, double, double, double, double) override {}
  void ClosePath() override {}
  void Stroke() override {}
  void Fill() override {}
  void FillAndStroke() override {}
  bool DrawsInUserSpace() const override { return true; }
  bool BlendsAllModes() const override { return true; }
  bool DrawsTransparencyGroups() const override { return true; }
};

// A run over one resources dictionary, fed with content split at blanks.
// Composing(true) gives the painter a back end that composes groups.

struct Fixture {
  TPDFStructure store;
  TPDFGraphicsState gs;
  TPDFOperandStack ops;
  TPDFColorSpaceList spaces;
  TPDFSimpleColorManager cm;
  TPagePainter painter;
  TPDFColorRun run;

  explicit Fixture(const std::string& resources = "<< >>") {
    run.State = &gs;
    run.Operands = &ops;
    run.Resources = PDFObjectAs<TPDFDictionary>(store.ParseObject(resources));
    run.Spaces = &spaces;
    run.ColorConverter = &cm;
    run.Painter = &painter;
  }

  // Installs this file's composing back end under kPainterExternalRenderer when on; off passes a
  // null back end in its place, which ExtGStateEntries uses to go back to a painter that does not
  // compose.
  void Composing(bool on) {
    painter.InstallBackend(kPainterExternalRenderer, on ? std::make_unique<TComposingBackend>(painter) : nullptr);
  }

  // Tokens are split at whitespace only, so a string operand with a blank in it cannot be fed.
  // "gs" pops its name here. Any token that RunColorOperator does not take becomes an operand.
  // Because ops is a member, operands left over by one Run are still on the stack for the next
  // one.
  void Run(const std::string& content) {
    std::istringstream in(content);
    std::string tok;
    while (in >> tok) {
      if (tok == "gs") {
        ApplyExtGState(run, ops.PopOperand());
      } else if (!RunColorOperator(run, tok)) {
        ops.Push(tok);
      }
    }
  }
};

// Packed colours keep red in the low byte and blue in the high byte. For example, 0 0.5 1 RG gives
// blue FF, green 0x80 and red 00, so 0xFF8000. A gray of 0.5 is 127.5, which becomes 0x80.
TEST(PDFColorOperators, DeviceColours) {
  struct Case {
    const char* content;
    uint32_t fill, stroke;
    const char* fillText;
    const char* strokeText;
  } cases[] = {
      {"0.5 g", 0x808080, 0, "0.5 setgray", "0 setgray"},
      {"1 0 0 rg", 0x0000FF, 0, "1 0 0 setrgbcolor", "0 setgray"},
      {"0 0.5 1 RG", 0, 0xFF8000, "0 setgray", "0 0.5 1 setrgbcolor"},
      {"2 g", 0xFFFFFF, 0, "2 setgray", "0 setgray"},  // gray clamped like RGB
      {"rg", 0, 0, "0 0 0 setrgbcolor", "0 setgray"},  // missing operands read as 0
      {"0 0 0 0 K", 0, 0xFFFFFF, "0 setgray", "0 0 0 0 setcmykcolor"},
      {"/DeviceRGB cs 0 1 0 sc", 0x00FF00, 0, "0 1 0 setrgbcolor", "0 setgray"},
  };
  // Each case starts from a fresh Fixture, so the side the content does not touch keeps 0 and "0
  // setgray". A count of 0 shows the operator consumed all its operands.
  for (const Case& c : cases) {
    Fixture f;
    f.Run(c.content);
    EXPECT_EQ(f.gs.FillRGB, c.fill) << c.content;
    EXPECT_EQ(f.gs.StrokeRGB, c.stroke) << c.content;
    EXPECT_EQ(f.gs.FillColorText, c.fillText) << c.content;
    EXPECT_EQ(f.gs.StrokeColorText, c.strokeText) << c.content;
    EXPECT_EQ(f.ops.Count(), 0) << c.content;
  }
  // k keeps the CMYK values and sets the space name to DeviceCMYK. Its RGB is the colour manager's
  // CMYKToRGB followed by RGBToColor, so the test builds its expected value the same way.
  Fixture f;
  f.Run("0 0 0 1 k");
  EXPECT_EQ(f.gs.FillCMYK.K, 1);
  TPDFRGBValue rgb;
  f.cm.CMYKToRGB({0, 0, 0, 1}, rgb);
  EXPECT_EQ(f.gs.FillRGB, f.cm.RGBToColor(rgb));
  EXPECT_EQ(f.gs.FillColorSpace, "DeviceCMYK");
}

// With Uncoloured set, the colour operator changes nothing and its three operands stay on the
// stack.
TEST(PDFColorOperators, UncolouredAndKnockout) {
  Fixture f;
  f.run.Uncoloured = true;
  f.Run("1 0 0 rg");
  EXPECT_EQ(f.ops.Count(), 3);
  EXPECT_EQ(f.gs.FillRGB, 0u);

  Fixture k;
  // In a knockout group without a composing back end the fill colour is refused while the stroke
  // colour is still set. Once Composing(true) is in place, the fill is accepted.
  k.gs.Knockout = true;
  k.Run("1 0 0 rg 0 0 1 RG");
  EXPECT_EQ(k.gs.FillRGB, 0u);
  EXPECT_EQ(k.gs.StrokeRGB, 0xFF0000u);
  k.Composing(true);
  k.Run("0 1 0 rg");
  EXPECT_EQ(k.gs.FillRGB, 0x00FF00u);
}

// CalRGB and CalGray fall back to their device spaces. ICCBased takes its space from the stream's
// /N. A pattern array gives "Pattern[base]". An entry that is not a space, or a name that is not
// in the dictionary, gives DeviceRGB.
TEST(PDFColorOperators, ColourSpaceSelection) {
  Fixture f(
      "<< /ColorSpace << /Cal [/CalRGB << >>] /CalG [/CalGray << >>] /Icc [/ICCBased 9 0 R] /Dev /DeviceCMYK "
      "/Pat [/Pattern /DeviceRGB] /Bad 42 >> >>");
  TPDFObject* icc = f.store.NewStreamWith("", PDFObjectAs<TPDFDictionary>(f.store.ParseObject("<< /N 4 >>")));
  // The resolver returns the same /N 4 stream for every reference, so 9 0 R needs no real object
  // 9.
  f.run.OnResolve = [icc](TPDFIndRef*) { return icc; };
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"/DeviceGray", "DeviceGray"}, {"/Pattern", "Pattern"},   {"/Cal", "DeviceRGB"},
      {"/CalG", "DeviceGray"},       {"/Icc", "DeviceCMYK"},    {"/Dev", "DeviceCMYK"},
      {"/Pat", "Pattern[DeviceRGB]"}, {"/Bad", "DeviceRGB"},    {"/Missing", "DeviceRGB"},
  };
  for (const Case& c : cases) EXPECT_EQ(SelectColorSpace(f.run, c.name), c.text) << c.name;
}

// Separation, DeviceN, Indexed and Lab spaces are named in the state by a text that carries a
// handle into spaces. Selecting the same resource name again gives the same text.
TEST(PDFColorOperators, SpacesMadeOnceAndNamedByHandles) {
  Fixture f(
      "<< /ColorSpace << /Spot [/Separation /S /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] >>] "
      "/DN [/DeviceN [/A /B] /DeviceGray << /FunctionType 2 /Domain [0 1 0 1] /C0 [1] /C1 [0] >>] "
      "/Pal [/Indexed /DeviceRGB 1 <FF0000 0000FF>] /L [/Lab << /WhitePoint [0.9505 1 1.089] >>] >> >>");
  f.Run("/Spot cs");
  EXPECT_EQ(f.gs.FillColorSpace, "Separation1476395008");
  // The tint transform maps tint t to gray 1 - t, so 0.5 gives 0.5 and 0x808080. The state text is
  // written as RGB, not as a custom colour.
  f.Run("0.5 sc");
  EXPECT_EQ(f.gs.FillRGB, 0x808080u);
  EXPECT_EQ(f.gs.FillColorText, "0.5 0.5 0.5 setrgbcolor");
  EXPECT_EQ(f.gs.FillAlternateSpace, "DeviceGray");
  f.Run("/Spot CS 1 SC");  // the same resource name: the same space
  EXPECT_EQ(f.gs.StrokeColorSpace, "Separation1476395008");
  EXPECT_EQ(f.gs.StrokeRGB, 0u);
  // Index 1 of the palette is the bytes 00 00 FF, which is blue and packs to 0xFF0000.
  f.Run("/Pal cs 1 sc");
  EXPECT_EQ(f.gs.FillRGB, 0xFF0000u);
  // PostScript is not told about Indexed or Lab: the text is the colour
  // (index 1 is blue).
  EXPECT_EQ(f.gs.FillColorText, "0 0 1 setrgbcolor");
  f.Run("/L cs 100 0 0 sc");
  EXPECT_EQ(f.gs.FillRGB, 0xFFFFFFu);
  EXPECT_EQ(f.gs.FillColorText, "1 1 1 setrgbcolor");
  // Each selection of the same array reuses its space instead of piling up.
  for (int i = 0; i < 1000; ++i) f.Run("/DN cs");
  // The thousand selections above still leave a single DeviceN entry.
  EXPECT_EQ(f.spaces.FDeviceNSpaces.size(), 1u);
  // Both tints are consumed, and this transform's single output of 1 gives white.
  f.Run("0 0 sc");
  EXPECT_EQ(f.gs.FillRGB, 0xFFFFFFu);
  EXPECT_EQ(f.ops.Count(), 0);

  // After the spaces are freed their texts name nothing and set no colour.
  f.spaces.ClearColorSpaces();
  f.gs.FillRGB = 0x123456;
  f.Run("0 1 sc");
  EXPECT_EQ(f.gs.FillRGB, 0x123456u);
  EXPECT_EQ(f.ops.Count(), 2);
  // A handle of another kind is refused too.
  EXPECT_EQ(f.spaces.GetHandleObject(0x58000000, TPDFColorSpaceList::kLab), nullptr);
  EXPECT_EQ(f.spaces.GetHandleObject(0x12345678, TPDFColorSpaceList::kSeparation), nullptr);
}

TEST(PDFColorOperators, PatternColours) {
  Fixture f;
  // The fake pointer is only stored and compared, never dereferenced.
  auto* fake = reinterpret_cast<TPattern*>(0x1000);
  std::vector<std::string> used;
  f.run.FindPattern = [fake](const std::string& name) { return name == "/P1" ? fake : nullptr; };
  f.run.UsePattern = [&](TPattern*, const std::string& name, const std::string& under, bool stroke) {
    used.push_back(name + " " + under + (stroke ? " stroke" : " fill"));
  };
  f.gs.FillColorSpace = "Pattern[DeviceRGB]";
  // In a pattern space, scn appends ":name" to the space text. A found pattern is stored and
  // passed to UsePattern with the underlying space. A missing pattern stores null, paints white
  // and does not call UsePattern, which is why used ends with one entry.
  f.Run("/P1 scn");
  EXPECT_EQ(f.gs.FillColorSpace, "Pattern[DeviceRGB]:/P1");
  EXPECT_EQ(f.gs.FillPattern, fake);
  f.Run("/Pattern CS /P2 SCN");
  EXPECT_EQ(f.gs.StrokePattern, nullptr);
  EXPECT_EQ(f.gs.StrokeRGB, 0xFFFFFFu);  // a pattern that is not found paints white
  f.Run("/P9 scn");
  EXPECT_EQ(f.gs.FillColorSpace, "Pattern[DeviceRGB]:/P9");
  EXPECT_EQ(f.gs.FillPattern, nullptr);
  EXPECT_EQ(used, std::vector<std::string>{"/P1 DeviceRGB fill"});
}

// The test traces how entries map: /BM /Multiply becomes 1, /D [[3 2] 1] becomes an array plus a
// phase, and /Font [10 0 R 14] becomes a reference text and a size.
TEST(PDFColorOperators, ExtGStateEntries) {
  Fixture f(
      "<< /ExtGState << /A << /LW 3 /LC 1 /LJ 2 /ML 4 /CA 0.5 /ca 0.25 /BM /Multiply /D [[3 2] 1] "
      "/Font [10 0 R 14] >> /P << /Type /Pattern /LW 9 >> /N << /LW 5 /D [5 1] /BM /Luminosity >> "
      "/C << /BM /Compatible >> /M << /SMask << /S /Luminosity >> >> /Z << /SMask /None >> "
      "/K << /LW 7 /CA 0.1 /ca 0.1 /BM /Screen >> >> >>");
  f.Run("/A gs");
  EXPECT_EQ(f.gs.LineWidth, 3);
  EXPECT_EQ(f.gs.LineCap, 1);
  EXPECT_EQ(f.gs.LineJoin, 2);
  EXPECT_EQ(f.gs.MiterLimit, 4);
  EXPECT_EQ(f.gs.StrokeAlpha, 0.5);
  EXPECT_EQ(f.gs.FillAlpha, 0.25);
  EXPECT_EQ(f.gs.BlendMode, 1);
  EXPECT_EQ(f.gs.DashArray, (std::vector<double>{3, 2}));
  EXPECT_EQ(f.gs.DashPhase, 1);
  EXPECT_EQ(f.gs.FontResource, "10 0 R");
  EXPECT_EQ(f.gs.FontSize, 14);
  // /P is skipped as a whole, so its /LW 9 is not applied. An unknown name only consumes its
  // operand.
  f.Run("/P gs /Missing gs");  // Type Pattern: ignored as a whole
  EXPECT_EQ(f.gs.LineWidth, 3);
  EXPECT_EQ(f.ops.Count(), 0);
  // /D [5 1] has no inner array. It empties the dash array but leaves the phase at 1. The unknown
  // Luminosity mode leaves the blend mode at Multiply.
  f.Run("/N gs");  // Luminosity is not known by a back end that does not blend every mode
  EXPECT_EQ(f.gs.LineWidth, 5);
  EXPECT_TRUE(f.gs.DashArray.empty());
  EXPECT_EQ(f.gs.DashPhase, 1);
  EXPECT_EQ(f.gs.BlendMode, 1);
  f.Composing(true);
  f.Run("/N gs");
  EXPECT_EQ(f.gs.BlendMode, 15);
  f.Run("/C gs");
  EXPECT_EQ(f.gs.BlendMode, 0);

  // Soft masks: the flag, and with a back end that composes groups, the group.
  int applied = 0, cleared = 0;
  // The callback counts only groups whose MaskKind is 1, which is what /S /Luminosity gives here.
  // /SMask /None clears the flag and calls ClearSoftMask once.
  f.run.ApplySoftMaskGroup = [&](TSoftMaskGroup& m) { applied += m.MaskKind == 1; };
  f.run.ClearSoftMask = [&] { ++cleared; };
  f.Run("/M gs");
  EXPECT_TRUE(f.gs.SoftMaskActive);
  f.Run("/Z gs");
  EXPECT_FALSE(f.gs.SoftMaskActive);
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(cleared, 1);
  f.Composing(false);
  // Without a composing back end the flag is still set, but no group reaches ApplySoftMaskGroup.
  f.Run("/M gs");
  EXPECT_TRUE(f.gs.SoftMaskActive);
  EXPECT_EQ(applied, 1);

  // In a knockout group without such a back end alpha and blend mode stay.
  f.gs.Knockout = true;
  // The line width is applied, while CA stays 0.5 and BM stays at the 0 set by /C.
  f.Run("/K gs");
  EXPECT_EQ(f.gs.LineWidth, 7);
  EXPECT_EQ(f.gs.StrokeAlpha, 0.5);
  EXPECT_EQ(f.gs.BlendMode, 0);
}

// The second argument admits the non-separable modes. Hue is -1 without it and 12 with it. An
// unknown name is -1 either way.
TEST(PDFColorOperators, BlendModeCodes) {
  EXPECT_EQ(BlendModeCode("Normal", false), 0);
  EXPECT_EQ(BlendModeCode("Compatible", false), 0);
  EXPECT_EQ(BlendModeCode("Exclusion", false), 11);
  EXPECT_EQ(BlendModeCode("Hue", false), -1);
  EXPECT_EQ(BlendModeCode("Hue", true), 12);
  EXPECT_EQ(BlendModeCode("Luminosity", true), 15);
  EXPECT_EQ(BlendModeCode("Bogus", true), -1);
}

// Pushing an empty token is ignored, so the count stays 150. At(0) is the bottom of the stack. An
// empty stack pops 0 as a number and "" as an operand.
TEST(PDFOperandStack, GrowsAndReadsMissingAsZero) {
  TPDFOperandStack s;
  for (int i = 0; i < 150; ++i) s.Push(std::to_string(i));
  s.Push("");
  EXPECT_EQ(s.Count(), 150);
  EXPECT_EQ(s.PopNumber(), 149);
  EXPECT_EQ(s.At(0), "0");
  while (s.Count() > 0) s.PopOperand();
  EXPECT_EQ(s.PopNumber(), 0);
  EXPECT_EQ(s.PopOperand(), "");
}

// A kind is fixed once, at Push. Only numbers give a value from PopNumber; every other kind gives
// 0. A lone "<" counts as a string, "<<" as a dictionary, and "]" as other. At returns the token's
// text unchanged.
TEST(PDFOperandStack, EachTokenIsTypedOnceAndKeepsItsText) {
  using K = TPDFOperand;
  const struct {
    const char* token;
    TPDFOperand::TKind kind;
    double number;
  } cases[] = {
      {"12", K::kNumber, 12},        {"-.5", K::kNumber, -0.5},
      {"/F1", K::kName, 0},          {"(a)", K::kString, 0},     {"<41>", K::kString, 0},
      {"<", K::kString, 0},          {"<</A 1>>", K::kDictionary, 0},
      {"foo", K::kOther, 0},         {"]", K::kOther, 0},
  };
  for (const auto& c : cases) {
    TPDFOperandStack s;
    s.Push(c.token);
    EXPECT_EQ(s.Operand(0).Kind, c.kind) << c.token;
    EXPECT_EQ(s.At(0), c.token);
    EXPECT_EQ(s.PopNumber(), c.number) << c.token;
  }
}

}  // namespace
