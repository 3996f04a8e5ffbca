// The toolbar's pictures, looked up by their index in the toolbar's image list
// (0 Open ... 34 Quick Save). Drawn by the program, so nothing depends on the
// icon theme of the desktop it runs on.
#pragma once

#include <QIcon>
#include <QImage>

// How many indexes the image list has.
constexpr int kToolbarImageCount = 35;

// The picture for an image-list index, drawn at twice its size for dense
// screens; a null image for an index without one. Any thread may draw it.
QImage ToolbarPicture(int index);
// The picture for an image-list index; an empty icon for an index without one.
QIcon ToolbarImage(int index);
// A picture drawn by ToolbarPicture as an icon.
QIcon ToolbarImage(const QImage& picture);
// Whether that picture holds text (and so needs the desktop's fonts).
bool ToolbarImageHasText(int index);
