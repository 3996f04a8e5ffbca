// SPDX-License-Identifier: Apache-2.0
#include "fonts/TrueTypeRasterizer.h"

#include <algorithm>
#include <vector>

#include "core/Encoding.h"
#include "fonts/GenericCanvas.h"
#include "fonts/Matrix.h"

namespace {

struct TCodeRange {
  int32_t First, Last, Value;  // Value -1: the whole range has none
};

constexpr TCodeRange kStandardStringRanges[] = {
    {0, 0, -1},        {1, 7, 32},        {8, 8, 8217},      {9, 64, 40},       {65, 65, 8216},
    {66, 95, 97},      {96, 98, 161},     {99, 99, -1},      {100, 100, 165},   {101, 101, 402},
    {102, 102, 167},   {103, 103, 164},   {104, 104, 39},    {105, 105, 8220},  {106, 106, -1},
    {107, 108, 8249},  {109, 110, -1},    {111, 111, 8211},  {112, 113, 8224},  {114, 114, 183},
    {115, 115, 182},   {116, 116, 8226},  {117, 117, 8218},  {118, 118, 8222},  {119, 119, 8221},
    {120, 120, 187},   {121, 121, 8230},  {122, 122, 8240},  {123, 123, 191},   {124, 124, 96},
    {125, 125, 180},   {126, 126, 710},   {127, 127, 732},   {128, 128, 175},   {129, 130, -1},
    {131, 131, 168},   {132, 132, -1},    {133, 133, 184},   {134, 136, -1},    {137, 137, 8212},
    {138, 138, 198},   {139, 139, 170},   {140, 140, -1},    {141, 141, 216},   {142, 142, 338},
    {143, 143, 186},   {144, 144, 230},   {145, 146, -1},    {147, 147, 248},   {148, 148, 339},
    {149, 149, 223},   {150, 150, 185},   {151, 151, 172},   {152, 152, 181},   {153, 153, 8482},
    {154, 154, 208},   {155, 155, 189},   {156, 156, 177},   {157, 157, 222},   {158, 158, 188},
    {159, 159, 247},   {160, 160, 166},   {161, 161, 176},   {162, 162, 254},   {163, 163, 190},
    {164, 164, 178},   {165, 165, 174},   {166, 166, -1},    {167, 167, 240},   {168, 168, 215},
    {169, 169, 179},   {170, 170, 169},   {171, 172, 193},   {173, 173, 196},   {174, 174, 192},
    {175, 175, 197},   {176, 176, 195},   {177, 177, 199},   {178, 180, 201},   {181, 181, 200},
    {182, 184, 205},   {185, 185, 204},   {186, 186, 209},   {187, 188, 211},   {189, 189, 214},
    {190, 190, 210},   {191, 191, 213},   {192, 192, 352},   {193, 195, 218},   {196, 196, 217},
    {197, 197, 221},   {198, 198, 376},   {199, 199, 381},   {200, 201, 225},   {202, 202, 228},
    {203, 203, 224},   {204, 204, 229},   {205, 205, 227},   {206, 206, 231},   {207, 209, 233},
    {210, 210, 232},   {211, 213, 237},   {214, 214, 236},   {215, 215, 241},   {216, 217, 243},
    {218, 218, 246},   {219, 219, 242},   {220, 220, 245},   {221, 221, 353},   {222, 224, 250},
    {225, 225, 249},   {226, 226, 253},   {227, 227, 255},   {228, 228, 382},   {229, 252, -1},
    {253, 253, 8364},  {254, 255, -1},
};

constexpr std::array<int32_t, 256> BuildStandardStringUnicodes() {
  std::array<int32_t, 256> t{};
  for (const auto& r : kStandardStringRanges)
    for (int32_t i = r.First; i <= r.Last; ++i)
      t[i] = r.Value < 0 ? -1 : r.Value + (i - r.First);
  return t;
}

// Dingbat glyph names "aN": ranges of N with the Unicode value of the first.
constexpr TCodeRange kDingbatRanges[] = {
    {1, 2, 0x2701},    {3, 3, 0x2704},    {4, 4, 0x260E},    {5, 5, 0x2706},    {6, 10, 0x271D},
    {11, 11, 0x261B},  {12, 12, 0x261E},  {13, 16, 0x270C},  {17, 28, 0x2711},  {29, 34, 0x2722},
    {35, 35, 0x2605},  {36, 70, 0x2729},  {71, 71, 0x25CF},  {72, 72, 0x274D},  {73, 73, 0x25A0},
    {74, 74, 0x274F},  {75, 75, 0x2751},  {76, 76, 0x25B2},  {77, 77, 0x25BC},  {78, 78, 0x25C6},
    {79, 79, 0x2756},  {81, 81, 0x25D7},  {82, 84, 0x2758},  {85, 85, 0xF8DE},  {86, 88, 0xF8E0},
    {89, 90, 0xF8D7},  {91, 92, 0xF8DB},  {93, 94, 0xF8D9},  {95, 96, 0xF8E3},  {97, 100, 0x275B},
    {101, 104, 0x2761}, {105, 105, 0x2710}, {106, 108, 0x2765}, {109, 109, 0x2660}, {110, 111, 0x2665},
    {112, 112, 0x2663}, {117, 117, 0x2709}, {118, 118, 0x2708}, {119, 119, 0x2707}, {120, 129, 0x2460},
    {130, 158, 0x2776}, {160, 160, 0x2794}, {161, 161, 0x2192}, {162, 162, 0x27A3}, {163, 164, 0x2194},
    {165, 165, 0x2799}, {166, 173, 0x279B}, {174, 179, 0x27A4}, {180, 180, 0x27AB}, {181, 181, 0x27AD},
    {182, 182, 0x27AF}, {183, 184, 0x27B2}, {185, 185, 0x27B5}, {186, 186, 0x27B8}, {187, 191, 0x27BA},
    {192, 192, 0x279A}, {193, 193, 0x27AA}, {194, 194, 0x27B6}, {195, 195, 0x27B9}, {196, 196, 0x2798},
    {197, 197, 0x27B4}, {198, 198, 0x27B7}, {199, 199, 0x27AC}, {200, 200, 0x27AE}, {201, 201, 0x27B1},
    {202, 202, 0x2703}, {203, 203, 0x2750}, {204, 204, 0x2752}, {205, 205, 0xF8DD}, {206, 206, 0xF8DF},
};

// Composite glyphs may nest, but not deeper than this, and one glyph's
// outline may pull in at most this many components and decoded points (a
// simple glyph holds at most 65,535): a font whose components refer to each
// other, or to huge glyphs, many times over cannot blow up.
constexpr int kMaxCompositeDepth = 16;
constexpr int kMaxComponents = 4096;
constexpr size_t kMaxOutlinePoints = 1 << 17;

class TOutlineBuilder {
public:
  TOutlineBuilder(const TPDFTrueTypeParser& Parser, TPDFGenericShape& Shape) : FParser(Parser), FShape(Shape) {}

  void Glyph(int32_t Index, const TPDFMatrix& M) {
    if (FPoints > kMaxOutlinePoints)
      return;
    TPDFTTglyfTable g;
    FParser.GetGlyph(Index, g);
    FPoints += g.Points.size() + g.Components.size();
    if (FPoints > kMaxOutlinePoints)
      return;
    if (g.NumberOfContours == 0)
      Composite(Index, g, M);
    else
      Simple(g, M);
  }

private:
  TPDFPoint Map(const TPDFMatrix& M, double x, double y) { return TransformByMatrix(M, TPDFPoint{x, y}); }

  void Simple(const TPDFTTglyfTable& g, const TPDFMatrix& M) {
    const size_t count = g.Points.size();
    // Each contour takes a move and a close, each point off the curve a
    // quadratic and each on it at most a line: room for that is made once,
    // where growing by doubling would copy a large outline many times.
    const size_t off = size_t(std::count_if(g.Flags.begin(), g.Flags.end(), [](uint8_t f) { return !(f & 1); }));
    const size_t contours = g.EndPoints.size();
    FShape.Reserve(count + 2 * contours, 4 * off + 2 * (count - off) + 2 * contours);
    size_t first = 0;
    std::vector<TPDFPoint> pending;
    pending.reserve(20);
    for (uint16_t endPoint : g.EndPoints) {
      size_t last = endPoint;
      // End points that go backwards or past the points are damage: such a
      // contour is left out.
      if (last >= count)
        break;
      if (last < first)
        continue;
      auto on = [&](size_t i) { return (g.Flags[i] & 1) != 0; };
      auto pt = [&](size_t i) { return Map(M, g.Points[i].X, g.Points[i].Y); };
      auto flush = [&](const TPDFPoint& end) {
        for (size_t k = 0; k + 1 < pending.size(); ++k) {
          TPDFPoint a = pending[k], b = pending[k + 1];
          FShape.QuadCurveTo(a.x, a.y, (a.x + b.x) / 2, (a.y + b.y) / 2);
        }
        FShape.QuadCurveTo(pending.back().x, pending.back().y, end.x, end.y);
        pending.clear();
      };
      TPDFPoint start;
      size_t next = first + 1;
      if (on(first)) {
        start = pt(first);
      } else if (on(last)) {
        start = pt(last);
        pending.push_back(pt(first));
      } else {
        // Both ends off the curve: the contour starts between them.
        TPDFPoint a = pt(last), b = pt(first);
        start = {(a.x + b.x) / 2, (a.y + b.y) / 2};
        pending.push_back(b);
      }
      FShape.MoveTo(start.x, start.y);
      for (size_t i = next; i <= last; ++i) {
        if (!on(i)) {
          pending.push_back(pt(i));
        } else if (pending.empty()) {
          TPDFPoint p = pt(i);
          FShape.LineTo(p.x, p.y);
        } else {
          flush(pt(i));
        }
      }
      if (!pending.empty())
        flush(start);
      FShape.ClosePath();
      first = last + 1;
    }
  }

  void Composite(int32_t Index, const TPDFTTglyfTable& g, const TPDFMatrix& M) {
    if (g.Components.empty() || FDepth >= kMaxCompositeDepth)
      return;
    // A glyph that includes itself, directly or through others, is drawn
    // without the repeated part.
    if (std::find(FPath.begin(), FPath.end(), Index) != FPath.end())
      return;
    FPath.push_back(Index);
    ++FDepth;
    for (const auto& c : g.Components) {
      if (++FComponents > kMaxComponents)
        break;
      TPDFMatrix C = TPDFMatrix::Identity();
      if (c.Flags & 128) {
        C = {c.XScale, c.Scale01, c.Scale10, c.YScale, static_cast<double>(c.Argument1),
             static_cast<double>(c.Argument2)};
      } else {
        if (c.Flags & 2) {
          C.e = c.Argument1;
          C.f = c.Argument2;
        }
        if (c.Flags & (8 | 64)) {
          C.a = c.XScale;
          C.d = c.YScale;
        }
      }
      TPDFMatrix CM;
      ConcatMatrix(CM, C, M);
      Glyph(static_cast<int32_t>(c.GlyphIndex), CM);
    }
    --FDepth;
    FPath.pop_back();
  }

  const TPDFTrueTypeParser& FParser;
  TPDFGenericShape& FShape;
  std::vector<int32_t> FPath;
  int FDepth = 0;
  int FComponents = 0;
  size_t FPoints = 0;
};

}  // namespace

const std::array<int32_t, 256> StandardStringUnicodes = BuildStandardStringUnicodes();

uint32_t DingbatNameToUnicode(std::string_view Name) {
  if (Name.size() < 2 || Name[0] != 'a')
    return 0;
  int32_t n = 0;
  for (char ch : Name.substr(1)) {
    if (ch < '0' || ch > '9' || n > 1000)
      return 0;
    n = n * 10 + (ch - '0');
  }
  if (Name[1] == '0')
    return 0;
  for (const auto& r : kDingbatRanges)
    if (n >= r.First && n <= r.Last)
      return static_cast<uint32_t>(r.Value + (n - r.First));
  return 0;
}

TPDFTrueTypeRasterizer2::TPDFTrueTypeRasterizer2() {
  FontDataSource = [](const TFont& Font) -> TInstalledFontData {
    const TSystemFont system(Font);
    if (!system.File())
      return {};
    return {system.File(), system.FontData(), system.CollectionOffset()};
  };
}

TPDFTrueTypeRasterizer2::~TPDFTrueTypeRasterizer2() = default;

void TPDFTrueTypeRasterizer2::SetSymbolic(int32_t DescriptorFlags) {
  SymbolicFont = (DescriptorFlags & 4) != 0;
}

bool TPDFTrueTypeRasterizer2::IsType1Program(std::string_view Data) {
  // The segmented form opens with a text segment (128, 1); the plain form
  // with its PostScript header comment.
  if (Data.size() >= 2 && static_cast<uint8_t>(Data[0]) == 128 && Data[1] == 1)
    return true;
  return Data.starts_with("%!PS-AdobeFont") || Data.starts_with("%!FontType1");
}

void TPDFTrueTypeRasterizer2::LoadSystemFontData() {
  TInstalledFontData data = FontDataSource(FFontHolder);
  if (!data.Holder) {
    FFontHolder.Name = "Arial";
    data = FontDataSource(FFontHolder);
  }
  TableParser.CollectionOffset = static_cast<int32_t>(data.CollectionOffset);
  // Data with CFF outlines goes to the CFF reader as it is, and a Type 1
  // program to the Type 1 reader; only TrueType outlines are parsed here.
  SystemDataIsCFF = TPDFTrueTypeParser::TableOffsetIn(data.Bytes, "CFF ") >= 0;
  SystemDataIsType1 = !SystemDataIsCFF && IsType1Program(data.Bytes);
  if (SystemDataIsCFF || SystemDataIsType1) {
    TableParser.LoadFromString({});
    SystemFontData = std::move(data);
    return;
  }
  TableParser.LoadFromShared(std::move(data.Holder), data.Bytes);
  SystemFontData = {};
}

int32_t TPDFTrueTypeRasterizer2::FirstGlyphForCode(int32_t Subtable, uint32_t Code) const {
  return TableParser.GlyphForCode(Subtable, Code);
}

int32_t TPDFTrueTypeRasterizer2::PostIndexOfUnicode(uint32_t Unicode) const {
  if (TableParser.GlyphNameCount() == 0)
    return -1;
  std::string name = UnicodeToGlyphName(Unicode);
  return name.empty() ? -1 : TableParser.FindGlyphByName(name);
}

int32_t TPDFTrueTypeRasterizer2::FindGlyphIndex(const std::string& Key) const {
  // ".notdef" is what an encoding calls a code without a character: showing
  // such a code draws nothing, not the font's missing-glyph box (glyph 0).
  if (Key == ".notdef")
    return -1;
  const TPDFTrueTypeParser& p = TableParser;
  const int32_t unicodeCmap = p.FindUnicodeCmapSubtable();
  int32_t g = -1;
  if (GlyphKeyHasPrefix(Key, "U+")) {
    uint32_t u = 0;
    if (ParseGlyphKeyHex(std::string_view(Key).substr(2), u))
      g = unicodeCmap >= 0 ? FirstGlyphForCode(unicodeCmap, u) : PostIndexOfUnicode(u);
  } else if (GlyphKeyHasPrefix(Key, "PS:")) {
    if (p.GlyphNameCount() > 0)
      g = p.FindGlyphByName(std::string_view(Key).substr(3));
  } else if (GlyphKeyHasPrefix(Key, "GID:")) {
    g = GlyphKeyNumber(Key);
    if (g < 0)
      g = -1;
  }
  if (g < 0 && SymbolicFont && GlyphKeyHasPrefix(Key, "CID:")) {
    // Symbolic fonts map single-byte codes into a page such as F000..F0FF:
    // compare the low byte only. Only a key that is a code has one; glyph
    // names are looked up by name below.
    int32_t c = GlyphKeyNumber(Key);
    for (int32_t subtable : {p.FindCmapSubtable(3, 0), p.FindCmapSubtable(1, 0), unicodeCmap}) {
      const TPDFTTEncodingRecord* rec = p.CmapRecord(subtable);
      if (!rec)
        continue;
      for (size_t i = 0; i < rec->Codes.size() && g < 0; ++i)
        if (c >= 0 && c <= 255 && (rec->Codes[i] & 0xFF) == static_cast<uint32_t>(c))
          g = rec->GlyphIndices[i];
      if (g >= 0)
        break;
    }
  }
  if (g >= 0)
    return g;
  // Glyph names: through Unicode, the Macintosh encoding, the font's own
  // names, and the "uniXXXX" and dingbat "aN" conventions.
  if (unicodeCmap >= 0) {
    int u = GlyphNameToUnicode(Key);
    if (u > 0 && (g = FirstGlyphForCode(unicodeCmap, static_cast<uint32_t>(u))) >= 0)
      return g;
  }
  if (const TPDFTTEncodingRecord* mac = p.CmapRecord(p.FindCmapSubtable(1, 0));
      mac && mac->Codes.size() == 256 && StandardGlyphIndex(Key) >= 1) {
    static const std::array<std::string, 256> macNames = [] {
      std::array<std::string, 256> names;
      BuildStandardEncoding(kMacRomanEncoding, names);
      return names;
    }();
    for (size_t c = 1; c < 256; ++c)
      if (macNames[c] == Key)
        return mac->GlyphIndices[c];
  }
  if ((g = p.FindGlyphByName(Key)) >= 0)
    return g;
  if (GlyphKeyHasPrefix(Key, "uni") || GlyphKeyHasPrefix(Key, "a")) {
    uint32_t u = 0;
    if (Key[0] == 'a')
      u = DingbatNameToUnicode(Key);
    else if (!ParseGlyphKeyHex(std::string_view(Key).substr(3), u))
      u = 0;
    if (u == 0)
      return -1;
    if (unicodeCmap >= 0)
      return FirstGlyphForCode(unicodeCmap, u);
    return PostIndexOfUnicode(u);
  }
  return -1;
}

void TPDFTrueTypeRasterizer2::OutlineKey(const std::string& Key, TPDFGenericShape& Shape) const {
  int32_t g = FindGlyphIndex(Key);
  if (g >= 0) {
    uint16_t upem = TableParser.GetHeadInfo().UnitsPerEm;
    // unitsPerEm 0 is damage; such a font is drawn as if it had 1000.
    double s = upem == 0 ? 1.0 : 1000.0 / upem;
    TOutlineBuilder builder(TableParser, Shape);
    builder.Glyph(g, TPDFMatrix{s, 0, 0, s, 0, 0});
  }
}

TPDFFontRasterizer::TProgramCopy TPDFTrueTypeRasterizer2::CopyProgram() const {
  // The program of the document, not an installed face's file.
  if (!ProgramFromDocument || TableParser.Unusable || TableParser.GlyphCount() < 1) return {};
  return {TProgramKind::TrueType, std::string(TableParser.Data())};
}

bool TPDFTrueTypeRasterizer2::ProgramGlyph(const std::string& Key, int32_t& Index, std::string& Name) {
  // The cmap subtables are decoded on first use.
  auto hold = Sharing.WriteHold();
  Index = FindGlyphIndex(Key);
  Name.clear();
  return Index >= 0 && Index < TableParser.GlyphCount();
}

int32_t TPDFTrueTypeRasterizer2::DrawGlyph(double& X, double& Y, TPDFGenericCanvas* Canvas,
                                           const TPDFMatrix& Matrix, const std::string& Key, bool) {
  if (TableParser.GlyphCount() < 1)
    return 0;
  TPDFMatrix m;
  ConcatMatrix(m, TPDFMatrix{1, 0, 0, 1, X, Y}, Matrix);
  std::unique_lock<std::shared_mutex> hold;
  if (DrawKeptShape(FShapeCache, Sharing, hold, Key, Canvas, m))
    return 1;
  TPDFGenericShape shape;
  OutlineKey(Key, shape);
  FShapeCache.Keep(Key, shape);
  if (Canvas)
    DrawShapeToCanvas(*Canvas, shape, m);
  return 1;
}

void TPDFTrueTypeRasterizer2::FillWidthsFromTrueType(const std::array<std::string, 256>& Keys,
                                                     std::array<double, 256>& Widths) {
  const auto hold = Sharing.WriteHold();
  for (size_t i = 0; i < 256; ++i) {
    int32_t g = TableParser.FindGlyphByName(Keys[i]);
    if (g < 0 && i > 1)
      g = FindGlyphIndex(Keys[i]);  // the glyph that the key draws
    if (g >= 0 || i > 1)
      Widths[i] = TableParser.GetGlyphWidth(g);
  }
}
