// SPDX-License-Identifier: Apache-2.0
#include "render/GdiPlusSettings.h"

const char16_t kDefaultGDIPlusLibrary[] = u"gdiplus.dll";

// The field initialisers of the record are all zero, false or empty, so this is what turns on
// anti-aliasing, library use, clipping, form fields, annotations, fixed CMYK gamma and
// background-thread suppression, and sets the start-up policy to 1.
void InitGDIPlusSettings(TGDIPlusSettings& s) {
  s.LibraryPath = kDefaultGDIPlusLibrary;
  s.AntiAlias = true;
  s.UseGDIPlus = true;
  s.Reserved6 = 1;
  s.HighQualityImages = false;
  s.ApplyClipping = true;
  s.Reserved12 = 0;
  s.SuppressBackgroundThread = true;
  s.ReuseLoadedModule = false;
  s.StartupPolicy = 1;
  s.Reserved20 = 0;
  s.DrawFormFields = true;
  s.DrawAnnotations = true;
  s.FixedGammaCMYK = true;
  s.IgnoreICCProfiles = false;
  s.FormFieldsOnly = false;
  s.PlainQuality = false;
  s.MinLineWidth = 0;
  s.SmoothingMode = 0;
  s.InterpolationMode = 0;
  s.PixelOffsetMode = 0;
  s.PointArrayPaths = false;
  s.GlyphFontsGDIPlus = false;
  s.ProgressWindow = 0;
  s.ProgressMessage = 0;
  s.ProgressWParam = 0;
  s.PrinterImageLevel = 0;
  s.MonochromeThreshold = 0;
}

std::u16string GDIPlusLibraryName(const TGDIPlusSettings& s) {
  // An empty LibraryPath gives u"gdiplus.dll".
  return s.LibraryPath.empty() ? std::u16string(kDefaultGDIPlusLibrary) : s.LibraryPath;
}

uint8_t GDIPlusStartupPolicy(const TGDIPlusSettings& s) {
  // Values 0 to 2 pass through unchanged, while 7, for example, reads as 2.
  return s.StartupPolicy > 2 ? 2 : s.StartupPolicy;
}
