// Work the viewer starts on threads of its own, so that it overlaps the
// toolkit's and the main window's start. Before the toolkit: fontconfig reads
// its configuration (the toolkit's font database needs it for the first text
// the window draws) on one thread, while the document named on the command
// line is opened and its first page drawn on another. The engine is used only
// by that thread until the window takes it over; the window then owns the
// engine and the drawn page as if it had opened and drawn them itself. Once the
// toolkit is up: a thread connects to the session bus (the menu bar asks it for
// a desktop menu, the accessibility bridge for its bus) and loads the image
// plug-ins (the style's pictures are read through them), which the window
// would otherwise wait for while it is built; another draws the toolbar's
// pictures that hold text once fontconfig is set up, while the window sets up
// its own text.
#pragma once

#include <QImage>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "app/ViewGeometry.h"

class TBitmap;
class TKestrel;

class TStartupWork {
 public:
  // Starts the thread. With a fileName, it then opens that file (without a
  // password) and draws page 1 at the resolution that fits the page's width
  // into controlWidth pixels, as Fit Width draws it.
  explicit TStartupWork(std::u16string fileName = {}, int controlWidth = 0,
                        const ViewGeometry::TBitmapLimits& limits = {});
  ~TStartupWork();
  TStartupWork(const TStartupWork&) = delete;
  TStartupWork& operator=(const TStartupWork&) = delete;

  // The work for a command line: a file is taken when the program name is
  // followed by one argument that names a regular file by its path.
  static std::unique_ptr<TStartupWork> ForCommandLine(int argc, char** argv, int controlWidth);

  // Called once the application object exists: starts the toolkit's part.
  void ToolkitStarted();
  // After ToolkitStarted: waits for the toolbar's pictures that hold text and
  // hands them over by image-list index (once; empty after, and empty when the
  // toolkit's part was not started).
  std::map<int, QImage> TakeToolbarPicturesWithText();

  // Waits until fontconfig has read its configuration. Called before the
  // window's first text, so that the toolkit does not read it a second time
  // at the same moment.
  void WaitForFonts();
  // Waits for the thread and hands over its engine (once; null after, and
  // null when no file was given).
  std::unique_ptr<TKestrel> TakeEngine();
  // After TakeEngine: whether the engine holds fileName, opened without a password.
  bool Opened(const std::u16string& fileName) const;
  // After TakeEngine: the drawing of page at dpi, when that is what the thread
  // drew (once; null otherwise).
  std::unique_ptr<TBitmap> TakePage(int page, int dpi);

 private:
  void OpenAndDraw(const ViewGeometry::TBitmapLimits& limits);

  const std::u16string fileName_;
  const int controlWidth_;
  std::promise<void> fontsRead_;
  std::shared_future<void> fontsReady_;
  std::unique_ptr<TKestrel> engine_;
  bool opened_ = false;
  int page_ = 0;
  int dpi_ = 0;
  std::unique_ptr<TBitmap> bitmap_;
  std::thread fontThread_;
  std::thread documentThread_;
  std::map<int, QImage> picturesWithText_;
  std::thread toolkitThread_;
  std::thread picturesThread_;
};
