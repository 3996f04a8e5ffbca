// SPDX-License-Identifier: Apache-2.0
// Starting the anti-aliased back end: library names, start-up policies,
// notification hooks and the fall-back to GDI.
#include <gtest/gtest.h>

#include <memory>

#include "platform/Bitmap.h"
#include "platform/Gdi.h"
#include "platform/GdiPlus.h"
#include "platform/Stream.h"
#include "render/GdiPlusBinding.h"
#include "render/Painter.h"
#include "tests/common/MetafileReader.h"

namespace {

// Returns GenericError and leaves its outputs alone, so a module whose GdiplusStartup entry is
// this function loads with every entry present but cannot start; the FailingStartupFallsBack case
// expects that to end in the GDI back end with nothing started.
GpStatus FailingStartup(uintptr_t*, const GdiplusStartupInput*, GdiplusStartupOutput*) {
  return GenericError;
}

// Variants of the library under other file names.
class GDIPlusStartupTest : public ::testing::Test {
 protected:
  // The process state is recorded before any module is registered, so TearDown can compare against
  // it. Both registered modules copy the same entry table: one drops GdipDrawDriverString, the
  // other replaces GdiplusStartup.
  void SetUp() override {
    baseline_ = GdipProcessState();
    TGdipEntryTable noDriverString;
    for (const auto& e : GdipStandInEntries())
      if (e.first != "GdipDrawDriverString") noDriverString.push_back(e);
    RegisterGdipModule(u"nodriverstring.dll", noDriverString);
    TGdipEntryTable failing = GdipStandInEntries();
    for (auto& e : failing)
      if (e.first == "GdiplusStartup") e.second = reinterpret_cast<void*>(&FailingStartup);
    RegisterGdipModule(u"failingstart.dll", failing);
  }
  // Both modules are unregistered before the counts are compared.
  void TearDown() override {
    UnregisterGdipModule(u"nodriverstring.dll");
    UnregisterGdipModule(u"failingstart.dll");
    // Every start-up and hook is undone.
    EXPECT_EQ(GdipProcessState().Startups, baseline_.Startups);
    EXPECT_EQ(GdipProcessState().Hooks, baseline_.Hooks);
  }
  TGdipProcessState baseline_;
};

TEST_F(GDIPlusStartupTest, BindingStatusAndEncoders) {
  TGdiPlusBinding g;
  EXPECT_EQ(g.Status(), kGDIPlusNotTried);
  // A path that finds no file gives NoLibrary, and a module lacking one entry gives Incomplete. An
  // empty path and a full path written in upper case both reach a ready library.
  EXPECT_EQ(g.LoadLibrary(u"/no/such/library.dll", false), kGDIPlusNoLibrary);
  EXPECT_EQ(g.LoadLibrary(u"nodriverstring.dll", false), kGDIPlusIncomplete);
  EXPECT_EQ(g.LoadLibrary(u"", false), kGDIPlusReady);
  EXPECT_EQ(g.LoadLibrary(u"C:\\Windows\\System32\\GDIPLUS.DLL", false), kGDIPlusReady);
  // Unload returns the binding to NotTried, the same status a new binding has.
  g.Unload();
  EXPECT_EQ(g.Status(), kGDIPlusNotTried);

  ASSERT_EQ(g.LoadLibrary(u"gdiplus.dll", false), kGDIPlusReady);
  CLSID clsid;
  // Encoder lookup fails until GdiplusStartup has run on this binding.
  EXPECT_FALSE(g.GetEncoderClsid(u"image/bmp", clsid)) << "nobody started the library";
  uintptr_t token = 0;
  GdiplusStartupInput input;
  ASSERT_EQ(g.GdiplusStartup(&token, &input, nullptr), Ok);
  EXPECT_TRUE(g.GetEncoderClsid(u"image/bmp", clsid));
  EXPECT_EQ(clsid, kBmpEncoderClsid);
  EXPECT_TRUE(g.GetEncoderClsid(u"image/tiff", clsid));
  // MIME types match only with the exact case, so "image/BMP" finds no encoder.
  EXPECT_FALSE(g.GetEncoderClsid(u"image/BMP", clsid));

  // Frames count from 1.
  GpImage* image = nullptr;
  ASSERT_EQ(g.GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat32bppARGB, nullptr, &image), Ok);
  // The 4x4 bitmap has a single frame. Frame 0 and frame 2 both return 1, which is GenericError
  // among the GDI+ status codes, and only frame 1 returns Ok.
  EXPECT_EQ(g.SelectPageFrame(image, 0), 1);
  EXPECT_EQ(g.SelectPageFrame(image, 2), 1);
  EXPECT_EQ(g.SelectPageFrame(image, 1), Ok);
  g.GdipDisposeImage(image);
  g.GdiplusShutdown(token);
}

// The first six fields after the name set up the case, and the last three are what the painter
// must show.
struct TStartCase {
  const char* name;
  std::u16string libraryPath;
  uint8_t policy;
  bool reuse;
  bool suppress;
  bool loadedAndStartedElsewhere;
  uint8_t mode;       // after the start
  bool started;       // by the painter
  int hooks;          // installed while the painter lives
};

class GDIPlusStartMatrix : public GDIPlusStartupTest,
                           public ::testing::WithParamInterface<TStartCase> {};

TEST_P(GDIPlusStartMatrix, ModeStartAndHook) {
  const TStartCase& c = GetParam();
  // The viewer's own start-up may have loaded and started the library.
  TGdipModule* other = nullptr;
  uintptr_t otherToken = 0;
  // The library is loaded and started here with its own token, so the painter finds a library
  // already running, as it would after another part of the process had started it.
  if (c.loadedAndStartedElsewhere) {
    other = LoadGdipModule(kGdipModuleName);
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&otherToken, &input, nullptr), Ok);
  }
  // The snapshot is taken after that outside start-up, so the differences checked below count only
  // what the painter does.
  const TGdipProcessState before = GdipProcessState();
  {
    TBitmap bmp(20, 20);
    TCanvas canvas(bmp);
    TGDIPlusSettings s;
    InitGDIPlusSettings(s);
    s.LibraryPath = c.libraryPath;
    s.StartupPolicy = c.policy;
    s.ReuseLoadedModule = c.reuse;
    s.SuppressBackgroundThread = c.suppress;
    TPagePainter painter;
    painter.Start(TGdiPlusStart{canvas, s});
    EXPECT_EQ(painter.GetBackendMode(), c.mode);
    EXPECT_EQ(painter.StartedGDIPlus(), c.started);
    EXPECT_EQ(GdipProcessState().Hooks - before.Hooks, c.hooks);
    EXPECT_EQ(GdipProcessState().Startups - before.Startups, c.started ? 1 : 0);
    if (c.mode == kPainterGDIPlus) {
      ASSERT_NE(painter.GetGDIPlus(), nullptr);
      // The painter leaves the module unowned only when reuse is allowed and the library was
      // already running.
      EXPECT_EQ(painter.GetGDIPlus()->ModuleNotOwned(), c.reuse && c.loadedAndStartedElsewhere);
    } else {
      EXPECT_EQ(painter.GetGDIPlus(), nullptr);
    }
    // Whichever back end it is, the page is drawn.
    painter.SetFillColor(0x0000FF);
    painter.SetFillAlpha(1);
    painter.BeginPath();
    painter.MoveTo(2, 2);
    painter.LineTo(18, 2);
    painter.LineTo(18, 18);
    painter.LineTo(2, 18);
    painter.ClosePath();
    painter.Fill();
    canvas.Handle().GdiFlush();
    EXPECT_EQ(bmp.GetPixel(10, 10), 0x0000FFu);
  }
  // Destroying the painter must undo its start-up and its hook, bringing both counts back to the
  // snapshot.
  EXPECT_EQ(GdipProcessState().Startups, before.Startups);
  EXPECT_EQ(GdipProcessState().Hooks, before.Hooks);
  if (other) {
    // The module that was found loaded is still loaded.
    EXPECT_NE(FindLoadedGdipModule(kGdipModuleName), nullptr);
    GdiplusShutdown(otherToken);
    FreeGdipModule(other);
  }
}

// Hooks appear only when SuppressBackgroundThread is set and the painter starts the library
// itself. Policy 1 with reuse starts nothing when the library already runs, while policy 1 without
// reuse starts it again. Policy 0 starts the library only when nobody else has, and policy 5 acts
// as 2 and starts even with reuse. A path to a file that does not exist still ends in GDI+ mode
// with one start-up.
INSTANTIATE_TEST_SUITE_P(
    Cases, GDIPlusStartMatrix,
    ::testing::Values(
        TStartCase{"Defaults", u"gdiplus.dll", 1, false, true, false, kPainterGDIPlus, true, 1},
        TStartCase{"EmptyPathIsDefault", u"", 1, false, true, false, kPainterGDIPlus, true, 1},
        TStartCase{"NoHookWithBackgroundThread", u"", 1, false, false, false, kPainterGDIPlus,
                   true, 0},
        TStartCase{"MissingLibraryRetriedBesideProgram", u"/no/such/place/other.dll", 1, false,
                   true, false, kPainterGDIPlus, true, 1},
        TStartCase{"MissingEntryPointFallsBack", u"nodriverstring.dll", 1, false, true, false,
                   kPainterGDI, false, 0},
        TStartCase{"FailingStartupFallsBack", u"failingstart.dll", 2, false, true, false,
                   kPainterGDI, false, 0},
        TStartCase{"Policy1ReusesRunningLibrary", u"", 1, true, true, true, kPainterGDIPlus,
                   false, 0},
        TStartCase{"Policy1WithoutReuseStarts", u"", 1, false, true, true, kPainterGDIPlus,
                   true, 1},
        TStartCase{"Policy0StartsWhenNobodyDid", u"", 0, false, true, false, kPainterGDIPlus,
                   true, 1},
        TStartCase{"Policy0LeavesRunningLibrary", u"", 0, false, true, true, kPainterGDIPlus,
                   false, 0},
        TStartCase{"Policy5IsAlways", u"", 5, true, true, true, kPainterGDIPlus, true, 1}),
    [](const ::testing::TestParamInfo<TStartCase>& info) { return std::string(info.param.name); });

TEST_F(GDIPlusStartupTest, MetafileTargetRecordsEMFPlus) {
  TBitmap bmp(10, 10);
  TCanvas canvas(bmp);
  TMemoryStream stream;
  TGDIPlusSettings s;
  InitGDIPlusSettings(s);
  TPagePainter painter;
  // The stream and the 10 by 10 size send drawing to a recording instead of the canvas, and the
  // summary's Width of 10 comes from that size.
  painter.Start(TGdiPlusStart{canvas, s, nullptr, &stream, 10, 10});
  ASSERT_EQ(painter.GetBackendMode(), kPainterGDIPlus);
  painter.SetFillColor(0x0000FF);
  painter.BeginPath();
  painter.MoveTo(1, 1);
  painter.LineTo(8, 1);
  painter.LineTo(8, 8);
  painter.ClosePath();
  painter.Fill();
  EXPECT_EQ(stream.Size(), 0);  // written when the recording ends
  // EndRecording is the step that writes the metafile, so the stream is checked both before and
  // after it.
  ASSERT_TRUE(painter.EndRecording());
  TMetafileSummary summary;
  std::string error;
  ASSERT_TRUE(CheckEMF(stream.Bytes(), summary, error)) << error;
  EXPECT_EQ(summary.PlusTypes[0x4014], 1);  // one path filled
  EXPECT_EQ(summary.Width, 10);
  // Nothing touched the reference bitmap.
  EXPECT_EQ(bmp.GetPixel(4, 2), 0u);
}

TEST_F(GDIPlusStartupTest, ImageEncoderStartsAndReleases) {
  TPagePainter painter;
  // InitImageEncoder loads and starts the library without any call to Start. ReleaseGDIPlus must
  // undo that start, because TearDown expects the start-up count back at its baseline.
  painter.InitImageEncoder();
  ASSERT_NE(painter.GetGDIPlus(), nullptr);
  EXPECT_TRUE(painter.StartedGDIPlus());
  painter.ReleaseGDIPlus();
  EXPECT_EQ(painter.GetGDIPlus(), nullptr);
}

}  // namespace
