// SPDX-License-Identifier: Apache-2.0
// What the settings dialogs (General Settings, Hotkey Settings, e-mail
// settings) need of the window: the settings to show and change, the
// window's questions and sounds, and the window brought in line with what
// they changed.
#pragma once

#include <QString>

#include "app/ViewerSettings.h"

class QAction;
class QWidget;
class TSoundPlayer;
class TViewerDialogs;

class TSettingsDialogHost {
 public:
  // The window the dialogs stand over.
  virtual QWidget& DialogParent() = 0;
  virtual const TViewerSettings& ViewerSettings() const = 0;
  virtual TViewerSettings& ViewerSettingsToChange() = 0;
  virtual TViewerDialogs& Dialogs() = 0;
  // The program's name, as message boxes title it.
  virtual const QString& ProgramName() const = 0;
  virtual TSoundPlayer& SoundPlayer() const = 0;
  // The mail program the settings choose when none was chosen.
  virtual int DetectMailClient() const = 0;
  // The menu items whose keys the dialogs show and set (null when the menu
  // bar was destroyed).
  virtual QAction* SaveAsMenuItem() const = 0;
  virtual QAction* CropToolMenuItem() const = 0;

  // The window after a change: the Save button and item for Quick Save, the
  // e-mail button for the mail program, and the keys of the menu items.
  virtual void ShowQuickSaveState() = 0;
  virtual void ShowEmailProgram() = 0;
  virtual void ApplyShortcuts(const TShortcutValues& values) = 0;
  virtual void ApplyTrimToInkKey() = 0;

 protected:
  ~TSettingsDialogHost() = default;
};
