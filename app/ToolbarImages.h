// The toolbar's pictures, looked up by their index in the toolbar's image list
// (0 Open ... 34 Quick Save). Drawn by the program, so nothing depends on the
// icon theme of the desktop it runs on.
#pragma once

#include <QIcon>
#include <QImage>
#include <functional>
#include <thread>
#include <vector>

// Image-list indices run from 0 to kToolbarImageCount - 1.
inline constexpr int kToolbarImageCount = 35;

// The picture for an image-list index; an empty icon for an index without one.
QIcon ToolbarImage(int index);
// The same picture as an image (a null one for an index without one). Any
// thread may draw it once the application object exists.
QImage ToolbarPicture(int index);
// Whether that picture holds text (and so needs the desktop's fonts).
bool ToolbarImageHasText(int index);
// The icon of a drawn picture; an empty icon for a null one.
QIcon IconOf(const QImage& picture);

// Every picture of the image list, drawn on a thread of its own while the
// window builds its menus: the first pictures a process draws pay for the
// painter's and the fonts' set-up, which then stays off the window's way.
class TToolbarPictures {
 public:
  // Starts the thread; it calls waitForFonts (when given) before the first
  // picture with text.
  explicit TToolbarPictures(std::function<void()> waitForFonts);
  ~TToolbarPictures();
  TToolbarPictures(const TToolbarPictures&) = delete;
  TToolbarPictures& operator=(const TToolbarPictures&) = delete;

  // Waits for the thread; the picture for index as ToolbarImage draws it.
  QIcon Icon(int index);

 private:
  std::vector<QImage> pictures_;
  std::thread thread_;
};
