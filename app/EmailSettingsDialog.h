// SPDX-License-Identifier: Apache-2.0
// The e-mail settings dialog: the mail program and the picture format of the
// pictures that "Send as Email attachment" attaches.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class TSettingsDialogHost;

class TEmailSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TEmailSettingsDialog(TSettingsDialogHost& owner);

  QComboBox *MailProgramCombo = nullptr, *PictureFormatCombo = nullptr;
  QLabel* MessageLabel = nullptr;
  QPushButton *OkButton = nullptr, *CancelButton = nullptr;

  void ShowCurrentSettings();
  void OnOk();
  void OnCancel();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TSettingsDialogHost& owner_;
};
