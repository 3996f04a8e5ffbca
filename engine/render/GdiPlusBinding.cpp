// SPDX-License-Identifier: Apache-2.0
#include "render/GdiPlusBinding.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/PngCodec.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "render/GdiPlusSettings.h"

namespace {

// The library reads and writes PNG through the engine's own codec.
bool DecodePNG(const std::string& bytes, std::vector<uint8_t>& bgra, int& width, int& height) {
  // The bytes are wrapped in a memory stream and read by the engine's PNG reader; a reader
  // failure, a missing bitmap or an empty bitmap all return false and leave bgra untouched.
  TMemoryStream stream(bytes);
  TPNGReader reader;
  if (!reader.LoadFromStream(stream)) return false;
  std::unique_ptr<TBitmap> bmp = reader.GetBitmap();
  if (!bmp || bmp->Empty()) return false;
  width = bmp->Width();
  height = bmp->Height();
  // The output is packed blue, green, red, alpha at 4 bytes a pixel with no row padding; for
  // example, width 3 and height 2 give 24 bytes.
  bgra.resize(size_t(width) * height * 4);
  const bool alpha = bmp->PixelFormat() == TPixelFormat::pf32bit;
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = bmp->ScanLine(y);
    uint8_t* d = bgra.data() + size_t(y) * width * 4;
    for (int x = 0; x < width; ++x, d += 4) {
      // A 32-bit source is read 4 bytes a pixel with its alpha kept; any other source is read 3
      // bytes a pixel with alpha set to 255, so pixel x = 2 starts at byte 8 or byte 6.
      const uint8_t* p = s + x * (alpha ? 4 : 3);
      d[0] = p[0];
      d[1] = p[1];
      d[2] = p[2];
      d[3] = alpha ? p[3] : 255;
    }
  }
  return true;
}

bool EncodePNG(const uint8_t* bgra, int width, int height, bool hasAlpha, std::string& out) {
  TBitmap bmp(width, height, TPixelFormat::pf24bit);
  TBitmap mask;
  // The alpha goes into a second 24-bit bitmap in which all three bytes of a pixel carry that
  // pixel's alpha, and the writer takes it as a mask.
  if (hasAlpha) mask = TBitmap(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y) {
    uint8_t* d = bmp.ScanLine(y);
    uint8_t* m = hasAlpha ? mask.ScanLine(y) : nullptr;
    const uint8_t* s = bgra + size_t(y) * width * 4;
    for (int x = 0; x < width; ++x, s += 4) {
      std::memcpy(d + x * 3, s, 3);
      if (m) m[x * 3] = m[x * 3 + 1] = m[x * 3 + 2] = s[3];
    }
  }
  TPNGWriter writer(bmp);
  if (hasAlpha) writer.SetMask(&mask, false);
  TMemoryStream stream;
  if (!writer.SaveToStream(stream)) return false;
  // The PNG is appended, so whatever out already holds stays in front of it.
  out.append(stream.Bytes());
  return true;
}

}  // namespace

TGdiPlusBinding::TGdiPlusBinding() = default;

TGdiPlusBinding::~TGdiPlusBinding() { Unload(); }

int32_t TGdiPlusBinding::LoadLibrary(const std::u16string& path, bool reuseLoadedModule) {
  // Unloading first frees any module from an earlier call and clears every entry, so nothing bound
  // before survives a failed load.
  Unload();
  SetGdipPNGCodec({DecodePNG, EncodePNG});
  const std::u16string name = path.empty() ? std::u16string(kDefaultGDIPlusLibrary) : path;
  if (reuseLoadedModule) {
    FModule = FindLoadedGdipModule(name);
    // This is set only when a module of that name was found already loaded; Unload then leaves
    // that module loaded.
    FModuleNotOwned = FModule != nullptr;
  }
  // Loading is the fallback when reuse is off or found no module.
  if (!FModule) FModule = LoadGdipModule(name);
  if (!FModule) {
    FStatus = kGDIPlusNoLibrary;
    return FStatus;
  }
  // The status starts as Ready, and each required entry whose lookup gives null lowers it to
  // Incomplete; lookups go on, so the entries that are present are still bound.
  FStatus = kGDIPlusReady;
#define VRN_GDIPLUS_BIND(n)                                                   \
  n = reinterpret_cast<decltype(n)>(GetGdipProcAddress(FModule, #n));         \
  if (!n) FStatus = kGDIPlusIncomplete;
  VRN_GDIPLUS_ENTRIES(VRN_GDIPLUS_BIND)
#undef VRN_GDIPLUS_BIND
  GdipDeleteMatrix =
      reinterpret_cast<decltype(GdipDeleteMatrix)>(GetGdipProcAddress(FModule, "GdipDeleteMatrix"));
  GdipSetSoftMask =
      reinterpret_cast<decltype(GdipSetSoftMask)>(GetGdipProcAddress(FModule, "GdipSetSoftMask"));
#define VRN_GDIPLUS_OPTIONAL(n) n = reinterpret_cast<decltype(n)>(GetGdipProcAddress(FModule, #n));
  // These are optional. The lines after the list keep GdipBeginGroup and GdipEndGroup only as a
  // pair, and they clear GdipCreateGlyphMask when any of the four glyph-mask entries is missing.
  VRN_GDIPLUS_OPTIONAL(GdipCreateGlyphMask)
  VRN_GDIPLUS_OPTIONAL(GdipFillGlyphMask)
  VRN_GDIPLUS_OPTIONAL(GdipGetGlyphMaskSize)
  VRN_GDIPLUS_OPTIONAL(GdipDeleteGlyphMask)
  VRN_GDIPLUS_OPTIONAL(GdipSetImageJPEGData)
  VRN_GDIPLUS_OPTIONAL(GdipSetBlendMode)
  VRN_GDIPLUS_OPTIONAL(GdipBeginGroup)
  VRN_GDIPLUS_OPTIONAL(GdipEndGroup)
  VRN_GDIPLUS_OPTIONAL(GdipCreatePen2)
  VRN_GDIPLUS_OPTIONAL(GdipFillImageMask)
  VRN_GDIPLUS_OPTIONAL(GdipCreateTextureFromPixels)
#undef VRN_GDIPLUS_OPTIONAL
  if (!GdipBeginGroup || !GdipEndGroup) GdipBeginGroup = nullptr, GdipEndGroup = nullptr;
  // All four or none.
  if (!GdipCreateGlyphMask || !GdipFillGlyphMask || !GdipGetGlyphMaskSize || !GdipDeleteGlyphMask)
    GdipCreateGlyphMask = nullptr;
  return FStatus;
}

void TGdiPlusBinding::Unload() {
  // Only a module this binding loaded itself is freed.
  if (FModule && !FModuleNotOwned) FreeGdipModule(FModule);
  FModule = nullptr;
  // Status() reads NotTried again after an unload.
  FStatus = kGDIPlusNotTried;
  FModuleNotOwned = false;
#define VRN_GDIPLUS_CLEAR(n) n = nullptr;
  VRN_GDIPLUS_ENTRIES(VRN_GDIPLUS_CLEAR)
#undef VRN_GDIPLUS_CLEAR
  GdipDeleteMatrix = nullptr;
  GdipSetSoftMask = nullptr;
  GdipCreateGlyphMask = nullptr;
  GdipFillGlyphMask = nullptr;
  GdipGetGlyphMaskSize = nullptr;
  GdipDeleteGlyphMask = nullptr;
  GdipSetImageJPEGData = nullptr;
  GdipSetBlendMode = nullptr;
  GdipBeginGroup = nullptr;
  GdipEndGroup = nullptr;
  GdipCreateTextureFromPixels = nullptr;
  GdipCreatePen2 = nullptr;
  GdipFillImageMask = nullptr;
}

bool TGdiPlusBinding::GetEncoderClsid(const std::u16string& mimeType, CLSID& clsid) {
  if (!GdipGetImageEncodersSize || !GdipGetImageEncoders) return false;
  uint32_t count = 0, size = 0;
  // A failed size query counts as size 0, which returns false below.
  if (GdipGetImageEncodersSize(&count, &size) != Ok) size = 0;
  if (size == 0 || count == 0) return false;
  // Records of the library's own layout; the buffer holds exactly what it asked for.
  const size_t records = std::max<size_t>(count, size / sizeof(ImageCodecInfo));
  std::vector<ImageCodecInfo> buffer(records);
  if (GdipGetImageEncoders(count, uint32_t(buffer.size() * sizeof(ImageCodecInfo)),
                           buffer.data()) != Ok)
    return false;
  for (uint32_t i = 0; i < count; ++i) {
    // The comparison is exact and case-sensitive; entries with a null MimeType are skipped, and
    // the first match wins.
    if (buffer[i].MimeType && mimeType == buffer[i].MimeType) {
      clsid = buffer[i].Clsid;
      return true;
    }
  }
  return false;
}

int32_t TGdiPlusBinding::SelectPageFrame(GpImage* image, int32_t frame) {
  // Without both entries the image is left untouched and 1 is returned.
  if (!GdipImageGetFrameCount || !GdipImageSelectActiveFrame) return 1;
  uint32_t count = 0;
  if (GdipImageGetFrameCount(image, &FrameDimensionPage, &count) != Ok) return 1;
  // Frames are numbered from 1: frame 3 of 5 selects index 2, while frame 0 or 6 returns 1.
  if (frame < 1 || uint32_t(frame) > count) return 1;
  // The library's own status comes back, Ok on success.
  return GdipImageSelectActiveFrame(image, &FrameDimensionPage, uint32_t(frame - 1));
}
