// The toolbar's pictures, looked up by their index in the toolbar's image list
// (0 Open ... 34 Quick Save). Drawn by the program, so nothing depends on the
// icon theme of the desktop it runs on.
#pragma once

#include <QIcon>

class QStyle;

// The picture for an image-list index; an empty icon for an index without one.
// style gives the few pictures taken from the widget style.
QIcon ToolbarImage(int index, const QStyle* style);
