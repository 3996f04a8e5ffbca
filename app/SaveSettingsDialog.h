// SPDX-License-Identifier: Apache-2.0
// The general settings dialog: tips at start-up, copying from the preview,
// and Quick Save (folder, file naming, file type, result and sound).
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TSettingsDialogHost;

class TSaveSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TSaveSettingsDialog(TSettingsDialogHost& owner);
  ~TSaveSettingsDialog() override;

  QCheckBox *ShowTipsBox = nullptr, *AllowPreviewBox = nullptr, *QuickSaveBox = nullptr,
            *ShowResultOnStatusBarBox = nullptr, *PlaySoundBox = nullptr, *CRLFLineEndsBox = nullptr;
  QGroupBox* QuickSaveGroup = nullptr;
  QLineEdit* FolderEdit = nullptr;
  QPushButton *FolderButton = nullptr, *SoundFileButton = nullptr, *TestSoundButton = nullptr, *OkButton = nullptr,
              *CancelButton = nullptr;
  QLabel* FileNamingLabel = nullptr;
  QComboBox *FileNamingCombo = nullptr, *FormatCombo = nullptr, *SoundCombo = nullptr;
  // The crop area's text form (CropTextForm), in the order of the page menu's items.
  QComboBox* CropTextFormCombo = nullptr;
  // The padding "Trim to ink" leaves around the ink, in points (TrimPadding).
  QDoubleSpinBox* TrimPaddingBox = nullptr;
  // The installed recognition languages (and those the settings name that
  // are not installed), checked where text is read in them.
  QListWidget* RecognitionLanguagesList = nullptr;

  void OnQuickSaveBox();
  void OnFolderButton();
  void OnSoundFileButton();
  void OnTestSoundButton();
  void OnFileNamingLabel();
  void OnOk();

  void done(int result) override;

 private:
  TSettingsDialogHost& owner_;
};
