// SPDX-License-Identifier: Apache-2.0
#include "app/EmailSettingsDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "app/SettingsDialogHost.h"

TEmailSettingsDialog::TEmailSettingsDialog(TSettingsDialogHost& owner) : QDialog(&owner.DialogParent()), owner_(owner) {
  setWindowTitle(tr("Email Settings"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Choose your email client software"), this));
  auto* grid = new QGridLayout;
  MailProgramCombo = new QComboBox(this);
  // The entries' order is the index kept in EmailProgram: 0 and 1 for the two named programs, 2
  // for the other mail program.
  MailProgramCombo->addItems({tr("IBM Lotus Notes"), tr("Microsoft Outlook"), tr("Other Email Client Software")});
  // Only the desktop's own mail program can be driven here.
  if (auto* model = qobject_cast<QStandardItemModel*>(MailProgramCombo->model())) {
    // The combo's model is checked to be a QStandardItemModel before entries 0 and 1 are disabled,
    // so they stay listed but cannot be picked.
    for (int i = 0; i < 2; ++i) model->item(i)->setEnabled(false);
  }
  PictureFormatCombo = new QComboBox(this);
  // The eight formats' order is the index kept in EmailPicture, which ShowCurrentSettings takes
  // only from 0 to 7.
  PictureFormatCombo->addItems({QStringLiteral("JPG"), QStringLiteral("GIF"), QStringLiteral("PNG"), QStringLiteral("BMP"),
                       QStringLiteral("EPS"), QStringLiteral("WMF"), QStringLiteral("EMF"), QStringLiteral("TIF")});
  // JPG stays chosen when the stored format is out of range.
  PictureFormatCombo->setCurrentIndex(0);
  auto* clientLabel = new QLabel(tr("Email Client: "), this);
  auto* formatLabel = new QLabel(tr("Picture Format:"), this);
  // Each label is tied to its combo, so assistive technology names the combo by its label.
  clientLabel->setBuddy(MailProgramCombo);
  formatLabel->setBuddy(PictureFormatCombo);
  MailProgramCombo->setAccessibleName(tr("Email client"));
  MailProgramCombo->setAccessibleDescription(tr("The program that opens a new message with the picture attached"));
  PictureFormatCombo->setAccessibleName(tr("Picture format"));
  PictureFormatCombo->setAccessibleDescription(tr("The file format of the attached picture"));
  grid->addWidget(clientLabel, 0, 0);
  grid->addWidget(MailProgramCombo, 0, 1);
  grid->addWidget(formatLabel, 1, 0);
  grid->addWidget(PictureFormatCombo, 1, 1);
  layout->addLayout(grid);
  MessageLabel = new QLabel(
      tr("When you click Send as Email Attachment, <%APPNAME%> will launch your email client software, "
         "and a new email message with your cropped image or full-page image as the attachment will be "
         "created. "),
      this);
  // Plain text, so the angle-bracketed part of the message is shown as written and not taken as
  // markup.
  MessageLabel->setTextFormat(Qt::PlainText);
  MessageLabel->setWordWrap(true);
  layout->addWidget(MessageLabel);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  OkButton = new QPushButton(tr("OK"), this);
  CancelButton = new QPushButton(tr("Cancel"), this);
  OkButton->setAccessibleDescription(tr("Keeps the email settings"));
  CancelButton->setAccessibleDescription(tr("Closes the window without changing the email settings"));
  // OK is the default button, so Enter in the dialog keeps the settings.
  OkButton->setDefault(true);
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons);
  connect(OkButton, &QPushButton::clicked, this, &TEmailSettingsDialog::OnOk);
  connect(CancelButton, &QPushButton::clicked, this, &TEmailSettingsDialog::OnCancel);
  setMinimumWidth(420);
  // The combos show the stored settings before the dialog is shown.
  ShowCurrentSettings();
}

void TEmailSettingsDialog::ShowCurrentSettings() {
  const int program = owner_.ViewerSettings().EmailProgram;
  // Notes and Outlook have no counterpart here: a stored choice of either mails
  // through the desktop's mail program, and the dialog says so.
  MailProgramCombo->setCurrentIndex(program < 0 ? owner_.DetectMailClient() : 2);
  // An EmailPicture outside 0 to 7 leaves the combo on JPG.
  if (owner_.ViewerSettings().EmailPicture >= 0 && owner_.ViewerSettings().EmailPicture <= 7) {
    PictureFormatCombo->setCurrentIndex(owner_.ViewerSettings().EmailPicture);
  }
}

void TEmailSettingsDialog::OnOk() {
  // The indices are written as they stand, and ShowEmailProgram runs before accept closes the
  // dialog.
  owner_.ViewerSettingsToChange().EmailProgram = MailProgramCombo->currentIndex();
  owner_.ViewerSettingsToChange().EmailPicture = PictureFormatCombo->currentIndex();
  owner_.ShowEmailProgram();
  accept();
}

void TEmailSettingsDialog::OnCancel() { reject(); }

void TEmailSettingsDialog::keyPressEvent(QKeyEvent* event) {
  // Escape goes through OnCancel, so it closes the dialog like Cancel and changes no setting.
  if (event->key() == Qt::Key_Escape) {
    OnCancel();
    return;
  }
  QDialog::keyPressEvent(event);
}
