// SPDX-License-Identifier: Apache-2.0
// Loading one font: a PDF font dictionary becomes one record with its widths,
// glyph keys, Unicode texts, CMap references and glyph rasteriser (the
// embedded program, an installed font, a substitute, or none).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/Encoding.h"
#include "core/Flate.h"
#include "core/Objects.h"
#include "fonts/FontCollection.h"
#include "fonts/FontHostRasterizer.h"
#include "fonts/SharedFontPrograms.h"
#include "fonts/TrueTypeRasterizer.h"
#include "fonts/Type1Decoder.h"
#include "fonts/Type3Rasterizer.h"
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

// A CFF program (header major version 1, a header of at least 4 bytes) or
// an OpenType file with CFF outlines, as against a Type 1 program.
bool IsCFFProgram(std::string_view data) {
  if (data.starts_with("OTTO"))
    return true;
  return data.size() >= 4 && data[0] == 1 && data[1] == 0 && static_cast<uint8_t>(data[2]) >= 4;
}

// A descriptor's ascent or descent: the integer value, or for a value of
// magnitude 1 or less (a fraction of the em) that value times 1000.
double DescriptorMetric(const TPDFNumeric* n) {
  if (n == nullptr)
    return 0;
  const double v = n->GetValue();
  if (std::fabs(v) <= 1)
    return v * 1000;
  return n->GetInteger();
}

}  // namespace

std::unique_ptr<TCIDWidthTable> TPDFFontCollection::ReadCIDWidths(const TPDFArray* W, int32_t DefaultWidth,
                                                                  const TResolveEvent& Resolve) {
  auto list = std::make_unique<TCIDWidthTable>();
  list->SetDefault(DefaultWidth);
  if (W == nullptr)
    return list;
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
      const int64_t from = std::max<int64_t>(c, 0);
      const int64_t to = std::min<int64_t>(last->GetInteger(), kMaxCID);
      if (to >= from)
        list->ReserveUpTo(std::min(to, from + budget - 1));
      for (int64_t cid = from; cid <= to && budget > 0; ++cid, --budget)
        list->Add(cid, width);
      p += 3;
    } else if (const auto* widths = PDFObjectAs<TPDFArray>(next)) {
      const int32_t n = widths->GetCount();
      list->ReserveUpTo(std::min<int64_t>(c + n - 1, kMaxCID));
      for (int32_t j = 0; j < n && budget > 0; ++j) {
        const auto* w = PDFObjectAs<TPDFNumeric>(item(widths, j));
        const int64_t cid = c + j;
        if (w == nullptr || cid < 0 || cid > kMaxCID)
          continue;
        list->Add(cid, w->GetInteger());
        --budget;
      }
      p += 2;
    } else {
      break;
    }
  }
  return list;
}

std::unique_ptr<TCIDWidthTable> TPDFFontCollection::ReadPackedCIDWidths(std::string_view Packed, int32_t DefaultWidth) {
  // Blocks of 513 bytes: the high byte of the codes, then 256 big-endian
  // widths for the low bytes 0..255; a width of 0 means no entry.
  auto list = std::make_unique<TCIDWidthTable>();
  list->SetDefault(DefaultWidth);
  const std::string data = DecompressString(std::string(Packed));
  for (size_t block = 0; block + 513 <= data.size(); block += 513) {
    const int32_t high = static_cast<uint8_t>(data[block]);
    for (int32_t low = 0; low < 256; ++low) {
      const size_t at = block + 1 + static_cast<size_t>(low) * 2;
      const int32_t width = static_cast<uint8_t>(data[at]) << 8 | static_cast<uint8_t>(data[at + 1]);
      if (width != 0)
        list->Add(high * 256 + low, width);
    }
  }
  return list;
}

int32_t TPDFFontCollection::ChooseCIDCollection(const std::string& CMapName, const std::string& CollectionName,
                                                int32_t& CMapIndex, TWordPairList*& CIDToUnicode) {
  if (!CMapName.empty())
    CMapIndex = LoadPredefinedCMap(CMapName);
  int32_t codePage = 0;
  const int32_t charset = CIDCollectionCharset(CMapName, CollectionName, codePage);
  if (codePage != 0)
    CIDToUnicode = GetCIDToUnicodeMap(codePage);
  return charset;
}

// One font dictionary on its way to a record. The steps run in the order of
// Run(); each reads the dictionary keys of one concern and fills the working
// values the record is made of at the end.
class TPDFFontLoader {
 public:
  TPDFFontLoader(TPDFFontCollection& Owner, TPDFObject* fontObject, TPDFDictionary* parent)
      : C(Owner), FontObject(fontObject), Parent(parent) {
    BuildStandardEncoding(kStandardEncoding, keys);
  }
  void Run();

 private:
  // --- Reading the dictionaries ---------------------------------------------
  // References are followed through the collection (and its hook).
  TPDFObject* Value(const TPDFDictionary* d, std::string_view key) const {
    return d ? C.ResolveObject(d->GetValue(key)) : nullptr;
  }
  auto Resolver() const {
    return [this](TPDFObject* o) { return C.ResolveObject(o); };
  }
  const TPDFNumeric* Number(const TPDFDictionary* d, std::string_view key) const {
    return PDFEntry<TPDFNumeric>(d, key, Resolver());
  }
  std::string NameOf(const TPDFDictionary* d, std::string_view key) const {
    return std::string(PDFNameEntry(d, key, Resolver()));
  }
  TPDFStream* Decode(const TPDFDictionary* d, std::string_view key, std::string& out) const;
  void ReadBox(const TPDFDictionary* d);
  std::unique_ptr<TPDFType1Decoder> NewType1Decoder() const {
    auto decoder = std::make_unique<TPDFType1Decoder>();
    decoder->OnResolveObject = C.OnResolve;
    return decoder;
  }
  // An installed face whose data holds CFF outlines is drawn by the CFF
  // reader rather than the TrueType rasteriser that fetched the data.
  std::unique_ptr<TPDFType1Decoder> CFFDecoderOf(TPDFTrueTypeRasterizer2& tt) const {
    auto decoder = NewType1Decoder();
    decoder->LoadSharedCFF(tt.SystemFontData.Holder, tt.SystemFontData.Bytes);
    tt.SystemFontData = {};
    return decoder;
  }
  // An installed face that is a Type 1 program (a .pfb file) is drawn by the
  // Type 1 reader; a program it cannot read leaves the TrueType rasteriser,
  // which draws nothing.
  std::shared_ptr<TPDFFontRasterizer> Type1DecoderOf(std::shared_ptr<TPDFTrueTypeRasterizer2> tt) const {
    auto decoder = std::make_shared<TPDFType1Decoder>();
    const bool readable =
        decoder->LoadFromString(std::string(tt->SystemFontData.Bytes)) && decoder->ReadFontInfo() &&
        decoder->ReadCharStrings();
    tt->SystemFontData = {};
    if (!readable)
      return tt;
    return decoder;
  }
  // The collection's rasteriser of an installed face, read on its first use.
  std::shared_ptr<TPDFFontRasterizer> InstalledFace(const TFont& face, bool dingbats) const {
    return C.InstalledFaceRasterizer(face, dingbats, [&]() -> std::shared_ptr<TPDFFontRasterizer> {
      auto tt = std::make_shared<TPDFTrueTypeRasterizer2>();
      tt->DingbatsFont = dingbats;
      tt->HolderFont() = face;
      tt->LoadSystemFontData();
      if (tt->SystemDataIsCFF)
        return CFFDecoderOf(*tt);
      if (tt->SystemDataIsType1)
        return Type1DecoderOf(tt);
      return tt;
    });
  }
  std::unique_ptr<TPDFType1Decoder> ReadType1Program(TPDFStream* stream, const std::string& data) const;
  // The program of the descriptor's stream under key as make reads it; in a
  // page run whose threads share programs, the one the first thread read
  // (variant tells apart what else the rasteriser depends on).
  TSharedFontProgram SharedProgram(std::string_view key, int32_t variant,
                                   const std::function<TSharedFontProgram()>& make) const;
  void SubstituteCID(bool trueTypeFamily);
  void SubstituteIdentity(const std::string& baseFont);

  // --- The steps, in the order Run() takes them -----------------------------
  void ReadCommonKeys();
  void ReadCIDKeys();
  void LoadType1Family();
  void LoadStandardFont();
  void LoadTrueTypeFamily();
  void LoadType3();
  bool IsGBKTextFont() const;
  void LoadGBKTextFont();
  void LoadDescendant();
  void LoadFallback();
  void ApplyStandardWidths();
  void ReadSimpleWidths();
  void ReadCIDMetrics();
  TPDFFontCollectionData* StoreRecord(size_t RecordsBefore);
  void ReadUnicodeTexts(TPDFFontCollectionData& record) const;

  TPDFFontCollection& C;
  TPDFObject* const FontObject;
  TPDFDictionary* const Parent;
  TPDFDictionary* D = nullptr;   // the font dictionary
  TPDFDictionary* FD = nullptr;  // its descriptor

  // Working values in their starting state.
  std::string name = "Arial";
  std::string readName;  // /BaseFont as the file gives it
  TGlyphNameArray keys;
  int baseEncoding = kStandardEncoding;
  std::string baseEncodingName;
  const TPDFArray* differences = nullptr;
  const TPDFArray* savedDifferences = nullptr;
  TGlyphWidthArray widths{};
  double missingWidth = 0;
  int32_t dw2Y = 880, dw2W = -1000;
  int32_t cmapIndex = -1;
  int32_t flags = 0;
  int32_t standardIndex = 0;
  std::shared_ptr<TPDFFontRasterizer> rasterizer;
  TPDFType3Rasterizer* type3 = nullptr;  // the rasteriser, when it is a Type 3 one
  std::unique_ptr<TCIDWidthTable> cidWidths;
  TWordPairList* cidMap = nullptr;
  std::unique_ptr<TWordPairList> ownedCIDMap;
  double ascent = 0, descent = 0;
  TFontBoxRect box;
  int32_t firstCode = 0, lastCode = 0;
  std::string encodingName, collectionName, panose, subtype;
  bool embedded = false, subsetName = false, embeddedCMap = false, identityCollection = false;
  bool compositeUnicode = false;
  bool cidFont = false, type0 = false;
  bool gbkText = false;  // a simple font read as GBK-EUC-H over Adobe-GB1
  // The embedded TrueType program, for widths when /Widths is missing.
  TPDFTrueTypeRasterizer2* embeddedTrueType = nullptr;
  // The Type 1 program (embedded, or the installed face drawn instead), for
  // widths when /Widths is missing.
  TPDFType1Decoder* embeddedType1 = nullptr;
};

// Decodes a stream, between the load events when it was reached through a
// reference.
TPDFStream* TPDFFontLoader::Decode(const TPDFDictionary* d, std::string_view key, std::string& out) const {
  out.clear();
  TPDFObject* raw = d ? d->GetValue(key) : nullptr;
  auto* stream = PDFObjectAs<TPDFStream>(C.ResolveObject(raw));
  if (stream == nullptr)
    return nullptr;
  auto* ref = PDFObjectAs<TPDFIndRef>(raw);
  if (ref && C.OnBeforeLoad)
    C.OnBeforeLoad(stream, ref);
  // A font program's lengths give its decoded size: the room is reserved once
  // instead of grown while it inflates. Beyond sixteen times the stored bytes
  // (font programs inflate by two to four) the lengths are not believed.
  int64_t programLength = 0;
  for (const char* length : {"Length1", "Length2", "Length3"})
    if (const TPDFNumeric* n = Number(stream->Dictionary, length); n && n->GetValue() > 0)
      programLength += std::min<int64_t>(n->GetInteger(), INT32_MAX);
  const int64_t believable = static_cast<int64_t>(stream->RawData().size()) * 16 + 65536;
  if (programLength > 0)
    out.reserve(static_cast<size_t>(std::min<int64_t>({programLength, believable,
                                                        static_cast<int64_t>(DecodedStreamLimit())})));
  stream->Decode(out, Resolver());
  if (ref && C.OnAfterLoad)
    C.OnAfterLoad(stream, ref);
  return stream;
}

void TPDFFontLoader::ReadBox(const TPDFDictionary* d) {
  const auto* a = PDFEntry<TPDFArray>(d, "FontBBox", Resolver());
  if (a == nullptr || a->GetCount() != 4)
    return;
  int32_t v[4];
  for (int32_t i = 0; i < 4; ++i) {
    const auto* n = PDFObjectAs<TPDFNumeric>(C.ResolveObject(a->GetItem(i)));
    v[i] = n ? n->GetInteger() : 0;
  }
  box.Left = v[0];
  box.Bottom = v[1];
  box.Right = v[2];
  box.Top = v[3];
}

// A CID font without a program: an installed CJK face (or a Latin face for
// Adobe-Identity fonts) by its name, family and flags.
void TPDFFontLoader::SubstituteCID(bool trueTypeFamily) {
  bool forceShiftJIS = false;
  const std::string face = TPDFFontCollection::ChooseCIDFace(name, trueTypeFamily, flags, panose, forceShiftJIS);
  int32_t charset = C.ChooseCIDCollection(encodingName, collectionName, cmapIndex, cidMap);
  if (forceShiftJIS)
    charset = SHIFTJIS_CHARSET;
  std::unique_ptr<TPDFFontRasterizer> substitute;
  TPDFFontCollection::SubstituteWindowsFont(substitute, name, flags, encodingName, charset, face);
  rasterizer = std::move(substitute);
}

void TPDFFontLoader::SubstituteIdentity(const std::string& baseFont) {
  identityCollection = true;
  if (name == "CourierStd-Bold")
    name = "Courier,Bold";
  else if (name == "CourierStd-BoldOblique")
    name = "Courier,BoldItalic";
  else if (name == "CourierStd-Oblique")
    name = "Courier,Italic";
  else if (name == "CourierStd")
    name = "Courier";
  if (!baseFont.empty()) {
    std::string bare = baseFont;
    if (bare.size() > 7 && bare[6] == '+')
      bare.erase(0, 7);
    if (StartsWith(bare, "DFKaiShu"))
      name = "DFKai-SB";
  }
  const int32_t charset = C.ChooseCIDCollection(encodingName, collectionName, cmapIndex, cidMap);
  std::unique_ptr<TPDFFontRasterizer> substitute;
  TPDFFontCollection::SubstituteWindowsFont(substitute, name, flags, encodingName, charset, name);
  rasterizer = std::move(substitute);
}

void TPDFFontLoader::Run() {
  D = PDFObjectAs<TPDFDictionary>(C.ResolveObject(FontObject));
  const size_t recordsBefore = C.Fonts.size();
  if (D != nullptr) {
    ReadCommonKeys();
    if (cidFont)
      ReadCIDKeys();
    if (IsGBKTextFont()) {
      LoadGBKTextFont();
    } else if (subtype == "Type1" || subtype == "MMType1" || subtype == "CIDFontType0") {
      if (FD != nullptr)
        LoadType1Family();
      else
        LoadStandardFont();
    } else if (subtype == "TrueType" || subtype == "CIDFontType2") {
      if (FD != nullptr)
        LoadTrueTypeFamily();
    } else if (subtype == "Type3") {
      LoadType3();
    } else if (subtype == "Type0") {
      LoadDescendant();
    }
    LoadFallback();
    if (differences != nullptr)
      ApplyDifferences(keys, differences);
    ApplyStandardWidths();
    if (gbkText)
      ;  // its widths are made with its codes
    else if (!cidFont)
      ReadSimpleWidths();
    else
      ReadCIDMetrics();
  }
  TPDFFontCollectionData* record = StoreRecord(recordsBefore);
  if (D == nullptr)
    return;
  if (gbkText) {
    record->Composite = true;
    record->CollectionUnicode = GetCIDToUnicodeMap(936);
  }
  ReadUnicodeTexts(*record);
  // Switches for text showing.
  record->SpaceIsWordSpace = record->OneByteCodes;
  record->GlyphMapEnabled = record->GlyphMapUsable = record->OwnsCIDMap && record->Embedded;
  record->StandardOrdering = record->IdentityCollection;
  record->ToUnicodeOff = record->Embedded;
}

// Keys every font has: descriptor, missing width, name, encoding, box and
// subtype.
void TPDFFontLoader::ReadCommonKeys() {
  FD = PDFEntry<TPDFDictionary>(D, "FontDescriptor", Resolver());
  if (const auto* mw = Number(FD, "MissingWidth"))
    missingWidth = mw->GetValue();
  widths.fill(missingWidth);
  if (const auto* base = PDFEntry<TPDFName>(D, "BaseFont", Resolver())) {
    name = std::string(base->GetValue());
    subsetName = name.size() > 7 && name[6] == '+';
  }
  readName = NameOf(D, "BaseFont");
  auto baseEncodingOf = [](const std::string& n) {
    if (n == "MacRomanEncoding")
      return int(kMacRomanEncoding);
    if (n == "WinAnsiEncoding")
      return int(kWinAnsiEncoding);
    if (n == "PDFDocEncoding")
      return int(kPDFDocEncoding);
    if (n == "MacExpertEncoding")
      return int(kMacExpertEncoding);
    return int(kStandardEncoding);
  };
  TPDFObject* encoding = Value(D, "Encoding");
  if (const auto* en = PDFObjectAs<TPDFName>(encoding)) {
    baseEncodingName = std::string(en->GetValue());
    baseEncoding = baseEncodingOf(baseEncodingName);
  } else if (const auto* ed = PDFObjectAs<TPDFDictionary>(encoding)) {
    baseEncodingName = NameOf(ed, "BaseEncoding");
    baseEncoding = baseEncodingOf(baseEncodingName);
    differences = PDFEntry<TPDFArray>(ed, "Differences", Resolver());
  }
  BuildStandardEncoding(baseEncoding, keys);
  ReadBox(D);
  subtype = NameOf(D, "Subtype");
  cidFont = subtype == "CIDFontType0" || subtype == "CIDFontType2";
}

// A CID descendant: its collection, the encoding CMap of its Type0 parent
// (named or embedded) and its panose bytes.
void TPDFFontLoader::ReadCIDKeys() {
  if (const auto* info = PDFEntry<TPDFDictionary>(D, "CIDSystemInfo", Resolver())) {
    auto text = [&](std::string_view key) -> std::string {
      const auto* s = PDFEntry<TPDFString>(info, key, Resolver());
      return s ? std::string(s->GetValue()) : std::string();
    };
    const auto* supplement = Number(info, "Supplement");
    collectionName = text("Registry") + "-" + text("Ordering") + "-" +
                     (supplement ? std::to_string(supplement->GetInteger()) : std::string());
  }
  TPDFObject* parentEncoding = Value(Parent, "Encoding");
  if (const auto* en = PDFObjectAs<TPDFName>(parentEncoding)) {
    encodingName = std::string(en->GetValue());
  } else if (PDFObjectAs<TPDFStream>(parentEncoding)) {
    std::string text;
    TPDFStream* stream = Decode(Parent, "Encoding", text);
    const std::string cmapName = NameOf(stream->Dictionary, "CMapName");
    const int32_t index = C.LoadCMapFromText(cmapName, text);
    embeddedCMap = true;
    // An embedded CMap may build on a predefined one.
    TCMap& cmap = *C.CMaps[static_cast<size_t>(index)];
    if (cmap.ParentCMapIndex < 0 && !cmap.ParentCMapName.empty() && cmap.ParentCMapName != cmapName) {
      const std::string parentName = cmap.ParentCMapName;
      const int32_t parent = C.LoadPredefinedCMap(parentName);
      C.CMaps[static_cast<size_t>(index)]->ParentCMapIndex = parent;
    }
    if (cmapName.empty())
      cmapIndex = index;  // no name to find it by: use it directly
    else
      encodingName = cmapName;
  }
  if (!encodingName.empty())
    cmapIndex = C.LoadPredefinedCMap(encodingName);
  if (const auto* style = PDFEntry<TPDFDictionary>(FD, "Style", Resolver()))
    if (const auto* p = PDFEntry<TPDFString>(style, "Panose", Resolver()))
      panose = std::string(p->GetValue());
}

// A /FontFile Type 1 program, null when its charstrings cannot be read.
std::unique_ptr<TPDFType1Decoder> TPDFFontLoader::ReadType1Program(TPDFStream* stream, const std::string& data) const {
  auto decoder = NewType1Decoder();
  decoder->LoadFontFile(stream, data);
  decoder->ReadFontInfo();
  if (decoder->ReadCharStrings())
    return decoder;
  // Length1 and Length2 are often wrong: the program itself says where its
  // clear text ends ("eexec").
  decoder = NewType1Decoder();
  if (decoder->LoadFromString(data) && decoder->ReadFontInfo() && decoder->ReadCharStrings())
    return decoder;
  return nullptr;
}

TSharedFontProgram TPDFFontLoader::SharedProgram(std::string_view key, int32_t variant,
                                                 const std::function<TSharedFontProgram()>& make) const {
  const auto* ref = PDFObjectAs<TPDFIndRef>(FD->GetValue(key));
  if (!C.SharedPrograms || ref == nullptr)
    return make();
  return C.SharedPrograms->FindOrMake({ref->TargetNumber, ref->TargetGeneration, variant, {}}, make);
}

// Type 1, multiple master and CID Type 0 fonts with a descriptor: the
// embedded Type 1 (/FontFile) or CFF (/FontFile3) program, else a
// substitute.
void TPDFFontLoader::LoadType1Family() {
  ascent = DescriptorMetric(Number(FD, "Ascent"));
  descent = DescriptorMetric(Number(FD, "Descent"));
  ReadBox(FD);
  if (const auto* f = Number(FD, "Flags"))
    flags = f->GetInteger();
  // The program's own encoding serves a font that names none.
  auto take = [&](const TSharedFontProgram& program) {
    auto* decoder = static_cast<TPDFType1Decoder*>(program.Rasterizer.get());
    if (decoder == nullptr)
      return;
    if (baseEncodingName.empty())
      decoder->GetEncoding(keys);
    rasterizer = program.Rasterizer;
  };
  // Outcome 1: a Type 1 program, whose glyphs give widths.
  if (PDFEntry<TPDFStream>(FD, "FontFile", Resolver())) {
    embedded = true;
    if (C.LoadGlyphs) {
      const TSharedFontProgram program = SharedProgram("FontFile", 0, [&] {
        TSharedFontProgram made;
        std::string data;
        TPDFStream* stream = Decode(FD, "FontFile", data);
        // Some writers put a CFF program (bare or in an OpenType file) under
        // /FontFile: it is read as if it were under /FontFile3.
        if (IsCFFProgram(data)) {
          auto decoder = NewType1Decoder();
          if (decoder->LoadCFF(std::move(data)))
            made.Rasterizer = std::move(decoder);
        } else if (auto decoder = ReadType1Program(stream, data)) {
          made.Rasterizer = std::move(decoder);
          made.Outcome = 1;
        }
        if (made.Rasterizer)
          made.Rasterizer->ProgramFromDocument = true;
        return made;
      });
      take(program);
      if (program.Outcome == 1)
        embeddedType1 = static_cast<TPDFType1Decoder*>(program.Rasterizer.get());
    }
  }
  if (PDFEntry<TPDFStream>(FD, "FontFile3", Resolver())) {
    embedded = true;
    // A program that cannot be read falls back to an installed font.
    take(SharedProgram("FontFile3", 1, [&] {
      TSharedFontProgram made;
      std::string data;
      Decode(FD, "FontFile3", data);
      auto decoder = NewType1Decoder();
      if (decoder->LoadCFF(std::move(data))) {
        decoder->ProgramFromDocument = true;
        made.Rasterizer = std::move(decoder);
      }
      return made;
    }));
  }
  if (!rasterizer) {
    if (!encodingName.empty())
      SubstituteCID(false);
    if (subtype == "CIDFontType0" && collectionName == "Adobe-Identity-0")
      SubstituteIdentity(std::string());
  }
}

// A Type 1 font without a descriptor: one of the fourteen standard fonts
// (by its name), drawn with an installed face or the built-in dingbats.
void TPDFFontLoader::LoadStandardFont() {
  name = WithoutMT(name);
  standardIndex = StandardFontIndex(name);
  if (standardIndex == 0)
    return;
  const TStandardFontRow& row = StandardFontTable[static_cast<size_t>(standardIndex - 1)];
  ascent = row.Ascent;
  descent = row.Descent;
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
  if (!C.LoadGlyphs)
    return;
  if (standardIndex == 14) {
    name = "ORVDingbats";
    auto tt = std::make_unique<TPDFTrueTypeRasterizer2>();
    std::string font;
    LoadDingbatsFontData(font);
    tt->TableParser.LoadFromOwnedString(std::move(font));
    rasterizer = std::move(tt);
  } else {
    name = row.TableName;
    if (C.SystemGlyphOutlines) {
      auto simple = std::make_unique<TPDFSimpleTrueTypeRasterizer>();
      TPDFFontCollection::ChooseWindowsFont(simple->HolderFont(), name, 0);
      rasterizer = std::move(simple);
    } else {
      TFont face;
      TPDFFontCollection::ChooseWindowsFont(face, name, 0);
      // The Latin standard fonts are drawn with faces of their own
      // designs where those are installed (their widths come from the
      // standard metrics above, not from the face).
      face.StandardFont = true;
      rasterizer = InstalledFace(face, false);
    }
  }
}

// TrueType and CID TrueType fonts with a descriptor: the embedded program
// (/FontFile2, which may also hold a Type 1 or an OpenType CFF program),
// else a substitute.
void TPDFFontLoader::LoadTrueTypeFamily() {
  ascent = DescriptorMetric(Number(FD, "Ascent"));
  descent = DescriptorMetric(Number(FD, "Descent"));
  const double capHeight = DescriptorMetric(Number(FD, "CapHeight"));
  if (ascent < descent || (ascent == 0 && descent == 0)) {
    ascent = capHeight - ascent;
    descent = -descent;
  }
  if (const auto* f = Number(FD, "Flags"))
    flags = f->GetInteger();
  // Without a program (or with one damaged past reading) a CID font takes a
  // substitute here; a simple font takes one in LoadFallback.
  auto withoutProgram = [&] {
    if (C.LoadGlyphs && !encodingName.empty()) {
      SubstituteCID(true);
      if (subtype == "CIDFontType2" && collectionName == "Adobe-Identity-0")
        SubstituteIdentity(readName);
    }
  };
  if (!C.LoadGlyphs || !PDFEntry<TPDFStream>(FD, "FontFile2", Resolver())) {
    withoutProgram();
    return;
  }
  embedded = true;
  // What the stream held, the outcome of its program.
  enum : int32_t { kNoData, kType1Program, kUnusable, kOpenTypeCFF, kTrueType };
  const bool symbolic = (flags & kFontFlagSymbolic) != 0;
  // The TrueType rasteriser depends on the symbolic flag.
  const TSharedFontProgram program = SharedProgram("FontFile2", symbolic ? 3 : 2, [&] {
    TSharedFontProgram made;
    std::string data;
    Decode(FD, "FontFile2", data);
    if (data.empty()) {
      made.Outcome = kNoData;
    } else if (std::string_view(data).substr(0, 100).find("!PS-AdobeFont") != std::string_view::npos) {
      auto decoder = NewType1Decoder();
      decoder->LoadFromString(data);
      decoder->ReadFontInfo();
      decoder->ReadCharStrings();
      made.Rasterizer = std::move(decoder);
      made.Outcome = kType1Program;
    } else {
      auto tt = std::make_shared<TPDFTrueTypeRasterizer2>();
      tt->TableParser.LoadFromOwnedString(std::move(data));
      if (tt->TableParser.Unusable) {
        made.Outcome = kUnusable;
      } else if (tt->TableParser.FindTable("CFF ") >= 0) {
        std::string font = tt->TableParser.ReleaseData();
        tt.reset();
        auto decoder = NewType1Decoder();
        if (decoder->LoadCFF(std::move(font)))
          made.Rasterizer = std::move(decoder);
        made.Outcome = kOpenTypeCFF;
      } else {
        tt->SetSymbolic(flags);
        made.Rasterizer = std::move(tt);
        made.Outcome = kTrueType;
      }
    }
    if (made.Rasterizer)
      made.Rasterizer->ProgramFromDocument = true;
    return made;
  });
  switch (program.Outcome) {
    case kNoData:
      withoutProgram();
      return;
    case kType1Program:
      if (baseEncodingName.empty() || symbolic)
        static_cast<TPDFType1Decoder&>(*program.Rasterizer).GetEncoding(keys);
      rasterizer = program.Rasterizer;
      return;
    case kUnusable:
      embedded = false;
      withoutProgram();
      return;
    case kOpenTypeCFF:
      rasterizer = program.Rasterizer;
      return;
    default:
      break;
  }
  if (symbolic) {
    compositeUnicode = true;
    for (size_t i = 0; i < 256; ++i)
      keys[i] = "CID:" + std::to_string(i);
    savedDifferences = differences;
    if (!C.TextExtraction)
      differences = nullptr;
  }
  embeddedTrueType = static_cast<TPDFTrueTypeRasterizer2*>(program.Rasterizer.get());
  rasterizer = program.Rasterizer;
}

// The glyphs are the font's own procedures; the renderer runs them.
void TPDFFontLoader::LoadType3() {
  if (!C.LoadGlyphs)
    return;
  auto t3 = std::make_unique<TPDFType3Rasterizer>();
  t3->OnResolve = C.OnResolve;
  t3->OnBeforeLoad = C.OnBeforeLoad;
  t3->OnAfterLoad = C.OnAfterLoad;
  t3->LoadFromDictionary(D);
  type3 = t3.get();
  rasterizer = std::move(t3);
}

// A TrueType font that is not embedded, named in GBK bytes after one of the
// common Chinese faces, with /WinAnsiEncoding, no /ToUnicode and a /FontName
// given as a string: one producer writes its two-byte GBK text through such
// fonts, and shows it as such on the systems it was made for. Read as
// WinAnsi its text and glyphs are Latin mojibake.
bool TPDFFontLoader::IsGBKTextFont() const {
  static const char* const kNames[] = {
      "\xCB\xCE\xCC\xE5",              // Song
      "\xBA\xDA\xCC\xE5",              // Hei
      "\xBF\xAC\xCC\xE5_GB2312",       // Kai
      "\xB7\xC2\xCB\xCE_GB2312",       // FangSong
      "\xC1\xA5\xCA\xE9",              // Li
  };
  if (subtype != "TrueType" || FD == nullptr || Parent != nullptr)
    return false;
  if (std::none_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return readName == n; }))
    return false;
  return PDFObjectAs<TPDFName>(Value(D, "Encoding")) && baseEncodingName == "WinAnsiEncoding" &&
         D->GetValue("ToUnicode") == nullptr && PDFEntry<TPDFString>(FD, "FontName", Resolver()) &&
         !PDFEntry<TPDFStream>(FD, "FontFile2", Resolver());
}

// Such a font becomes a CID TrueType font without a program: its codes are
// split and taken to CIDs by GBK-EUC-H, its glyphs are an installed Chinese
// face's, and its text is the Adobe-GB1 collection's. A code advances by the
// widths the font gives its bytes, as the file's own layout expects.
void TPDFFontLoader::LoadGBKTextFont() {
  gbkText = true;
  ReadSimpleWidths();
  cidFont = true;
  subtype = "CIDFontType2";
  encodingName = "GBK-EUC-H";
  collectionName = "Adobe-GB1-2";
  name = "SimSun";
  LoadTrueTypeFamily();  // without a program: the substitute face
  cmapIndex = C.LoadPredefinedCMap(encodingName);
  // One-byte codes are ASCII, which GBK-EUC-H takes to the collection's
  // full-width forms: they read and draw as the ASCII characters.
  if (cidMap != nullptr) {
    ownedCIDMap = std::make_unique<TWordPairList>();
    for (uint32_t code = 0x21; code <= 0x7E; ++code)
      if (const int32_t cid = C.LookupCMapCode(cmapIndex, static_cast<int32_t>(code), 1); cid >= 0 && cid <= 0xFFFF)
        ownedCIDMap->Add(static_cast<uint16_t>(cid), static_cast<uint16_t>(code));
    for (uint32_t cid = 0; cid <= 0xFFFF; ++cid)
      if (const uint16_t u = cidMap->Find(static_cast<uint16_t>(cid)); cidMap->Found)
        ownedCIDMap->Add(static_cast<uint16_t>(cid), u);
    ownedCIDMap->Sort();
    cidMap = ownedCIDMap.get();
  }
  cidWidths = std::make_unique<TCIDWidthTable>();
  cidWidths->SetDefault(1000);
  if (cmapIndex < 0 || cmapIndex >= static_cast<int32_t>(C.CMaps.size()))
    return;
  const TCMap& cmap = *C.CMaps[static_cast<size_t>(cmapIndex)];
  auto codeWidth = [&](uint32_t code) {
    const double w = code <= 0xFF ? widths[code] : widths[code >> 8] + widths[code & 0xFF];
    return static_cast<int32_t>(std::lround(w));
  };
  const size_t parsed = cmap.CidRangeList.size();
  for (size_t i = 0; i < cmap.CIDRangeCount(); ++i) {
    const TCMapCIDRange r = i < parsed ? cmap.CidRangeList[i] : cmap.CompiledCIDRanges.At(i - parsed);
    if (r.High < r.Low || r.High > 0xFFFF)
      continue;
    for (uint32_t code = r.Low; code <= r.High; ++code)
      cidWidths->Add(static_cast<int64_t>(r.FirstCID) + (code - r.Low), codeWidth(code));
  }
}

// A Type0 font loads its one descendant, whose record becomes its own. A
// Type0 font inside a Type0 font is damaged: it is not followed.
void TPDFFontLoader::LoadDescendant() {
  type0 = true;
  const auto* descendants = PDFEntry<TPDFArray>(D, "DescendantFonts", Resolver());
  if (Parent == nullptr && descendants != nullptr && descendants->GetCount() == 1) {
    TPDFObject* descendant = descendants->GetItem(0);
    const auto* dd = PDFObjectAs<TPDFDictionary>(C.ResolveObject(descendant));
    if (dd != nullptr && dd != D && NameOf(dd, "Subtype") != "Type0")
      C.LoadFont(descendant, D);
  }
}

// A simple or CID font still without glyphs draws with an installed face
// chosen by its name and flags (widths from the face unless given).
void TPDFFontLoader::LoadFallback() {
  if (!C.LoadGlyphs || rasterizer || subtype == "Type0" || subtype == "Type3")
    return;
  TFont face;
  const bool dingbats = name == "ZapfDingbats";
  if (dingbats)
    face.Name = "Symbol";
  else
    TPDFFontCollection::ChooseWindowsFont(face, name, flags);
  rasterizer = InstalledFace(face, dingbats);
  auto* tt = dynamic_cast<TPDFTrueTypeRasterizer2*>(rasterizer.get());
  if (tt == nullptr) {  // the face's outlines are CFF or Type 1 charstrings
    // Without /Widths a Type 1 face advances by its glyphs' own widths.
    if (auto* type1 = dynamic_cast<TPDFType1Decoder*>(rasterizer.get()); type1 && type1->FontKind == 1)
      embeddedType1 = type1;
    return;
  }
  if (differences != nullptr) {
    ApplyDifferences(keys, differences);
    differences = nullptr;
  }
  tt->FillWidthsFromTrueType(keys, widths);
}

// The standard fonts' widths come from their built-in metrics.
void TPDFFontLoader::ApplyStandardWidths() {
  if (standardIndex == 0)
    return;
  if (standardIndex != 13) {
    GetStandardFontWidths(standardIndex, keys, widths);
    return;
  }
  // The Symbol keys are "U+" values; its widths go by glyph name.
  TGlyphNameArray names = keys;
  for (std::string& n : names)
    if (StartsWith(n, "U+")) {
      uint32_t u = 0;
      if (ParseGlyphKeyHex(std::string_view(n).substr(2), u))
        n = UnicodeToGlyphName(u);
    }
  GetStandardFontWidths(standardIndex, names, widths);
}

// /FirstChar, /LastChar and /Widths of a simple font.
void TPDFFontLoader::ReadSimpleWidths() {
  const auto* first = Number(D, "FirstChar");
  const auto* last = first ? Number(D, "LastChar") : nullptr;
  if (first && last) {
    firstCode = first->GetInteger();
    lastCode = std::min(last->GetInteger(), 255);
    if (const auto* w = PDFEntry<TPDFArray>(D, "Widths", Resolver())) {
      embeddedTrueType = nullptr;
      embeddedType1 = nullptr;
      widths.fill(missingWidth);
      const int32_t n = w->GetCount();
      for (int32_t i = 0; i < n; ++i) {
        const int64_t code = static_cast<int64_t>(firstCode) + i;
        if (code > lastCode)
          break;
        if (code < 0)
          continue;  // codes below 0 have no width slot
        const auto* v = PDFObjectAs<TPDFNumeric>(C.ResolveObject(w->GetItem(i)));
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
}

// /DW, /W and /DW2 of a CID font, and the /CIDToGIDMap of a CID TrueType
// font.
void TPDFFontLoader::ReadCIDMetrics() {
  const auto* dw = Number(D, "DW");
  const int32_t defaultWidth = dw ? dw->GetInteger() : 1000;
  if (subtype == "CIDFontType0" && StartsWith(name, "HeiseiKakuGo-W5")) {
    cidWidths = TPDFFontCollection::ReadPackedCIDWidths(PackedHeiseiKakuGoW5Widths(), defaultWidth);
  } else {
    cidWidths = TPDFFontCollection::ReadCIDWidths(PDFEntry<TPDFArray>(D, "W", Resolver()), defaultWidth, Resolver());
  }
  if (const auto* a = PDFEntry<TPDFArray>(D, "DW2", Resolver()); a && a->GetCount() == 2) {
    const auto* y = PDFObjectAs<TPDFNumeric>(C.ResolveObject(a->GetItem(0)));
    const auto* w1 = PDFObjectAs<TPDFNumeric>(C.ResolveObject(a->GetItem(1)));
    if (y && w1) {
      dw2Y = y->GetInteger();
      dw2W = w1->GetInteger();
    }
  }
  // A CID Type 0 font whose program is keyed by glyph names (a CFF font
  // without ROS, often in an OpenType file) finds its glyphs by index: a
  // /CIDToGIDMap stream takes its CIDs to those indices as for TrueType.
  const auto* cff = dynamic_cast<const TPDFType1Decoder*>(rasterizer.get());
  const bool nameKeyed = subtype == "CIDFontType0" && embedded && cff && cff->FontKind == 2 && !cff->IsCIDKeyed;
  if (subtype != "CIDFontType2" && !nameKeyed)
    return;
  TPDFObject* map = Value(D, "CIDToGIDMap");
  if (PDFObjectAs<TPDFStream>(map)) {
    std::string data;
    Decode(D, "CIDToGIDMap", data);
    ownedCIDMap = std::make_unique<TWordPairList>();
    const size_t entries = std::min(data.size() / 2, kMaxCIDToGIDEntries);
    for (size_t i = 0; i < entries; ++i)
      ownedCIDMap->Add(static_cast<uint16_t>(i), static_cast<uint16_t>(static_cast<uint8_t>(data[2 * i]) << 8 |
                                                                       static_cast<uint8_t>(data[2 * i + 1])));
    cidMap = ownedCIDMap.get();
  } else if (const auto* mapName = PDFObjectAs<TPDFName>(map); mapName && encodingName.empty() && !nameKeyed) {
    encodingName = std::string(mapName->GetValue());
  }
}

// The record: a new one, or for a Type0 font its descendant's.
TPDFFontCollectionData* TPDFFontLoader::StoreRecord(size_t RecordsBefore) {
  if (type0 && C.Fonts.size() > RecordsBefore) {
    TPDFFontCollectionData* record = C.Fonts.back().get();
    record->Composite = true;
    const int32_t index = record->CMapIndex;
    if (index >= 0 && index < static_cast<int32_t>(C.CMaps.size()) && C.CMaps[static_cast<size_t>(index)]->IsSingleByte)
      record->OneByteCodes = true;
    compositeUnicode = true;
    return record;
  }
  auto made = std::make_unique<TPDFFontCollectionData>();
  TPDFFontCollectionData* record = made.get();
  C.Fonts.push_back(std::move(made));
  if (auto* ref = PDFObjectAs<TPDFIndRef>(FontObject))
    record->ObjectNumber = ref->TargetNumber;
  record->Widths = widths;
  record->VerticalOriginY = dw2Y;
  record->VerticalAdvance = dw2W;
  record->LoadedName = name;
  record->GlyphRasterizer = std::move(rasterizer);
  if (type3 != nullptr && type3 == record->GlyphRasterizer.get())
    record->Type3Glyphs = type3;
  record->GlyphKeys = C.KeepGlyphKeys(keys);
  record->CIDWidths = std::move(cidWidths);
  record->AscentHeight = ascent;
  record->DescentDepth = descent;
  record->FontBox = box;
  record->FirstCode = firstCode;
  record->LastCode = lastCode;
  record->FOwnedCIDMap = std::move(ownedCIDMap);
  record->CIDMap = cidMap;
  record->OwnsCIDMap = record->FOwnedCIDMap != nullptr;
  record->EmbeddedCMap = embeddedCMap;
  record->IdentityCollection = identityCollection;
  record->CMapIndex = cmapIndex;
  record->EncodingName = encodingName;
  record->CollectionName = collectionName;
  if (Parent != nullptr) {  // the descendant of a Type0 font
    int32_t codePage = 0;
    TPDFFontCollection::CIDCollectionCharset(encodingName, collectionName, codePage);
    record->CollectionUnicode = codePage != 0 ? GetCIDToUnicodeMap(codePage) : nullptr;
  }
  record->PanoseText = panose;
  record->Embedded = embedded;
  record->SubsetName = subsetName;
  record->SubtypeName = subtype;
  // A Type0 font whose descendant could not be loaded draws nothing.
  record->Composite = type0;
  return record;
}

// The Unicode text of every code: from /ToUnicode (a CMap stream or a
// predefined name) over the glyph names' texts.
void TPDFFontLoader::ReadUnicodeTexts(TPDFFontCollectionData& record) const {
  std::string toUnicodeText;
  bool toUnicodeIsName = false;
  TPDFObject* toUnicode = Value(D, "ToUnicode");
  if (PDFObjectAs<TPDFStream>(toUnicode)) {
    Decode(D, "ToUnicode", toUnicodeText);
  } else if (const auto* n = PDFObjectAs<TPDFName>(toUnicode)) {
    toUnicodeText = std::string(n->GetValue());
    toUnicodeIsName = true;
  }
  const bool hasText = toUnicode != nullptr && (PDFObjectAs<TPDFStream>(toUnicode) || toUnicodeIsName);
  // names: 256 glyph keys by code (an array or a record's key table).
  auto glyphNameTexts = [](const auto& names, std::array<std::u16string, 256>& out) {
    std::array<char16_t, 256> units{};
    for (size_t i = 0; i < 256; ++i)
      units[i] = static_cast<char16_t>(GlyphNameToUnicode(names[i]));
    for (size_t i = 0; i < 256; ++i) {
      // "U+XXXX" keys (the Symbol font's) carry their value themselves.
      uint32_t u = 0;
      if (units[i] == 0 && StartsWith(names[i], "U+") && ParseGlyphKeyHex(std::string_view(names[i]).substr(2), u) &&
          u <= 0xFFFF)
        units[i] = static_cast<char16_t>(u);
      out[i] = std::u16string(1, units[i]);
      if (units[i] == 0)
        if (std::u16string text = GlyphNameText(names[i]); !text.empty()) out[i] = std::move(text);
    }
  };
  std::array<std::u16string, 256> texts;
  if (compositeUnicode) {
    if (hasText) {
      if (toUnicodeIsName) {
        record.ToUnicodeCMap = std::make_unique<TCMap>();
        record.ToUnicodeCMap->SetIdentity();
      } else {
        record.ToUnicodeCMap = ParseCMap("", toUnicodeText);
        // A map that builds on a collection's UCS2 map lists only what it
        // changes; the collection's table gives the rest.
        const std::string parent = record.ToUnicodeCMap ? record.ToUnicodeCMap->ParentCMapName : std::string();
        int32_t codePage = 0;
        if (parent.size() > 5 && parent.compare(parent.size() - 5, 5, "-UCS2") == 0)
          TPDFFontCollection::CIDCollectionCharset("Identity-H", parent, codePage);
        record.ToUnicodeCollection = codePage != 0 ? GetCIDToUnicodeMap(codePage) : nullptr;
      }
      bool oneByte = false;
      record.ToUnicodeRanges = TPDFFontCollection::ReadToUnicodeRanges(toUnicodeText, oneByte);
      if (!record.OneByteCodes)
        record.OneByteCodes = oneByte;
      glyphNameTexts(record.GlyphKeys, texts);
      texts = TPDFFontCollection::RangesToUnicodes(record.ToUnicodeRanges, texts);
    } else if (savedDifferences != nullptr) {
      TGlyphNameArray names;
      BuildStandardEncoding(baseEncoding, names);
      ApplyDifferences(names, savedDifferences);
      glyphNameTexts(names, texts);
    } else if (!type0) {
      glyphNameTexts(keys, texts);
    } else {
      return;  // a Type0 font keeps its descendant's texts
    }
  } else if (hasText) {
    record.ToUnicodeCMap = ParseCMap("", toUnicodeText);
    bool oneByte = false;
    record.ToUnicodeRanges = TPDFFontCollection::ReadToUnicodeRanges(toUnicodeText, oneByte);
    record.OneByteCodes = oneByte;
    glyphNameTexts(record.GlyphKeys, texts);
    texts = TPDFFontCollection::RangesToUnicodes(record.ToUnicodeRanges, texts);
  } else {
    glyphNameTexts(record.GlyphKeys, texts);
  }
  record.Unicodes = TCodeTexts(texts);
}

void TPDFFontCollection::LoadFont(TPDFObject* FontObject, TPDFDictionary* Parent) {
  TPDFFontLoader(*this, FontObject, Parent).Run();
}
