// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "render/GdiPlusSettings.h"

namespace {

// InitGDIPlusSettings overwrites fields a caller already filled in rather than keeping them:
// MinLineWidth 9, ProgressMessage 1234 and MonochromeThreshold 128 are set first and all read back
// as zero below.
TEST(GDIPlusSettings, DefaultsAndTheirReadings) {
  TGDIPlusSettings s;
  s.MinLineWidth = 9;
  s.ProgressMessage = 1234;
  s.MonochromeThreshold = 128;
  InitGDIPlusSettings(s);
  EXPECT_EQ(s.LibraryPath, u"gdiplus.dll");
  EXPECT_TRUE(s.AntiAlias && s.UseGDIPlus && s.ApplyClipping && s.SuppressBackgroundThread);
  EXPECT_TRUE(s.DrawFormFields && s.DrawAnnotations && s.FixedGammaCMYK);
  EXPECT_FALSE(s.HighQualityImages || s.ReuseLoadedModule || s.IgnoreICCProfiles ||
               s.FormFieldsOnly || s.PlainQuality || s.PointArrayPaths || s.GlyphFontsGDIPlus);
  EXPECT_EQ(s.Reserved6, 1);
  EXPECT_EQ(s.StartupPolicy, 1);
  EXPECT_EQ(s.MinLineWidth, 0);
  // The three modes are checked through one sum, so a zero here also passes if the values cancel,
  // such as -1 and 1.
  EXPECT_EQ(s.SmoothingMode + s.InterpolationMode + s.PixelOffsetMode, 0);
  EXPECT_EQ(s.ProgressMessage, 0u);
  EXPECT_FALSE(SendsProgress(s));
  EXPECT_EQ(s.PrinterImageLevel, 0);
  EXPECT_EQ(s.MonochromeThreshold, 0);

  // An empty path means the default library; policies above 2 act as 2.
  s.LibraryPath.clear();
  // GDIPlusLibraryName gives the default name for an empty path and hands back any other path
  // unchanged.
  EXPECT_EQ(GDIPlusLibraryName(s), u"gdiplus.dll");
  s.LibraryPath = u"/opt/x/libgdi.so";
  EXPECT_EQ(GDIPlusLibraryName(s), u"/opt/x/libgdi.so");
  s.StartupPolicy = 5;
  EXPECT_EQ(GDIPlusStartupPolicy(s), 2);
  // A message number alone sends nothing.
  s.ProgressMessage = 0x8000;
  EXPECT_FALSE(SendsProgress(s));
}

}  // namespace
