// SPDX-License-Identifier: Apache-2.0
// The image decoder's life cycle, the image dictionary with its mask
// children, the colour-space resolution, the filter chain, the accessors and
// the drawing of a decoded image.
#include "images/ImageDecoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "core/ByteFilters.h"
#include "core/Flate.h"
#include "core/Objects.h"
#include "core/Utilities.h"
#include "images/RasterShrink.h"

// Each thread gets its own set of counters, so decoders on different threads never share them. In
// this file they count decodes started in ApplyFilters, pixels merged by TMaskMerger::Row, and the
// first wrapping of a raster by the painter.
TPDFImageDecoderCounters& ImageDecoderCounters() {
  thread_local TPDFImageDecoderCounters counters;
  return counters;
}

// The state of averaging while decoding: a row shrinker from the decoded size down to the drawn
// size, plus an optional colour conversion. The conversion runs either on each decoded band before
// it is averaged or once on the averaged result, as ICCAfterAveraging says.
struct TPDFImageDecoder::TAveraging {
  TAveraging(int32_t width, int32_t height, int32_t drawnWidth, int32_t drawnHeight)
      : Shrinker(width, height, drawnWidth, drawnHeight) {}
  TRowShrinker Shrinker;
  std::function<void(TBitmap&, int32_t)> ICC;  // empty: none
  bool ICCAfterAveraging = false;
};

// By default the decoder owns a simple colour manager and ColorManager points at it until
// SetColorManager hands in another.
TPDFImageDecoder::TPDFImageDecoder()
    : FOwnColorManager(std::make_unique<TPDFSimpleColorManager>()) {
  ColorManager = FOwnColorManager.get();
}

TPDFImageDecoder::~TPDFImageDecoder() {
  // The library's image borrows the raster's rows: it goes first.
  FWrapped.reset();
}

// A null manager is ignored and the current one stays. Otherwise the owned manager is destroyed
// and the caller's is only borrowed. The DeviceN and Separation spaces receive ColorManager when
// ResolveColorSpace builds them, so the manager should be set before loading.
void TPDFImageDecoder::SetColorManager(TPDFColorManager* manager) {
  if (!manager) return;
  FOwnColorManager.reset();
  ColorManager = manager;
  OwnsColorManager = false;
}

// Anything that is not an indirect reference comes back unchanged. An OnResolve hook, when set,
// replaces the reference's own resolution.
TPDFObject* TPDFImageDecoder::ResolveObject(TPDFObject* object) {
  TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(object);
  if (!ref) return object;
  if (OnResolve) return OnResolve(ref);
  return ref->Resolve();
}

// Loading is eager: ReadImageDictionary reads the dictionary, loads the mask children and runs the
// whole filter chain and decoding before this returns. A null stream leaves everything unread.
void TPDFImageDecoder::LoadFromXObject(TPDFStream* stream) {
  ImageStream = stream;
  Structure = stream ? stream->Owner : nullptr;
  ReadImageDictionary();
}

// Kind 3 is an SMask and kind 2 a Mask stream, as ReadImageDictionary passes them. On output path
// 2 the child's Image is taken; otherwise only a finished bitmap is taken. The child's Decode goes
// along so the merger can invert its levels.
void TPDFImageDecoder::TakeChildResult(TPDFImageDecoder& child, uint8_t kind) {
  if (OutputPath == 2) {
    if (!child.Image) return;
    MaskImage = std::move(child.Image);
  } else {
    if (!child.Bitmap || !child.BitmapReady) return;
    MaskBitmap = std::move(child.Bitmap);
  }
  MaskDecode = child.Decode;
  MaskKind = kind;
}

// Missing or non-numeric Width, Height and BitsPerComponent become 0. Later stages and
// ExpectedRawSize treat 0 as unknown.
void TPDFImageDecoder::ReadImageDictionary() {
  if (!ImageStream || !ImageStream->Dictionary) return;
  TPDFDictionary* dict = ImageStream->Dictionary;
  auto resolved = [&](std::string_view key) { return ResolveObject(dict->GetValue(key)); };

  const TPDFNumeric* n = PDFObjectAs<TPDFNumeric>(resolved("Width"));
  Width = n ? n->GetInteger() : 0;
  n = PDFObjectAs<TPDFNumeric>(resolved("Height"));
  Height = n ? n->GetInteger() : 0;
  // Decode is kept as text only when it is an array. Later code only tests whether it starts with
  // "[ 1 0", meaning the samples are inverted.
  TPDFObject* v = resolved("Decode");
  Decode = PDFObjectAs<TPDFArray>(v) ? v->AsString() : std::string();
  v = resolved("DecodeParms");
  // A single parameter dictionary is wrapped as a one-item array, so ApplyFilters can always take
  // item i as the parameters of filter i.
  if (PDFObjectAs<TPDFDictionary>(v)) DecodeParms = "[ " + v->AsString() + " ]";
  else if (PDFObjectAs<TPDFArray>(v)) DecodeParms = v->AsString();
  else DecodeParms.clear();
  v = resolved("ColorSpace");
  // Resolving the colour space may also fill IndexedBase, IndexedLookup, ICCProfile or one of the
  // DeviceN, Lab and Separation spaces.
  ColorSpace = v ? ResolveColorSpace(v) : std::string();
  n = PDFObjectAs<TPDFNumeric>(resolved("BitsPerComponent"));
  BitsPerComponent = n ? n->GetInteger() : 0;
  const TPDFBoolean* imageMask = PDFObjectAs<TPDFBoolean>(dict->GetValue("ImageMask"));
  if (imageMask && imageMask->GetValue()) {
    // A stencil without BitsPerComponent gets one bit per sample.
    if (BitsPerComponent == 0) BitsPerComponent = 1;
    // Loaded as another image's mask, the stencil is read as grey, and its Decode sense is
    // swapped: a missing or [0 1] Decode becomes "[ 1 0 ]" and a [1 0] becomes empty. The merger
    // inverts on "[ 1 0", so samples that the stencil paints turn opaque.
    if (IsMask) {
      ColorSpace = "DeviceGray";
      Decode = Decode.starts_with("[ 1 0") ? std::string() : std::string("[ 1 0 ]");
    } else {
      // A stencil image of its own has MaskKind 1. This non-zero kind then skips the SMask and
      // Mask lookups below.
      MaskKind = 1;
    }
  }
  v = resolved("Filter");
  Filter = v ? v->AsString() : std::string();
  // The stream's bytes are read in place by the first filter; Data gets
  // a copy only when no filter makes one.
  Data.clear();
  FSource = ImageStream->RawData();
  FHasSource = true;
  if (const TPDFBoolean* b = PDFObjectAs<TPDFBoolean>(resolved("Interpolate")))
    Interpolate = b->GetValue();
  // SMaskInData is only recorded here.
  n = PDFObjectAs<TPDFNumeric>(resolved("SMaskInData"));
  SMaskInData = n ? n->GetInteger() : 0;

  if (!IsMask) {
    // Each child is a fresh decoder marked IsMask, so it never loads masks of its own. Only the
    // SMask child receives the resolve and load hooks. On output path 2 the child decodes to an
    // Image with the same painter.
    auto loadChild = [&](TPDFStream* stream, TPDFIndRef* ref, bool events, uint8_t kind) {
      TPDFImageDecoder child;
      child.IsMask = true;
      if (events) {
        child.OnResolve = OnResolve;
        child.OnBeforeLoad = OnBeforeLoad;
        child.OnAfterLoad = OnAfterLoad;
      }
      child.IgnoreICCProfiles = IgnoreICCProfiles;
      if (OutputPath == 2) {
        child.OutputPath = 2;
        child.Painter = Painter;
      }
      // The load hooks bracket the child's whole load, and they are called only when the child's
      // stream was reached through a reference.
      if (events && ref && OnBeforeLoad) OnBeforeLoad(stream, ref);
      child.LoadFromXObject(stream);
      if (events && ref && OnAfterLoad) OnAfterLoad(stream, ref);
      // A failed child, or one that produced nothing, leaves MaskKind at 0. A Mask entry is
      // therefore still tried after an unusable SMask.
      if (child.Failed) return;
      TakeChildResult(child, kind);
    };
    if (MaskKind == 0) {
      TPDFObject* smask = dict->GetValue("SMask");
      TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(smask);
      // A mask that refers back to the image's own stream is skipped.
      if (TPDFStream* s = PDFObjectAs<TPDFStream>(ResolveObject(smask)); s && s != ImageStream)
        loadChild(s, ref, true, 3);
    }
    if (MaskKind == 0) {
      TPDFObject* mask = resolved("Mask");
      if (TPDFStream* s = PDFObjectAs<TPDFStream>(mask); s && s != ImageStream) {
        loadChild(s, nullptr, false, 2);
      } else if (TPDFArray* a = PDFObjectAs<TPDFArray>(mask)) {
        // A colour-key Mask is an array of min and max values, two per component. Items that are
        // not numbers stay 0, and kind 4 marks it for MaskByColorKey or ColorKeyLimits.
        ColorKey.assign(size_t(std::max(0, a->GetCount())), 0.0);
        for (int32_t i = 0; i < a->GetCount(); ++i)
          if (const TPDFNumeric* k = PDFObjectAs<TPDFNumeric>(ResolveObject(a->GetItem(i))))
            ColorKey[size_t(i)] = k->GetValue();
        MaskKind = 4;
      }
    }
  }
  // The filters run last, once ColorSpace, MaskKind and the mask children are known, because the
  // Flate and codec choices depend on them.
  ApplyFilters();
}

// The result is a family name as text. A plain name is returned as written, even one that is not a
// device space. CalGray and CalRGB become their device spaces, and an unknown family gives an
// empty string.
std::string TPDFImageDecoder::ResolveColorSpace(TPDFObject* value) {
  if (const TPDFName* name = PDFObjectAs<TPDFName>(value)) return std::string(name->GetValue());
  TPDFArray* array = PDFObjectAs<TPDFArray>(value);
  if (!array || array->GetCount() < 1) return {};
  const TPDFName* familyName = PDFObjectAs<TPDFName>(array->GetItem(0));
  if (!familyName) return {};
  const std::string_view family = familyName->GetValue();
  if (family == "DeviceGray" || family == "CalGray") return "DeviceGray";
  if (family == "DeviceRGB" || family == "CalRGB") return "DeviceRGB";
  if (family == "DeviceCMYK") return "DeviceCMYK";
  // An Indexed array is [Indexed base hival lookup]; its base space, highest index and lookup
  // bytes go to their own fields.
  if (family == "Indexed") {
    // An Indexed base that is Indexed again is not allowed; it resolves to
    // nothing rather than recursing.
    TPDFObject* base = ResolveObject(array->GetItem(1));
    if (const TPDFArray* b = PDFObjectAs<TPDFArray>(base); b && b->GetCount() > 0) {
      const TPDFName* bn = PDFObjectAs<TPDFName>(b->GetItem(0));
      if (bn && bn->GetValue() == "Indexed") base = nullptr;
    }
    IndexedBase = base ? ResolveColorSpace(base) : std::string();
    const TPDFNumeric* hival = PDFObjectAs<TPDFNumeric>(ResolveObject(array->GetItem(2)));
    // Hival is -1 when missing or not a number.
    IndexedHival = hival ? hival->GetInteger() : -1;
    TPDFObject* lookup = array->GetItem(3);
    TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(lookup);
    lookup = ResolveObject(lookup);
    // The lookup table is a string or a stream. A stream is decoded through its own filters,
    // bracketed by the load hooks when it was reached by reference. Any other value leaves
    // IndexedLookup as it was.
    if (const TPDFString* s = PDFObjectAs<TPDFString>(lookup)) {
      IndexedLookup.assign(s->GetValue());
    } else if (TPDFStream* stream = PDFObjectAs<TPDFStream>(lookup)) {
      if (ref && OnBeforeLoad) OnBeforeLoad(stream, ref);
      IndexedLookup.clear();
      stream->Decode(IndexedLookup, [this](TPDFObject* o) { return ResolveObject(o); });
      if (ref && OnAfterLoad) OnAfterLoad(stream, ref);
    }
    return "Indexed";
  }
  // The profile is stored compressed. The last profile's object number and bytes are cached on
  // this decoder, so an image that uses the same profile object is not decoded again. A direct
  // stream has object number 0 and is never taken from the cache.
  if (family == "ICCBased" && array->GetCount() >= 2) {
    TPDFStream* s = PDFObjectAs<TPDFStream>(ResolveObject(array->GetItem(1)));
    if (!s) return {};
    if (s->ObjectNumber != 0 && s->ObjectNumber == ICCCacheObjectNumber && !ICCCache.empty()) {
      ICCProfile = ICCCache;
    } else {
      std::string profile;
      s->Decode(profile, [this](TPDFObject* o) { return ResolveObject(o); });
      ICCProfile = CompressString(profile);
      ICCCache = ICCProfile;
      ICCCacheObjectNumber = s->ObjectNumber;
    }
    // The returned space comes from the profile's Alternate name, or else from its component count
    // N: 1, 3 or 4 give grey, RGB or CMYK, and any other N gives an empty result.
    std::string result;
    if (const TPDFName* alt = PDFObjectAs<TPDFName>(ResolveObject(s->Dictionary->GetValue("Alternate"))))
      result = std::string(alt->GetValue());
    if (result.empty()) {
      if (const TPDFNumeric* nn = PDFObjectAs<TPDFNumeric>(ResolveObject(s->Dictionary->GetValue("N")))) {
        switch (nn->GetInteger()) {
          case 1: result = "DeviceGray"; break;
          case 3: result = "DeviceRGB"; break;
          case 4: result = "DeviceCMYK"; break;
          default: break;
        }
      }
    }
    return result;
  }
  // DeviceN, Lab and Separation spaces are built with the resolve hook and the load hooks, so
  // their tint functions and streams are read like the image's own objects.
  if (family == "DeviceN") {
    DeviceNSpace = std::make_unique<TPDFDeviceNColorSpace>(ColorManager);
    DeviceNSpace->OnLookupObject = OnResolve;
    DeviceNSpace->OnDecryptStream = OnBeforeLoad;
    DeviceNSpace->OnEncryptStream = OnAfterLoad;
    DeviceNSpace->LoadFromArray(array, std::string());
    return "DeviceN";
  }
  if (family == "Lab") {
    LabSpace = std::make_unique<TPDFLabColorSpace>();
    LabSpace->OnLookupObject = OnResolve;
    LabSpace->LoadFromArray(array);
    return "Lab";
  }
  if (family == "Separation") {
    SeparationSpace = std::make_unique<TPDFSeparationColorSpace>(ColorManager);
    SeparationSpace->OnLookupObject = OnResolve;
    SeparationSpace->OnDecryptStream = OnBeforeLoad;
    SeparationSpace->OnEncryptStream = OnAfterLoad;
    SeparationSpace->LoadFromArray(array, std::string());
    return "Separation";
  }
  // An ICCBased array without a stream item, and every other family, gives an empty string.
  return {};
}

namespace {

// key=value texts of a DecodeParms dictionary.
void CollectDecodeParms(TPDFImageDecoder& decoder, TPDFDictionary* dict, TKestrelStringList& parms) {
  // The list is cleared first, so a null dictionary leaves it empty. ApplyFilters relies on a
  // count of 0 to mean that no parameters were given. Entries without a key or a resolvable value
  // are skipped.
  parms.Clear();
  if (!dict) return;
  for (int32_t i = 0; i < dict->GetCount(); ++i) {
    const TPDFDictionaryEntry e = dict->GetEntry(i);
    if (!e.Key) continue;
    TPDFObject* value = decoder.ResolveObject(e.Value);
    if (!value) continue;
    parms.Add(std::string(e.Key->GetValue()) + "=" + value->AsString());
  }
}

// Returns def when the key is missing or its text is not an integer.
int32_t ParmInt(const TKestrelStringList& parms, const char* key, int32_t def) {
  return TextToIntDef(parms.GetValue(key), def);
}

void FillPredictorParms(const TKestrelStringList& parms, const std::string& colorSpace,
                        TPDFFlateParms& p) {
  // The defaults are the predictor defaults of PDF: no prediction, one colour, 8 bits and one
  // column.
  p.Predictor = ParmInt(parms, "Predictor", 1);
  p.Colors = ParmInt(parms, "Colors", 1);
  p.BitsPerComponent = ParmInt(parms, "BitsPerComponent", 8);
  p.Columns = ParmInt(parms, "Columns", 1);
  p.ImageFlag = false;
  p.ImageData = colorSpace;
}

}  // namespace

void TPDFImageDecoder::ApplyFilters() {
  std::string filterText = Filter;
  // A lone filter name such as " /FlateDecode " is trimmed and wrapped as "[ /FlateDecode ]", so
  // one array path serves both forms. An empty Filter becomes an empty array.
  if (filterText.find('[') == std::string::npos) {
    const size_t first = filterText.find_first_not_of(" \t\r\n");
    const size_t last = filterText.find_last_not_of(" \t\r\n");
    filterText = "[ " + (first == std::string::npos ? std::string()
                                                     : filterText.substr(first, last - first + 1)) +
                 " ]";
  }
  // The parser resolves indirect objects through the document's structure when there is one.
  Filter = filterText;
  TPDFStructure parser;
  if (Structure) parser.OnResolveIndirect = Structure->OnResolveIndirect;
  TPDFArray* filters = PDFObjectAs<TPDFArray>(parser.ParseObject(Filter));
  TPDFArray* parmsArray = DecodeParms.empty() ? nullptr : PDFObjectAs<TPDFArray>(parser.ParseObject(DecodeParms));
  TKestrelStringList codecParms;
  std::string codec;
  TPDFDictionary* codecDict = nullptr;
  TPDFIndRef* jbig2Globals = nullptr;
  if (filters) {
    const int32_t count = filters->GetCount();
    // Whether a codec filter comes after filter i: what comes out of filter i
    // is then a codec's file (a JPEG, a fax stream), not the samples whose
    // size the dictionary announces.
    auto codecFollows = [&](int32_t i) {
      for (int32_t j = i + 1; j < count; ++j)
        if (const TPDFName* next = PDFObjectAs<TPDFName>(filters->GetItem(j))) {
          const std::string_view g = next->GetValue();
          if (g == "DCTDecode" || g == "DCT" || g == "JPEGDecode" || g == "CCITTFaxDecode" || g == "CCF" ||
              g == "JBIG2Decode" || g == "JPXDecode")
            return true;
        }
      return false;
    };
    for (int32_t i = 0; i < count; ++i) {
      // The parameters are matched to filters by position; a filter past the end of DecodeParms
      // gets none.
      TPDFObject* p = parmsArray && i < parmsArray->GetCount() ? parmsArray->GetItem(i) : nullptr;
      TPDFDictionary* parms = PDFObjectAs<TPDFDictionary>(ResolveObject(p));
      const TPDFName* name = PDFObjectAs<TPDFName>(filters->GetItem(i));
      if (!name) continue;
      const std::string_view f = name->GetValue();
      // Each filter reads what the previous one left: the stream's own bytes until a filter
      // decodes, then Data.
      const std::string_view in = RawInput();
      std::string out;
      bool decoded = true;
      // The LZW codes start 9 bits wide, and EarlyChange defaults to 1. Note that Predictor
      // defaults to 0 here, so only an explicit Predictor of 1 or more takes the predictor path.
      if (f == "LZWDecode" || f == "LZW") {
        CollectDecodeParms(*this, parms, codecParms);
        TPDFLZWDecompressor lzw;
        lzw.BitOrder = 1;
        lzw.FirstCodeWidth = 9;
        lzw.EarlyChangeOn = ParmInt(codecParms, "EarlyChange", 1) == 1;
        if (ParmInt(codecParms, "Predictor", 0) < 1) {
          lzw.Decode(in, out);
        } else {
          TPDFLZWParms lp;
          FillPredictorParms(codecParms, ColorSpace, lp);
          lzw.DecodeWithParms(in, lp, out);
        }
      } else if (f == "RunLengthDecode" || f == "RL") {
        // A run-length stream has no parameters.
        DecodeRunLength(in, out);
      } else if (f == "FlateDecode" || f == "Fl") {
        CollectDecodeParms(*this, parms, codecParms);
        TPDFFlateParms fp;
        if (codecParms.GetCount() != 0) FillPredictorParms(codecParms, ColorSpace, fp);
        // The last filter, with no predictor parameters or with a PNG predictor (10 and up), no
        // codec and no colour key, is left compressed for the raw stage to inflate. For example, a
        // lone FlateDecode with Predictor 15 is deferred, while Predictor 2 goes to
        // DecodeFlatePredictor.
        if ((codecParms.GetCount() == 0 || fp.Predictor >= 10) && i == count - 1 && codec.empty() &&
            OutputPath != 2 && MaskKind != 4) {
          // The raw sample stage inflates it row by row, undoing PNG rows as
          // they come.
          FDeferredInflate = true;
          FDeferredPredictor = fp;
          decoded = false;
        } else if (codecParms.GetCount() == 0) {
          // The expected sample size bounds the output. Before a codec it is 0, since the output
          // is an encoded file whose size the dictionary does not give; ExpectedRawSize is also 0
          // when unknown.
          DecompressBuffer(in.data(), in.size(), out,
                           codecFollows(i) ? 0 : size_t(std::max<int64_t>(ExpectedRawSize(), 0)));
        } else {
          DecodeFlatePredictor(in, fp, out);
        }
      } else if (f == "ASCIIHexDecode" || f == "AHx") {
        // HexStringToBytes reads a hex string in angle brackets, so the brackets are added.
        out = HexStringToBytes(std::string("<").append(in).append(">"));
      } else if (f == "ASCII85Decode" || f == "A85") {
        DecodeASCII85(in, out);
      } else if (f == "DCTDecode" || f == "DCT" || f == "JPEGDecode") {
        // Codec filters decode nothing here: their input stays the current bytes, and the codec
        // and its parameters are remembered. A later codec in the chain replaces an earlier one.
        codec = "DCTDecode";
        codecDict = parms;
        decoded = false;
      } else if (f == "CCITTFaxDecode" || f == "CCF") {
        codec = "CCITTFaxDecode";
        codecDict = parms;
        decoded = false;
      } else if (f == "JBIG2Decode") {
        codec = "JBIG2Decode";
        // Only the reference to the globals stream is kept, for the JBIG2 stage.
        jbig2Globals = parms ? PDFObjectAs<TPDFIndRef>(parms->GetValue("JBIG2Globals")) : nullptr;
        decoded = false;
      } else if (f == "JPXDecode") {
        codec = "JPXDecode";
        codecDict = parms;
        decoded = false;
      } else {
        // An unknown filter passes its input on unchanged.
        decoded = false;
      }
      // Swapping moves the output into Data without a copy, and clearing FHasSource makes RawInput
      // read Data from now on.
      if (decoded) {
        Data.swap(out);
        FHasSource = false;
      }
    }
  }
  // Without a byte filter the stages read the stream's bytes where they are
  // (RawInput).
  CollectDecodeParms(*this, codecDict, codecParms);

  // A stage that throws (a tint function, a codec, memory) fails the image
  // instead of leaving a half-made picture behind.
  try {
    // On path 2, an empty input returns before anything is counted or marked failed. Otherwise the
    // bytes are copied to RawSamples and the source is released before the Image is decoded and
    // finished.
    if (OutputPath == 2) {
      const std::string_view input = RawInput();
      if (input.empty()) return;
      RawSamples.assign(input.begin(), input.end());
      ReleaseRawInput();
      ++ImageDecoderCounters().Decodes;
      if (codec.empty()) DecodeRawToImage();
      else if (codec == "DCTDecode") DecodeDCTToImage(codecParms);
      else if (codec == "CCITTFaxDecode") DecodeCCITTToImage(codecParms);
      else if (codec == "JPXDecode") DecodeJPXToImage();
      else if (codec == "JBIG2Decode") DecodeJBIG2ToImage(jbig2Globals);
      FinishImage();
      return;
    }
    // Every other path decodes into Bitmap.
    ++ImageDecoderCounters().Decodes;
    if (codec.empty()) DecodeRawToBitmap();
    else if (codec == "DCTDecode") DecodeDCTToBitmap();
    else if (codec == "CCITTFaxDecode") DecodeCCITTToBitmap(codecParms);
    else if (codec == "JPXDecode") DecodeJPXToBitmap();
    else if (codec == "JBIG2Decode") DecodeJBIG2ToBitmap(jbig2Globals);
  } catch (const std::exception&) {
    // Every output is dropped, so a parent decoder finds nothing to take from a failed child.
    Failed = true;
    BitmapReady = false;
    Bitmap.reset();
    MaskBitmap.reset();
    Image.reset();
    MaskImage.reset();
  }
}

bool TPDFImageDecoder::MakeStageBitmap(TBitmap& bitmap, int32_t width, int32_t height,
                                       TPixelFormat format) {
  // Sizes are checked in 64 bits before anything is allocated. For example, 100000 x 100000 gives
  // 10^10 pixels, which does not fit 32 bits.
  const int64_t pixels = int64_t(width) * height;
  const int64_t bytes = int64_t(TBitmap::StrideFor(std::max(width, 0), format)) * height;
  if (width <= 0 || height <= 0 || pixels > ImageSizeLimitPixels() || bytes > ImageSizeLimitBytes()) {
    Failed = true;
    return false;
  }
  TBitmap made(width, height, format);
  // A bitmap that came out of another size than asked counts as failed too.
  if (made.Width() != width || made.Height() != height) {
    Failed = true;
    return false;
  }
  bitmap = std::move(made);
  return true;
}

bool TPDFImageDecoder::MaskByColorKey(int32_t width, int32_t height, int32_t components, double keyScale,
                                      const std::function<const uint8_t*(int32_t)>& row) {
  // MaskKind is reset first. A key whose length is not twice the component count, such as 4 values
  // for 3 components, leaves the image unmasked but not failed.
  MaskKind = 0;
  if (components <= 0 || ColorKey.size() != size_t(2) * size_t(components)) return true;
  auto mask = std::make_unique<TBitmap>();
  if (!MakeStageBitmap(*mask, width, height, TPixelFormat::pf8bit)) return false;
  std::vector<double> low(static_cast<size_t>(components)), high(static_cast<size_t>(components));
  for (size_t c = 0; c < size_t(components); ++c) {
    // The key is scaled to the sample range. With keyScale 17, for instance, a key of 3 to 5
    // becomes 51 to 85; the low end is floored and the high end kept exact.
    low[c] = std::floor(ColorKey[2 * c] * keyScale);
    high[c] = ColorKey[2 * c + 1] * keyScale;
  }
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = row(y);
    uint8_t* out = mask->ScanLine(y);
    for (int32_t x = 0; x < width; ++x, s += components) {
      bool keyed = true;
      // A pixel is keyed out (level 0) only when every component lies inside its range; one
      // component outside keeps it opaque.
      for (size_t c = 0; c < size_t(components) && keyed; ++c) keyed = low[c] <= s[c] && s[c] <= high[c];
      out[x] = keyed ? 0 : 255;
    }
  }
  // The key becomes an ordinary soft mask of kind 2 with an empty Decode, so the merger does not
  // invert it.
  MaskBitmap = std::move(mask);
  MaskKind = 2;
  MaskDecode.clear();
  return true;
}

int64_t TPDFImageDecoder::ExpectedRawSize() const {
  if (Width <= 0 || Height <= 0 || BitsPerComponent <= 0 || BitsPerComponent > 16) return 0;
  const int64_t comps = MaskKind == 1 ? 1 : RawComponents();
  // Each row is padded to whole bytes. For example, width 10 in RGB at 8 bits gives 30 bytes a
  // row, and width 10 in 1-bit grey gives (10 + 7) / 8 = 2 bytes. A stencil counts one component,
  // and a size over the byte limit gives 0.
  const int64_t size = (int64_t(Width) * comps * BitsPerComponent + 7) / 8 * Height;
  return size <= ImageSizeLimitBytes() ? size : 0;
}

int64_t TPDFImageDecoder::GetDataSize() const {
  auto bitmapBytes = [](const std::unique_ptr<TBitmap>& b) {
    return b ? int64_t(b->Stride()) * b->Height() : int64_t(0);
  };
  // The sum covers every raster and buffer the decoder still holds: pictures, masks, drawn and
  // averaged rasters, images, encoded files, decoded bytes, raw samples and JPEG bytes.
  int64_t total = bitmapBytes(Bitmap) + bitmapBytes(MaskBitmap) + bitmapBytes(FDrawRaster) + bitmapBytes(FShrunk);
  if (Image) total += Image->GetDataSize();
  if (MaskImage) total += MaskImage->GetDataSize();
  if (EncodedData) total += EncodedData->Size();
  total += int64_t(Data.size()) + int64_t(RawSamples.size()) + int64_t(JPEGData.size());
  return total;
}

void TPDFImageDecoder::GetImageFileData(std::string& bytes) {
  // An encoded file kept by a stage is returned as it is; otherwise the bitmap is serialised.
  if (EncodedData) {
    bytes = EncodedData->Bytes();
    return;
  }
  GetBitmapBytes(bytes);
}

void TPDFImageDecoder::GetBitmapBytes(std::string& bytes) {
  bytes.clear();
  if (!Bitmap) return;
  // The bitmap is locked while SaveToString reads it.
  TBitmapLock lock(*Bitmap);
  Bitmap->SaveToString(bytes);
}

void TPDFImageDecoder::GetBitmapAsBMP(std::string& bytes) {
  bytes.clear();
  if (Bitmap) GetBitmapBytes(bytes);
}

namespace {

// The grey level of a mask pixel: 1-bit masks by their palette, 8-bit by
// their byte (the levels of a grey table), others by the blue byte.
class TMaskReader {
 public:
  explicit TMaskReader(const TBitmap& mask) : FMask(mask) {}
  uint8_t At(int x, int y) const {
    // Reads the mask's level at column x of row y.
    const uint8_t* row = FMask.ScanLine(y);
    switch (FMask.PixelFormat()) {
      case TPixelFormat::pf1bit: {
        // Bits are read most significant first. For example, x = 10 reads byte 1 at bit 7 - 2 = 5.
        const int bit = (row[x >> 3] >> (7 - (x & 7))) & 1;
        // A 1-bit mask without a palette reads 0 or 255.
        return FMask.Palette().size() > size_t(bit) ? FMask.Palette()[size_t(bit)].Blue : uint8_t(bit * 255);
      }
      case TPixelFormat::pf8bit: return row[x];
      case TPixelFormat::pf24bit: return row[3 * x];
      default: return row[4 * x];
    }
  }

 private:
  const TBitmap& FMask;
};

// The product is rounded to the nearest step: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
// Alpha 255 returns c itself and alpha 0 gives 0, since the 127 is smaller than 255.
inline uint8_t Premultiply(uint8_t c, uint8_t a) { return uint8_t((c * a + 127) / 255); }

// The rows of a picture merged with its mask at width x height: each
// pixel the picture's (nearest, grey or 32-bit) premultiplied by the mask's
// level (nearest) as its alpha, the level inverted when invert is set. A
// row may be written over the picture's own row of the same number when
// both are 32-bit and of this size.
class TMaskMerger {
 public:
  TMaskMerger(const TBitmap& picture, const TBitmap& mask, bool invert, int width, int height)
      : FPicture(picture), FMask(mask), FInvert(invert), FWidth(width), FHeight(height),
        FPictureX(size_t(width)), FMaskX(size_t(width)), FLevels(size_t(width)) {
    // The columns are picked by nearest neighbour. A picture 2 wide merged at width 4 takes
    // columns 0, 0, 1, 1.
    const int bw = picture.Width(), mw = mask.Width();
    for (int x = 0; x < width; ++x) {
      FPictureX[size_t(x)] = int(int64_t(x) * bw / width);
      FMaskX[size_t(x)] = int(int64_t(x) * mw / width);
    }
    // Levels of the two values of a 1-bit mask, as TMaskReader gives them.
    for (int bit = 0; bit < 2; ++bit) {
      const auto& palette = mask.Palette();
      // Inversion is applied once here, so the 1-bit fast paths need no further test.
      uint8_t level = palette.size() > size_t(bit) ? palette[size_t(bit)].Blue : uint8_t(bit * 255);
      FBitLevels[bit] = invert ? uint8_t(255 - level) : level;
    }
  }
  // A one-bit mask as wide as the merged rows: a row is then its mask row's
  // bits (RowBits) and its picture row's pixels under either bit
  // (PixelPairs), averaged without merged rows being made.
  bool BitsAtWidth() const { return FMask.PixelFormat() == TPixelFormat::pf1bit && FMask.Width() == FWidth; }
  // The mask row of merged row y; it is read as bits only when BitsAtWidth holds.
  const uint8_t* RowBits(int y) const { return FMask.ScanLine(int(int64_t(y) * FMask.Height() / FHeight)); }
  int PictureRow(int y) const { return int(int64_t(y) * FPicture.Height() / FHeight); }
  // The picture column of each merged column.
  const std::vector<int>& PictureColumns() const { return FPictureX; }
  // For each column c of the picture's row by, its pixel premultiplied by
  // the level of a clear bit (pairs[2 c]) and of a set bit (pairs[2 c + 1]).
  void PixelPairs(int by, uint8_t (*pairs)[4]) const {
    // pairs must hold two entries for each of the picture's columns.
    const uint8_t* src = FPicture.ScanLine(by);
    const TMaskReader picture(FPicture);
    const bool full = FPicture.PixelFormat() == TPixelFormat::pf32bit;
    for (int x = 0; x < FPicture.Width(); ++x) {
      // Pictures that are not 32-bit are read as grey through TMaskReader, while 32-bit pictures
      // take their blue, green and red bytes.
      const uint8_t grey = full ? 0 : picture.At(x, by);
      for (int bit = 0; bit < 2; ++bit) {
        const uint8_t a = FBitLevels[bit];
        uint8_t* out = pairs[2 * size_t(x) + size_t(bit)];
        for (int c = 0; c < 3; ++c) out[c] = Premultiply(full ? src[4 * x + c] : grey, a);
        out[3] = a;
      }
    }
  }
  // Writes merged row y as width 4-byte premultiplied pixels into out, which must hold 4 x width
  // bytes.
  void Row(int y, uint8_t* out) const {
    ImageDecoderCounters().MergedPixels += uint64_t(FWidth);
    const int by = PictureRow(y);
    const int my = int(int64_t(y) * FMask.Height() / FHeight);
    // The mask's levels along the row first.
    uint8_t* levels = FLevels.data();
    const uint8_t* m = FMask.ScanLine(my);
    const size_t width = size_t(FWidth);
    // A mask as wide as the row needs no column map: a 1-bit mask reads its levels from the bit
    // table, and an 8-bit mask without inversion is copied as it stands. Every other mask goes
    // through TMaskReader at the nearest column.
    if (FMask.PixelFormat() == TPixelFormat::pf1bit && FMask.Width() == FWidth) {
      for (size_t x = 0; x < width; ++x) levels[x] = FBitLevels[(m[x >> 3] >> (7 - (x & 7))) & 1];
    } else if (FMask.PixelFormat() == TPixelFormat::pf8bit && FMask.Width() == FWidth && !FInvert) {
      std::memcpy(levels, m, width);
    } else {
      const TMaskReader mask(FMask);
      for (size_t x = 0; x < width; ++x) {
        const uint8_t a = mask.At(FMaskX[x], my);
        levels[x] = FInvert ? uint8_t(255 - a) : a;
      }
    }
    const uint8_t* src = FPicture.ScanLine(by);
    if (FPicture.PixelFormat() == TPixelFormat::pf32bit) {
      // Clear and opaque pixels, all of a one-bit mask's and most of a soft
      // mask's, need no multiplication: premultiplied by 0 a pixel is 0, by
      // 255 it is itself.
      for (size_t x = 0; x < width; ++x, out += 4) {
        const uint8_t a = levels[x];
        const uint8_t* p = src + 4 * size_t(FPictureX[x]);
        // Level 0 gives the all-zero pixel, and level 255 gives the picture's blue, green and red
        // bytes with alpha 255.
        if (a == 0 || a == 255) {
          const uint32_t pixel = a ? (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | 0xFF000000u) : 0;
          out[0] = uint8_t(pixel);
          out[1] = uint8_t(pixel >> 8);
          out[2] = uint8_t(pixel >> 16);
          out[3] = uint8_t(pixel >> 24);
          continue;
        }
        out[0] = Premultiply(p[0], a);
        out[1] = Premultiply(p[1], a);
        out[2] = Premultiply(p[2], a);
        out[3] = a;
      }
    } else {
      const TMaskReader picture(FPicture);
      for (size_t x = 0; x < width; ++x, out += 4) {
        const uint8_t a = levels[x];
        // A grey level fills all three colour bytes.
        out[0] = out[1] = out[2] = Premultiply(picture.At(FPictureX[x], by), a);
        out[3] = a;
      }
    }
  }

 private:
  const TBitmap& FPicture;
  const TBitmap& FMask;
  bool FInvert;
  int FWidth, FHeight;
  std::vector<int> FPictureX, FMaskX;
  // This scratch row is shared by calls to Row, so one merger must not build rows on two threads
  // at once.
  mutable std::vector<uint8_t> FLevels;
  uint8_t FBitLevels[2] = {0, 0};
};

// The premultiplied pixel of each coverage level of a stencil painted in
// colour (0x00BBGGRR).
void StencilPixels(uint32_t colour, uint8_t (&level)[256][4]) {
  // The table is in blue, green, red, alpha order. For example, pure red (0x0000FF) at coverage
  // 128 gives 0, 0, 128, 128.
  const uint8_t b = uint8_t(colour >> 16), g = uint8_t(colour >> 8), r = uint8_t(colour);
  for (int a = 0; a < 256; ++a) {
    level[a][0] = Premultiply(b, uint8_t(a));
    level[a][1] = Premultiply(g, uint8_t(a));
    level[a][2] = Premultiply(r, uint8_t(a));
    level[a][3] = uint8_t(a);
  }
}

// Paints a raster of stencil pixels (alpha the coverage) in the colour of
// level, in place.
void RepaintStencil(TBitmap& raster, const uint8_t (&level)[256][4]) {
  // Only the three colour bytes are rewritten; the alpha byte stays and is the coverage, and it
  // picks the entry. This is possible because a premultiplied stencil pixel depends on its
  // coverage alone.
  for (int y = 0; y < raster.Height(); ++y) {
    uint8_t* out = raster.ScanLine(y);
    // Each pixel's alpha picks the colour bytes of the entry with that coverage.
    for (int x = 0; x < raster.Width(); ++x, out += 4) std::memcpy(out, level[out[3]], 3);
  }
}

}  // namespace

TBitmap* TPDFImageDecoder::DrawRaster() {
  // The raster is made once and then returned from the cache.
  if (FDrawRaster) return FDrawRaster.get();
  if (!Bitmap || Bitmap->Empty()) return nullptr;
  // The stencil raster is only allocated here: FStencilPainted = false tells DrawImage to fill it
  // from the 8-bit coverage in Bitmap.
  if (MaskKind == 1) {
    // The stencil's raster; DrawImage paints it in the fill colour.
    if (Bitmap->PixelFormat() != TPixelFormat::pf8bit) return nullptr;
    auto raster = std::make_unique<TBitmap>();
    if (!MakeStageBitmap(*raster, Bitmap->Width(), Bitmap->Height(), TPixelFormat::pf32bit)) {
      // MakeStageBitmap marks the image failed; clearing Failed lets a raster too large to make
      // just go undrawn.
      Failed = false;
      return nullptr;
    }
    FDrawRaster = std::move(raster);
    FStencilPainted = false;
    return FDrawRaster.get();
  }
  if (Masked()) {
    // Image and mask are brought to the larger of their sizes (within the
    // image limits, else to the image's own size); the mask becomes the
    // alpha of premultiplied pixels. A 1 x 1 image spreads over its mask.
    int w = 0, h = 0;
    // For example, a 100 x 100 picture with a 400 x 50 mask merges at 400 x 100.
    MergedSize(w, h);
    // Drawn only from now on (path 0, no EPS): a 32-bit picture of the
    // final size takes its alpha in place.
    const bool inPlace = OutputPath == 0 && !ForEPS && w == Bitmap->Width() && h == Bitmap->Height() &&
                         Bitmap->PixelFormat() == TPixelFormat::pf32bit;
    std::unique_ptr<TBitmap> raster;
    // Moving the picture out leaves Bitmap empty; the merger then reads each pixel of the raster
    // before writing it back at the same place.
    if (inPlace) {
      raster = std::move(Bitmap);
    } else {
      raster = std::make_unique<TBitmap>();
      if (!MakeStageBitmap(*raster, w, h, TPixelFormat::pf32bit)) {
        Failed = false;
        return nullptr;
      }
    }
    {
      // A Decode starting with "[ 1 0" inverts the mask's levels.
      const TMaskMerger merger(inPlace ? *raster : *Bitmap, *MaskBitmap, MaskDecode.starts_with("[ 1 0"), w, h);
      for (int y = 0; y < h; ++y) merger.Row(y, raster->ScanLine(y));
    }
    FDrawRaster = std::move(raster);
    // On the other output paths, and for EPS, the picture and its mask are kept beside the merged
    // raster.
    if (OutputPath == 0 && !ForEPS) {
      // Only the merged raster is drawn from now on.
      Bitmap.reset();
      MaskBitmap.reset();
    }
    return FDrawRaster.get();
  }
  // An unmasked 32-bit picture is drawn directly and not cached in FDrawRaster.
  if (Bitmap->PixelFormat() == TPixelFormat::pf32bit) return Bitmap.get();
  // A 1-bit picture is widened once for drawing (opaque: widened pixels
  // get alpha 255).
  auto raster = std::make_unique<TBitmap>();
  // If the copy fails, nothing is drawn.
  if (!Bitmap->CopyAs(TPixelFormat::pf32bit, *raster)) return nullptr;
  FDrawRaster = std::move(raster);
  return FDrawRaster.get();
}

void TPDFImageDecoder::SetImageColor(uint32_t color) {
  // Only 8-bit four-component images are recoloured. The colour is 0x00BBGGRR and is written in
  // red, green, blue order, and each pixel's fourth byte is left as it was.
  if (!Image || Image->Components != 4 || Image->BitsPerComponent != 8) return;
  const uint8_t r = uint8_t(color), g = uint8_t(color >> 8), b = uint8_t(color >> 16);
  uint8_t* p = Image->GetData();
  // Stopping at i + 3 keeps a trailing partial pixel untouched.
  for (size_t i = 0; i + 3 < Image->ImageData.size(); i += 4) {
    p[i] = r;
    p[i + 1] = g;
    p[i + 2] = b;
  }
}

bool TPDFImageDecoder::ColorKeyLimits(uint32_t& low, uint32_t& high) {
  low = high = 0;
  // Only a colour key (kind 4) has limits; on false both limits stay 0 and DrawImage passes -1.
  if (MaskKind != 4) return false;
  // The components go to the packing in blue, green, red order, which puts
  // red in bits 16 to 23.
  auto pack = [this](double r, double g, double b) {
    TPDFRGBValue v{b, g, r};
    return ColorManager->RGBToColor(v);
  };
  const auto& k = ColorKey;
  // CMYK keys are taken as 0 to 255 steps, inverted by a [1 0 ...] Decode, and converted at the
  // low and high corners. The even items are the lows and the odd items the highs.
  if (ColorSpace == "DeviceCMYK" && k.size() == 8) {
    const bool inverted = Decode.starts_with("[ 1 0");
    auto value = [&](size_t i) { return inverted ? 1 - k[i] / 255 : k[i] / 255; };
    TPDFRGBValue lo, hi;
    ColorManager->CMYKToRGB({value(0), value(2), value(4), value(6)}, lo);
    ColorManager->CMYKToRGB({value(1), value(3), value(5), value(7)}, hi);
    low = pack(lo.R, lo.G, lo.B);
    high = pack(hi.R, hi.G, hi.B);
    return true;
  }
  // For example, the RGB key [0 10 200 255 0 0] gives low (0, 200/255, 0) and high (10/255, 1, 0).
  if (ColorSpace == "DeviceRGB" && k.size() == 6) {
    low = pack(k[0] / 255, k[2] / 255, k[4] / 255);
    high = pack(k[1] / 255, k[3] / 255, k[5] / 255);
    return true;
  }
  if (ColorSpace == "DeviceGray" && k.size() == 2) {
    low = pack(k[0] / 255, k[0] / 255, k[0] / 255);
    high = pack(k[1] / 255, k[1] / 255, k[1] / 255);
    return true;
  }
  return false;
}

void TPDFImageDecoder::DrawImage(TPDFImagePainter& painter, const TPDFMatrix& matrix,
                                 uint32_t fillColor) {
  // Path 2 draws the decoded Image through the external renderer calls; BitmapReady is not
  // consulted there.
  if (OutputPath == 2) {
    if (!Image) return;
    uint32_t low = 0, high = 0;
    int32_t keyLow = -1, keyHigh = -1;
    // Key limits are passed only when they could be computed; -1 means no key.
    if (MaskKind == 4 && ColorKeyLimits(low, high)) {
      keyLow = int32_t(low);
      keyHigh = int32_t(high);
    }
    // The stencil's two palette entries, at offsets 0 and 4, both get the fill colour, written
    // blue byte first.
    if (MaskKind == 1 && StencilPalette.size() >= 8) {
      for (size_t e : {size_t(0), size_t(4)}) {
        StencilPalette[e] = uint8_t(fillColor >> 16);
        StencilPalette[e + 1] = uint8_t(fillColor >> 8);
        StencilPalette[e + 2] = uint8_t(fillColor);
      }
      SetImageColor(fillColor);
    }
    const TOvpImage& im = *Image;
    const uint8_t* rows = im.GetData();
    const uint8_t* palette = StencilPalette.empty() ? nullptr : StencilPalette.data();
    // The raster format is chosen by depth and component count. Combinations not listed, such as
    // 16-bit components, draw nothing.
    if (im.BitsPerComponent == 1 && im.Components == 1) {
      // A stencil filled with a pattern goes to the mask call, which paints through that pattern.
      if (MaskKind == 1 && painter.FillsWithExternalRendererPattern())
        painter.FillImageMaskExternalRenderer(rows, im.Stride, im.Width, im.Height, kExternalRendererRowsPalette1, palette,
                                  StencilPalette.size(), Interpolate);
      else if (palette)
        painter.DrawPaletteImageExternalRenderer(rows, im.Stride, im.Width, im.Height, kExternalRendererRowsPalette1, palette,
                                     StencilPalette.size(), Interpolate, keyLow, keyHigh);
      else
        painter.DrawImageRowsExternalRenderer(rows, im.Stride, im.Width, im.Height, kExternalRendererRowsBits, Interpolate,
                                  keyLow, keyHigh);
    } else if (im.BitsPerComponent == 8 && im.Components == 1) {
      if (palette)
        painter.DrawPaletteImageExternalRenderer(rows, im.Stride, im.Width, im.Height, kExternalRendererRowsPalette8, palette,
                                     StencilPalette.size(), Interpolate, keyLow, keyHigh);
      else
        painter.DrawImageRowsExternalRenderer(rows, im.Stride, im.Width, im.Height, kExternalRendererRowsGray, Interpolate,
                                  keyLow, keyHigh);
    } else if (im.BitsPerComponent == 8 && im.Components == 3) {
      painter.DrawImageRowsExternalRenderer(rows, im.Stride, im.Width, im.Height, kExternalRendererRowsRGB, Interpolate,
                                keyLow, keyHigh);
    } else if (im.BitsPerComponent == 8 && im.Components == 4) {
      painter.DrawImageRowsExternalRenderer(rows, im.Stride, im.Width, im.Height, kExternalRendererRowsRGBA, Interpolate,
                                keyLow, keyHigh);
    }
    return;
  }
  try {
    if (!BitmapReady) return;
    // These are the images of the unit square's corners (0,1), (1,1) and (0,0), which the painter
    // takes as the picture's top-left, top-right and bottom-left.
    const TPDFPoint p1 = TransformByMatrix(matrix, {0, 1});
    const TPDFPoint p2 = TransformByMatrix(matrix, {1, 1});
    const TPDFPoint p3 = TransformByMatrix(matrix, {0, 0});
    // For a stencil, the encoded PNG's palette is patched to the fill colour with transparency for
    // this one draw, and then restored.
    if (EncodedData && (!Bitmap || MaskKind == 1)) {
      // A picture that a stage left only as an encoded file.
      if (MaskKind == 1) PatchPNGPalette(*EncodedData, "SetTrans", fillColor);
      // The painter reads the file from the start.
      EncodedData->SetPosition(0);
      painter.DrawImage(*EncodedData, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
      if (MaskKind == 1) PatchPNGPalette(*EncodedData, "Reset", 0);
      return;
    }
    if (FAveragedOnly) {
      // Only the raster averaged while decoding is left: it serves drawings
      // of its size (the renderer decodes the picture again for others).
      int32_t width = 0, height = 0;
      if (FShrunk &&
          DrawnRasterSize(painter.AveragesShrunkRasters(), FDecodedWidth, FDecodedHeight, p1, p2, p3, width,
                          height) &&
          width == FShrunk->Width() && height == FShrunk->Height()) {
        // The painter may wrap the raster once and keep that wrapper in FShrunkWrapped; a new
        // wrapper is counted.
        const bool had = FShrunkWrapped != nullptr;
        painter.DrawRaster(*FShrunk, FShrunkWrapped, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
        if (!had && FShrunkWrapped) ++ImageDecoderCounters().Wraps;
      }
      return;
    }
    // Three cheaper ways are tried in order before the full raster: averaging 1-bit or stencil
    // samples straight to the drawn size, then averaging the merged mask rows without making the
    // merged raster.
    if (painter.AveragesShrunkRasters() && DrawShrunkFromSamples(painter, p1, p2, p3, fillColor)) return;
    // This is tried only before a merged raster exists, since once one is made the full path uses
    // it.
    if (!FDrawRaster && Masked() && DrawMergedShrunk(painter, p1, p2, p3)) return;
    TBitmap* raster = DrawRaster();
    if (!raster) return;
    if (MaskKind == 1 && (!FStencilPainted || FStencilColor != fillColor)) {
      // A new fill colour repaints the stencil's raster in place; nothing is
      // decoded again and the library's image over the rows stays.
      // Each coverage level's premultiplied pixel, made once per colour.
      uint8_t level[256][4];
      StencilPixels(fillColor, level);
      const size_t width = size_t(raster->Width());
      for (int y = 0; y < raster->Height(); ++y) {
        // The stencil's Bitmap still holds its 8-bit coverage, one byte a pixel, because the
        // stencil branch of DrawRaster keeps it.
        const uint8_t* cov = Bitmap->ScanLine(y);
        uint8_t* out = raster->ScanLine(y);
        for (size_t x = 0; x < width; ++x) std::memcpy(out + 4 * x, level[cov[x]], 4);
      }
      FStencilPainted = true;
      FStencilColor = fillColor;
      // FShrunk was averaged from a raster of this stencil, so its alpha is averaged coverage and
      // it can be recoloured the same way.
      if (FShrunk) {
        // The averaged raster takes the colour in place too: its alpha is the
        // averaged coverage.
        RepaintStencil(*FShrunk, level);
        FShrunkColor = fillColor;
      }
    }
    int32_t shrunkWidth = 0, shrunkHeight = 0;
    // A shrunk copy is made when the painter averages and the picture is drawn smaller, or when a
    // side exceeds the longest side the library takes.
    if (DrawnRasterSize(painter.AveragesShrunkRasters(), raster->Width(), raster->Height(), p1, p2, p3, shrunkWidth,
                        shrunkHeight)) {
      const bool hadShrunk = FShrunkWrapped != nullptr;
      // ShrunkRaster reuses the cached copy when its size matches.
      if (TBitmap* shrunk = ShrunkRaster(*raster, shrunkWidth, shrunkHeight)) {
        FShrunkColor = fillColor;
        if (MaskKind == 1) painter.FillStencilRaster(*shrunk, FShrunkWrapped, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
        else painter.DrawRaster(*shrunk, FShrunkWrapped, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
        if (!hadShrunk && FShrunkWrapped) ++ImageDecoderCounters().Wraps;
        return;
      }
    }
    const bool had = FWrapped != nullptr;
    // JPEG bytes go with the raster only for an unmasked picture drawn from Bitmap itself; merged
    // or widened rasters no longer match them.
    if (MaskKind == 1)
      painter.FillStencilRaster(*raster, FWrapped, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
    else if (MaskKind == 0 && !JPEGData.empty() && raster == Bitmap.get())
      painter.DrawJPEGRaster(*raster, FWrapped, JPEGData, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
    else
      painter.DrawRaster(*raster, FWrapped, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
    if (!had && FWrapped) ++ImageDecoderCounters().Wraps;
  } catch (const std::exception&) {
    // Drawing errors leave the image out; the page goes on.
  }
}

void TPDFImageDecoder::DropShrunk() {
  FShrunkWrapped.reset();  // before the rows it wraps
  FShrunk.reset();
}

bool TPDFImageDecoder::DrawShrunkFromSamples(TPDFImagePainter& painter, const TPDFPoint& p1, const TPDFPoint& p2,
                                             const TPDFPoint& p3, uint32_t fillColor) {
  // Only two formats qualify: an 8-bit stencil, and a 1-bit picture without a mask. Each sample
  // then indexes a 256-entry pixel table.
  if (!Bitmap) return false;
  const TPixelFormat format = Bitmap->PixelFormat();
  const bool stencil = MaskKind == 1 && format == TPixelFormat::pf8bit;
  if (!stencil && !(MaskKind == 0 && format == TPixelFormat::pf1bit)) return false;
  int32_t width = 0, height = 0;
  if (!ShrunkPictureSize(Bitmap->Width(), Bitmap->Height(), p1, p2, p3, width, height)) return false;
  // Each side is capped at the longest side the drawing library takes.
  width = std::min(width, kLongestDrawnRasterSide);
  height = std::min(height, kLongestDrawnRasterSide);
  // The pixel of each sample: a stencil's coverage levels in the fill colour,
  // or the two opaque palette colours of a 1-bit picture (black past the
  // palette's end, as widening takes them).
  uint8_t pixels[256][4];
  if (stencil) {
    StencilPixels(fillColor, pixels);
  } else {
    const std::vector<TRGBQuad>& palette = Bitmap->Palette();
    for (size_t bit = 0; bit < 2; ++bit) {
      // A palette shorter than two entries gives black for the missing entries.
      const TRGBQuad q = bit < palette.size() ? palette[bit] : TRGBQuad{};
      pixels[bit][0] = q.Blue;
      pixels[bit][1] = q.Green;
      pixels[bit][2] = q.Red;
      pixels[bit][3] = 255;
    }
  }
  // The averaged raster is kept while the drawn size stays the same; only a stencil whose fill
  // colour changed is repainted.
  if (!FShrunk || FShrunk->Width() != width || FShrunk->Height() != height) {
    DropShrunk();
    auto shrunk = std::make_unique<TBitmap>();
    // A stencil of one bit a sample holds coverage 0 or 255 only: each
    // block just counts its painting pixels.
    const bool counted = stencil && BitsPerComponent == 1
                             ? ShrinkTwoLevelPicture(*Bitmap, pixels, width, height, *shrunk)
                             : ShrinkPicture(*Bitmap, pixels, width, height, *shrunk);
    // On false the caller goes on to the full-raster path.
    if (!counted) return false;
    FShrunk = std::move(shrunk);
  } else if (stencil && FShrunkColor != fillColor) {
    RepaintStencil(*FShrunk, pixels);
  }
  FShrunkColor = fillColor;
  const bool had = FShrunkWrapped != nullptr;
  if (stencil)
    painter.FillStencilRaster(*FShrunk, FShrunkWrapped, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
  else
    painter.DrawRaster(*FShrunk, FShrunkWrapped, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
  if (!had && FShrunkWrapped) ++ImageDecoderCounters().Wraps;
  return true;
}

bool TPDFImageDecoder::Masked() const {
  // A colour key counts only after MaskByColorKey has turned it into kind 2. A stencil (kind 1) is
  // never merged.
  return (MaskKind == 2 || MaskKind == 3) && Bitmap && !Bitmap->Empty() && MaskBitmap && !MaskBitmap->Empty();
}

void TPDFImageDecoder::MergedSize(int32_t& width, int32_t& height) const {
  // Both the picture and the mask must exist; callers check Masked first.
  const int32_t bw = Bitmap->Width(), bh = Bitmap->Height();
  width = std::max(bw, MaskBitmap->Width());
  height = std::max(bh, MaskBitmap->Height());
  const int64_t pixels = int64_t(width) * height;
  // The check uses 4 bytes a pixel, the size of the merged 32-bit raster. Past the limits the mask
  // is sampled down to the picture's size.
  if (pixels > ImageSizeLimitPixels() || pixels * 4 > ImageSizeLimitBytes()) {
    width = bw;
    height = bh;
  }
}

bool TPDFImageDecoder::DrawMergedShrunk(TPDFImagePainter& painter, const TPDFPoint& p1, const TPDFPoint& p2,
                                        const TPDFPoint& p3) {
  int32_t width = 0, height = 0;
  MergedSize(width, height);
  const bool averages = painter.AveragesShrunkRasters();
  int32_t drawnWidth = 0, drawnHeight = 0;
  // Without averaging, the picture keeps its own resolution and the mask adds at most what the
  // page shows. For example, a 200 x 200 picture with a 1000 x 1000 mask shown at 300 x 300 is
  // drawn at 300 x 300.
  if (!averages) {
    // The picture keeps its own resolution; the mask gives it no more than
    // the page shows.
    int32_t shownWidth = 0, shownHeight = 0;
    ShrunkPictureSize(width, height, p1, p2, p3, shownWidth, shownHeight);
    drawnWidth = std::min(width, std::max(Bitmap->Width(), shownWidth));
    drawnHeight = std::min(height, std::max(Bitmap->Height(), shownHeight));
    drawnWidth = std::min(drawnWidth, kLongestDrawnRasterSide);
    drawnHeight = std::min(drawnHeight, kLongestDrawnRasterSide);
    // Nothing smaller than the merged size: the full path does the same work.
    if (drawnWidth == width && drawnHeight == height) return false;
  } else if (!DrawnRasterSize(true, width, height, p1, p2, p3, drawnWidth, drawnHeight)) {
    return false;
  }
  // The averaged raster is rebuilt only when the drawn size changes; it holds no fill colour.
  if (!FShrunk || FShrunk->Width() != drawnWidth || FShrunk->Height() != drawnHeight) {
    DropShrunk();
    const TMaskMerger merger(*Bitmap, *MaskBitmap, MaskDecode.starts_with("[ 1 0"), width, height);
    auto shrunk = std::make_unique<TBitmap>();
    if (merger.BitsAtWidth()) {
      // A one-bit mask's rows are counted from their bits: each picture row
      // gives its pixels under either bit once.
      TMaskedRowShrinker shrinker(width, height, drawnWidth, drawnHeight, merger.PictureColumns());
      if (!shrinker.Ready()) return false;
      // Two premultiplied pixels for each picture column, one under a clear bit and one under a
      // set bit.
      std::vector<std::array<uint8_t, 4>> pairs(2 * size_t(Bitmap->Width()));
      auto* pairPixels = reinterpret_cast<const uint8_t(*)[4]>(pairs.data());
      int lastPictureRow = -1;
      for (int32_t y = 0; y < height; ++y) {
        // Neighbouring merged rows often share a picture row, and the pairs are rebuilt only when
        // it changes.
        if (const int by = merger.PictureRow(y); by != lastPictureRow) {
          merger.PixelPairs(by, reinterpret_cast<uint8_t(*)[4]>(pairs.data()));
          lastPictureRow = by;
        }
        shrinker.AddRow(merger.RowBits(y), pairPixels);
      }
      if (!shrinker.Finish(*shrunk)) return false;
    } else {
      TRowShrinker shrinker(width, height, drawnWidth, drawnHeight);
      if (!shrinker.Ready()) return false;
      std::vector<uint8_t> row(size_t(width) * 4);
      for (int32_t y = 0; y < height; ++y) {
        merger.Row(y, row.data());
        shrinker.AddRow(row.data());
      }
      if (!shrinker.Finish(*shrunk)) return false;
    }
    FShrunk = std::move(shrunk);
  }
  const bool had = FShrunkWrapped != nullptr;
  painter.DrawRaster(*FShrunk, FShrunkWrapped, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
  if (!had && FShrunkWrapped) ++ImageDecoderCounters().Wraps;
  return true;
}

bool TPDFImageDecoder::DrawnRasterSize(bool averages, int32_t width, int32_t height, const TPDFPoint& p1,
                                       const TPDFPoint& p2, const TPDFPoint& p3, int32_t& drawnWidth,
                                       int32_t& drawnHeight) {
  drawnWidth = width;
  drawnHeight = height;
  // A true result means a smaller raster should be made. Each side is clamped on its own, so a
  // very long, narrow picture keeps its short side.
  bool shrink = averages && ShrunkPictureSize(width, height, p1, p2, p3, drawnWidth, drawnHeight);
  if (drawnWidth > kLongestDrawnRasterSide || drawnHeight > kLongestDrawnRasterSide) {
    // The drawing library takes no longer picture: one drawn at least that
    // large is averaged down to it first, not left out.
    drawnWidth = std::min(drawnWidth, kLongestDrawnRasterSide);
    drawnHeight = std::min(drawnHeight, kLongestDrawnRasterSide);
    shrink = true;
  }
  return shrink;
}

bool TPDFImageDecoder::StartAveraging(int32_t width, int32_t height) {
  FAveraging.reset();
  // Averaging applies only to pictures drawn directly on path 0, not for EPS, without kept JPEG
  // bytes, and without a mask of either kind, because each of these needs the full picture later.
  if (!AverageWhileDecoding || !MayDecodeSmaller || OutputPath != 0 || ForEPS || KeepJPEG || IsMask ||
      MaskKind != 0 || MaskBitmap)
    return false;
  int32_t drawnWidth = 0, drawnHeight = 0;
  // DeviceCorners must already hold the drawn corners, in the same order DrawImage passes them.
  if (!DrawnRasterSize(true, width, height, DeviceCorners[0], DeviceCorners[1], DeviceCorners[2], drawnWidth,
                       drawnHeight))
    return false;
  auto averaging = std::make_unique<TAveraging>(width, height, drawnWidth, drawnHeight);
  if (!averaging->Shrinker.Ready()) return false;
  // The conversion for 4-byte pixels, if any, also decides whether it runs before or after
  // averaging.
  averaging->ICC = ICCConversion(4, &averaging->ICCAfterAveraging);
  FAveraging = std::move(averaging);
  FDecodedWidth = width;
  FDecodedHeight = height;
  return true;
}

void TPDFImageDecoder::AverageRows(TBitmap& band, int32_t count) {
  // Rows past the band's height are ignored; before-averaging conversion changes the band in
  // place.
  if (!FAveraging) return;
  count = std::min(count, band.Height());
  if (FAveraging->ICC && !FAveraging->ICCAfterAveraging) FAveraging->ICC(band, count);
  for (int32_t y = 0; y < count; ++y) FAveraging->Shrinker.AddRow(band.ScanLine(y));
}

bool TPDFImageDecoder::FinishAveraging(bool keep) {
  // Averaging ends here whatever the outcome; with keep false the rows fed so far are discarded.
  const std::unique_ptr<TAveraging> averaging = std::move(FAveraging);
  auto shrunk = std::make_unique<TBitmap>();
  if (!keep || !averaging || !averaging->Shrinker.Finish(*shrunk)) return false;
  // A profile of about sRGB's colours converts the averaged pixels, not the
  // picture's own: a picture drawn at a fraction of its size converts that
  // fraction of its pixels, and the colours differ from those of averaging
  // converted pixels by a step or two. Others bend colours too far for that.
  if (averaging->ICC && averaging->ICCAfterAveraging) averaging->ICC(*shrunk, shrunk->Height());
  DropShrunk();
  FShrunk = std::move(shrunk);
  // After success, only the averaged raster is left: it can serve drawings of its own size only.
  Bitmap.reset();
  FDrawRaster.reset();
  FAveragedOnly = true;
  BitmapReady = true;
  if (!IgnoreICCProfiles) ICCProfile.clear();  // applied, as ApplyICCProfile leaves it
  return true;
}

TBitmap* TPDFImageDecoder::ShrunkRaster(const TBitmap& raster, int32_t width, int32_t height) {
  // One averaged raster is cached, of the last size asked; a new size replaces it.
  if (FShrunk && FShrunk->Width() == width && FShrunk->Height() == height) return FShrunk.get();
  DropShrunk();
  auto shrunk = std::make_unique<TBitmap>();
  if (!ShrinkPicture(raster, width, height, *shrunk)) return nullptr;
  FShrunk = std::move(shrunk);
  return FShrunk.get();
}

void TPDFImageDecoder::PatchPNGPalette(TMemoryStream& stream, const std::string& command,
                                       uint32_t color) {
  std::string& png = stream.Bytes();
  // Anything without the PNG signature is left untouched.
  if (png.size() < 8 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return;
  auto be32 = [&](size_t at) {
    return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
           uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
  };
  auto put32 = [&](size_t at, uint32_t v) {
    png[at] = char(v >> 24);
    png[at + 1] = char(v >> 16);
    png[at + 2] = char(v >> 8);
    png[at + 3] = char(v);
  };
  // The chunks: PLTE's data, an existing tRNS chunk, the first IDAT chunk.
  size_t plte = 0, plteLength = 0, trns = 0, idat = 0;
  // Chunks are walked by their big-endian length: 4 length bytes, 4 type bytes, the data, and a
  // 4-byte CRC.
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = be32(at);
    // A chunk claiming more bytes than remain ends the walk.
    if (length > png.size() - at - 12) break;
    const std::string_view type(png.data() + at + 4, 4);
    if (type == "PLTE" && !plte) {
      plte = at + 8;
      plteLength = length;
    } else if (type == "tRNS" && !trns) {
      trns = at;
    } else if (type == "IDAT" && !idat) {
      idat = at;
    }
    at += 12 + size_t(length);
  }
  // Only a two-entry palette (6 bytes) is patched.
  if (!plte || plteLength != 6) return;
  // The CRC covers the chunk's type and data, starting 4 bytes past the chunk's start.
  auto crcOf = [&](size_t chunk, size_t length) {
    return uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(png.data() + chunk + 4),
                          uInt(length + 4)));
  };
  // plte points at the palette data; the chunk begins 8 bytes earlier and its CRC follows the 6
  // data bytes.
  auto fixPaletteCRC = [&]() { put32(plte + 6, crcOf(plte - 8, 6)); };
  uint8_t* pal = reinterpret_cast<uint8_t*>(png.data() + plte);
  // Reset writes back the two entries saved by SetTrans or Swap; a tRNS chunk that SetTrans wrote
  // stays in the file.
  if (command == "Reset") {
    std::memcpy(pal, PaletteEntry0, 3);
    std::memcpy(pal + 3, PaletteEntry1, 3);
    fixPaletteCRC();
  } else if (command == "Swap") {
    std::memcpy(PaletteEntry1, pal, 3);
    std::memcpy(PaletteEntry0, pal + 3, 3);
    std::memcpy(pal, PaletteEntry0, 3);
    std::memcpy(pal + 3, PaletteEntry1, 3);
    fixPaletteCRC();
  } else if (command == "SetTrans") {
    std::memcpy(PaletteEntry0, pal, 3);
    std::memcpy(PaletteEntry1, pal + 3, 3);
    // The colour is 0x00BBGGRR, written as red, green, blue.
    const uint8_t rgb[3] = {uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16)};
    // When entry 0 is black, entry 1 takes the colour with alpha 255 and entry 0 gets alpha 0;
    // otherwise entry 0 takes the colour and entry 1 turns transparent.
    const bool entry0Black = pal[0] == 0 && pal[1] == 0 && pal[2] == 0;
    std::memcpy(entry0Black ? pal + 3 : pal, rgb, 3);
    fixPaletteCRC();
    // The chunk is 14 bytes: length 2, the type, one alpha per entry, and a CRC over the type and
    // the two alphas.
    std::string chunk(14, '\0');
    chunk[3] = 2;
    chunk.replace(4, 4, "tRNS");
    chunk[8] = char(entry0Black ? 0 : 255);
    chunk[9] = char(entry0Black ? 255 : 0);
    const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(chunk.data() + 4), 6));
    chunk[10] = char(crc >> 24);
    chunk[11] = char(crc >> 16);
    chunk[12] = char(crc >> 8);
    chunk[13] = char(crc);
    // An existing tRNS chunk is replaced only when it holds exactly two alphas; without one, the
    // new chunk goes just before the first IDAT.
    if (trns && be32(trns) == 2) png.replace(trns, 14, chunk);
    else if (!trns && idat) png.insert(idat, chunk);
  }
}
