// The toolbar's pictures, looked up by their index in the toolbar's image list
// (0 Open ... 34 Quick Save). Drawn by the program, so nothing depends on the
// icon theme of the desktop it runs on.
#pragma once

#include <QIcon>

// The picture for an image-list index; an empty icon for an index without one.
QIcon ToolbarImage(int index);
// Whether that picture holds text (and so needs the desktop's fonts).
bool ToolbarImageHasText(int index);
