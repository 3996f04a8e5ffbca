// SPDX-License-Identifier: Apache-2.0
// Output path 2: raw samples into the raster buffer, and the conversions that
// bring a stage's raster into the forms the external renderer takes (device
// colour in blue-green-red order, indices with a palette, stencils with a
// two-colour palette, colour plus alpha for masked images).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "images/ImageDecoder.h"

namespace {

// Clamps to 0..1 before scaling, so a value of 1.2 gives 255 and -0.1 gives 0; 0.5 scales to
// 127.5, which rounds to 128 under the default rounding mode.
uint8_t RoundByte(double v) {
  return uint8_t(int32_t(std::nearbyint(std::clamp(v, 0.0, 1.0) * 255)));
}

}  // namespace

// The component count follows the colour space: DeviceN uses its component total (at least 1), Lab
// and DeviceRGB use 3, DeviceCMYK uses 4, and any other space uses 1. Samples stay packed at
// BitsPerComponent until FinishImage widens them.
void TPDFImageDecoder::DecodeRawToImage() {
  int32_t comps = 1;
  if (ColorSpace == "DeviceN") comps = DeviceNSpace ? std::max<int32_t>(DeviceNSpace->ComponentTotal, 1) : 1;
  else if (ColorSpace == "Lab" || ColorSpace == "DeviceRGB") comps = 3;
  else if (ColorSpace == "DeviceCMYK") comps = 4;
  if (!TOvpImage::SizeAllowed(Width, Height, comps, BitsPerComponent)) {
    Failed = true;
    return;
  }
  Image = std::make_unique<TOvpImage>(Width, Height, comps, BitsPerComponent);
  // Samples are copied only when they cover the whole image, and RawSamples is freed only in that
  // case.
  if (RawSamples.size() >= size_t(Image->GetDataSize())) {
    Image->SetData(RawSamples.data(), RawSamples.size());
    TOvpImageByteArray().swap(RawSamples);
  }
}

// Runs three steps in order: a per-space conversion, then the mask palette or alpha, then the
// final red-blue swap that leaves 8-bit colour in blue, green, red order.
void TPDFImageDecoder::FinishImage() {
  if (!Image) return;
  const bool stencil = IsInline && MaskKind == 1;
  // This is a text test, so it matches only a Decode array written with this spacing. Each branch
  // that inverts clears Decode so that the array is not applied again.
  const bool inverted = Decode.starts_with("[ 1 0");
  if (ColorSpace == "DeviceGray") {
    if (stencil) Image->Invert();
    // An inline 1-bit stencil is inverted twice here, once above and once on this line, and the
    // two inversions cancel out.
    if (BitsPerComponent == 1) {
      if (MaskKind != 3) Image->Invert();
    } else {
      Image->ChangeDepth(8, true);
    }
    if (inverted) {
      Decode.clear();
      Image->Invert();
    }
  } else if (ColorSpace == "DeviceRGB") {
    Image->ChangeDepth(8, true);
    if (inverted) {
      Decode.clear();
      Image->Invert();
    }
  } else if (ColorSpace == "DeviceCMYK") {
    Image->ChangeDepth(8, true);
    if (inverted) {
      Decode.clear();
      Image->Invert();
    }
    // The CMYK Decode inversion is done on the 8-bit samples before they are converted to colour.
    ConvertCMYKImage();
  } else if (ColorSpace == "Lab") {
    Image->ChangeDepth(8, true);
    ConvertLabImage();
  } else if (ColorSpace == "DeviceN") {
    ConvertDeviceNImage();
  } else if (ColorSpace == "Indexed") {
    // Any non-empty Decode that does not start with 0 flips the indices.
    if (!Decode.empty() && !Decode.starts_with("[ 0")) {
      Image->Invert();
      Decode.clear();
    }
    // An RGB palette without a mask keeps its indices and uses StencilPalette; every other case is
    // expanded to colours.
    if (IndexedBase == "DeviceRGB" && MaskKind == 0) {
      BuildIndexedPalette();
      if (BitsPerComponent > 1) Image->ChangeDepth(8, false);
    } else {
      ExpandIndexedImage();
    }
  } else if (ColorSpace == "Separation") {
    if (inverted) {
      Image->Invert();
      Decode.clear();
    }
    ApplySeparationToImage();
  }

  // Two 4-byte entries, with the painting entry's last byte set to 255. A grey image inverted
  // above has an empty Decode by now, so it takes the first entry.
  if (MaskKind == 1) {
    StencilPalette.assign(8, 0);
    if (Decode.starts_with("[ 1 0")) StencilPalette[7] = 255;
    else StencilPalette[3] = 255;
  } else if (MaskKind == 2 || MaskKind == 3) {
    // One-component images get a 256-level grey ramp, or a black and white pair when they are
    // 1-bit; 1-bit images are first limited to 6000 by 6000.
    if (Image->Components == 1) {
      TOvpImageByteArray palette;
      if (Image->BitsPerComponent > 1) {
        palette.resize(256 * 3);
        for (int i = 0; i < 256; ++i) palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = uint8_t(i);
      } else {
        LimitImageSize(6000, 6000, Image.get());
        palette = {0, 0, 0, 255, 255, 255};
      }
      Image->ApplyPalette(palette);
    }
    // A 1-bit mask is inverted, size-limited and widened to 8 bits so that AddAlpha can take it.
    if (MaskImage) {
      if (MaskImage->BitsPerComponent == 1) {
        MaskImage->Invert();
        LimitImageSize(6000, 6000, MaskImage.get());
        MaskImage->ChangeDepth(8, true);
      }
      // A wider mask scales the image up to the mask's size; otherwise the mask is scaled to the
      // image. For example, image 100x50 with mask 200x100 makes the image 200x100, while image
      // 100x50 with mask 100x80 makes the mask 100x50.
      if (MaskImage->Width != Image->Width || MaskImage->Height != Image->Height) {
        if (MaskImage->Width > Image->Width) Image->Resize(MaskImage->Width, MaskImage->Height);
        else MaskImage->Resize(Image->Width, Image->Height);
      }
      // Blue-green-red pixels go back to red, green, blue so that the merge gives red, green,
      // blue, alpha.
      if (ColorSpace == "DeviceBGR") {
        ColorSpace = "DeviceRGB";
        SwapRedBlueImage();
      }
      // Only 8-bit RGB with an 8-bit grey mask is merged; any other mask stays in MaskImage.
      if (Image->Components == 3 && Image->BitsPerComponent == 8 && MaskImage->Components == 1 &&
          MaskImage->BitsPerComponent == 8) {
        Image->AddAlpha(*MaskImage);
        MaskImage.reset();
      }
    }
  }
  // Only 3-component pixels are swapped, so when no alpha was merged, pixels turned back to RGB
  // above return to blue-green-red here.
  if (Image->Components == 3 && Image->BitsPerComponent == 8 && ColorSpace == "DeviceRGB")
    SwapRedBlueImage();
}

// Writes a new 3-component image in blue, green, red order. The DeviceBGR name keeps the final
// swap in FinishImage from turning it around again.
void TPDFImageDecoder::ConvertCMYKImage() {
  if (!Image || Image->Components != 4) return;
  ColorSpace = "DeviceBGR";
  Image->ChangeDepth(8, true);
  auto target = std::make_unique<TOvpImage>(Image->Width, Image->Height, 3, 8);
  for (int32_t y = 0; y < Image->Height; ++y) {
    const uint8_t* s = Image->GetRowPointer(y);
    uint8_t* d = target->GetRowPointer(y);
    // A missing row stops the loop, and any later rows keep what the new image was made with.
    if (!s || !d) break;
    for (int32_t x = 0; x < Image->Width; ++x, s += 4, d += 3) {
      TPDFRGBValue rgb;
      ColorManager->CMYKToRGB({s[0] / 255.0, s[1] / 255.0, s[2] / 255.0, s[3] / 255.0}, rgb);
      d[0] = uint8_t(int32_t(std::nearbyint(rgb.B * 255)));
      d[1] = uint8_t(int32_t(std::nearbyint(rgb.G * 255)));
      d[2] = uint8_t(int32_t(std::nearbyint(rgb.R * 255)));
    }
  }
  Image = std::move(target);
}

void TPDFImageDecoder::ConvertDeviceNImage() {
  // Runs only when the image has exactly as many components as the DeviceN space.
  if (!Image || !DeviceNSpace || Image->Components != DeviceNSpace->ComponentTotal) return;
  ColorSpace = "DeviceBGR";
  Image->ChangeDepth(8, true);
  const int32_t n = Image->Components;
  auto target = std::make_unique<TOvpImage>(Image->Width, Image->Height, 3, 8);
  TPDFTintByteColors colors(*DeviceNSpace, static_cast<size_t>(n));
  for (int32_t y = 0; y < Image->Height; ++y) {
    const uint8_t* s = Image->GetRowPointer(y);
    uint8_t* d = target->GetRowPointer(y);
    if (!s || !d) break;
    for (int32_t x = 0; x < Image->Width; ++x, s += n, d += 3) {
      const uint32_t color = colors.ColorOf(s);
      // The packed colour holds blue in bits 16..23, so the bytes come out blue, green, red.
      d[0] = uint8_t(color >> 16);
      d[1] = uint8_t(color >> 8);
      d[2] = uint8_t(color);
    }
  }
  Image = std::move(target);
}

void TPDFImageDecoder::ConvertLabImage() {
  if (!LabSpace || !Image || Image->Components != 3 || Image->BitsPerComponent != 8) return;
  // Each channel goes through a 256-entry table built once; for example, an L* code of 255 maps to
  // 100.
  double L[256], A[256], B[256];
  BuildLabTables(L, A, B);
  for (int32_t y = 0; y < Image->Height; ++y) {
    uint8_t* p = Image->GetRowPointer(y);
    for (int32_t x = 0; x < Image->Width; ++x, p += 3) {
      // Raw samples are in their own order: L*, a*, b*.
      TPDFRGBValue rgb;
      ColorManager->LabToRGB({L[p[0]], A[p[1]], B[p[2]]}, rgb);
      p[0] = RoundByte(rgb.R);
      p[1] = RoundByte(rgb.G);
      p[2] = RoundByte(rgb.B);
    }
  }
  // The pixels are now red, green, blue, so the final swap in FinishImage turns them into
  // blue-green-red.
  ColorSpace = "DeviceRGB";
}

void TPDFImageDecoder::ExpandIndexedImage() {
  if (!Image) return;
  TOvpImageByteArray palette;
  const auto* lookup = reinterpret_cast<const uint8_t*>(IndexedLookup.data());
  const size_t size = IndexedLookup.size();
  // Each lookup byte becomes a grey triple, so a table of n bytes gives n palette entries.
  if (IndexedBase == "DeviceGray" || IndexedBase == "CalGray") {
    palette.resize(size * 3);
    for (size_t i = 0; i < size; ++i) palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = lookup[i];
    Image->ApplyPalette(palette);
    ColorSpace = "DeviceGray";
  } else if (IndexedBase == "DeviceRGB" || IndexedBase == "CalRGB") {
    Image->ChangeDepth(8, false);
    // The lookup is trimmed to whole triples; for example, 770 bytes give 768 bytes, which is 256
    // entries.
    palette.assign(lookup, lookup + size - size % 3);
    Image->ApplyPalette(palette);
    ColorSpace = "DeviceRGB";
  } else if (IndexedBase == "Lab") {
    // A Lab base without LabSpace leaves the indices untouched, as does any base not listed here.
    if (!LabSpace) return;
    double L[256], A[256], B[256];
    BuildLabTables(L, A, B);
    for (size_t i = 0; i + 3 <= size; i += 3) {
      TPDFRGBValue rgb;
      ColorManager->LabToRGB({L[lookup[i]], A[lookup[i + 1]], B[lookup[i + 2]]}, rgb);
      palette.push_back(RoundByte(rgb.R));
      palette.push_back(RoundByte(rgb.G));
      palette.push_back(RoundByte(rgb.B));
    }
    Image->ApplyPalette(palette);
    ColorSpace = "DeviceRGB";
  } else if (IndexedBase == "DeviceCMYK") {
    for (size_t i = 0; i + 4 <= size; i += 4) {
      TPDFRGBValue rgb;
      ColorManager->CMYKToRGB({lookup[i] / 255.0, lookup[i + 1] / 255.0, lookup[i + 2] / 255.0,
                               lookup[i + 3] / 255.0},
                              rgb);
      palette.push_back(RoundByte(rgb.R));
      palette.push_back(RoundByte(rgb.G));
      palette.push_back(RoundByte(rgb.B));
    }
    Image->ApplyPalette(palette);
    ColorSpace = "DeviceRGB";
  }
}

void TPDFImageDecoder::SwapRedBlueImage() {
  if (!Image || Image->Components != 3 || Image->BitsPerComponent != 8) return;
  for (int32_t y = 0; y < Image->Height; ++y) {
    uint8_t* p = Image->GetRowPointer(y);
    for (int32_t x = 0; x < Image->Width; ++x, p += 3) std::swap(p[0], p[2]);
  }
}

void TPDFImageDecoder::ApplySeparationToImage() {
  if (!SeparationSpace || !Image || Image->Components != 1 || Image->BitsPerComponent != 8) return;
  // Gamma fixing is switched off while the 256 tints are made and is restored on both the normal
  // and the throwing path.
  const bool fixed = ColorManager->FixedGammaCMYK;
  ColorManager->FixedGammaCMYK = false;
  TOvpImageByteArray palette(256 * 3);
  try {
    for (int i = 0; i < 256; ++i) {
      SeparationSpace->SetTint(true, i / 255.0);
      const uint32_t c = SeparationSpace->Color;
      // The packed colour holds red in its low byte.
      palette[3 * i] = uint8_t(c);
      palette[3 * i + 1] = uint8_t(c >> 8);
      palette[3 * i + 2] = uint8_t(c >> 16);
    }
  } catch (...) {
    ColorManager->FixedGammaCMYK = fixed;
    throw;
  }
  ColorManager->FixedGammaCMYK = fixed;
  // Red-green-blue like the other spaces, so that the last step gives
  // blue-green-red and a mask merge gives red, green, blue, alpha.
  Image->ApplyPalette(palette);
  ColorSpace = "DeviceRGB";
}

// Keeps the aspect ratio by bringing the longer side to its limit. For example, 12000x3000 with a
// limit of 6000 gives a scale of 0.5 and a size of 6000x1500; a square image takes the height
// branch, and neither side ends below 1.
void TPDFImageDecoder::LimitImageSize(int32_t maxWidth, int32_t maxHeight, TOvpImage* image) {
  if (!image || (image->Width <= maxWidth && image->Height <= maxHeight)) return;
  int32_t w, h;
  if (image->Width > image->Height) {
    const double scale = double(maxWidth) / image->Width;
    w = maxWidth;
    h = int32_t(std::trunc(image->Height * scale));
  } else {
    const double scale = double(maxHeight) / image->Height;
    h = maxHeight;
    w = int32_t(std::trunc(image->Width * scale));
  }
  image->Resize(std::max(w, 1), std::max(h, 1));
}

void TPDFImageDecoder::BuildIndexedPalette() {
  // Makes 256 entries of blue, green, red, 255. Entries past hival stay all zero, including their
  // last byte.
  StencilPalette.assign(1024, 0);
  const int32_t hival = std::clamp(IndexedHival, -1, 255);
  // Padding the lookup with zeros to hival+1 triples makes a short table read as black; a hival of
  // -1 leaves an empty lookup and no entries.
  IndexedLookup.resize(size_t(hival + 1) * 3, '\0');
  for (int32_t i = 0; i <= hival; ++i) {
    StencilPalette[4 * size_t(i)] = uint8_t(IndexedLookup[3 * size_t(i) + 2]);
    StencilPalette[4 * size_t(i) + 1] = uint8_t(IndexedLookup[3 * size_t(i) + 1]);
    StencilPalette[4 * size_t(i) + 2] = uint8_t(IndexedLookup[3 * size_t(i)]);
    StencilPalette[4 * size_t(i) + 3] = 255;
  }
}
