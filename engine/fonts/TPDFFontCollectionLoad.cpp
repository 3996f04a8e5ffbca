// Loading one font: a PDF font dictionary becomes one record with its widths,
// glyph keys, Unicode texts, CMap references and glyph rasteriser (the
// embedded program, an installed font, a substitute, or none).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/OrvantaPDFLibraryEncoding.h"
#include "core/OrvantaPDFLibraryFlate.h"
#include "core/OrvantaPDFLibraryStructure.h"
#include "fonts/TPDFFontCollection.h"
#include "fonts/TPDFSimpleTrueTypeRasterizer.h"
#include "fonts/TPDFTrueTypeRasterizer2.h"
#include "fonts/TPDFType1Decoder.h"
#include "fonts/TPDFType3Rasterizer.h"
#include "platform/Stream.h"

namespace {

// CIDs are 16-bit: a /W entry beyond the last one is cut there, so that a
// damaged range like [0 2147483647 500] cannot make a list of two billion.
constexpr int64_t kMaxCID = 0xFFFF;
// A /CIDToGIDMap holds at most one entry per CID.
constexpr size_t kMaxCIDToGIDEntries = 65536;

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// A name as the loader's standard-font test sees it: "MT" at the end and the
// first "MT-" dropped ("ArialMT" -> "Arial", "Arial-BoldMT" -> "Arial-Bold").
std::string WithoutMT(std::string name) {
  if (EndsWith(name, "MT"))
    name.resize(name.size() - 2);
  if (size_t p = name.find("MT-"); p != std::string::npos)
    name.erase(p, 3);
  return name;
}

// A width is kept in the string list's object slot as the integer value itself cast to a pointer.
// It points to nothing and owns nothing.
void* WidthObject(int32_t width) {
  return reinterpret_cast<void*>(static_cast<intptr_t>(width));
}

// A descriptor's ascent or descent: the integer value, or for a value of
// magnitude 1 or less (a fraction of the em) that value times 1000.
double DescriptorMetric(const TPDFNumeric* n) {
  // A descriptor without the key gives 0.
  if (n == nullptr)
    return 0;
  const double v = n->GetValue();
  // An /Ascent of 0.75 gives 750; one of 718 stays 718.
  if (std::fabs(v) <= 1)
    return v * 1000;
  return n->GetInteger();
}

}  // namespace

// The list starts with a "Default" entry holding DefaultWidth, then one "CID:n" entry per CID the
// array gives. Two entry forms are read: "first last width" covers a range, and "first [w1 w2
// ...]" gives consecutive CIDs. For example, [1 3 500 10 [600 700]] gives CID:1 to CID:3 at 500,
// CID:10 at 600 and CID:11 at 700. Parsing stops at the first entry that fits neither form.
std::unique_ptr<TKestrelStringList> TPDFFontCollection::ReadCIDWidths(const TPDFArray* W, int32_t DefaultWidth,
                                                                      const TResolveEvent& Resolve) {
  auto list = std::make_unique<TKestrelStringList>();
  list->AddObject("Default", WidthObject(DefaultWidth));
  if (W == nullptr)
    return list;
  // References are resolved only when Resolve is set; otherwise a reference fails the numeric test
  // and ends the parsing.
  auto item = [&](const TPDFArray* a, int32_t i) -> TPDFObject* {
    TPDFObject* o = a->GetItem(i);
    if (Resolve && PDFObjectAs<TPDFIndRef>(o))
      o = Resolve(o);
    return o;
  };
  // At most one item per CID in all: further entries only repeat CIDs.
  int64_t budget = kMaxCID + 1;
  const int32_t count = W->GetCount();
  int32_t p = 0;
  // An entry needs at least two items, so a lone trailing number is ignored.
  while (p < count - 1 && budget > 0) {
    const auto* first = PDFObjectAs<TPDFNumeric>(item(W, p));
    if (first == nullptr)
      break;
    const int64_t c = first->GetInteger();
    TPDFObject* next = item(W, p + 1);
    if (const auto* last = PDFObjectAs<TPDFNumeric>(next)) {
      const auto* w = p + 2 < count ? PDFObjectAs<TPDFNumeric>(item(W, p + 2)) : nullptr;
      if (w == nullptr)
        break;
      const int32_t width = w->GetInteger();
      // The range is clamped to 0..65535: [-5 3 500] covers CIDs 0 to 3, and a last CID below the
      // first adds nothing.
      const int64_t from = std::max<int64_t>(c, 0);
      const int64_t to = std::min<int64_t>(last->GetInteger(), kMaxCID);
      for (int64_t cid = from; cid <= to && budget > 0; ++cid, --budget)
        list->AddObject("CID:" + std::to_string(cid), WidthObject(width));
      p += 3;
    } else if (const auto* widths = PDFObjectAs<TPDFArray>(next)) {
      const int32_t n = widths->GetCount();
      for (int32_t j = 0; j < n && budget > 0; ++j) {
        const auto* w = PDFObjectAs<TPDFNumeric>(item(widths, j));
        const int64_t cid = c + j;
        // A skipped width still moves on to the next CID and costs no budget: [65535 [1 2]] gives
        // only CID:65535.
        if (w == nullptr || cid < 0 || cid > kMaxCID)
          continue;
        list->AddObject("CID:" + std::to_string(cid), WidthObject(w->GetInteger()));
        --budget;
      }
      p += 2;
    } else {
      break;
    }
  }
  return list;
}

// The "Default" entry holds a null object, that is width 0, until a caller puts its own default in
// front of it. A trailing block shorter than 513 bytes is ignored.
std::unique_ptr<TKestrelStringList> TPDFFontCollection::ReadPackedCIDWidths(std::string_view Packed) {
  // Blocks of 513 bytes: the high byte of the codes, then 256 big-endian
  // widths for the low bytes 0..255; a width of 0 means no entry.
  auto list = std::make_unique<TKestrelStringList>();
  list->AddObject("Default", nullptr);
  const std::string data = DecompressString(std::string(Packed));
  for (size_t block = 0; block + 513 <= data.size(); block += 513) {
    const int32_t high = static_cast<uint8_t>(data[block]);
    for (int32_t low = 0; low < 256; ++low) {
      const size_t at = block + 1 + static_cast<size_t>(low) * 2;
      // Example: a block whose first byte is 0x12 puts the width for low byte 0x34 into "CID:4660"
      // (0x12 * 256 + 0x34).
      const int32_t width = static_cast<uint8_t>(data[at]) << 8 | static_cast<uint8_t>(data[at + 1]);
      if (width != 0)
        list->AddObject("CID:" + std::to_string(high * 256 + low), WidthObject(width));
    }
  }
  return list;
}

// CMapIndex is left as it was when there is no CMap name, and CIDToUnicode is left as it was when
// the collection gives no code page.
int32_t TPDFFontCollection::ChooseCIDCollection(const std::string& CMapName, const std::string& CollectionName,
                                                int32_t& CMapIndex, TVrnWordPairList*& CIDToUnicode) {
  if (!CMapName.empty())
    CMapIndex = LoadPredefinedCMap(CMapName);
  int32_t codePage = 0;
  const int32_t charset = CIDCollectionCharset(CMapName, CollectionName, codePage);
  if (codePage != 0)
    CIDToUnicode = GetCIDToUnicodeMap(codePage);
  return charset;
}

// Each call adds at most one record to Fonts. For a Type0 font it first recurses once into the
// descendant with Parent set to the Type0 dictionary. The descendant then makes the record, and
// step 9 finds it as the last one in Fonts and marks it composite.
void TPDFFontCollection::LoadFont(TPDFObject* FontObject, TPDFDictionary* Parent) {
  // Working values in their starting state.
  std::string name = "Arial";
  TGlyphNameArray keys;
  BuildStandardEncoding(kStandardEncoding, keys);
  int baseEncoding = kStandardEncoding;
  std::string baseEncodingName;
  const TPDFArray* differences = nullptr;
  const TPDFArray* savedDifferences = nullptr;
  TGlyphWidthArray widths{};
  double missingWidth = 0;
  // These are the PDF defaults for /DW2, [880 -1000], kept when the font gives no usable pair.
  int32_t dw2Y = 880, dw2W = -1000;
  // -1 means no CMap has been loaded for this font.
  int32_t cmapIndex = -1;
  int32_t flags = 0;
  int32_t standardIndex = 0;
  std::unique_ptr<TPDFFontRasterizer> rasterizer;
  std::unique_ptr<TKestrelStringList> cidWidths;
  TVrnWordPairList* cidMap = nullptr;
  std::unique_ptr<TVrnWordPairList> ownedCIDMap;
  double ascent = 0, descent = 0;
  TFontBoxRect box;
  int32_t firstCode = 0, lastCode = 0;
  std::string encodingName, collectionName, panose, subtype;
  bool embedded = false, subsetName = false, embeddedCMap = false, identityCollection = false;
  bool compositeUnicode = false;
  // The embedded TrueType program, for widths when /Widths is missing.
  TPDFTrueTypeRasterizer2* embeddedTrueType = nullptr;
  // The embedded Type 1 program, for widths when /Widths is missing.
  TPDFType1Decoder* embeddedType1 = nullptr;

  auto resolve = [this](TPDFObject* o) { return ResolveObject(o); };
  // A null dictionary gives null. So lookups in a missing /FontDescriptor, such as number(FD,
  // "Flags"), simply find nothing.
  auto value = [&](const TPDFDictionary* d, std::string_view key) -> TPDFObject* {
    return d ? ResolveObject(d->GetValue(key)) : nullptr;
  };
  auto number = [&](const TPDFDictionary* d, std::string_view key) {
    return PDFObjectAs<TPDFNumeric>(value(d, key));
  };
  auto nameOf = [&](const TPDFDictionary* d, std::string_view key) -> std::string {
    const auto* n = PDFObjectAs<TPDFName>(value(d, key));
    return n ? std::string(n->GetValue()) : std::string();
  };
  // Decodes a stream, between the load events when it was reached through a
  // reference.
  auto decode = [&](const TPDFDictionary* d, std::string_view key, std::string& out) -> TPDFStream* {
    out.clear();
    TPDFObject* raw = d ? d->GetValue(key) : nullptr;
    auto* stream = PDFObjectAs<TPDFStream>(ResolveObject(raw));
    if (stream == nullptr)
      return nullptr;
    auto* ref = PDFObjectAs<TPDFIndRef>(raw);
    if (ref && OnBeforeLoad)
      OnBeforeLoad(stream, ref);
    stream->Decode(out, resolve);
    if (ref && OnAfterLoad)
      OnAfterLoad(stream, ref);
    return stream;
  };
  // Only a four-item array is read, and items that are not numbers become 0. The function runs on
  // the font dictionary and then on the descriptor, so a descriptor's box replaces the font's.
  auto readBox = [&](const TPDFDictionary* d) {
    const auto* a = PDFObjectAs<TPDFArray>(value(d, "FontBBox"));
    if (a == nullptr || a->GetCount() != 4)
      return;
    int32_t v[4];
    for (int32_t i = 0; i < 4; ++i) {
      const auto* n = PDFObjectAs<TPDFNumeric>(ResolveObject(a->GetItem(i)));
      v[i] = n ? n->GetInteger() : 0;
    }
    box.Left = v[0];
    box.Bottom = v[1];
    box.Right = v[2];
    box.Top = v[3];
  };
  auto newType1Decoder = [&]() {
    auto decoder = std::make_unique<TPDFType1Decoder>();
    // The decoder gets the collection's resolver so it can follow references inside the program.
    decoder->OnResolveObject = OnResolve;
    return decoder;
  };
  // An installed face whose data holds CFF outlines is drawn by the CFF
  // reader rather than the TrueType rasteriser that fetched the data.
  auto cffDecoderOf = [&](TPDFTrueTypeRasterizer2& tt) {
    auto decoder = newType1Decoder();
    TMemoryStream stream(std::move(tt.SystemFontData));
    decoder->LoadOpenTypeCFF(stream);
    return decoder;
  };
  // A CID font without a program: an installed CJK face (or a Latin face for
  // Adobe-Identity fonts) by its name, family and flags.
  auto substituteCID = [&](bool trueTypeFamily) {
    bool forceShiftJIS = false;
    const std::string face = ChooseCIDFace(name, trueTypeFamily, flags, panose, forceShiftJIS);
    // ChooseCIDCollection may also load the encoding CMap into cmapIndex and set cidMap to a
    // CID-to-Unicode table.
    int32_t charset = ChooseCIDCollection(encodingName, collectionName, cmapIndex, cidMap);
    if (forceShiftJIS)
      charset = SHIFTJIS_CHARSET;
    SubstituteWindowsFont(rasterizer, name, flags, encodingName, charset, face);
  };
  // Runs after substituteCID when both apply, and its rasterizer replaces the earlier one.
  auto substituteIdentity = [&](const std::string& readName) {
    identityCollection = true;
    if (name == "CourierStd-Bold")
      name = "Courier,Bold";
    else if (name == "CourierStd-BoldOblique")
      name = "Courier,BoldItalic";
    else if (name == "CourierStd-Oblique")
      name = "Courier,Italic";
    else if (name == "CourierStd")
      name = "Courier";
    if (!readName.empty()) {
      std::string bare = readName;
      // A subset name has six characters and then "+": "ABCDEF+Name" becomes "Name".
      if (bare.size() > 7 && bare[6] == '+')
        bare.erase(0, 7);
      if (StartsWith(bare, "DFKaiShu"))
        name = "DFKai-SB";
    }
    const int32_t charset = ChooseCIDCollection(encodingName, collectionName, cmapIndex, cidMap);
    SubstituteWindowsFont(rasterizer, name, flags, encodingName, charset, name);
  };

  auto* D = PDFObjectAs<TPDFDictionary>(ResolveObject(FontObject));
  // Step 9 compares the record count with this value to tell whether the recursive call for a
  // Type0 descendant added a record.
  const size_t recordsBefore = Fonts.size();
  bool type0 = false;

  if (D != nullptr) {
    // 1. Keys every font has.
    auto* FD = PDFObjectAs<TPDFDictionary>(value(D, "FontDescriptor"));
    if (const auto* mw = number(FD, "MissingWidth"))
      missingWidth = mw->GetValue();
    // Every code starts at /MissingWidth, which is 0 without a descriptor.
    widths.fill(missingWidth);
    if (const auto* base = PDFObjectAs<TPDFName>(value(D, "BaseFont"))) {
      name = std::string(base->GetValue());
      subsetName = name.size() > 7 && name[6] == '+';
    }
    // readName keeps /BaseFont as it was read, because name is rewritten later (WithoutMT, the
    // table names, the Courier names).
    const std::string readName = nameOf(D, "BaseFont");
    // Any other name, such as one a Type0 font gives, falls back to StandardEncoding.
    auto baseEncodingOf = [](const std::string& n) {
      if (n == "MacRomanEncoding") return int(kMacRomanEncoding);
      if (n == "WinAnsiEncoding") return int(kWinAnsiEncoding);
      if (n == "PDFDocEncoding") return int(kPDFDocEncoding);
      if (n == "MacExpertEncoding") return int(kMacExpertEncoding);
      return int(kStandardEncoding);
    };
    // A dictionary /Encoding without /BaseEncoding leaves baseEncodingName empty. That lets an
    // embedded program's own encoding supply the keys further down.
    TPDFObject* encoding = value(D, "Encoding");
    if (const auto* en = PDFObjectAs<TPDFName>(encoding)) {
      baseEncodingName = std::string(en->GetValue());
      baseEncoding = baseEncodingOf(baseEncodingName);
    } else if (const auto* ed = PDFObjectAs<TPDFDictionary>(encoding)) {
      baseEncodingName = nameOf(ed, "BaseEncoding");
      baseEncoding = baseEncodingOf(baseEncodingName);
      differences = PDFObjectAs<TPDFArray>(value(ed, "Differences"));
    }
    // /Differences are applied only later, after any program encoding has been read into keys, so
    // the differences win over it.
    BuildStandardEncoding(baseEncoding, keys);
    readBox(D);
    subtype = nameOf(D, "Subtype");
    const bool cidFont = subtype == "CIDFontType0" || subtype == "CIDFontType2";

    // 2. CID descendants: collection, encoding CMap and panose.
    if (cidFont) {
      if (const auto* info = PDFObjectAs<TPDFDictionary>(value(D, "CIDSystemInfo"))) {
        auto text = [&](std::string_view key) -> std::string {
          const auto* s = PDFObjectAs<TPDFString>(value(info, key));
          return s ? std::string(s->GetValue()) : std::string();
        };
        const auto* supplement = number(info, "Supplement");
        // Registry "Adobe", Ordering "Japan1" and Supplement 6 give "Adobe-Japan1-6". Without a
        // supplement the name ends in "-".
        collectionName = text("Registry") + "-" + text("Ordering") + "-" +
                         (supplement ? std::to_string(supplement->GetInteger()) : std::string());
      }
      // The encoding CMap belongs to the Type0 parent. With no parent, value gives null and
      // nothing is read here.
      TPDFObject* parentEncoding = value(Parent, "Encoding");
      if (const auto* en = PDFObjectAs<TPDFName>(parentEncoding)) {
        encodingName = std::string(en->GetValue());
      } else if (PDFObjectAs<TPDFStream>(parentEncoding)) {
        std::string text;
        TPDFStream* stream = decode(Parent, "Encoding", text);
        const std::string cmapName = nameOf(stream->Dictionary, "CMapName");
        const int32_t index = LoadCMapFromText(cmapName, text);
        embeddedCMap = true;
        // An embedded CMap may build on a predefined one.
        TOrvantaPDFLibraryCMap& cmap = *CMaps[static_cast<size_t>(index)];
        // The parent is loaded only when it is not linked yet and does not name the CMap itself.
        if (cmap.ParentCMapIndex < 0 && !cmap.ParentCMapName.empty() && cmap.ParentCMapName != cmapName) {
          const std::string parentName = cmap.ParentCMapName;
          const int32_t parent = LoadPredefinedCMap(parentName);
          CMaps[static_cast<size_t>(index)]->ParentCMapIndex = parent;
        }
        // With a name, the index is looked up again by LoadPredefinedCMap in the next step.
        if (cmapName.empty())
          cmapIndex = index;  // no name to find it by: use it directly
        else
          encodingName = cmapName;
      }
      if (!encodingName.empty())
        cmapIndex = LoadPredefinedCMap(encodingName);
      if (const auto* style = PDFObjectAs<TPDFDictionary>(value(FD, "Style")))
        if (const auto* p = PDFObjectAs<TPDFString>(value(style, "Panose")))
          panose = std::string(p->GetValue());
    }

    // 3. By subtype.
    if (subtype == "Type1" || subtype == "MMType1" || subtype == "CIDFontType0") {
      if (FD != nullptr) {
        ascent = DescriptorMetric(number(FD, "Ascent"));
        descent = DescriptorMetric(number(FD, "Descent"));
        readBox(FD);
        if (const auto* f = number(FD, "Flags"))
          flags = f->GetInteger();
        std::string data;
        // embedded is set even when glyphs are not loaded, so the record says the font carries a
        // program.
        if (PDFObjectAs<TPDFStream>(value(FD, "FontFile"))) {
          embedded = true;
          if (LoadGlyphs) {
            TPDFStream* stream = decode(FD, "FontFile", data);
            auto decoder = newType1Decoder();
            decoder->LoadFontFile(stream, data);
            decoder->ReadFontInfo();
            bool readable = decoder->ReadCharStrings();
            // The retry reads the whole decoded stream again with a new decoder.
            if (!readable) {
              // Length1 and Length2 are often wrong: the program itself says
              // where its clear text ends ("eexec").
              decoder = newType1Decoder();
              readable = decoder->LoadFromString(data) && decoder->ReadFontInfo() && decoder->ReadCharStrings();
            }
            if (readable) {
              // The program's built-in encoding is used only when /Encoding gave no base encoding
              // name.
              if (baseEncodingName.empty())
                decoder->GetEncoding(keys);
              // Only a program that could be read is kept for the width fallback further down.
              embeddedType1 = decoder.get();
              rasterizer = std::move(decoder);
            }
          }
        }
        // A /FontFile3 stream is decoded even when glyphs are not loaded; the CFF reader result
        // replaces any rasterizer made above.
        if (PDFObjectAs<TPDFStream>(value(FD, "FontFile3"))) {
          embedded = true;
          decode(FD, "FontFile3", data);
          auto decoder = newType1Decoder();
          // A program that cannot be read falls back to an installed font.
          if (decoder->LoadCFF(data)) {
            if (baseEncodingName.empty())
              decoder->GetEncoding(keys);
            rasterizer = std::move(decoder);
          }
        }
        if (!rasterizer) {
          // Only CID fonts have an encodingName here, so plain Type 1 fonts without a program are
          // left to step 8.
          if (!encodingName.empty())
            substituteCID(false);
          if (subtype == "CIDFontType0" && collectionName == "Adobe-Identity-0")
            substituteIdentity(std::string());
        }
      } else {
        // Without a descriptor the font is taken as one of the fourteen standard fonts by name,
        // after "MT" is removed: "Arial-BoldMT" is looked up as "Arial-Bold".
        name = WithoutMT(name);
        standardIndex = StandardFontIndex(name);
        if (standardIndex != 0) {
          // Standard numbers start at 1 and the table rows at 0.
          const TStandardFontRow& row = StandardFontTable[static_cast<size_t>(standardIndex - 1)];
          ascent = row.Ascent;
          descent = row.Descent;
          // Number 13 is the Symbol font: its keys become the "U+" keys of the Symbol encoding.
          if (standardIndex == 13) {
            baseEncoding = kSymbolEncoding;
            BuildUnicodeGlyphNames(kSymbolEncoding, keys);
          } else if (standardIndex == 14 && baseEncodingName.empty()) {
            // The font's own encoding: every code draws the dingbat of its
            // Unicode value, including codes that StandardEncoding leaves
            // without a name (128-141, 176, ...).
            const auto& dingbats = ZapfDingbatsToUnicode();
            for (size_t code = 0; code < 256; ++code)
              if (dingbats[code] != 0)
                keys[code] = UnicodeGlyphKey(dingbats[code]);
          }
          if (LoadGlyphs) {
            if (standardIndex == 14) {
              // The dingbats are drawn from font data the loader carries itself, not from an
              // installed face.
              name = "ORVDingbats";
              auto tt = std::make_unique<TPDFTrueTypeRasterizer2>();
              std::string font;
              LoadDingbatsFontData(font);
              tt->TableParser.LoadFromString(font);
              rasterizer = std::move(tt);
            } else {
              // The table name, such as "Arial,Bold", is what ChooseWindowsFont resolves to an
              // installed face and style.
              name = row.TableName;
              if (SystemGlyphOutlines) {
                auto simple = std::make_unique<TPDFSimpleTrueTypeRasterizer>();
                ChooseWindowsFont(simple->HolderFont(), name, 0);
                rasterizer = std::move(simple);
              } else {
                auto tt = std::make_unique<TPDFTrueTypeRasterizer2>();
                ChooseWindowsFont(tt->HolderFont(), name, 0);
                // The Latin standard fonts are drawn with faces of their own
                // designs where those are installed (their widths come from the
                // standard metrics above, not from the face).
                tt->HolderFont().StandardFont = true;
                tt->LoadSystemFontData();
                // An installed face whose data holds CFF outlines is handed to the CFF reader (see
                // cffDecoderOf).
                if (tt->SystemDataIsCFF)
                  rasterizer = cffDecoderOf(*tt);
                else
                  rasterizer = std::move(tt);
              }
            }
          }
        }
      }
    } else if (subtype == "TrueType" || subtype == "CIDFontType2") {
      if (FD != nullptr) {
        ascent = DescriptorMetric(number(FD, "Ascent"));
        descent = DescriptorMetric(number(FD, "Descent"));
        const double capHeight = DescriptorMetric(number(FD, "CapHeight"));
        // When descent exceeds ascent, or both are 0, the pair is rebuilt from /CapHeight: 0, 0
        // with CapHeight 700 gives ascent 700 and descent 0.
        if (ascent < descent || (ascent == 0 && descent == 0)) {
          ascent = capHeight - ascent;
          descent = -descent;
        }
        if (const auto* f = number(FD, "Flags"))
          flags = f->GetInteger();
        std::string data;
        // The program is decoded only when glyphs are loaded. Otherwise data stays empty and no
        // substitution is made either.
        if (LoadGlyphs && PDFObjectAs<TPDFStream>(value(FD, "FontFile2"))) {
          decode(FD, "FontFile2", data);
          embedded = true;
        }
        if (!data.empty()) {
          // A Type 1 program stored under /FontFile2 is recognised by its header text within the
          // first 100 bytes.
          if (std::string_view(data).substr(0, 100).find("!PS-AdobeFont") != std::string_view::npos) {
            auto decoder = newType1Decoder();
            decoder->LoadFromString(data);
            decoder->ReadFontInfo();
            decoder->ReadCharStrings();
            // A symbolic font takes the program's encoding even when /Encoding names a base
            // encoding.
            if (baseEncodingName.empty() || (flags & kFontFlagSymbolic))
              decoder->GetEncoding(keys);
            rasterizer = std::move(decoder);
          } else {
            auto tt = std::make_unique<TPDFTrueTypeRasterizer2>();
            tt->TableParser.LoadFromString(data);
            // An OpenType program with a "CFF " table is read by the CFF reader. If that fails, no
            // rasterizer is set and step 8 picks an installed face.
            if (tt->TableParser.FindTable("CFF ") >= 0) {
              tt.reset();
              auto decoder = newType1Decoder();
              TMemoryStream stream(std::move(data));
              if (decoder->LoadOpenTypeCFF(stream))
                rasterizer = std::move(decoder);
            } else {
              tt->SetSymbolic(flags);
              // In a symbolic TrueType font code n draws by the key "CID:n". /Differences are kept
              // aside for the Unicode texts of step 10 and are dropped for drawing unless text is
              // being extracted.
              if (flags & kFontFlagSymbolic) {
                compositeUnicode = true;
                for (size_t i = 0; i < 256; ++i)
                  keys[i] = "CID:" + std::to_string(i);
                savedDifferences = differences;
                if (!TextExtraction)
                  differences = nullptr;
              }
              // Kept so that a font without /Widths can take its widths from the program.
              embeddedTrueType = tt.get();
              rasterizer = std::move(tt);
            }
          }
        } else if (LoadGlyphs && !encodingName.empty()) {
          substituteCID(true);
          if (subtype == "CIDFontType2" && collectionName == "Adobe-Identity-0")
            substituteIdentity(readName);
        }
      }
    } else if (subtype == "Type3") {
      // The glyphs are the font's own procedures; the renderer runs them.
      if (LoadGlyphs) {
        auto t3 = std::make_unique<TPDFType3Rasterizer>();
        // The procedures are read later through these handlers, so the Type 3 rasteriser gets the
        // same resolver and load events.
        t3->OnResolve = OnResolve;
        t3->OnBeforeLoad = OnBeforeLoad;
        t3->OnAfterLoad = OnAfterLoad;
        t3->LoadFromDictionary(D);
        rasterizer = std::move(t3);
      }
    } else if (subtype == "Type0") {
      type0 = true;
      // A Type0 font inside a Type0 font is damaged: it is not followed.
      const auto* descendants = PDFObjectAs<TPDFArray>(value(D, "DescendantFonts"));
      // Only a top-level Type0 font with exactly one descendant is followed. A descendant that is
      // the font itself, or another Type0 font, is not loaded, so the recursion is one level deep.
      if (Parent == nullptr && descendants != nullptr && descendants->GetCount() == 1) {
        TPDFObject* descendant = descendants->GetItem(0);
        const auto* dd = PDFObjectAs<TPDFDictionary>(ResolveObject(descendant));
        if (dd != nullptr && dd != D && nameOf(dd, "Subtype") != "Type0")
          LoadFont(descendant, D);
      }
    }

    // 8. Final fallback and widths.
    if (LoadGlyphs && !rasterizer && subtype != "Type0" && subtype != "Type3") {
      auto tt = std::make_unique<TPDFTrueTypeRasterizer2>();
      if (name == "ZapfDingbats") {
        tt->DingbatsFont = true;
        tt->HolderFont().Name = "Symbol";
      } else {
        ChooseWindowsFont(tt->HolderFont(), name, flags);
      }
      tt->LoadSystemFontData();
      if (tt->SystemDataIsCFF) {
        rasterizer = cffDecoderOf(*tt);
      } else {
        // Differences are applied before the widths are taken from the face, so each code measures
        // the glyph it will draw. Clearing the pointer keeps step 901 from applying them twice.
        if (differences != nullptr) {
          ApplyDifferences(keys, differences);
          differences = nullptr;
        }
        tt->FillWidthsFromTrueType(keys, widths);
        rasterizer = std::move(tt);
      }
    }
    if (differences != nullptr)
      ApplyDifferences(keys, differences);
    // The standard metrics replace any width set so far, unless /Widths follows.
    if (standardIndex != 0) {
      if (standardIndex == 13) {
        // The Symbol keys are "U+" values; its widths go by glyph name.
        TGlyphNameArray names = keys;
        for (std::string& n : names)
          if (StartsWith(n, "U+")) {
            uint32_t u = 0;
            if (ParseGlyphKeyHex(std::string_view(n).substr(2), u))
              n = UnicodeToGlyphName(u);
          }
        GetStandardFontWidths(standardIndex, names, widths);
      } else {
        GetStandardFontWidths(standardIndex, keys, widths);
      }
    }
    // LastChar is capped at 255. FirstChar 32, LastChar 34 and /Widths [250 300 400 500] set codes
    // 32 to 34, and the fourth width is ignored.
    if (!cidFont) {
      const auto* first = number(D, "FirstChar");
      const auto* last = first ? number(D, "LastChar") : nullptr;
      if (first && last) {
        firstCode = first->GetInteger();
        lastCode = std::min(last->GetInteger(), 255);
        if (const auto* w = PDFObjectAs<TPDFArray>(value(D, "Widths"))) {
          // Explicit /Widths replace every width set so far and stop the embedded programs from
          // filling them.
          embeddedTrueType = nullptr;
          embeddedType1 = nullptr;
          widths.fill(missingWidth);
          const int32_t n = w->GetCount();
          for (int32_t i = 0; i < n; ++i) {
            const int64_t code = static_cast<int64_t>(firstCode) + i;
            if (code > lastCode)
              break;
            // With FirstChar -2 the first two widths are skipped and the third goes to code 0.
            if (code < 0)
              continue;  // codes below 0 have no width slot
            const auto* v = PDFObjectAs<TPDFNumeric>(ResolveObject(w->GetItem(i)));
            widths[static_cast<size_t>(code)] = v ? v->GetValue() : 0;
          }
        }
      }
      // Without /Widths an embedded TrueType program gives the advance of
      // the glyph each code draws, rather than leaving every width at 0.
      if (embeddedTrueType != nullptr && standardIndex == 0)
        embeddedTrueType->FillWidthsFromTrueType(keys, widths);
      // So does an embedded Type 1 program, from each glyph's own width.
      if (embeddedType1 != nullptr && embeddedType1 == rasterizer.get() && standardIndex == 0)
        for (size_t code = 0; code < 256; ++code) {
          double w = 0;
          if (embeddedType1->GetGlyphAdvance(keys[code], w)) widths[code] = w;
        }
    } else {
      const auto* dw = number(D, "DW");
      // Without /DW the default width is 1000.
      const int32_t defaultWidth = dw ? dw->GetInteger() : 1000;
      // This font gets widths the loader carries itself, with /DW put in front of the packed
      // list's empty "Default" entry.
      if (subtype == "CIDFontType0" && StartsWith(name, "HeiseiKakuGo-W5")) {
        cidWidths = ReadPackedCIDWidths(PackedHeiseiKakuGoW5Widths());
        cidWidths->InsertObject(0, "Default", WidthObject(defaultWidth));
      } else {
        cidWidths = ReadCIDWidths(PDFObjectAs<TPDFArray>(value(D, "W")), defaultWidth, resolve);
      }
      // /DW2 is read only as a pair of two numbers; otherwise the defaults stay.
      if (const auto* a = PDFObjectAs<TPDFArray>(value(D, "DW2")); a && a->GetCount() == 2) {
        const auto* y = PDFObjectAs<TPDFNumeric>(ResolveObject(a->GetItem(0)));
        const auto* w1 = PDFObjectAs<TPDFNumeric>(ResolveObject(a->GetItem(1)));
        if (y && w1) {
          dw2Y = y->GetInteger();
          dw2W = w1->GetInteger();
        }
      }
      if (subtype == "CIDFontType2") {
        TPDFObject* map = value(D, "CIDToGIDMap");
        if (PDFObjectAs<TPDFStream>(map)) {
          std::string data;
          decode(D, "CIDToGIDMap", data);
          ownedCIDMap = std::make_unique<TVrnWordPairList>();
          // The stream holds one big-endian two-byte glyph number per CID, starting at CID 0:
          // bytes 00 05 01 00 map CID 0 to glyph 5 and CID 1 to glyph 256. A trailing odd byte is
          // ignored, and at most 65536 entries are read.
          const size_t entries = std::min(data.size() / 2, kMaxCIDToGIDEntries);
          for (size_t i = 0; i < entries; ++i)
            ownedCIDMap->Add(static_cast<uint16_t>(i),
                             static_cast<uint16_t>(static_cast<uint8_t>(data[2 * i]) << 8 |
                                                   static_cast<uint8_t>(data[2 * i + 1])));
          cidMap = ownedCIDMap.get();
        } else if (const auto* mapName = PDFObjectAs<TPDFName>(map); mapName && encodingName.empty()) {
          encodingName = std::string(mapName->GetValue());
        }
      }
    }
  }

  // 9. The record: a new one, or for a Type0 font its descendant's.
  TPDFFontCollectionData* record = nullptr;
  // A Type0 font whose descendant added a record reuses that record. It takes the one-byte flag
  // from the record's CMap, and its Unicode texts go through the composite path of step 10.
  if (type0 && Fonts.size() > recordsBefore) {
    record = Fonts.back().get();
    record->Composite = true;
    const int32_t index = record->CMapIndex;
    if (index >= 0 && index < static_cast<int32_t>(CMaps.size()) && CMaps[static_cast<size_t>(index)]->IsSingleByte)
      record->OneByteCodes = true;
    compositeUnicode = true;
  } else {
    auto made = std::make_unique<TPDFFontCollectionData>();
    record = made.get();
    Fonts.push_back(std::move(made));
    // Only a font reached through a reference gets an object number.
    if (auto* ref = PDFObjectAs<TPDFIndRef>(FontObject))
      record->ObjectNumber = ref->TargetNumber;
    record->Widths = widths;
    record->VerticalOriginY = dw2Y;
    record->VerticalAdvance = dw2W;
    record->LoadedName = name;
    record->GlyphRasterizer = std::move(rasterizer);
    record->GlyphKeys = keys;
    record->CIDWidthList = std::move(cidWidths);
    record->AscentHeight = ascent;
    record->DescentDepth = descent;
    record->FontBox = box;
    record->FirstCode = firstCode;
    record->LastCode = lastCode;
    record->FOwnedCIDMap = std::move(ownedCIDMap);
    record->CIDMap = cidMap;
    // CIDMap may instead point at a table from GetCIDToUnicodeMap, which the record does not own;
    // this flag tells the two apart.
    record->OwnsCIDMap = record->FOwnedCIDMap != nullptr;
    record->EmbeddedCMap = embeddedCMap;
    record->IdentityCollection = identityCollection;
    record->CMapIndex = cmapIndex;
    record->EncodingName = encodingName;
    record->CollectionName = collectionName;
    // Only a descendant gets the collection's CID-to-Unicode table, by the same code page choice
    // as ChooseCIDCollection.
    if (Parent != nullptr) {  // the descendant of a Type0 font
      int32_t codePage = 0;
      CIDCollectionCharset(encodingName, collectionName, codePage);
      record->CollectionUnicode = codePage != 0 ? GetCIDToUnicodeMap(codePage) : nullptr;
    }
    record->PanoseText = panose;
    record->Embedded = embedded;
    record->SubsetName = subsetName;
    record->SubtypeName = subtype;
    // A Type0 font whose descendant could not be loaded draws nothing.
    record->Composite = type0;
    record->IndexCIDWidths();
  }
  // A font object that is not a dictionary gets no Unicode texts.
  if (D == nullptr)
    return;

  // 10. Unicode texts.
  std::string toUnicodeText;
  bool toUnicodeIsName = false;
  TPDFObject* toUnicode = value(D, "ToUnicode");
  if (PDFObjectAs<TPDFStream>(toUnicode)) {
    decode(D, "ToUnicode", toUnicodeText);
  } else if (const auto* n = PDFObjectAs<TPDFName>(toUnicode)) {
    toUnicodeText = std::string(n->GetValue());
    toUnicodeIsName = true;
  }
  const bool hasText = toUnicode != nullptr && (PDFObjectAs<TPDFStream>(toUnicode) || toUnicodeIsName);
  // Each code gets the single UTF-16 unit its glyph name maps to; a key "U+0041" gives "A". A code
  // whose unit is still 0 takes the glyph name's text when that is not empty. Otherwise it keeps a
  // one-unit string holding 0, not an empty string.
  auto glyphNameTexts = [](const TGlyphNameArray& names, std::array<std::u16string, 256>& out) {
    std::array<char16_t, 256> units{};
    GlyphNamesToUnicode(names, units);
    for (size_t i = 0; i < 256; ++i) {
      // "U+XXXX" keys (the Symbol font's) carry their value themselves.
      uint32_t u = 0;
      if (units[i] == 0 && StartsWith(names[i], "U+") &&
          ParseGlyphKeyHex(std::string_view(names[i]).substr(2), u) && u <= 0xFFFF)
        units[i] = static_cast<char16_t>(u);
      out[i] = std::u16string(1, units[i]);
      if (units[i] == 0)
        if (std::u16string text = GlyphNameText(names[i]); !text.empty()) out[i] = std::move(text);
    }
  };
  // Type0 fonts and symbolic TrueType fonts take this path.
  if (compositeUnicode) {
    if (hasText) {
      // A /ToUnicode name gives an identity CMap. Its text has no codespace, so it yields no
      // ranges and the glyph-name texts stay.
      if (toUnicodeIsName) {
        record->ToUnicodeCMap = std::make_unique<TOrvantaPDFLibraryCMap>();
        record->ToUnicodeCMap->SetIdentity();
      } else {
        record->ToUnicodeCMap = ParseCMap("", toUnicodeText);
      }
      bool oneByte = false;
      record->ToUnicodeRanges = ReadToUnicodeRanges(toUnicodeText, oneByte);
      // A one-byte flag already set from a Type0 font's CMap is kept.
      if (!record->OneByteCodes)
        record->OneByteCodes = oneByte;
      glyphNameTexts(record->GlyphKeys, record->Unicodes);
      // The ranges replace the glyph-name texts of the codes they cover; when ranges overlap, the
      // last one read decides.
      record->Unicodes = RangesToUnicodes(record->ToUnicodeRanges, record->Unicodes);
    } else if (savedDifferences != nullptr) {
      TGlyphNameArray names;
      BuildStandardEncoding(baseEncoding, names);
      ApplyDifferences(names, savedDifferences);
      glyphNameTexts(names, record->Unicodes);
    } else if (!type0) {
      glyphNameTexts(keys, record->Unicodes);
    }
  } else if (hasText) {
    record->ToUnicodeCMap = ParseCMap("", toUnicodeText);
    bool oneByte = false;
    record->ToUnicodeRanges = ReadToUnicodeRanges(toUnicodeText, oneByte);
    record->OneByteCodes = oneByte;
    glyphNameTexts(record->GlyphKeys, record->Unicodes);
    record->Unicodes = RangesToUnicodes(record->ToUnicodeRanges, record->Unicodes);
  } else {
    glyphNameTexts(record->GlyphKeys, record->Unicodes);
  }

  // Switches for text showing.
  record->SpaceIsWordSpace = record->OneByteCodes;
  // The glyph map is used only for an embedded font with a /CIDToGIDMap stream of its own.
  record->GlyphMapEnabled = record->GlyphMapUsable = record->OwnsCIDMap && record->Embedded;
  record->StandardOrdering = record->IdentityCollection;
  record->ToUnicodeOff = record->Embedded;
}
