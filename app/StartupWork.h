// SPDX-License-Identifier: Apache-2.0
// Work the viewer starts on a thread of its own before the toolkit, so that it
// overlaps the toolkit's and the main window's start: fontconfig reads its
// configuration (the toolkit's font database needs it for the first text the
// window draws), then the document named on the command line is opened and
// its first page drawn, then the thread helps the window draw its toolbar's
// pictures and loads the image format plug-ins. The engine is used only by
// that thread until its page is drawn and the window takes it over; the window
// then owns the engine and the drawn page as if it had opened and drawn them
// itself, while the thread may still be drawing pictures.
#pragma once

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/ViewGeometry.h"

class TBitmap;
class TKestrel;
class TToolbarPictures;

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

  // Waits until fontconfig has read its configuration. Called before the
  // window's first text, so that the toolkit does not read it a second time
  // at the same moment.
  void WaitForFonts();
  // The same moment, for a waiter that may outlive this object.
  std::shared_future<void> FontsReady() const;
  // Called once the application object exists: when done with page 1, the
  // thread helps draw the toolbar's pictures (the first call only).
  void HelpWith(std::shared_ptr<TToolbarPictures> pictures);
  // Waits until page 1 is drawn (or the opening failed) and hands over the
  // engine (once; null after, and null when no file was given). The thread
  // may go on drawing pictures; the destructor waits for it.
  std::unique_ptr<TKestrel> TakeEngine();
  // After TakeEngine: whether the engine holds fileName, opened without a password.
  bool Opened(const std::u16string& fileName) const;
  // After TakeEngine: the drawing of page at dpi, when that is what the thread
  // drew (once; null otherwise). dpi 0 takes it at whatever resolution it was
  // drawn, to be shown scaled until the page is drawn at its own.
  std::unique_ptr<TBitmap> TakePage(int page, int dpi);

 private:
  void Run(const ViewGeometry::TBitmapLimits& limits);
  void OpenAndDraw(const ViewGeometry::TBitmapLimits& limits);
  // Loads the image format plug-ins, which the toolkit keeps for all threads.
  static void LoadImagePlugins();
  // The first call decides what the thread helps with after page 1 (nothing
  // for null); it waits for that decision.
  void DecideHelp(std::shared_ptr<TToolbarPictures> pictures);

  const std::u16string fileName_;
  const int controlWidth_;
  std::promise<void> fontsRead_;
  std::shared_future<void> fontsReady_;
  std::promise<void> pageDrawn_;
  std::future<void> pageReady_;
  bool handedOver_ = false;  // the window's thread only
  std::unique_ptr<TKestrel> engine_;
  bool opened_ = false;
  int page_ = 0;
  int dpi_ = 0;
  std::unique_ptr<TBitmap> bitmap_;
  std::mutex helpMutex_;
  std::condition_variable helpDecided_;
  bool decided_ = false;                        // under helpMutex_
  std::shared_ptr<TToolbarPictures> pictures_;  // under helpMutex_
  std::thread thread_;
};
