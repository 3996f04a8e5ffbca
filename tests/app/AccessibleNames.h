// SPDX-License-Identifier: Apache-2.0
// What a screen reader meets in a window: its accessibility tree walked
// from the top, and every control in it that the reader could only call
// "button" or "edit" because it has no name.
#pragma once

#include <QStringList>

class QWidget;

namespace AccessibleNames {

// One line for each visible control under top (including top's menus and
// their items) whose accessible name is empty: buttons, tool buttons,
// check and radio boxes, edits, spin and combo boxes, sliders, lists,
// trees, tables, tab bars and tabs, menu items, documents, and anything
// else that takes the keyboard focus. With fieldsNeedDescription, also one
// line for each field (an edit, a box, a slider, a list) that has no
// description (neither a tool tip nor an accessible description). A line
// names the control's class, object name and role and its path from top.
QStringList Missing(QWidget* top, bool fieldsNeedDescription);

}  // namespace AccessibleNames
