// The general settings dialog: tips at start-up, copying from the preview,
// and Quick Save (folder, file naming, file type, result and sound).
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TForm1;

class TSettingsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TSettingsForm(TForm1& owner);
  ~TSettingsForm() override;

  QCheckBox *cbShowTips = nullptr, *cbAllowPreview = nullptr, *cbAutoSave = nullptr,
            *cbShowResultOnStatusBar = nullptr, *cbPlaySound = nullptr;
  QGroupBox* QuickSaveGroup = nullptr;
  QLineEdit* edtFolder = nullptr;
  QPushButton *btnFolder = nullptr, *btnSoundFile = nullptr, *btnTestSound = nullptr, *btnOK = nullptr,
              *btnCancel = nullptr;
  QLabel* lblFileNaming = nullptr;
  QComboBox *cmbFileNaming = nullptr, *cmbFormat = nullptr, *cmbSound = nullptr;

  void cbAutoSaveClick();
  void btnFolderClick();
  void btnSoundFileClick();
  void btnTestSoundClick();
  void lblFileNamingClick();
  void btnOKClick();

  void done(int result) override;

 private:
  TForm1& owner_;
};
