// The image decoder's life cycle, the image dictionary with its mask
// children, the colour-space resolution, the filter chain, the accessors and
// the drawing of a decoded image.
#include "images/OrvantaPDFLibraryImageDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/OrvantaPDFLibraryExtra.h"
#include "core/OrvantaPDFLibraryFlate.h"
#include "core/OrvantaPDFLibraryLZW.h"
#include "core/OrvantaPDFLibraryStructure.h"

// A function-local static, so there is one set of counters for the process, created on first use.
TPDFImageDecoderCounters& ImageDecoderCounters() {
  static TPDFImageDecoderCounters counters;
  return counters;
}

// The decoder starts with its own simple colour manager; SetColorManager can replace it.
TPDFImageDecoder::TPDFImageDecoder()
    : FOwnColorManager(std::make_unique<TPDFSimpleColorManager>()) {
  ColorManager = FOwnColorManager.get();
}

TPDFImageDecoder::~TPDFImageDecoder() {
  // The library's image borrows the raster's rows: it goes first.
  FWrapped.reset();
}

// A null manager is ignored; otherwise the owned one is destroyed and OwnsColorManager cleared, so
// the caller's manager must outlive the decoder.
void TPDFImageDecoder::SetColorManager(TPDFColorManager* manager) {
  if (!manager) return;
  FOwnColorManager.reset();
  ColorManager = manager;
  OwnsColorManager = false;
}

// Objects that are not references come back unchanged; references go through OnResolve when it is
// set, otherwise through the reference itself.
TPDFObject* TPDFImageDecoder::ResolveObject(TPDFObject* object) {
  TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(object);
  if (!ref) return object;
  if (OnResolve) return OnResolve(ref);
  return ref->Resolve();
}

// The whole decode happens inside this call. The stream's owner becomes Structure, whose indirect
// resolver the filter parser in ApplyFilters borrows.
void TPDFImageDecoder::LoadFromXObject(TPDFStream* stream) {
  ImageStream = stream;
  Structure = stream ? stream->Owner : nullptr;
  ReadImageDictionary();
}

// kind is the MaskKind the child's result stands for (3 for SMask, 2 for a Mask stream, as the
// calls below pass). A child with no result leaves the mask fields untouched. With OutputPath 2
// the child's Image is taken; otherwise its Bitmap is taken, and only when it is ready.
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

// Missing or mistyped entries become 0 or empty. Mask children are loaded and the filters applied
// at the end, so every field read here is set before decoding.
void TPDFImageDecoder::ReadImageDictionary() {
  if (!ImageStream || !ImageStream->Dictionary) return;
  TPDFDictionary* dict = ImageStream->Dictionary;
  auto resolved = [&](std::string_view key) { return ResolveObject(dict->GetValue(key)); };

  const TPDFNumeric* n = PDFObjectAs<TPDFNumeric>(resolved("Width"));
  Width = n ? n->GetInteger() : 0;
  n = PDFObjectAs<TPDFNumeric>(resolved("Height"));
  Height = n ? n->GetInteger() : 0;
  TPDFObject* v = resolved("Decode");
  // Decode is kept as the array's text form; anything other than an array clears it.
  Decode = PDFObjectAs<TPDFArray>(v) ? v->AsString() : std::string();
  v = resolved("DecodeParms");
  // A single parameter dictionary is wrapped in brackets, so ApplyFilters can always parse an
  // array and pair entry i with filter i.
  if (PDFObjectAs<TPDFDictionary>(v)) DecodeParms = "[ " + v->AsString() + " ]";
  else if (PDFObjectAs<TPDFArray>(v)) DecodeParms = v->AsString();
  else DecodeParms.clear();
  v = resolved("ColorSpace");
  ColorSpace = v ? ResolveColorSpace(v) : std::string();
  n = PDFObjectAs<TPDFNumeric>(resolved("BitsPerComponent"));
  BitsPerComponent = n ? n->GetInteger() : 0;
  const TPDFBoolean* imageMask = PDFObjectAs<TPDFBoolean>(dict->GetValue("ImageMask"));
  if (imageMask && imageMask->GetValue()) {
    // A stencil mask with no BitsPerComponent gets 1 bit.
    if (BitsPerComponent == 0) BitsPerComponent = 1;
    // As a mask child, the stencil is read as grey with its sense inverted: no Decode gives "[ 1 0
    // ]", and a Decode starting "[ 1 0" becomes empty, the default.
    if (IsMask) {
      ColorSpace = "DeviceGray";
      Decode = Decode.starts_with("[ 1 0") ? std::string() : std::string("[ 1 0 ]");
    } else {
      // For a top-level image, MaskKind 1 marks it as a stencil; it also stops the SMask and Mask
      // lookups below, which run only while MaskKind is 0.
      MaskKind = 1;
    }
  }
  v = resolved("Filter");
  Filter = v ? v->AsString() : std::string();
  // The stream's raw bytes are copied, and the filters rewrite this copy in place.
  Data = ImageStream->Data;
  if (const TPDFBoolean* b = PDFObjectAs<TPDFBoolean>(resolved("Interpolate")))
    Interpolate = b->GetValue();

  // Only a top-level decoder loads mask children, so a mask's own SMask or Mask is never followed.
  if (!IsMask) {
    // Each child copies the ICC setting and, with OutputPath 2, the output path and painter. The
    // hooks are copied only when events is set, and the before and after calls are made only when
    // there is a reference.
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
      if (events && ref && OnBeforeLoad) OnBeforeLoad(stream, ref);
      child.LoadFromXObject(stream);
      if (events && ref && OnAfterLoad) OnAfterLoad(stream, ref);
      // A failed child leaves the image without a mask; the image itself still decodes.
      if (child.Failed) return;
      TakeChildResult(child, kind);
    };
    // SMask is tried first. A loaded SMask sets MaskKind to 3, so Mask is then skipped; if the
    // SMask fails, MaskKind stays 0 and Mask is tried.
    if (MaskKind == 0) {
      TPDFObject* smask = dict->GetValue("SMask");
      TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(smask);
      // A mask that points back at the image's own stream is skipped.
      if (TPDFStream* s = PDFObjectAs<TPDFStream>(ResolveObject(smask)); s && s != ImageStream)
        loadChild(s, ref, true, 3);
    }
    if (MaskKind == 0) {
      TPDFObject* mask = resolved("Mask");
      if (TPDFStream* s = PDFObjectAs<TPDFStream>(mask); s && s != ImageStream) {
        loadChild(s, nullptr, false, 2);
      } else if (TPDFArray* a = PDFObjectAs<TPDFArray>(mask)) {
        ColorKey.assign(size_t(std::max(0, a->GetCount())), 0.0);
        for (int32_t i = 0; i < a->GetCount(); ++i)
          if (const TPDFNumeric* k = PDFObjectAs<TPDFNumeric>(ResolveObject(a->GetItem(i))))
            ColorKey[size_t(i)] = k->GetValue();
        MaskKind = 4;
      }
    }
  }
  ApplyFilters();
}

// Returns the family used for decoding and fills side fields (the Indexed base, hival and lookup;
// the ICC profile; the DeviceN, Lab and Separation objects). CalGray and CalRGB are collapsed to
// the device spaces.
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
  if (family == "Indexed") {
    // An Indexed base that is Indexed again is not allowed; it resolves to
    // nothing rather than recursing.
    TPDFObject* base = ResolveObject(array->GetItem(1));
    if (const TPDFArray* b = PDFObjectAs<TPDFArray>(base); b && b->GetCount() > 0) {
      const TPDFName* bn = PDFObjectAs<TPDFName>(b->GetItem(0));
      if (bn && bn->GetValue() == "Indexed") base = nullptr;
    }
    // The base is resolved by the same method, so an ICCBased base also sets ICCProfile.
    IndexedBase = base ? ResolveColorSpace(base) : std::string();
    const TPDFNumeric* hival = PDFObjectAs<TPDFNumeric>(ResolveObject(array->GetItem(2)));
    // A missing hival is recorded as -1.
    IndexedHival = hival ? hival->GetInteger() : -1;
    TPDFObject* lookup = array->GetItem(3);
    TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(lookup);
    lookup = ResolveObject(lookup);
    // A lookup given as a string is used as is; a stream is decoded, with the load hooks called
    // around it when it came through a reference.
    if (const TPDFString* s = PDFObjectAs<TPDFString>(lookup)) {
      IndexedLookup.assign(s->GetValue());
    } else if (TPDFStream* s = PDFObjectAs<TPDFStream>(lookup)) {
      if (ref && OnBeforeLoad) OnBeforeLoad(s, ref);
      IndexedLookup.clear();
      s->Decode(IndexedLookup, [this](TPDFObject* o) { return ResolveObject(o); });
      if (ref && OnAfterLoad) OnAfterLoad(s, ref);
    }
    return "Indexed";
  }
  if (family == "ICCBased" && array->GetCount() >= 2) {
    TPDFStream* s = PDFObjectAs<TPDFStream>(ResolveObject(array->GetItem(1)));
    if (!s) return {};
    // The cache is keyed by object number. Direct streams (object 0) never hit it, and the profile
    // is kept compressed.
    if (s->ObjectNumber != 0 && s->ObjectNumber == ICCCacheObjectNumber && !ICCCache.empty()) {
      ICCProfile = ICCCache;
    } else {
      std::string profile;
      s->Decode(profile, [this](TPDFObject* o) { return ResolveObject(o); });
      ICCProfile = CompressString(profile);
      ICCCache = ICCProfile;
      ICCCacheObjectNumber = s->ObjectNumber;
    }
    std::string result;
    // The Alternate name wins. Without one, N of 1, 3 or 4 picks the device space; any other N
    // gives an empty result.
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
  // The stream hooks are handed on as the colour space's decrypt and encrypt callbacks, so its
  // tint-function streams load like the image's own.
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
  // Unknown families resolve to an empty name.
  return {};
}

namespace {

// key=value texts of a DecodeParms dictionary.
void CollectDecodeParms(TPDFImageDecoder& decoder, TPDFDictionary* dict, TKestrelStringList& parms) {
  // The list is cleared first, so a null dictionary leaves it empty. Entries without a key or with
  // an unresolvable value are skipped, and values are stored in their text form.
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

int32_t ParmInt(const TKestrelStringList& parms, const char* key, int32_t def) {
  return TextToIntDef(parms.GetValue(key), def);
}

// Absent entries take the PDF defaults: Predictor 1, Colors 1, BitsPerComponent 8, Columns 1.
void FillPredictorParms(const TKestrelStringList& parms, const std::string& colorSpace,
                        TPDFFlateParms& p) {
  p.Predictor = ParmInt(parms, "Predictor", 1);
  p.Colors = ParmInt(parms, "Colors", 1);
  p.BitsPerComponent = ParmInt(parms, "BitsPerComponent", 8);
  p.Columns = ParmInt(parms, "Columns", 1);
  p.ImageFlag = false;
  p.ImageData = colorSpace;
}

}  // namespace

// A Filter without brackets is trimmed and wrapped into an array text, so " X " becomes "[ X ]"
// and an empty Filter becomes "[  ]". The decompression filters run in array order on Data; the
// image codecs are only recorded, and a later one replaces an earlier one.
void TPDFImageDecoder::ApplyFilters() {
  std::string filterText = Filter;
  if (filterText.find('[') == std::string::npos) {
    const size_t first = filterText.find_first_not_of(" \t\r\n");
    const size_t last = filterText.find_last_not_of(" \t\r\n");
    filterText = "[ " + (first == std::string::npos ? std::string()
                                                     : filterText.substr(first, last - first + 1)) +
                 " ]";
  }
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
    for (int32_t i = 0; i < count; ++i) {
      // Parameters pair with filters by position; a missing entry gives null, which means no
      // parameters.
      TPDFObject* p = parmsArray && i < parmsArray->GetCount() ? parmsArray->GetItem(i) : nullptr;
      TPDFDictionary* parms = PDFObjectAs<TPDFDictionary>(ResolveObject(p));
      const TPDFName* name = PDFObjectAs<TPDFName>(filters->GetItem(i));
      if (!name) continue;
      const std::string_view f = name->GetValue();
      std::string out;
      if (f == "LZWDecode" || f == "LZW") {
        CollectDecodeParms(*this, parms, codecParms);
        TPDFLZWDecompressor lzw;
        lzw.BitOrder = 1;
        lzw.FirstCodeWidth = 9;
        lzw.EarlyChangeOn = ParmInt(codecParms, "EarlyChange", 1) == 1;
        // A Predictor that is missing or below 1 selects plain LZW.
        if (ParmInt(codecParms, "Predictor", 0) < 1) {
          lzw.Decode(Data, out);
        } else {
          TPDFLZWParms lp;
          FillPredictorParms(codecParms, ColorSpace, lp);
          lzw.DecodeWithParms(Data, lp, out);
        }
        Data.swap(out);
      } else if (f == "RunLengthDecode" || f == "RL") {
        DecodeRunLength(Data, out);
        Data.swap(out);
      } else if (f == "FlateDecode" || f == "Fl") {
        CollectDecodeParms(*this, parms, codecParms);
        // Flate with no parameters is plain decompression; any parameter at all goes through the
        // predictor path.
        if (codecParms.GetCount() == 0) {
          Data = DecompressString(Data);
        } else {
          TPDFFlateParms fp;
          FillPredictorParms(codecParms, ColorSpace, fp);
          DecodeFlatePredictor(Data, fp, out);
          Data.swap(out);
        }
      } else if (f == "ASCIIHexDecode" || f == "AHx") {
        // The text is wrapped in angle brackets so that it parses as a hex string.
        Data = HexStringToBytes("<" + Data + ">");
      } else if (f == "ASCII85Decode" || f == "A85") {
        DecodeASCII85(Data, out);
        Data.swap(out);
      } else if (f == "DCTDecode" || f == "DCT" || f == "JPEGDecode") {
        codec = "DCTDecode";
        codecDict = parms;
      } else if (f == "CCITTFaxDecode" || f == "CCF") {
        codec = "CCITTFaxDecode";
        codecDict = parms;
      } else if (f == "JBIG2Decode") {
        codec = "JBIG2Decode";
        // JBIG2Globals is taken only when it is an indirect reference.
        jbig2Globals = parms ? PDFObjectAs<TPDFIndRef>(parms->GetValue("JBIG2Globals")) : nullptr;
      } else if (f == "JPXDecode") {
        codec = "JPXDecode";
        codecDict = parms;
      }
    }
  }
  // The list is rebuilt from the codec's own dictionary, replacing whatever was collected for LZW
  // or Flate.
  CollectDecodeParms(*this, codecDict, codecParms);

  // A stage that throws (a tint function, a codec, memory) fails the image
  // instead of leaving a half-made picture behind.
  try {
    // For the external renderer, the samples move to RawSamples, and swapping with an empty string
    // frees Data's memory. Empty data returns before the counter is incremented.
    if (OutputPath == 2) {
      if (Data.empty()) return;
      RawSamples.assign(Data.begin(), Data.end());
      std::string().swap(Data);
      ++ImageDecoderCounters().Decodes;
      if (codec.empty()) DecodeRawToImage();
      else if (codec == "DCTDecode") DecodeDCTToImage(codecParms);
      else if (codec == "CCITTFaxDecode") DecodeCCITTToImage(codecParms);
      else if (codec == "JPXDecode") DecodeJPXToImage();
      else if (codec == "JBIG2Decode") DecodeJBIG2ToImage(jbig2Globals);
      FinishImage();
      return;
    }
    ++ImageDecoderCounters().Decodes;
    if (codec.empty()) DecodeRawToBitmap();
    else if (codec == "DCTDecode") DecodeDCTToBitmap();
    else if (codec == "CCITTFaxDecode") DecodeCCITTToBitmap(codecParms);
    else if (codec == "JPXDecode") DecodeJPXToBitmap();
    else if (codec == "JBIG2Decode") DecodeJBIG2ToBitmap(jbig2Globals);
  } catch (const std::exception&) {
    Failed = true;
    BitmapReady = false;
    Bitmap.reset();
    MaskBitmap.reset();
    Image.reset();
    MaskImage.reset();
  }
}

// Sizes are computed in 64 bits, so 30000 x 30000 gives 900 million pixels without overflow and is
// checked against the limits. A bitmap that comes out at a different size also fails the image.
bool TPDFImageDecoder::MakeStageBitmap(TBitmap& bitmap, int32_t width, int32_t height,
                                       TPixelFormat format) {
  const int64_t pixels = int64_t(width) * height;
  const int64_t bytes = int64_t(TBitmap::StrideFor(std::max(width, 0), format)) * height;
  if (width <= 0 || height <= 0 || pixels > ImageSizeLimitPixels() || bytes > ImageSizeLimitBytes()) {
    Failed = true;
    return false;
  }
  TBitmap made(width, height, format);
  if (made.Width() != width || made.Height() != height) {
    Failed = true;
    return false;
  }
  bitmap = std::move(made);
  return true;
}

// Sums every buffer the decoder holds: the decoded and mask bitmaps, the draw raster, the images
// for the external renderer, the encoded bytes, and the raw and filtered samples.
int64_t TPDFImageDecoder::GetDataSize() const {
  auto bitmapBytes = [](const std::unique_ptr<TBitmap>& b) {
    return b ? int64_t(b->Stride()) * b->Height() : int64_t(0);
  };
  int64_t total = bitmapBytes(Bitmap) + bitmapBytes(MaskBitmap) + bitmapBytes(FDrawRaster);
  if (Image) total += Image->GetDataSize();
  if (MaskImage) total += MaskImage->GetDataSize();
  if (EncodedData) total += EncodedData->Size();
  total += int64_t(Data.size()) + int64_t(RawSamples.size());
  return total;
}

// Encoded bytes are returned unchanged when present; otherwise the bitmap is saved.
void TPDFImageDecoder::GetImageFileData(std::string& bytes) {
  if (EncodedData) {
    bytes = EncodedData->Bytes();
    return;
  }
  GetBitmapBytes(bytes);
}

void TPDFImageDecoder::GetBitmapBytes(std::string& bytes) {
  bytes.clear();
  if (!Bitmap) return;
  TBitmapLock lock(*Bitmap);
  Bitmap->SaveToString(bytes);
}

void TPDFImageDecoder::GetBitmapAsBMP(std::string& bytes) {
  bytes.clear();
  if (Bitmap) GetBitmapBytes(bytes);
}

// Built at most once and cached. A 32-bit bitmap is returned as is. Other formats are copied,
// widened to 32 bits and given an opaque fourth byte, so the decoded bitmap keeps its format.
TBitmap* TPDFImageDecoder::DrawRaster() {
  if (FDrawRaster) return FDrawRaster.get();
  if (!Bitmap || Bitmap->Empty()) return nullptr;
  if (Bitmap->PixelFormat() == TPixelFormat::pf32bit) return Bitmap.get();
  // A 1-bit picture is widened once for drawing.
  auto raster = std::make_unique<TBitmap>(*Bitmap);
  if (!raster->SetPixelFormat(TPixelFormat::pf32bit)) return nullptr;
  const size_t n = size_t(raster->Width());
  for (int y = 0; y < raster->Height(); ++y) {
    uint8_t* p = raster->ScanLine(y);
    for (size_t x = 0; x < n; ++x) p[4 * x + 3] = 255;
  }
  FDrawRaster = std::move(raster);
  return FDrawRaster.get();
}

void TPDFImageDecoder::DrawImage(TPDFImagePainter& painter, const TPDFMatrix& matrix,
                                 uint32_t fillColor) {
  (void)fillColor;
  if (OutputPath == 2) return;  // rows for the external renderer are drawn by its back end
  try {
    if (!BitmapReady) return;
    TBitmap* raster = DrawRaster();
    if (!raster) return;
    // The corners handed to the painter are the images of the unit square's (0,1), (1,1) and (0,0)
    // under the matrix.
    const TPDFPoint p1 = TransformByMatrix(matrix, {0, 1});
    const TPDFPoint p2 = TransformByMatrix(matrix, {1, 1});
    const TPDFPoint p3 = TransformByMatrix(matrix, {0, 0});
    // The painter creates FWrapped on the first draw and reuses it afterwards; the counter counts
    // only those first creations.
    const bool had = FWrapped != nullptr;
    painter.DrawRaster(*raster, FWrapped, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
    if (!had && FWrapped) ++ImageDecoderCounters().Wraps;
  } catch (const std::exception&) {
    // Drawing errors leave the image out; the page goes on.
  }
}
