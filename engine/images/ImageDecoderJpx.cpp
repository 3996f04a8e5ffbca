// SPDX-License-Identifier: Apache-2.0
// The JPX (JPEG 2000) stage of the image decoder: the JPEG 2000 graphic
// decodes the data; four-channel data in a CMYK-like space is converted by the
// decoder's colour manager, and Indexed, Separation and DeviceN images get
// their colours afterwards.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "images/ImageDecoder.h"
#include "images/Jpeg2000Bitmap.h"
#include "images/JpegImage.h"

namespace {

bool CountsAsCMYK(const TPDFImageDecoder& d) {
  if (d.ColorSpace == "DeviceCMYK") return true;
  if (d.ColorSpace == "Indexed") return d.IndexedBase == "DeviceCMYK";
  if (d.ColorSpace == "DeviceN") return d.DeviceNSpace && d.DeviceNSpace->Alternate == "DeviceCMYK";
  if (d.ColorSpace == "Separation") return d.SeparationSpace && d.SeparationSpace->Alternate == "DeviceCMYK";
  return false;
}

// Loads the JPEG 2000 bytes: made, which the picture takes and lets go of as
// soon as they are decoded, or else source, read where it is; false when
// they are neither a JP2 file nor a codestream. Indexed images keep their
// indices: a palette box in the file is not applied over the PDF's own
// lookup table.
bool LoadPicture(std::string_view source, std::string made, bool cmyk, bool indexed, TJpeg2000Bitmap& picture,
                 bool opacity = false) {
  picture.SetUseCMYK(cmyk);
  picture.KeepIndices = indexed;
  picture.ReadOpacity = opacity;
  return made.empty() ? picture.LoadFromView(source) : picture.LoadFromBytes(std::move(made));
}

// Four components that no channel definition names stand in the picture's
// bytes in reverse order; colour data (not CMYK) is red, green, blue and a
// fourth channel: its bytes are put in blue, green, red, extra order.
void OrderUndefinedColourChannels(TBitmap& bitmap) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, p += 4) {
      const uint8_t extra = p[0];
      p[0] = p[1];
      p[1] = p[2];
      p[2] = p[3];
      p[3] = extra;
    }
  }
}

// The stored bytes of a 32-bit CMYK picture (C in byte 3, K in byte 0) as
// opaque blue, green, red.
void ConvertReversedCMYK(TBitmap& bitmap, TPDFColorManager& manager) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, p += 4) {
      std::swap(p[0], p[3]);
      std::swap(p[1], p[2]);
    }
  }
  ConvertCMYKBitmap(bitmap, manager, true, true);
}

}  // namespace

void TPDFImageDecoder::DecodeJPXToBitmap() {
  TJpeg2000Bitmap picture;
  const bool cmyk = CountsAsCMYK(*this);
  const bool maskInData = SMaskInData != 0 && MaskKind == 0;
  // The bytes a filter made are handed over; the stream's own are read where
  // they are (the decoder copies them only to mend a cut tile-part).
  const std::string_view source = FHasSource ? FSource : std::string_view();
  std::string made = FHasSource ? std::string() : std::move(Data);
  ReleaseRawInput();
  // Colour pictures that get no colours of their own afterwards are made
  // straight as the opaque 32-bit rasters they are drawn as (below), without
  // a 24-bit copy on the way.
  picture.OpaqueColour = !cmyk && ColorSpace != "DeviceN" && ColorSpace != "Separation" && ColorSpace != "Indexed";
  const bool loaded = LoadPicture(source, std::move(made), cmyk, ColorSpace == "Indexed", picture, maskInData);
  if (loaded) {
    if (MaskKind == 4 && !MaskByDecodedKey(picture, cmyk)) return;
    if (maskInData && !picture.Opacity.Empty()) {
      // The opacity channel is the picture's soft mask; the colour channels
      // are drawn as they stand.
      MaskBitmap = std::make_unique<TBitmap>(std::move(picture.Opacity));
      MaskDecode.clear();
      MaskKind = 3;
    }
    const bool undefined = std::all_of(picture.ChannelTypes().begin(), picture.ChannelTypes().end(),
                                       [](int32_t t) { return t == kChannelUnspecified; });
    const bool fourComponents = picture.ChannelTypes().size() == 4;
    auto bitmap = std::make_unique<TBitmap>(std::move(static_cast<TBitmap&>(picture)));
    if (bitmap->PixelFormat() == TPixelFormat::pf32bit && fourComponents) {
      if (cmyk) {
        ConvertReversedCMYK(*bitmap, *ColorManager);
      } else {
        if (undefined) OrderUndefinedColourChannels(*bitmap);
        // The opacity channel is a soft mask only where the dictionary says
        // so (above); the picture itself is opaque.
        for (int y = 0; y < bitmap->Height(); ++y) {
          uint8_t* p = bitmap->ScanLine(y);
          for (int x = 0; x < bitmap->Width(); ++x) p[4 * x + 3] = 255;
        }
      }
    }
    Bitmap = std::move(bitmap);
    BitmapReady = true;
  }
  if (!Bitmap) return;
  if (ColorSpace == "DeviceN") ApplyDeviceNToBitmap(*Bitmap);
  else if (ColorSpace == "Indexed") ApplyIndexedPaletteToBitmap();
  else if (ColorSpace == "Separation") ApplySeparationToBitmap(*Bitmap);
  // Colour pictures are drawn (and take their soft masks) as opaque 32-bit
  // rasters, as the other stages leave them.
  if (Bitmap->PixelFormat() == TPixelFormat::pf24bit) {
    auto raster = std::make_unique<TBitmap>();
    if (!MakeStageBitmap(*raster, Bitmap->Width(), Bitmap->Height(), TPixelFormat::pf32bit)) {
      BitmapReady = false;
      Bitmap.reset();
      return;
    }
    for (int y = 0; y < raster->Height(); ++y) {
      const uint8_t* in = Bitmap->ScanLine(y);
      uint8_t* out = raster->ScanLine(y);
      for (int x = 0; x < raster->Width(); ++x, in += 3, out += 4) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = 255;
      }
    }
    Bitmap = std::move(raster);
  }
}

bool TPDFImageDecoder::MaskByDecodedKey(const TBitmap& picture, bool cmyk) {
  // The samples as decoded: grey levels or palette indices in 8 bits, colour
  // as blue, green, red (and an opacity byte that the key does not see), CMYK
  // with C in byte 3 and K in byte 0.
  const TPixelFormat format = picture.PixelFormat();
  const int step = format == TPixelFormat::pf8bit ? 1 : format == TPixelFormat::pf24bit ? 3 : 4;
  const int32_t comps = step == 1 ? 1 : step == 4 && cmyk ? 4 : 3;
  if (format != TPixelFormat::pf8bit && format != TPixelFormat::pf24bit && format != TPixelFormat::pf32bit) {
    MaskKind = 0;
    return true;
  }
  std::vector<uint8_t> row(size_t(picture.Width()) * size_t(comps));
  return MaskByColorKey(picture.Width(), picture.Height(), comps, 1.0, [&](int32_t y) {
    const uint8_t* p = picture.ScanLine(y);
    uint8_t* out = row.data();
    for (int x = 0; x < picture.Width(); ++x, p += step, out += comps)
      if (comps == 1) out[0] = p[0];
      else if (comps == 4) out[0] = p[3], out[1] = p[2], out[2] = p[1], out[3] = p[0];
      else out[0] = p[2], out[1] = p[1], out[2] = p[0];
    return row.data();
  });
}

void TPDFImageDecoder::ApplyIndexedPaletteToBitmap() {
  // The picture holds the codestream's indices as numbers whatever
  // BitsPerComponent says (the entry does not apply to JPEG 2000 data): a
  // 4-bit palette picture has indices 0 .. 15.
  if (!Bitmap || Bitmap->PixelFormat() != TPixelFormat::pf8bit || ColorSpace != "Indexed") return;
  const int kind = IndexedBase == "DeviceGray" ? 1 : IndexedBase == "DeviceRGB" ? 3 : IndexedBase == "DeviceCMYK" ? 4 : 0;
  if (kind == 0) return;
  auto colours = std::make_unique<TBitmap>();
  if (!MakeStageBitmap(*colours, Width, Height, TPixelFormat::pf24bit)) return;
  // The palette's 256 possible colours once; entries past the table are black.
  uint8_t table[256][3] = {};
  const auto* lookup = reinterpret_cast<const uint8_t*>(IndexedLookup.data());
  for (int index = 0; index < 256; ++index) {
    const int e = std::min(index, int(IndexedHival));
    if (e < 0 || size_t(e + 1) * size_t(kind) > IndexedLookup.size()) continue;
    const uint8_t* entry = lookup + size_t(e) * size_t(kind);
    uint8_t* out = table[index];
    if (kind == 1) {
      out[0] = out[1] = out[2] = entry[0];
    } else if (kind == 3) {
      out[0] = entry[2], out[1] = entry[1], out[2] = entry[0];
    } else {
      TPDFRGBValue rgb;
      ColorManager->CMYKToRGB({entry[0] / 255.0, entry[1] / 255.0, entry[2] / 255.0, entry[3] / 255.0}, rgb);
      const double v[3] = {rgb.B, rgb.G, rgb.R};
      for (int c = 0; c < 3; ++c) out[c] = uint8_t(std::clamp(std::nearbyint(v[c] * 255), 0.0, 255.0));
    }
  }
  // Only the decoded picture's own pixels are read; the rest stays black.
  const int w = std::min(Width, Bitmap->Width()), h = std::min(Height, Bitmap->Height());
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = Bitmap->ScanLine(y);
    uint8_t* out = colours->ScanLine(y);
    for (int x = 0; x < w; ++x, out += 3) std::memcpy(out, table[in[x]], 3);
  }
  Bitmap = std::move(colours);
}

void TPDFImageDecoder::DecodeJPXToImage() {
  TJpeg2000Bitmap picture;
  const bool cmyk = CountsAsCMYK(*this);
  std::string bytes(RawSamples.begin(), RawSamples.end());
  TOvpImageByteArray().swap(RawSamples);
  if (!LoadPicture({}, std::move(bytes), cmyk, ColorSpace == "Indexed", picture)) return;
  const TPixelFormat format = picture.PixelFormat();
  int32_t components = 0;
  bool reverse = false;
  if (format == TPixelFormat::pf32bit && cmyk) {
    components = 4;
    reverse = true;
  } else if (format == TPixelFormat::pf8bit && (cmyk || ColorSpace == "DeviceGray" || ColorSpace == "Indexed" ||
                                                ColorSpace == "Separation" || ColorSpace == "DeviceN")) {
    components = 1;
  } else if (format == TPixelFormat::pf24bit && ColorSpace != "Indexed" && ColorSpace != "Lab" &&
             ColorSpace != "Separation" && ColorSpace != "DeviceN") {
    components = 3;
    ColorSpace = "DeviceBGR";
  } else {
    return;
  }
  ImageFromPictureRows(picture, components, reverse);
}

void TPDFImageDecoder::ImageFromPictureRows(const TBitmap& picture, int32_t components, bool reverse) {
  Image = std::make_unique<TOvpImage>(picture.Width(), picture.Height(), components, 8);
  if (Image->Width != picture.Width() || Image->Height != picture.Height()) {
    Image.reset();
    Failed = true;
    return;
  }
  const size_t row = size_t(picture.Width()) * size_t(components);
  for (int32_t y = 0; y < picture.Height(); ++y) {
    uint8_t* out = Image->GetRowPointer(y);
    std::memcpy(out, picture.ScanLine(y), row);
    if (reverse && components > 1)
      for (size_t x = 0; x + size_t(components) <= row; x += size_t(components))
        std::reverse(out + x, out + x + components);
  }
}
