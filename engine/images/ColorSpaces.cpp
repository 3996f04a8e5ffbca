// SPDX-License-Identifier: Apache-2.0
#include "images/ColorSpaces.h"

#include <algorithm>

#include "core/Objects.h"

namespace {

// Follows one level of indirect reference: a non-reference comes back as it is, and a reference
// goes through the resolver when one is set, else through the reference's own Resolve.
TPDFObject* Resolve(TPDFObject* obj, const TPDFLookupObjectEvent& resolver) {
  TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(obj);
  if (!ref) return obj;
  return resolver ? resolver(ref) : ref->Resolve();
}

// Gives an empty string for anything that is not a name object, so callers can compare against
// fixed names without a type check.
std::string NameOf(const TPDFObject* obj) {
  const TPDFName* n = PDFObjectAs<TPDFName>(obj);
  return n ? std::string(n->GetValue()) : std::string();
}

// Item 2 of a Separation or DeviceN array: a name, or an array whose first
// item is a name; an ICCBased array stands for its alternate.
std::string ReadAlternate(TPDFObject* item, const TPDFLookupObjectEvent& resolver) {
  TPDFObject* alt = Resolve(item, resolver);
  if (PDFObjectAs<TPDFName>(alt)) return NameOf(alt);
  const TPDFArray* arr = PDFObjectAs<TPDFArray>(alt);
  // An array whose first item is not a name, or any other object, gives an empty alternate. No
  // branch in SetTint or SetTints matches that, so the colour stays at its default.
  if (!arr || !PDFObjectAs<TPDFName>(arr->GetItem(0))) return {};
  std::string name = NameOf(arr->GetItem(0));
  // [/ICCBased stream] becomes the device space of the stream, e.g. N 4 gives DeviceCMYK, so the
  // CMYK branch applies. When the stream names none, the name stays ICCBased, which IsRGBAlternate
  // treats as RGB.
  if (name == "ICCBased" && arr->GetCount() > 1) {
    std::string device = ICCBasedAlternateName(Resolve(arr->GetItem(1), resolver), resolver);
    if (!device.empty()) name = device;
  }
  return name;
}

// An ICCBased name is left only when ReadAlternate could not map it to a device space, and it is
// then taken as three-component RGB.
bool IsRGBAlternate(const std::string& alt) { return alt == "DeviceRGB" || alt == "CalRGB" || alt == "ICCBased"; }
bool IsGrayAlternate(const std::string& alt) { return alt == "DeviceGray" || alt == "CalGray"; }

// The tint transform's outputs in an RGB, Lab or gray alternate: the packed
// colour and its PostScript text. False for other alternates.
// ps (the PostScript colour) is written only where it is asked for: a
// picture's samples need the colour alone.
bool ConvertNonCMYK(const std::string& alt, const TPDFDoubleArray& v, TPDFColorManager* manager, uint32_t& color,
                    std::string* ps) {
  std::string text;
  // The output count must match the alternate; e.g. three outputs with DeviceGray fall through to
  // false and leave color untouched.
  if (v.size() == 3 && IsRGBAlternate(alt)) {
    color = PackRGB(v[0], v[1], v[2]);
    if (ps)
      for (double c : v) AppendPostScriptNumber(text, c);
  } else if (v.size() == 3 && alt == "Lab") {
    TPDFRGBValue rgb;
    // Lab outputs are converted by the manager, and the PostScript text uses the converted RGB, so
    // every branch ends in setrgbcolor.
    manager->LabToRGB({v[0], v[1], v[2]}, rgb);
    color = manager->RGBToColor(rgb);
    if (ps) {
      AppendPostScriptNumber(text, rgb.R);
      AppendPostScriptNumber(text, rgb.G);
      AppendPostScriptNumber(text, rgb.B);
    }
  } else if (v.size() == 1 && IsGrayAlternate(alt)) {
    color = PackGray(v[0]);
    // Gray is written as three equal numbers so that the same setrgbcolor operator serves.
    if (ps)
      for (int i = 0; i < 3; ++i) AppendPostScriptNumber(text, v[0]);
  } else {
    return false;
  }
  if (ps) *ps = text + "setrgbcolor";
  return true;
}

}  // namespace

std::unique_ptr<TPDFFunction> ReadTintTransform(TPDFObject* item, const TPDFLookupObjectEvent& resolver,
                                                const TPDFStreamEvent& decrypt, const TPDFStreamEvent& encrypt) {
  // The reference is taken before resolving because the decrypt and encrypt events need it; a
  // stream given inline has none and is read as it is.
  TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(item);
  TPDFObject* obj = Resolve(item, resolver);
  if (TPDFStream* stream = PDFObjectAs<TPDFStream>(obj)) {
    // The stream is decrypted only while the function reads its data and is encrypted again right
    // after, so the document's copy is left encrypted.
    if (decrypt && ref) decrypt(stream, ref);
    std::unique_ptr<TPDFFunction> f = TPDFFunction::CreateFromObject(stream, resolver);
    if (encrypt && ref) encrypt(stream, ref);
    return f;
  }
  // A plain dictionary has no stream data, so no decryption is involved.
  if (PDFObjectAs<TPDFDictionary>(obj)) return TPDFFunction::CreateFromObject(obj, resolver);
  return nullptr;
}

std::string ICCBasedAlternateName(TPDFObject* obj, const TPDFLookupObjectEvent& resolver) {
  const TPDFStream* stream = PDFObjectAs<TPDFStream>(obj);
  if (!stream) return {};
  // Alternate takes precedence over N: a stream with both Alternate DeviceRGB and N 4 gives
  // DeviceRGB.
  std::string alt = NameOf(Resolve(stream->Dictionary->GetValue("Alternate"), resolver));
  if (!alt.empty()) return alt;
  if (const TPDFNumeric* n = PDFObjectAs<TPDFNumeric>(Resolve(stream->Dictionary->GetValue("N"), resolver))) {
    // Any other component count gives an empty name.
    switch (n->GetInteger()) {
      case 1: return "DeviceGray";
      case 3: return "DeviceRGB";
      case 4: return "DeviceCMYK";
    }
  }
  return {};
}

// ---------------------------------------------------------------------------
// Lab

void TPDFLabColorSpace::LoadFromArray(TPDFArray* array) {
  if (!array || array->GetCount() < 2) return;
  // Only the dictionary in item 1 is read; a missing or non-dictionary item returns without
  // touching WhitePoint or Range.
  const TPDFDictionary* dict = PDFObjectAs<TPDFDictionary>(Resolve(array->GetItem(1), OnLookupObject));
  if (!dict) return;
  // Writes out only when the array holds exactly count numbers. The values land in the local v
  // first and are copied at the end, so a wrong length or any non-number leaves out as it was.
  auto numbers = [&](const char* key, size_t count, double* out) {
    const TPDFArray* arr = PDFObjectAs<TPDFArray>(Resolve(dict->GetValue(key), OnLookupObject));
    if (!arr || arr->GetCount() != static_cast<int32_t>(count)) return;
    double v[4];
    for (int32_t i = 0; i < arr->GetCount(); ++i) {
      const TPDFNumeric* n = PDFObjectAs<TPDFNumeric>(Resolve(arr->GetItem(i), OnLookupObject));
      if (!n) return;
      v[i] = n->GetValue();
    }
    std::copy(v, v + count, out);
  };
  numbers("WhitePoint", 3, WhitePoint);
  // Range is reset before reading, so a dictionary without a valid Range gets -100..100 for both
  // a* and b*. WhitePoint instead keeps its previous value when it is absent.
  const double defaults[4] = {-100, 100, -100, 100};
  std::copy(defaults, defaults + 4, Range);
  numbers("Range", 4, Range);
}

uint32_t TPDFLabColorSpace::LabToColor(const TPDFLabValue& lab, TPDFColorManager* manager) const {
  // Without a manager the result is 0.
  if (!manager) return 0;
  // Only a TPDFSimpleColorManager is given this space's white point and ranges, and they are set
  // before every conversion because the manager may be shared with other spaces. Other managers
  // convert with their own settings.
  if (auto* simple = dynamic_cast<TPDFSimpleColorManager*>(manager)) {
    simple->SetWhitePoint(WhitePoint[0], WhitePoint[1], WhitePoint[2]);
    simple->SetLabRange(Range[0], Range[1], Range[2], Range[3]);
  }
  TPDFRGBValue rgb;
  manager->LabToRGB(lab, rgb);
  return manager->RGBToColor(rgb);
}

double TPDFLabColorSpace::DecodeAStar(int32_t sample, double maxValue) const {
  // Maps sample 0..maxValue linearly onto Range[0]..Range[1]; with the default range and maxValue
  // 255, sample 255 gives 100 and sample 0 gives -100.
  return Range[0] + (Range[1] - Range[0]) * sample / maxValue;
}

double TPDFLabColorSpace::DecodeBStar(int32_t sample, double maxValue) const {
  return Range[2] + (Range[3] - Range[2]) * sample / maxValue;
}

// ---------------------------------------------------------------------------
// Separation

void TPDFSeparationColorSpace::LoadFromArray(TPDFArray* array, const std::string& resourceName) {
  // Every field is cleared before reading, so loading a shorter array keeps no value from an
  // earlier load.
  ResourceName = resourceName;
  Alternate.clear();
  ColorantName.clear();
  TintFunction.reset();
  if (!array) return;
  const int32_t n = array->GetCount();
  // Item 0, the family name, is not checked. Each later item is read only when present, so a short
  // array leaves the missing parts empty and SetTint keeps its defaults.
  if (n > 1) ColorantName = NameOf(Resolve(array->GetItem(1), OnLookupObject));
  if (n > 2) Alternate = ReadAlternate(array->GetItem(2), OnLookupObject);
  if (n > 3) TintFunction = ReadTintTransform(array->GetItem(3), OnLookupObject, OnDecryptStream, OnEncryptStream);
}

void TPDFSeparationColorSpace::SetTint(bool noPostScript, double tint) {
  // These are the results of every early return: packed colour 0 and the text 0.5 setgray.
  Color = 0;
  PostScriptColor = "0.5 setgray";
  // Only a one-input transform is usable, and the converter is needed on both the CMYK and the
  // non-CMYK paths.
  if (!TintFunction || TintFunction->InputCount != 1 || !ColorConverter) return;
  TPDFDoubleArray& v = FTintOut;
  v.clear();
  FTintIn[0] = tint;
  const int32_t outputs = TintFunction->OutputCount;
  // Four outputs with a DeviceCMYK alternate: the displayed colour comes from the CMYK values at
  // this tint, and the CMYK and RGB fields keep these values for other readers.
  if (outputs == 4 && Alternate == "DeviceCMYK") {
    TintFunction->Evaluate(FTintIn, v);
    if (v.size() < 4) return;
    CMYK = {v[0], v[1], v[2], v[3]};
    ColorConverter->CMYKToRGB(CMYK, RGB);
    Color = ColorConverter->RGBToColor(RGB);
    if (noPostScript) return;
    // The custom colour needs the CMYK of the full colorant, so the transform runs again at tint
    // 1.0 and the real tint is written after findcmykcustomcolor. For example, tint 0.3 ends in
    // 0.3 setcustomcolor. FTintOut is overwritten here, but Color was already set.
    FTintIn[0] = 1.0;
    TintFunction->Evaluate(FTintIn, v);
    std::string text;
    for (size_t i = 0; i < 4 && i < v.size(); ++i) AppendPostScriptNumber(text, v[i]);
    text += "(" + EscapePostScriptString(ColorantName) + ") findcmykcustomcolor ";
    AppendPostScriptNumber(text, tint);
    PostScriptColor = text + "setcustomcolor";
    return;
  }
  // Other alternates need a matching output count, three for RGB or Lab and one for gray; any
  // other pairing keeps the defaults.
  if ((outputs == 3 && (IsRGBAlternate(Alternate) || Alternate == "Lab")) ||
      (outputs == 1 && IsGrayAlternate(Alternate))) {
    TintFunction->Evaluate(FTintIn, v);
    uint32_t color = 0;
    std::string ps;
    if (!ConvertNonCMYK(Alternate, v, ColorConverter, color, noPostScript ? nullptr : &ps)) return;
    Color = color;
    // RGB is rebuilt from the packed value with red in the low byte; e.g. 0x00FF8000 gives R 0, G
    // 128/255 and B 1.
    RGB = {(color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, ((color >> 16) & 0xFF) / 255.0};
    if (!noPostScript) PostScriptColor = ps;
  }
}

// ---------------------------------------------------------------------------
// DeviceN

void TPDFDeviceNColorSpace::LoadFromArray(TPDFArray* array, const std::string& resourceName) {
  // Each field is reset first, ComponentTotal included, so that a reload keeps nothing from an
  // earlier array.
  ResourceName = resourceName;
  Alternate.clear();
  ColorantNames.clear();
  TintFunction.reset();
  ComponentTotal = 0;
  if (!array) return;
  const int32_t n = array->GetCount();
  if (n > 1) {
    if (const TPDFArray* names = PDFObjectAs<TPDFArray>(Resolve(array->GetItem(1), OnLookupObject))) {
      // ComponentTotal counts every item of the names array, while ColorantNames lists only the
      // name items, which are not resolved; e.g. [/Cyan /Spot] gives 2 and "[Cyan,Spot]".
      ComponentTotal = names->GetCount();
      ColorantNames = "[";
      for (int32_t i = 0; i < names->GetCount(); ++i) {
        if (const TPDFName* name = PDFObjectAs<TPDFName>(names->GetItem(i))) {
          ColorantNames += name->GetValue();
          if (i < names->GetCount() - 1) ColorantNames += ",";
        }
      }
      ColorantNames += "]";
    }
  }
  if (n > 2) Alternate = ReadAlternate(array->GetItem(2), OnLookupObject);
  if (n > 3) TintFunction = ReadTintTransform(array->GetItem(3), OnLookupObject, OnDecryptStream, OnEncryptStream);
}

// One-component colours are looked up in the cache first. Otherwise the tint transform runs on all
// the tints and is converted as in SetTint, and the result is stored when it can be cached.
void TPDFDeviceNColorSpace::SetTints(const TPDFDeviceNColor& tints, bool noPostScript) {
  // The tints as text: the cache's key and part of the PostScript colour.
  const bool cacheable = tints.size() < 2;
  // The key text is built only when it is used: for the cache, or in the PostScript colour, where
  // it stands for the tint list.
  std::string key;
  if (cacheable || !noPostScript)
    for (double t : tints) AppendPostScriptNumber(key, t);
  if (cacheable) {
    // Linear search over the stored keys; a hit restores both Color and PostScriptColor from the
    // same index.
    auto it = std::find(CacheKeys.begin(), CacheKeys.end(), key);
    if (it != CacheKeys.end()) {
      const size_t i = it - CacheKeys.begin();
      Color = CacheColors[i];
      PostScriptColor = CachePostScript[i];
      return;
    }
  }
  Color = 0;
  PostScriptColor = "0.5 setgray";
  // The transform must take exactly as many inputs as there are tints; otherwise the defaults
  // stand, and they are cached too.
  if (TintFunction && ColorConverter && TintFunction->InputCount == static_cast<int32_t>(tints.size())) {
    const int32_t outputs = TintFunction->OutputCount;
    TPDFDoubleArray& v = FTintOut;
    v.clear();
    if (outputs == 4 && Alternate == "DeviceCMYK") {
      TintFunction->Evaluate(tints, v);
      if (v.size() >= 4) {
        TPDFRGBValue rgb;
        ColorConverter->CMYKToRGB({v[0], v[1], v[2], v[3]}, rgb);
        Color = ColorConverter->RGBToColor(rgb);
        if (!noPostScript) {
          std::string text;
          for (size_t i = 0; i < 4; ++i) AppendPostScriptNumber(text, v[i]);
          // Unlike SetTint, the CMYK values here are taken at the given tints, and the tint list
          // text follows findcmykcustomcolor.
          text += "(" + EscapePostScriptString(ColorantNames) + ") findcmykcustomcolor " + key;
          PostScriptColor = text + "setcustomcolor";
        }
      }
    } else if ((outputs == 3 && (IsRGBAlternate(Alternate) || Alternate == "Lab")) ||
               (outputs == 1 && IsGrayAlternate(Alternate))) {
      TintFunction->Evaluate(tints, v);
      std::string ps;
      if (ConvertNonCMYK(Alternate, v, ColorConverter, Color, noPostScript ? nullptr : &ps) && !noPostScript)
        PostScriptColor = ps;
    }
  }
  if (cacheable) {
    // Once the cache holds more than kCacheLimit entries it is emptied rather than trimmed. The
    // three vectors always grow together, so index i of each belongs to the same colour.
    if (CacheKeys.size() > kCacheLimit) {
      CacheKeys.clear();
      CacheColors.clear();
      CachePostScript.clear();
    }
    CacheKeys.push_back(key);
    CacheColors.push_back(Color);
    CachePostScript.push_back(noPostScript ? std::string() : PostScriptColor);
  }
}

// Keys holds kSlots slots of one byte per tint, and Tints is the buffer of doubles handed to
// SetTints, sized once for the picture.
TPDFTintByteColors::TPDFTintByteColors(TPDFDeviceNColorSpace& space, size_t tints)
    : Space(space), Width(tints), Keys(kSlots * tints), Colors(kSlots), Filled(kSlots), Tints(tints) {}

uint32_t TPDFTintByteColors::ColorOf(const uint8_t* tints) {
  // FNV-1a over the tint bytes, with the high bits folded into the low ones before masking. The
  // mask works because kSlots is a power of two: 4096 keeps the low 12 bits.
  uint32_t h = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < Width; ++i) h = (h ^ tints[i]) * 16777619u;
  const size_t slot = (h ^ (h >> 15)) & (kSlots - 1);
  uint8_t* key = Keys.data() + slot * Width;
  // Each slot holds one combination, and a different one that hashes there replaces it. Filled
  // stops a match against the zero-filled keys of unused slots.
  if (Filled[slot] && std::equal(tints, tints + Width, key)) return Colors[slot];
  // Bytes are scaled to 0..1, e.g. 255 gives 1.0. SetTints runs without PostScript and caches only
  // single tints, so for two or more tints this table is the only cache.
  for (size_t i = 0; i < Width; ++i) Tints[i] = tints[i] / 255.0;
  Space.SetTints(Tints, true);
  std::copy(tints, tints + Width, key);
  Filled[slot] = 1;
  return Colors[slot] = Space.Color;
}

// ---------------------------------------------------------------------------
// Indexed

void TPDFIndexedColorSpace::LoadFromArray(TPDFArray* array) {
  // An array of fewer than four items leaves the space untouched.
  if (!array || array->GetCount() <= 3) return;
  TPDFObject* base = Resolve(array->GetItem(1), OnLookupObject);
  TPDFArray* baseArray = PDFObjectAs<TPDFArray>(base);
  // The base is a name or an array headed by a name; otherwise BaseSpaceName keeps its old value.
  if (PDFObjectAs<TPDFName>(base)) {
    BaseSpaceName = NameOf(base);
  } else if (baseArray && PDFObjectAs<TPDFName>(baseArray->GetItem(0))) {
    BaseSpaceName = NameOf(baseArray->GetItem(0));
  }
  // MaxIndex keeps its previous value when item 2 is not a number.
  if (const TPDFNumeric* hival = PDFObjectAs<TPDFNumeric>(Resolve(array->GetItem(2), OnLookupObject)))
    MaxIndex = hival->GetInteger();
  TPDFObject* lookup = Resolve(array->GetItem(3), OnLookupObject);
  // The table is the decoded data of a stream or the bytes of a string; any other type leaves
  // LookupBytes as it was.
  if (const TPDFStream* stream = PDFObjectAs<TPDFStream>(lookup)) {
    std::string data = stream->GetDecodedData();
    LookupBytes.assign(data.begin(), data.end());
  } else if (const TPDFString* text = PDFObjectAs<TPDFString>(lookup)) {
    LookupBytes.assign(text->GetValue().begin(), text->GetValue().end());
  }

  // Bases other than the device spaces convert through their own space.
  BaseDevice.clear();
  BaseLab.reset();
  BaseSeparation.reset();
  BaseDeviceN.reset();
  // A base given by name alone needs no helper. The ICCBased, Lab, Separation and DeviceN bases
  // are read from the array.
  if (!baseArray) return;
  if (BaseSpaceName == "ICCBased" && baseArray->GetCount() > 1) {
    BaseDevice = ICCBasedAlternateName(Resolve(baseArray->GetItem(1), OnLookupObject), OnLookupObject);
  } else if (BaseSpaceName == "Lab") {
    BaseLab = std::make_unique<TPDFLabColorSpace>();
    BaseLab->OnLookupObject = OnLookupObject;
    BaseLab->LoadFromArray(baseArray);
  } else if (BaseSpaceName == "Separation") {
    // Helpers are built without a manager; LookupColor sets it before each use. The resource name
    // is left empty.
    BaseSeparation = std::make_unique<TPDFSeparationColorSpace>(nullptr);
    BaseSeparation->OnLookupObject = OnLookupObject;
    BaseSeparation->LoadFromArray(baseArray, {});
  } else if (BaseSpaceName == "DeviceN") {
    BaseDeviceN = std::make_unique<TPDFDeviceNColorSpace>(nullptr);
    BaseDeviceN->OnLookupObject = OnLookupObject;
    BaseDeviceN->LoadFromArray(baseArray, {});
  }
}

std::string TPDFIndexedColorSpace::BaseKind() const {
  // An ICCBased base goes by the device space its stream gave, and the short names G, RGB and CMYK
  // are accepted too. Lab, Separation and DeviceN count only when their helper exists, so
  // EntrySize and LookupColor can dereference it.
  const std::string& name = BaseSpaceName == "ICCBased" ? BaseDevice : BaseSpaceName;
  if (name == "DeviceGray" || name == "CalGray" || name == "G") return "DeviceGray";
  if (name == "DeviceRGB" || name == "CalRGB" || name == "RGB") return "DeviceRGB";
  if (name == "DeviceCMYK" || name == "CMYK") return "DeviceCMYK";
  if ((name == "Lab" && BaseLab) || (name == "Separation" && BaseSeparation) || (name == "DeviceN" && BaseDeviceN))
    return name;
  return {};
}

int32_t TPDFIndexedColorSpace::EntrySize() const {
  const std::string kind = BaseKind();
  if (kind == "DeviceGray" || kind == "Separation") return 1;
  if (kind == "DeviceRGB" || kind == "Lab") return 3;
  if (kind == "DeviceCMYK") return 4;
  // One byte per colorant name, clamped to 0..32.
  if (kind == "DeviceN") return std::clamp<int32_t>(BaseDeviceN->ComponentTotal, 0, 32);
  return 0;
}

uint32_t TPDFIndexedColorSpace::LookupColor(int32_t index, TPDFColorManager* manager) {
  const std::string kind = BaseKind();
  const int32_t size = EntrySize();
  // White (0xFFFFFF) when the base cannot be converted or there is no manager.
  if (size == 0 || !manager) return 0xFFFFFF;
  // Out-of-range indices are clamped; e.g. MaxIndex 15 and index 20 read entry 15, and a negative
  // MaxIndex counts as 0.
  index = std::clamp(index, 0, std::max(MaxIndex, 0));
  std::vector<double> v(size);
  for (int32_t i = 0; i < size; ++i) {
    // An entry starts at byte index * size; e.g. RGB entry 2 reads bytes 6, 7 and 8.
    const size_t at = static_cast<size_t>(index) * size + i;
    v[i] = (at < LookupBytes.size() ? LookupBytes[at] : 0) / 255.0;
  }
  if (kind == "DeviceGray") return PackGray(v[0]);
  if (kind == "DeviceRGB") return PackRGB(v[0], v[1], v[2]);
  if (kind == "DeviceCMYK") {
    TPDFRGBValue rgb;
    manager->CMYKToRGB({v[0], v[1], v[2], v[3]}, rgb);
    return manager->RGBToColor(rgb);
  }
  if (kind == "Lab") {
    const double* r = BaseLab->Range;
    // The bytes are scaled back to Lab: L* takes 0..100 and a* and b* take the base's ranges, e.g.
    // byte 255 gives L* 100 and a* Range[1].
    return BaseLab->LabToColor({v[0] * 100, r[0] + (r[1] - r[0]) * v[1], r[2] + (r[3] - r[2]) * v[2]}, manager);
  }
  if (kind == "Separation") {
    // The manager is set on the helper for each call because the helper was built with none; the
    // tint is converted without PostScript.
    BaseSeparation->ColorConverter = manager;
    BaseSeparation->SetTint(true, v[0]);
    return BaseSeparation->Color;
  }
  // Only DeviceN is left here, because every other kind of nonzero size has returned above.
  // SetTints needs v's size to equal the transform's input count.
  BaseDeviceN->ColorConverter = manager;
  BaseDeviceN->SetTints(v, true);
  return BaseDeviceN->Color;
}
