// SPDX-License-Identifier: Apache-2.0
#include "render/Pattern.h"

#include <algorithm>
#include <cmath>

#include "core/Flate.h"
#include "core/Objects.h"

namespace {

// Reads a PDF pattern or bare shading dictionary into a TPattern and turns shading samples into
// RGB. Load decodes any stream data, reads the pattern Matrix and dispatches on PatternType.
// Tiling patterns get their box and steps. Shadings go first to BuildRamp, which turns a plain
// type 2 axial shading into a table of RGB stops for a line brush, and otherwise to
// DescribeShading, which keeps the full description for the rasteriser; EvaluateColor and
// ColorToRGB later turn samples into colours. Every object is read through Resolve, and Kind
// records which result was kept.
std::string NameOf(const TPDFObject* obj) {
  const TPDFName* n = PDFObjectAs<TPDFName>(obj);
  return n ? std::string(n->GetValue()) : std::string();
}

// An array of one-output functions taken as one function of as many outputs.
class TFunctionArray final : public TPDFFunction {
 public:
  // The input count and Domain come from the first part, and ReadFunction checks that every part
  // shares that input count. Steps is the largest part's Steps, at least 2. An empty list gives
  // zero inputs and zero outputs.
  explicit TFunctionArray(std::vector<std::unique_ptr<TPDFFunction>> parts) : FParts(std::move(parts)) {
    InputCount = FParts.empty() ? 0 : FParts[0]->InputCount;
    OutputCount = int32_t(FParts.size());
    Steps = 2;
    for (const auto& f : FParts) Steps = std::max(Steps, f->Steps);
    Domain = FParts.empty() ? TPDFDoubleArray{} : FParts[0]->Domain;
  }
  // Each part's first output becomes one output, and a part that gives none yields 0. FOne is a
  // member buffer reused for every part's result.
  void Evaluate(const TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) override {
    outputs.assign(FParts.size(), 0.0);
    for (size_t i = 0; i < FParts.size(); ++i) {
      FParts[i]->Evaluate(inputs, FOne);
      outputs[i] = FOne.empty() ? 0.0 : FOne[0];
    }
  }

 protected:
  // There is nothing to read here, because each part was loaded before construction.
  bool Load(TBuildContext&) override { return true; }

 private:
  std::vector<std::unique_ptr<TPDFFunction>> FParts;
  TPDFDoubleArray FOne;
};

// Colour components of a device or ICC space name; 0 when not known.
int32_t ComponentsOfName(const std::string& name) {
  if (name == "DeviceGray" || name == "CalGray") return 1;
  if (name == "DeviceRGB" || name == "CalRGB") return 3;
  if (name == "DeviceCMYK") return 4;
  return 0;
}

// Numbers of an array; false unless every item (references followed) is a
// number, and the count lies in [minCount, maxCount].
template <class R>
bool ReadNumberArray(TPDFObject* obj, const R& resolve, size_t minCount, size_t maxCount,
                     std::vector<double>& out) {
  // References are followed both for the array and for each item. On failure, out may already be
  // resized and partly filled, so callers use it only when the result is true.
  const TPDFArray* arr = PDFObjectAs<TPDFArray>(resolve(obj));
  if (!arr) return false;
  // A negative count is taken as zero. With minCount and maxCount both 6, a five-number Matrix
  // fails.
  const size_t n = size_t(std::max(arr->GetCount(), 0));
  if (n < minCount || n > maxCount) return false;
  out.assign(n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    const TPDFNumeric* v = PDFObjectAs<TPDFNumeric>(resolve(arr->GetItem(int32_t(i))));
    if (!v) return false;
    out[i] = v->GetValue();
  }
  return true;
}

}  // namespace

// ColorConverter may be null, and every CMYK path checks it before use.
TPattern::TPattern(TPDFColorManager* colorConverter) : ColorConverter(colorConverter) {}

TPattern::~TPattern() = default;

TPDFObject* TPattern::Resolve(TPDFObject* obj) const {
  TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(obj);
  if (!ref) return obj;
  // Objects that are not references come back unchanged. References go through OnLookupObject when
  // it is set, and otherwise resolve themselves.
  return OnLookupObject ? OnLookupObject(ref) : ref->Resolve();
}

double TPattern::GetRampColor(int entry, int channel) const {
  // An entry outside the ramp, or a channel other than 0, 1 or 2 (R, G, B), gives 0.
  if (entry < 0 || entry >= GetRampCount()) return 0;
  const TPDFRGBValue& c = Ramp[size_t(entry)];
  return channel == 0 ? c.R : channel == 1 ? c.G : channel == 2 ? c.B : 0;
}

double TPattern::GetPatternMatrix(int i) const {
  const double m[6] = {Matrix.a, Matrix.b, Matrix.c, Matrix.d, Matrix.e, Matrix.f};
  // Indices 0 to 5 map to a through f; any other index gives 0.
  return (i >= 0 && i < 6) ? m[i] : 0;
}

double TPattern::GetShadingMatrix(int i) const {
  const double m[6] = {ShadeMatrix.a, ShadeMatrix.b, ShadeMatrix.c, ShadeMatrix.d, ShadeMatrix.e, ShadeMatrix.f};
  return (i >= 0 && i < 6) ? m[i] : 0;
}

void TPattern::SetColor(const std::string& colorSpaceName, std::initializer_list<double> values) {
  SetColor(colorSpaceName, values.begin(), values.size());
}

void TPattern::SetColor(const std::string& colorSpaceName, const double* values, size_t count) {
  ColorSpaceName = colorSpaceName;
  // Missing values read as 0, so SetColor("DeviceRGB", {1}) packs red 1, green 0 and blue 0. CMYK
  // without a converter, and any other space name, record the name but leave Color unchanged.
  auto v = [&](size_t i) { return i < count ? values[i] : 0.0; };
  if (colorSpaceName == "DeviceRGB") {
    Color = PackRGB(v(0), v(1), v(2));
  } else if (colorSpaceName == "DeviceCMYK") {
    TPDFRGBValue rgb;
    if (ColorConverter) {
      ColorConverter->CMYKToRGB({v(0), v(1), v(2), v(3)}, rgb);
      Color = ColorConverter->RGBToColor(rgb);
    }
  } else if (colorSpaceName == "DeviceGray") {
    Color = PackGray(v(0));
  }
}

void TPattern::ColorToRGB(const TPDFDoubleArray& components, TPDFRGBValue& rgb) {
  // Red sits in the low byte and blue in bits 16 to 23, so 0x0000FF unpacks to R 1, G 0, B 0.
  auto unpack = [&](uint32_t c) {
    rgb.R = (c & 0xFF) / 255.0;
    rgb.G = ((c >> 8) & 0xFF) / 255.0;
    rgb.B = ((c >> 16) & 0xFF) / 255.0;
  };
  // The pattern's own colour spaces give colours only: no PostScript text for
  // every sample of a shading.
  if (DeviceNSpace) {
    DeviceNValue = components;
    // The components are padded with zeros, or cut, to the space's component count, because
    // SetTints reads that many.
    DeviceNValue.resize(size_t(std::max(DeviceNSpace->ComponentTotal, 0)), 0.0);
    DeviceNSpace->SetTints(DeviceNValue, true);
    unpack(DeviceNSpace->Color);
  } else if (SeparationSpace) {
    SeparationSpace->SetTint(true, components.empty() ? 0.0 : components[0]);
    unpack(SeparationSpace->Color);
  } else if (ComponentTotal == 3) {
    rgb.R = components.size() > 0 ? components[0] : 0;
    rgb.G = components.size() > 1 ? components[1] : 0;
    rgb.B = components.size() > 2 ? components[2] : 0;
  } else if (ComponentTotal == 4) {
    // CMYK needs exactly four components and a converter; otherwise the result is the default
    // value rather than whatever rgb held.
    if (components.size() == 4 && ColorConverter) {
      ColorConverter->CMYKToRGB({components[0], components[1], components[2], components[3]}, rgb);
    } else {
      rgb = TPDFRGBValue{};
    }
  } else if (ComponentTotal == 1) {
    const double g = components.empty() ? 0 : components[0];
    rgb = TPDFRGBValue{g, g, g};
  }
}

void TPattern::EvaluateColor(const TPDFDoubleArray& t, TPDFRGBValue& rgb) {
  if (Function) {
    // Empty as a fresh array would be: a stitching function whose piece is
    // missing gives no outputs.
    FComponents.clear();
    Function->Evaluate(t, FComponents);
  } else {
    // Without a function, the samples are the colour itself, trimmed to ComponentTotal: four
    // samples with ComponentTotal 3 keep the first three. A negative total keeps none.
    FComponents.assign(t.begin(), t.begin() + std::min<size_t>(t.size(), size_t(std::max(ComponentTotal, 0))));
  }
  ColorToRGB(FComponents, rgb);
}

// ---------------------------------------------------------------------------
// Load

void TPattern::Load(TPDFDictionary* dictionary, TPDFStream* stream, TPDFIndRef* reference) {
  Source = dictionary;
  // StreamData is cleared first, so a reload never keeps an earlier pattern's data.
  StreamData.clear();
  if (stream) {
    // The stream is decrypted before decoding and re-encrypted afterwards, and only when its
    // reference is known.
    if (OnDecryptStream && reference) OnDecryptStream(stream, reference);
    stream->Decode(StreamData, [this](TPDFObject* o) { return Resolve(o); });
    if (OnEncryptStream && reference) OnEncryptStream(stream, reference);
    // A page may hold hundreds of patterns; each keeps its data for as long as
    // the page is drawn.
    ReleaseSpareRoom(StreamData);
  }
  // Kind is reset before anything is read, so a null dictionary or an unusable entry leaves
  // kKindNone.
  Kind = kKindNone;
  if (!dictionary) return;
  Matrix = TPDFMatrix::Identity();
  TPDFDoubleArray m;
  if (ReadNumberArray(dictionary->GetValue("Matrix"), [this](TPDFObject* o) { return Resolve(o); }, 6, 6, m))
    Matrix = TPDFMatrix{m[0], m[1], m[2], m[3], m[4], m[5]};
  const TPDFNumeric* type = PDFObjectAs<TPDFNumeric>(Resolve(dictionary->GetValue("PatternType")));
  if (type) {
    // The type is clamped to fit uint8_t, so 300 becomes 255. Types other than 1 and 2 keep Kind
    // at none, and the return stops them from being read as a bare shading.
    PatternType = uint8_t(std::clamp(type->GetInteger(), 0, 255));
    if (PatternType == 1) LoadTiling(dictionary);
    else if (PatternType == 2) LoadShading(dictionary->GetValue("Shading"));
    return;
  }
  if (PDFObjectAs<TPDFNumeric>(Resolve(dictionary->GetValue("ShadingType")))) {
    // A bare shading paints in the space it is used in; its own Matrix (a
    // function-based shading's) is the shading's.
    PatternType = 2;
    Matrix = TPDFMatrix::Identity();
    if (Model == 1 || !BuildRamp(dictionary)) DescribeShading(dictionary);
  }
}

void TPattern::LoadTiling(TPDFDictionary* d) {
  // A pattern that leaves out its TilingType (the entry is required, but
  // writers forget it) tiles as type 1, as other readers take it; one that
  // gives a type outside 1 to 3 is not usable.
  const TPDFNumeric* tiling = PDFObjectAs<TPDFNumeric>(Resolve(d->GetValue("TilingType")));
  const int32_t t = tiling ? tiling->GetInteger() : 1;
  if (t < 1 || t > 3) return;
  TilingType = t;
  if (const TPDFNumeric* paint = PDFObjectAs<TPDFNumeric>(Resolve(d->GetValue("PaintType"))))
    PaintType = paint->GetInteger();
  TPDFDoubleArray box;
  // Without a four-number BBox, Kind stays at none, although TilingType and PaintType are already
  // set.
  if (!ReadNumberArray(d->GetValue("BBox"), [this](TPDFObject* o) { return Resolve(o); }, 4, 4, box)) return;
  Kind = kKindTiling;
  // The box is normalised so that min comes before max: [10 20 0 5] becomes [0 5 10 20].
  BBox[0] = std::min(box[0], box[2]);
  BBox[2] = std::max(box[0], box[2]);
  BBox[1] = std::min(box[1], box[3]);
  BBox[3] = std::max(box[1], box[3]);
  const TPDFNumeric* xs = PDFObjectAs<TPDFNumeric>(Resolve(d->GetValue("XStep")));
  const TPDFNumeric* ys = PDFObjectAs<TPDFNumeric>(Resolve(d->GetValue("YStep")));
  // Missing steps default to the box's width and height; a box running from 0 to 10 in x gives an
  // XStep of 10. A step that is given is used as it stands, even when it is zero or negative.
  XStep = xs ? xs->GetValue() : BBox[2] - BBox[0];
  YStep = ys ? ys->GetValue() : BBox[3] - BBox[1];
}

void TPattern::LoadShading(TPDFObject* shadingEntry) {
  // The reference is taken before resolving so that the hooks get the shading's own reference; a
  // direct stream has none and skips them.
  TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(shadingEntry);
  TPDFObject* obj = Resolve(shadingEntry);
  TPDFDictionary* d = PDFObjectAs<TPDFDictionary>(obj);
  if (TPDFStream* s = PDFObjectAs<TPDFStream>(obj)) {
    StreamData.clear();
    if (OnDecryptStream && ref) OnDecryptStream(s, ref);
    s->Decode(StreamData, [this](TPDFObject* o) { return Resolve(o); });
    if (OnEncryptStream && ref) OnEncryptStream(s, ref);
    ReleaseSpareRoom(StreamData);
    // For a stream shading, the shading's data replaces the pattern's in StreamData, and the
    // stream's dictionary is read.
    d = s->Dictionary;
  }
  if (!d) return;
  // Model 1 skips the ramp and always keeps the full description.
  if (Model == 1 || !BuildRamp(d)) DescribeShading(d);
}

std::unique_ptr<TPDFFunction> TPattern::ReadFunction(TPDFObject* entry) {
  TPDFObject* obj = Resolve(entry);
  if (TPDFArray* arr = PDFObjectAs<TPDFArray>(obj)) {
    // One function per colour component, each of one output.
    if (arr->GetCount() < 1 || arr->GetCount() > 32) return nullptr;
    std::vector<std::unique_ptr<TPDFFunction>> parts;
    for (int32_t i = 0; i < arr->GetCount(); ++i) {
      std::unique_ptr<TPDFFunction> f =
          ReadTintTransform(arr->GetItem(i), OnLookupObject, OnDecryptStream, OnEncryptStream);
      if (!f || (i > 0 && f->InputCount != parts[0]->InputCount)) return nullptr;
      parts.push_back(std::move(f));
    }
    return std::make_unique<TFunctionArray>(std::move(parts));
  }
  return ReadTintTransform(entry, OnLookupObject, OnDecryptStream, OnEncryptStream);
}

int32_t TPattern::ReadColorSpace(TPDFObject* entry, std::unique_ptr<TPDFDeviceNColorSpace>& deviceN,
                                    std::unique_ptr<TPDFSeparationColorSpace>& separation) {
  // Both outputs are reset first, so at most one is set, and only for DeviceN or Separation. The
  // return value is the component count, or 0 when the space is not known.
  deviceN.reset();
  separation.reset();
  TPDFObject* space = Resolve(entry);
  if (PDFObjectAs<TPDFName>(space)) return ComponentsOfName(NameOf(space));
  TPDFArray* arr = PDFObjectAs<TPDFArray>(space);
  if (!arr || arr->GetCount() < 1 || !PDFObjectAs<TPDFName>(arr->GetItem(0))) return 0;
  // A family without parameters may stand alone in an array: [/DeviceGray].
  if (arr->GetCount() == 1) return ComponentsOfName(NameOf(arr->GetItem(0)));
  const std::string family = NameOf(arr->GetItem(0));
  if (family == "DeviceN") {
    deviceN = std::make_unique<TPDFDeviceNColorSpace>(ColorConverter);
    deviceN->OnLookupObject = OnLookupObject;
    deviceN->OnDecryptStream = OnDecryptStream;
    deviceN->OnEncryptStream = OnEncryptStream;
    deviceN->LoadFromArray(arr, "");
    const int32_t n = deviceN->ComponentTotal;
    // A DeviceN space with no components or more than 32 is dropped, and the count returned is 0.
    if (n <= 0 || n > 32) deviceN.reset();
    return deviceN ? n : 0;
  }
  if (family == "Separation") {
    separation = std::make_unique<TPDFSeparationColorSpace>(ColorConverter);
    separation->OnLookupObject = OnLookupObject;
    separation->OnDecryptStream = OnDecryptStream;
    separation->OnEncryptStream = OnEncryptStream;
    separation->LoadFromArray(arr, "");
    return 1;
  }
  // ICCBased takes its count from its alternate's name: an alternate of DeviceRGB gives 3.
  // Families not named here, such as Indexed, give 0.
  if (family == "ICCBased") return ComponentsOfName(ICCBasedAlternateName(Resolve(arr->GetItem(1)), OnLookupObject));
  if (family == "CalRGB" || family == "CalGray") return ComponentsOfName(family);
  return 0;
}

std::vector<TPDFRGBValue> TPattern::RampForLength(double deviceLength) const {
  const size_t n = Ramp.size();
  // Ramps of fewer than three stops, and lengths that are not finite, come back unchanged.
  if (n < 3 || !std::isfinite(deviceLength)) return Ramp;
  // A gradient costs the drawing library work for each stop wherever a pixel
  // passes from one to the next; stops closer than a pixel show nothing more.
  const double wanted = std::clamp(std::ceil(std::fabs(deviceLength)) + 1, 2.0, double(kMaxGradientStops));
  // m is ceil(|length|) + 1, kept between 2 and kMaxGradientStops. Resampling happens only when m
  // is below the current stop count.
  const size_t m = size_t(wanted);
  if (m >= n) return Ramp;
  std::vector<TPDFRGBValue> out(m);
  for (size_t i = 0; i < m; ++i) {
    // For n = 256 and a length of 9.2, m is 11. At i = 5, at = 127.5, so k = 127 and f = 0.5,
    // halfway between stops 127 and 128. At i = 10, k is capped at 254 and f is 1, which gives the
    // last stop exactly.
    const double at = double(i) * double(n - 1) / double(m - 1);
    const size_t k = std::min(size_t(at), n - 2);
    const double f = std::clamp(at - double(k), 0.0, 1.0);
    const TPDFRGBValue& a = Ramp[k];
    const TPDFRGBValue& b = Ramp[k + 1];
    out[i] = {a.R + (b.R - a.R) * f, a.G + (b.G - a.G) * f, a.B + (b.B - a.B) * f};
  }
  return out;
}

bool TPattern::BuildRamp(TPDFDictionary* d) {
  auto resolve = [this](TPDFObject* o) { return Resolve(o); };
  const TPDFNumeric* type = PDFObjectAs<TPDFNumeric>(Resolve(d->GetValue("ShadingType")));
  // No member is written until success, so a false return leaves the pattern as it was for
  // DescribeShading.
  if (!type || type->GetInteger() != 2) return false;
  // A line brush knows no box to cut to and no background: such shadings
  // are painted from their full description.
  if (d->GetValue("BBox") || d->GetValue("Background")) return false;
  std::unique_ptr<TPDFDeviceNColorSpace> deviceN;
  std::unique_ptr<TPDFSeparationColorSpace> separation;
  const int32_t components = ReadColorSpace(d->GetValue("ColorSpace"), deviceN, separation);
  // The ramp takes no gray spaces.
  if (components <= 0 || (components == 1 && !separation)) return false;
  TPDFDoubleArray coords, domain;
  if (!ReadNumberArray(d->GetValue("Coords"), resolve, 4, 4, coords)) return false;
  double d0 = 0, d1 = 1;
  // Domain defaults to 0 to 1 when it is absent or not two numbers.
  if (ReadNumberArray(d->GetValue("Domain"), resolve, 2, 2, domain)) d0 = domain[0], d1 = domain[1];
  bool extend[2] = {false, false};
  // The second flag is read only when the first is a boolean; any other two-item array leaves both
  // flags false.
  if (const TPDFArray* ext = PDFObjectAs<TPDFArray>(Resolve(d->GetValue("Extend"))); ext && ext->GetCount() == 2) {
    if (const TPDFBoolean* b0 = PDFObjectAs<TPDFBoolean>(Resolve(ext->GetItem(0)))) {
      extend[0] = b0->GetValue();
      if (const TPDFBoolean* b1 = PDFObjectAs<TPDFBoolean>(Resolve(ext->GetItem(1)))) extend[1] = b1->GetValue();
    }
  }
  std::unique_ptr<TPDFFunction> f = ReadFunction(d->GetValue("Function"));
  if (!f || f->InputCount != 1) return false;
  if (!std::isfinite(d0) || !std::isfinite(d1)) return false;
  TPDFDoubleArray in{d0}, out;
  try {
    // A mismatched output count is accepted only when the function has no Range and one evaluation
    // at d0 yields exactly one value per component.
    if (f->OutputCount != components) {
      if (!f->Range.empty()) return false;
      f->Evaluate(in, out);
      if (int32_t(out.size()) != components) return false;
    }
    // The ramp runs over the Domain: its first sample is the colour at t0,
    // its last the colour at t1.
    // A straight RGB blend keeps its own few samples; other spaces and
    // curved functions need more of them for the line brush to follow.
    const TPDFType2Function* linear = dynamic_cast<const TPDFType2Function*>(f.get());
    const bool straight = components == 3 && !deviceN && !separation && linear && linear->N == 1;
    // A straight RGB blend (Type 2 with N of 1) keeps the function's own Steps; everything else
    // gets at least 256. Both are held between 1 and 4096.
    const int32_t steps = std::clamp(straight ? f->Steps : std::max(f->Steps, 256), 1, 4096);
    std::vector<TPDFRGBValue> ramp(static_cast<size_t>(steps), TPDFRGBValue{});
    for (int32_t i = 0; i < steps; ++i) {
      // Samples run evenly from d0 to d1 inclusive: with 3 steps over 0 to 1, the inputs are 0,
      // 0.5 and 1.
      in[0] = steps == 1 ? d0 : d0 + (d1 - d0) * double(i) / double(steps - 1);
      f->Evaluate(in, out);
      // Padding makes out[0] through out[3] readable whatever the function returned.
      out.resize(size_t(components), 0.0);
      TPDFRGBValue& rgb = ramp[size_t(i)];
      auto unpack = [&](uint32_t c) {
        rgb = {(c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0};
      };
      if (deviceN) {
        deviceN->SetTints(out, true);
        unpack(deviceN->Color);
      } else if (separation) {
        separation->SetTint(true, out[0]);
        unpack(separation->Color);
      } else if (components == 3) {
        rgb = {out[0], out[1], out[2]};
      } else if (components == 4 && ColorConverter) {
        ColorConverter->CMYKToRGB({out[0], out[1], out[2], out[3]}, rgb);
      }
    }
    Ramp = std::move(ramp);
  } catch (const EPDFFunctionError&) {
    return false;
  }
  std::copy(coords.begin(), coords.end(), Coords);
  Domain[0] = d0;
  Domain[1] = d1;
  Extend[0] = extend[0];
  Extend[1] = extend[1];
  Kind = kKindAxialRamp;
  return true;
}

void TPattern::DescribeShading(TPDFDictionary* d) {
  auto resolve = [this](TPDFObject* o) { return Resolve(o); };
  const TPDFNumeric* type = PDFObjectAs<TPDFNumeric>(Resolve(d->GetValue("ShadingType")));
  if (!type) return;
  // Kind is set only at the end, so a shading with no ShadingType keeps the Kind that Load reset.
  ShadingType = type->GetInteger();
  // This replaces any earlier DeviceN or Separation space held by the pattern.
  ComponentTotal = ReadColorSpace(d->GetValue("ColorSpace"), DeviceNSpace, SeparationSpace);
  Background.clear();
  if (ComponentTotal > 0) {
    if (const TPDFArray* bg = PDFObjectAs<TPDFArray>(Resolve(d->GetValue("Background")))) {
      // Background takes the array's length, but it gets the array's numbers only when the count
      // equals ComponentTotal; otherwise it holds zeros.
      Background.assign(size_t(std::max(bg->GetCount(), 0)), 0.0);
      if (bg->GetCount() == ComponentTotal) {
        for (int32_t i = 0; i < bg->GetCount(); ++i)
          if (const TPDFNumeric* n = PDFObjectAs<TPDFNumeric>(Resolve(bg->GetItem(i)))) Background[size_t(i)] = n->GetValue();
      }
      BackgroundColor = TPDFRGBValue{};
      // A function error while converting the background leaves BackgroundColor at its default.
      try {
        ColorToRGB(Background, BackgroundColor);
      } catch (const EPDFFunctionError&) {
      }
    }
  }
  // The default box has its maximum below its minimum, an empty box that stands for no BBox. The
  // read numbers replace the defaults one by one, but the corners are swapped only when all four
  // are numbers.
  BBox[0] = BBox[1] = 0;
  BBox[2] = BBox[3] = -1;
  if (const TPDFArray* box = PDFObjectAs<TPDFArray>(Resolve(d->GetValue("BBox"))); box && box->GetCount() == 4) {
    int numbers = 0;
    for (int32_t i = 0; i < 4; ++i)
      if (const TPDFNumeric* n = PDFObjectAs<TPDFNumeric>(Resolve(box->GetItem(i)))) BBox[i] = n->GetValue(), ++numbers;
    // A whole box given corner to corner the other way is the same box.
    if (numbers == 4) {
      if (BBox[0] > BBox[2]) std::swap(BBox[0], BBox[2]);
      if (BBox[1] > BBox[3]) std::swap(BBox[1], BBox[3]);
    }
  }
  ShadeMatrix = TPDFMatrix::Identity();
  TPDFDoubleArray v;
  if (ReadNumberArray(d->GetValue("Matrix"), resolve, 6, 6, v)) ShadeMatrix = TPDFMatrix{v[0], v[1], v[2], v[3], v[4], v[5]};
  // Domain keeps four slots, defaulting to 0 1 0 1, and a shorter array overwrites only the front:
  // a type 2 Domain of [0 5] gives 0 5 0 1.
  Domain[0] = 0, Domain[1] = 1, Domain[2] = 0, Domain[3] = 1;
  if (ShadingType >= 1 && ShadingType <= 3 && ReadNumberArray(d->GetValue("Domain"), resolve, 0, 4, v))
    std::copy(v.begin(), v.end(), Domain);
  std::fill(std::begin(Coords), std::end(Coords), 0.0);
  Extend[0] = Extend[1] = false;
  if (ShadingType == 2 || ShadingType == 3) {
    // Up to six coordinates are read, and any slots not given stay at zero; an axial shading fills
    // four.
    if (ReadNumberArray(d->GetValue("Coords"), resolve, 0, 6, v)) std::copy(v.begin(), v.end(), Coords);
    if (const TPDFArray* ext = PDFObjectAs<TPDFArray>(Resolve(d->GetValue("Extend"))); ext && ext->GetCount() == 2) {
      if (const TPDFBoolean* b0 = PDFObjectAs<TPDFBoolean>(Resolve(ext->GetItem(0)))) {
        Extend[0] = b0->GetValue();
        if (const TPDFBoolean* b1 = PDFObjectAs<TPDFBoolean>(Resolve(ext->GetItem(1)))) Extend[1] = b1->GetValue();
      }
    }
  }
  // Function is null when the entry is missing or unreadable; EvaluateColor then takes the samples
  // as the colour.
  Function = ReadFunction(d->GetValue("Function"));
  // The mesh fields are reset so that a reload keeps nothing from before. Types 4 to 7 read their
  // entries with 0 as the default; BitsPerFlag is skipped for type 5, and only type 5 reads
  // VerticesPerRow.
  BitsPerCoordinate = BitsPerComponent = BitsPerFlag = VerticesPerRow = 0;
  Decode.clear();
  auto integer = [&](const char* key) {
    return PDFIntegerEntry(d, key, 0, [this](TPDFObject* o) { return Resolve(o); });
  };
  if (ShadingType >= 4 && ShadingType <= 7) {
    BitsPerCoordinate = integer("BitsPerCoordinate");
    BitsPerComponent = integer("BitsPerComponent");
    if (ShadingType != 5) BitsPerFlag = integer("BitsPerFlag");
    if (ShadingType == 5) VerticesPerRow = integer("VerticesPerRow");
    // Decode holds at most 64 numbers, and is left empty when the entry is not such an array.
    if (!ReadNumberArray(d->GetValue("Decode"), resolve, 0, 64, Decode)) Decode.clear();
  }
  // Our rasteriser paints what is described in a space it knows.
  if (Model == 0 && ShadingType >= 1 && ShadingType <= 7 && ComponentTotal > 0) Kind = kKindShading;
}
