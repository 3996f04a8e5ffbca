// The viewer's stored settings: the values kept in the user's settings file
// (organisation "Tesselby", application "Velomira"), under their stored names.
#pragma once

#include <QString>

class QSettings;

struct TViewerSettings {
  // The on/off flags of the "Options" text, one character each, in stored order.
  bool MenuBarTicked = true;
  bool ToolBarTicked = true;
  bool StatusBarTicked = true;
  bool ShowTipsAtStartup = false;
  bool AllowPreviewCopySave = true;
  bool QuickSaveEnabled = false;
  bool ShowResultOnStatusBar = true;
  bool PlaySoundOnSave = false;
  bool SilentMode = false;
  bool MaximizeMainWindow = false;
  bool MaximizePreviewWindow = false;

  QString AutoSaveFolder;
  QString SoundFile;
  int NamingConvention = 0;
  int NamingLength = 20;
  int FileType = 1;
  QString Keys;
  int EmailProgram = -1;
  int EmailPicture = 0;
  int Tips = 0;

  QString OptionsText() const;
  // Applies a stored "Options" text; one of 10 characters or fewer is ignored
  // whole, and the menu bar's flag is never read back.
  void ApplyOptionsText(const QString& options);

  // Values missing from the store keep their defaults.
  void Load(QSettings& store);
  void Save(QSettings& store) const;
};

// The user's settings store (INI file in the XDG config folder).
QSettings* NewViewerSettingsStore();
