// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "core/Objects.h"
#include "images/ColorManager.h"
#include "images/ColorSpaces.h"

namespace {

// The parsed array stays owned by store, so it lives only as long as that store.
TPDFArray* Arr(TPDFStructure& store, const std::string& text) {
  return PDFObjectAs<TPDFArray>(store.ParseObject(text));
}

// Objects named by "N 0 R" in the texts of a test.
struct Objects {
  // The resolver captures this, so an Objects must outlive every space that holds its resolver. An
  // object number it does not hold resolves to null.
  std::map<int32_t, TPDFObject*> byNumber;
  TPDFLookupObjectEvent Resolver() {
    return [this](TPDFIndRef* ref) -> TPDFObject* {
      auto it = byNumber.find(ref->TargetNumber);
      return it == byNumber.end() ? nullptr : it->second;
    };
  }
};

// With one input and exponent 1, tint t gives CMYK 0 t 0 0, so 0.5 gives 0 0.5 0 0.
constexpr const char* kSpotToRed = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>";

TEST(PDFColorManager, CMYKFormulasAndPacking) {
  TPDFSimpleColorManager m;
  EXPECT_TRUE(m.FixedGammaCMYK);
  TPDFRGBValue rgb;
  for (bool poly : {true, false}) {
    m.FixedGammaCMYK = poly;
    m.CMYKToRGB({0, 0, 0, 0}, rgb);
    EXPECT_DOUBLE_EQ(rgb.R, 1);
    EXPECT_DOUBLE_EQ(rgb.G, 1);
    EXPECT_DOUBLE_EQ(rgb.B, 1);
  }
  m.FixedGammaCMYK = true;
  m.CMYKToRGB({0, 0, 0, 1}, rgb);
  EXPECT_DOUBLE_EQ(rgb.R, 1 - 0.8627);
  EXPECT_DOUBLE_EQ(rgb.G, 1 - 0.8784);
  EXPECT_DOUBLE_EQ(rgb.B, 1 - 0.8745);
  m.FixedGammaCMYK = false;
  m.CMYKToRGB({0, 0, 0, 1}, rgb);
  EXPECT_EQ(rgb.R + rgb.G + rgb.B, 0);
  m.CMYKToRGB({0.5, 0, 1, 0.5}, rgb);
  EXPECT_DOUBLE_EQ(rgb.R, 0.25);
  EXPECT_DOUBLE_EQ(rgb.G, 0.5);
  EXPECT_DOUBLE_EQ(rgb.B, 0);

  // RGBToColor clamps the value in place before packing. 1.2 becomes FF in the low byte, -0.1
  // becomes 00, and 0.5 becomes 0x80 in the high byte, giving 0x8000FF. A NaN channel packs as 0.
  TPDFRGBValue v{1.2, -0.1, 0.5};
  EXPECT_EQ(m.RGBToColor(v), 0x8000FFu);
  EXPECT_EQ(v.R, 1);
  EXPECT_EQ(v.G, 0);
  EXPECT_EQ(v.B, 0.5);
  TPDFRGBValue nan{std::nan(""), 0, 0};
  EXPECT_EQ(m.RGBToColor(nan), 0u);
}

TEST(PDFColorManager, LabAndWhitePoint) {
  TPDFSimpleColorManager m;
  TPDFRGBValue rgb;
  m.LabToRGB({100, 0, 0}, rgb);
  EXPECT_EQ(m.RGBToColor(rgb), 0xFFFFFFu);
  m.LabToRGB({0, 0, 0}, rgb);
  EXPECT_EQ(m.RGBToColor(rgb), 0u);
  // Red is the low byte, so the first check compares red with green and the second compares red
  // with blue.
  m.LabToRGB({50, 60, 0}, rgb);  // a* toward red: more red than green or blue
  const uint32_t pinkish = m.RGBToColor(rgb);
  EXPECT_GT(pinkish & 0xFF, (pinkish >> 8) & 0xFF);
  EXPECT_GT(pinkish & 0xFF, pinkish >> 16);

  // A white point whose Y is not 1 is refused. The refusal resets the manager to 0.9505 1 1.089
  // rather than keeping the point accepted just before.
  EXPECT_TRUE(m.SetWhitePoint(0.9642, 1, 0.8249));
  EXPECT_EQ(m.WhitePointZ, 0.8249);
  EXPECT_FALSE(m.SetWhitePoint(0.9642, 0.99, 0.8249));
  EXPECT_EQ(m.WhitePointX, 0.9505);
  EXPECT_EQ(m.WhitePointZ, 1.089);
}

TEST(PDFColorSpaces, LabSpaceRangesAndWhitePoint) {
  TPDFStructure store;
  TPDFSimpleColorManager m;
  TPDFLabColorSpace lab;
  lab.LoadFromArray(Arr(store, "[/Lab << /WhitePoint [0.9642 1 0.8249] >>]"));
  // With the default a* and b* range of -100..100, byte 255 of 255 decodes to 100 and byte 0
  // decodes to -100.
  EXPECT_EQ(lab.DecodeAStar(255, 255), 100);
  EXPECT_EQ(lab.DecodeBStar(0, 255), -100);
  // The white point is adapted to sRGB's: white and greys of a D50 space stay
  // neutral instead of turning yellow.
  EXPECT_EQ(lab.LabToColor({100, 0, 0}, &m), 0xFFFFFFu);
  const uint32_t grey = lab.LabToColor({50, 0, 0}, &m);
  EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
  EXPECT_EQ(grey & 0xFF, grey >> 16);
  // LabToColor leaves the space's white point in the manager.
  EXPECT_EQ(m.WhitePointX, 0.9642);
  // Loading into the same object again keeps the earlier white point when the new one is too
  // short. The new Range limits a* to 0..10, so byte 255 decodes to 10.
  lab.LoadFromArray(Arr(store, "[/Lab << /WhitePoint [1 2] /Range [0 10 -5 5] >>]"));
  EXPECT_EQ(lab.WhitePoint[0], 0.9642);  // a short white point is ignored
  EXPECT_EQ(lab.DecodeAStar(255, 255), 10);
  lab.LabToColor({50, 100, 0}, &m);
  EXPECT_EQ(m.AStarMax, 10);  // the space's range clamps a*
}

// The PostScript text carries the transform's raw outputs while Color holds the clamped channels.
// For example, 2 -1 0.5 packs as FF, 00 and 0x80, giving 0x8000FF, but is written unclamped. A
// CMYK alternate is written as a custom colour built from C1 and the colorant name. A failed load
// leaves black and the reset text.
TEST(PDFColorSpaces, SeparationTintsThroughTheAlternate) {
  TPDFStructure store;
  TPDFSimpleColorManager m;
  struct Case {
    std::string array;
    double tint;
    uint32_t color;
    std::string ps;
  } cases[] = {
      {std::string("[/Separation /Spot /DeviceCMYK ") + kSpotToRed + "]", 0.5, 0xC580F6,
       "0 1 0 0 (Spot) findcmykcustomcolor 0.5 setcustomcolor"},
      {"[/Separation /A /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 0.5 0] >>]", 1, 0x0080FF,
       "1 0.5 0 setrgbcolor"},
      // Channels out of 0..1 are clamped one by one, never spilling over.
      {"[/Separation /A /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [2 -1 0.5] >>]", 1, 0x8000FF,
       "2 -1 0.5 setrgbcolor"},
      {"[/Separation /A /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [3] >>]", 1, 0xFFFFFF,
       "3 3 3 setrgbcolor"},
      {"[/Separation /A /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] >>]", 0.5, 0x808080,
       "0.5 0.5 0.5 setrgbcolor"},
      {"[/Separation /A /Lab << /FunctionType 2 /Domain [0 1] /C0 [100 0 0] /C1 [0 0 0] >>]", 0, 0xFFFFFF,
       "1 1 1 setrgbcolor"},
      // Two inputs, or an alternate that does not match the outputs: black.
      {"[/Separation /A /DeviceRGB << /FunctionType 2 /Domain [0 1 0 1] /C0 [0 0 0] /C1 [1 1 1] >>]", 1, 0,
       "0.5 setgray"},
      {"[/Separation /A /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1 1] >>]", 1, 0,
       "0.5 setgray"},
      {"[/Separation /A /DeviceRGB]", 1, 0, "0.5 setgray"},
  };
  for (const Case& c : cases) {
    TPDFSeparationColorSpace s(&m);
    s.LoadFromArray(Arr(store, c.array), "/CS0");
    s.SetTint(false, c.tint);
    EXPECT_EQ(s.Color, c.color) << c.array;
    EXPECT_EQ(s.PostScriptColor, c.ps) << c.array;
  }
  TPDFSeparationColorSpace s(&m);
  s.LoadFromArray(Arr(store, std::string("[/Separation /Spot /DeviceCMYK ") + kSpotToRed + "]"), "/CS0");
  EXPECT_EQ(s.ResourceName, "/CS0");
  EXPECT_EQ(s.ColorantName, "Spot");
  // Passing true skips the PostScript text but still stores the CMYK values, here 0 1 0 0 at tint
  // 1.
  s.SetTint(true, 1);
  EXPECT_EQ(s.CMYK.M, 1);
  EXPECT_EQ(s.PostScriptColor, "0.5 setgray");  // left at its reset value without PostScript
}

TEST(PDFColorSpaces, ICCBasedAlternateAndDecryptedTintStream) {
  TPDFStructure store;
  TPDFSimpleColorManager m;
  Objects objs;
  objs.byNumber[5] = store.NewStreamWith("", PDFObjectAs<TPDFDictionary>(store.ParseObject("<< /N 4 >>")));
  objs.byNumber[6] = store.NewStreamWith(
      "XXXX", PDFObjectAs<TPDFDictionary>(store.ParseObject("<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] >>")));
  std::vector<std::string> events;
  TPDFSeparationColorSpace s(&m);
  s.OnLookupObject = objs.Resolver();
  // LoadFromArray decrypts the tint stream and then encrypts it again under the same reference.
  // The decrypted program turns tint t into 0 0 t 0: stack t 0 0, then "3 -1 roll" gives 0 0 t,
  // and a final 0 is pushed.
  s.OnDecryptStream = [&](TPDFStream* st, TPDFIndRef* ref) {
    events.push_back("decrypt " + std::to_string(ref->TargetNumber));
    st->SetRawData("{ 0 0 3 -1 roll 0 }");
  };
  s.OnEncryptStream = [&](TPDFStream*, TPDFIndRef* ref) { events.push_back("encrypt " + std::to_string(ref->TargetNumber)); };
  s.LoadFromArray(Arr(store, "[/Separation /Spot [/ICCBased 5 0 R] 6 0 R]"), "/S");
  EXPECT_EQ(s.Alternate, "DeviceCMYK");
  EXPECT_EQ(events, (std::vector<std::string>{"decrypt 6", "encrypt 6"}));
  s.SetTint(true, 1);  // 0 0 1 0: yellow
  TPDFRGBValue yellow;
  m.CMYKToRGB({0, 0, 1, 0}, yellow);
  EXPECT_EQ(s.Color, m.RGBToColor(yellow));

  objs.byNumber[7] = store.NewStreamWith("", PDFObjectAs<TPDFDictionary>(store.ParseObject("<< /N 3 /Alternate /DeviceGray >>")));
  objs.byNumber[8] = store.NewStreamWith("", PDFObjectAs<TPDFDictionary>(store.ParseObject("<< /N 2 >>")));
  // An explicit /Alternate wins over /N. /N 2 has no device space, and a plain dictionary rather
  // than a stream also gives "".
  EXPECT_EQ(ICCBasedAlternateName(objs.byNumber[7], nullptr), "DeviceGray");
  EXPECT_EQ(ICCBasedAlternateName(objs.byNumber[8], nullptr), "");
  EXPECT_EQ(ICCBasedAlternateName(store.ParseObject("<< /N 3 >>"), nullptr), "");
}

// A tint transform that counts its evaluations.
class CountingFunction final : public TPDFFunction {
 public:
  // Each evaluation returns three copies of the first input, so the colour is the gray of the
  // first tint.
  explicit CountingFunction(int inputs) {
    InputCount = inputs;
    OutputCount = 3;
  }
  int Calls = 0;
  void Evaluate(const TPDFDoubleArray& in, TPDFDoubleArray& out) override {
    ++Calls;
    out.assign(3, in.empty() ? 0 : in[0]);
  }

 protected:
  // Load succeeds without reading anything, so the object is usable as soon as it is built.
  bool Load(TBuildContext&) override { return true; }
};

// The repeated single tint is served from the cache. The two-component space runs the transform on
// every call.
TEST(PDFColorSpaces, DeviceNCachesOneComponentColours) {
  TPDFStructure store;
  TPDFSimpleColorManager m;
  TPDFDeviceNColorSpace one(&m);
  one.LoadFromArray(Arr(store, "[/DeviceN [/A] /DeviceRGB << >>]"), "/D");
  EXPECT_EQ(one.ComponentTotal, 1);
  auto* f = new CountingFunction(1);
  one.TintFunction.reset(f);
  one.SetTints({0.5}, false);
  one.SetTints({0.5}, false);
  EXPECT_EQ(f->Calls, 1);
  EXPECT_EQ(one.Color, 0x808080u);
  EXPECT_EQ(one.PostScriptColor, "0.5 0.5 0.5 setrgbcolor");

  TPDFDeviceNColorSpace two(&m);
  two.LoadFromArray(Arr(store, "[/DeviceN [/A /B] /DeviceRGB << >>]"), "/D");
  EXPECT_EQ(two.ColorantNames, "[A,B]");
  auto* g = new CountingFunction(2);
  two.TintFunction.reset(g);
  two.SetTints({0.5, 0.5}, false);
  two.SetTints({0.5, 0.5}, false);
  EXPECT_EQ(g->Calls, 2);

  // The cache restarts instead of growing past its limit.
  for (int i = 0; i < 1100; ++i) one.SetTints({i / 1100.0}, true);
  EXPECT_LE(one.CacheKeys.size(), TPDFDeviceNColorSpace::kCacheLimit + 1);
}

// A picture's tint bytes give the colours SetTints gives, whether the table
// of recent combinations holds them or not, and a picture of few colours runs
// the tint transform once per colour.
TEST(PDFColorSpaces, DeviceNPictureColoursFromTintBytes) {
  TPDFStructure store;
  TPDFSimpleColorManager m;
  TPDFDeviceNColorSpace d(&m);
  TPDFArray* arr = Arr(store, "[/DeviceN [/A /B /C] /DeviceRGB << /FunctionType 4 /Domain [0 1 0 1 0 1] "
                              "/Range [0 1 0 1 0 1] >>]");
  // The array's dictionary becomes the stream's dictionary around a program. For inputs a b c,
  // "mul" gives a bc, "exch 1 exch sub" gives bc 1-a, "exch" gives 1-a bc, and "dup" gives 1-a bc
  // bc.
  arr->SetItem(3, store.NewStreamWith("{ mul exch 1 exch sub exch dup }", PDFObjectAs<TPDFDictionary>(arr->GetItem(3))));
  d.LoadFromArray(arr, "/D");
  TPDFTintByteColors colors(d, 3);
  uint32_t seed = 7;
  for (int i = 0; i < 20000; ++i) {
    // The first two bytes are multiples of 6 up to 234 and the third is a full byte. ASSERT stops
    // at the first mismatch, so a failure reports only one combination.
    seed = seed * 1103515245u + 12345u;
    // Few distinct values per byte, so combinations repeat and collide.
    const uint8_t tints[3] = {uint8_t((seed >> 8) % 40 * 6), uint8_t((seed >> 16) % 40 * 6), uint8_t(seed >> 24)};
    d.SetTints({tints[0] / 255.0, tints[1] / 255.0, tints[2] / 255.0}, true);
    ASSERT_EQ(colors.ColorOf(tints), d.Color) << int(tints[0]) << " " << int(tints[1]) << " " << int(tints[2]);
  }

  TPDFDeviceNColorSpace few(&m);
  few.LoadFromArray(Arr(store, "[/DeviceN [/A /B /C] /DeviceRGB << >>]"), "/D");
  auto* f = new CountingFunction(3);
  few.TintFunction.reset(f);
  TPDFTintByteColors fewColors(few, 3);
  for (int i = 0; i < 1000; ++i) {
    // Only the first byte varies, taking five values, so there are five distinct combinations and
    // five evaluations.
    const uint8_t tints[3] = {uint8_t(i % 5 * 50), 7, 9};
    EXPECT_EQ(fewColors.ColorOf(tints), PackRGB(tints[0] / 255.0, tints[0] / 255.0, tints[0] / 255.0));
  }
  EXPECT_EQ(f->Calls, 5);
}

TEST(PDFColorSpaces, DeviceNAlternates) {
  TPDFStructure store;
  TPDFSimpleColorManager m;
  struct Case {
    std::string array;
    std::vector<double> tints;
    uint32_t color;
    std::string ps;
  } cases[] = {
      {"[/DeviceN [/A /B] /DeviceGray << /FunctionType 4 /Domain [0 1 0 1] /Range [0 1] >>]", {0.25, 0.5}, 0x404040,
       "0.25 0.25 0.25 setrgbcolor"},
      {"[/DeviceN [/A /B] /DeviceCMYK << /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] >>]", {0, 0},
       0xFFFFFF, "0 0 0 0 ([A,B]) findcmykcustomcolor 0 0 setcustomcolor"},
      {"[/DeviceN [/A /B] /DeviceRGB << /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1] >>]", {0, 0}, 0,
       "0.5 setgray"},
  };
  // Each program replaces the dictionary of the case with the same index. The first computes
  // 1-(0.25+0.5) = 0.25, which is 63.75 and packs as 0x40. The second pops both tints and outputs
  // zero ink, so white. The third's Domain lists one input for two colorants and its program
  // outputs nothing; the result is black and the reset text.
  const char* programs[] = {"{ add 1 exch sub }", "{ pop pop 0 0 0 0 }", "{ }"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    TPDFDeviceNColorSpace d(&m);
    TPDFArray* arr = Arr(store, cases[i].array);
    auto* dict = PDFObjectAs<TPDFDictionary>(arr->GetItem(3));
    arr->SetItem(3, store.NewStreamWith(programs[i], dict));
    d.LoadFromArray(arr, "/D");
    d.SetTints(cases[i].tints, false);
    EXPECT_EQ(d.Color, cases[i].color) << cases[i].array;
    EXPECT_EQ(d.PostScriptColor, cases[i].ps) << cases[i].array;
  }
}

// Palette bytes are read through the base space. For example, RGB 00 FF 80 packs as 0x80FF00, and
// the ICCBased base resolves through object 3 with /N 1 to gray. A Separation byte FF is tint 1,
// which its transform makes black. An index past MaxIndex is clamped, so 9 reads entry 1. Entry 2
// of a one-entry table reads zeros.
TEST(PDFColorSpaces, IndexedConvertsThroughItsBase) {
  TPDFStructure store;
  TPDFSimpleColorManager m;
  Objects objs;
  objs.byNumber[3] = store.NewStreamWith("", PDFObjectAs<TPDFDictionary>(store.ParseObject("<< /N 1 >>")));
  struct Case {
    std::string array;
    int32_t index;
    uint32_t color;
  } cases[] = {
      {"[/Indexed /DeviceRGB 1 <FF0000 00FF80>]", 1, 0x80FF00},
      {"[/Indexed /DeviceGray 2 <00 80 FF>]", 1, 0x808080},
      {"[/Indexed /DeviceCMYK 0 <00000000>]", 0, 0xFFFFFF},
      {"[/Indexed [/ICCBased 3 0 R] 1 <20 40>]", 1, 0x404040},
      {"[/Indexed [/CalRGB << >>] 0 <102030>]", 0, 0x302010},
      {"[/Indexed [/Lab << /WhitePoint [0.9505 1 1.089] >>] 1 <000000 FF8080>]", 1, 0xFEFFFF},
      {std::string("[/Indexed [/Separation /S /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] >>] 1 <00 FF>]"),
       1, 0},
      // Indexes past the table are taken as the last entry; missing bytes read as 0.
      {"[/Indexed /DeviceGray 1 <00 FF>]", 9, 0xFFFFFF},
      {"[/Indexed /DeviceRGB 3 <FFFFFF>]", 2, 0},
      {"[/Indexed /Pattern 1 <00 FF>]", 0, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    TPDFIndexedColorSpace x;
    x.OnLookupObject = objs.Resolver();
    x.LoadFromArray(Arr(store, c.array));
    EXPECT_EQ(x.LookupColor(c.index, &m), c.color) << c.array;
  }
  TPDFIndexedColorSpace x;
  // An array without its lookup table is not read at all, leaving MaxIndex at 0 and no base name.
  x.LoadFromArray(Arr(store, "[/Indexed /DeviceRGB 255]"));  // too short: nothing read
  EXPECT_EQ(x.MaxIndex, 0);
  EXPECT_TRUE(x.BaseSpaceName.empty());
}

TEST(PDFColorSpaces, PostScriptNumbers) {
  std::string text;
  // Every number is followed by a blank. Whole values drop their decimals, and 0.12345 is written
  // with three places.
  for (double v : {0.5, 1.0, 0.0, 0.12345, -2.0}) AppendPostScriptNumber(text, v);
  EXPECT_EQ(text, "0.5 1 0 0.123 -2 ");
}

}  // namespace
