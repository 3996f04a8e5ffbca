// SPDX-License-Identifier: Apache-2.0
// The record of output options that travels with every page that is drawn.
#pragma once

#include <cstdint>
#include <string>

struct TGDIPlusSettings {
  std::u16string LibraryPath;   // empty means the default library name
  bool AntiAlias = false;
  bool UseGDIPlus = false;
  uint8_t Reserved6 = 0;
  bool HighQualityImages = false;
  bool ApplyClipping = false;
  int32_t Reserved12 = 0;
  bool SuppressBackgroundThread = false;
  bool ReuseLoadedModule = false;
  uint8_t StartupPolicy = 0;    // 0 only when needed, 1 unless already loaded, 2+ always
  int32_t Reserved20 = 0;
  bool DrawFormFields = false;
  bool DrawAnnotations = false;
  bool FixedGammaCMYK = false;
  bool IgnoreICCProfiles = false;
  bool FormFieldsOnly = false;
  bool PlainQuality = false;
  int32_t MinLineWidth = 0;     // 0: off
  int32_t SmoothingMode = 0;    // overrides only when above 0
  int32_t InterpolationMode = 0;
  int32_t PixelOffsetMode = 0;
  bool PointArrayPaths = false;
  // Simple TrueType glyphs through the system's glyph runs (the font engine's
  // Windows-font option).
  bool GlyphFontsGDIPlus = false;
  uintptr_t ProgressWindow = 0; // 0: no progress messages
  uint32_t ProgressMessage = 0;
  uint32_t ProgressWParam = 0;
  int32_t PrinterImageLevel = 0; // 0 JPEG or PNG pass-through, 1 PNG only, 2+ neither
  // Black-and-white TIFF output first blackens 24-bit pixels whose B + G + R
  // is below 3 x this value; 0 switches that off. Nothing in the system sets it.
  int32_t MonochromeThreshold = 0;
};

// Sets every field of the record to its default, in place. A record that has
// not been through it reads as all zero, false and empty.
void InitGDIPlusSettings(TGDIPlusSettings& settings);

// Readings of the record that its users share.
extern const char16_t kDefaultGDIPlusLibrary[];   // u"gdiplus.dll"
// The library to load: LibraryPath, or the default name when it is empty.
std::u16string GDIPlusLibraryName(const TGDIPlusSettings& settings);
// The start-up policy with every value above 2 read as 2.
uint8_t GDIPlusStartupPolicy(const TGDIPlusSettings& settings);
// Whether progress messages are sent at all.
inline bool SendsProgress(const TGDIPlusSettings& s) { return s.ProgressWindow != 0; }
