// SPDX-License-Identifier: Apache-2.0
// The keyboard's way through the main window: Tab goes from the toolbar's
// page number box through the find bar to the page area and on to the side
// panels; the page area takes the keyboard when a document comes up, and
// a ring round it shows while it has the keyboard.
#pragma once

#include <QList>

class QLineEdit;
class QWidget;
class TPageArea;

namespace WindowKeyboardFocus {

// Sets the Tab order of pageNumberBox, the controls of findBar, pageArea
// and the controls of each side panel, in that order, and gives pageArea
// the keyboard and its focus ring. Called again when the page area is made
// anew; a null widget is left out.
void Arrange(QLineEdit* pageNumberBox, QWidget* findBar, TPageArea* pageArea, const QList<QWidget*>& sidePanels);

}  // namespace WindowKeyboardFocus
