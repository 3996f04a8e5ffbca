// SPDX-License-Identifier: Apache-2.0
// The toolbar's pictures, looked up by their index in the toolbar's image list
// (0 Open ... 34 Quick Save). Drawn by the program, so nothing depends on the
// icon theme of the desktop it runs on.
#pragma once

#include <QIcon>
#include <QImage>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

// Image-list indices run from 0 to kToolbarImageCount - 1.
inline constexpr int kToolbarImageCount = 35;

// The picture for an image-list index; an empty icon for an index without one.
QIcon ToolbarImage(int index);
// The same picture as an image (a null one for an index without one). Any
// thread may draw it once the application object exists.
QImage ToolbarPicture(int index);
// Whether the index has a picture, known without drawing it.
bool ToolbarImageExists(int index);
// Whether that picture holds text (and so needs the desktop's fonts).
bool ToolbarImageHasText(int index);
// The icon of a drawn picture; an empty icon for a null one.
QIcon IconOf(const QImage& picture);

// Every picture of the image list, drawn ahead of the toolbar by whichever
// thread is free: the window's own, and the start-up work's once it has drawn
// page 1 (the first pictures a process draws pay for the painter's and the
// bold fonts' set-up). Each picture is drawn once, by the thread that takes it.
class TToolbarPictures {
 public:
  // The window's thread calls waitForFonts (when given) before the first
  // picture with text that it draws itself.
  explicit TToolbarPictures(std::function<void()> waitForFonts = {});
  TToolbarPictures(const TToolbarPictures&) = delete;
  TToolbarPictures& operator=(const TToolbarPictures&) = delete;

  // Another thread's help, once fonts are set up there: draws pictures that
  // no thread has taken yet.
  void Help();
  // Draws what no thread has taken, waits for the others' pictures, and
  // gives the picture for index as ToolbarImage draws it.
  QIcon Icon(int index);

 private:
  void DrawUntaken(bool waitForFonts);

  std::function<void()> waitForFonts_;
  std::vector<QImage> pictures_;
  std::atomic<int> nextTaken_{0};
  std::mutex mutex_;
  std::condition_variable allDrawn_;
  int drawn_ = 0;  // under mutex_
};
