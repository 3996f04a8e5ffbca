// SPDX-License-Identifier: Apache-2.0
// The side panels of the main window (the outline, the thumbnails): each in a
// dock of its own on the window's left, closed by the user with the dock's
// close button or by the program.
#pragma once

#include <QString>
#include <functional>

class QDockWidget;
class QMainWindow;
class QWidget;

// Puts panel in a new dock titled title (objectName names it for the
// window's saved state) on the left of window, hidden until shown.
// closedByUser runs when the user closes the dock while it is shown; a hide
// by the program does not run it.
QDockWidget* AddSidePanelDock(QMainWindow& window, const QString& title, const QString& objectName, QWidget* panel,
                              std::function<void()> closedByUser);
