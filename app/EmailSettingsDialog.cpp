#include "app/EmailSettingsDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "app/MainWindow.h"

TEmailSettingsForm::TEmailSettingsForm(TForm1& owner) : QDialog(&owner), owner_(owner) {
  setWindowTitle(QStringLiteral("Email Settings"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Choose your email client software"), this));
  auto* grid = new QGridLayout;
  cmbEmail = new QComboBox(this);
  cmbEmail->addItems({QStringLiteral("IBM Lotus Notes"), QStringLiteral("Microsoft Outlook"),
                      QStringLiteral("Other Email Client Software")});
  // Only the desktop's own mail program can be driven here.
  if (auto* model = qobject_cast<QStandardItemModel*>(cmbEmail->model())) {
    for (int i = 0; i < 2; ++i) model->item(i)->setEnabled(false);
  }
  cmbPicFmt = new QComboBox(this);
  cmbPicFmt->addItems({QStringLiteral("JPG"), QStringLiteral("GIF"), QStringLiteral("PNG"), QStringLiteral("BMP"),
                       QStringLiteral("EPS"), QStringLiteral("WMF"), QStringLiteral("EMF"), QStringLiteral("TIF")});
  cmbPicFmt->setCurrentIndex(0);
  grid->addWidget(new QLabel(QStringLiteral("Email Client: "), this), 0, 0);
  grid->addWidget(cmbEmail, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Picture Format:"), this), 1, 0);
  grid->addWidget(cmbPicFmt, 1, 1);
  layout->addLayout(grid);
  lblEmailMsg = new QLabel(
      QStringLiteral("When you click Send as Email Attachment, <%APPNAME%> will launch your email client software, "
                     "and a new email message with your cropped image or full-page image as the attachment will be "
                     "created. "),
      this);
  lblEmailMsg->setTextFormat(Qt::PlainText);
  lblEmailMsg->setWordWrap(true);
  layout->addWidget(lblEmailMsg);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button2 = new QPushButton(QStringLiteral("Cancel"), this);
  Button1->setDefault(true);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  layout->addLayout(buttons);
  connect(Button1, &QPushButton::clicked, this, &TEmailSettingsForm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TEmailSettingsForm::Button2Click);
  setMinimumWidth(420);
  FormCreate();
}

void TEmailSettingsForm::FormCreate() {
  const int program = owner_.Settings.EmailProgram;
  // Notes and Outlook have no counterpart here: a stored choice of either mails
  // through the desktop's mail program, and the dialog says so.
  cmbEmail->setCurrentIndex(program < 0 ? owner_.DetectMailClient() : 2);
  if (owner_.Settings.EmailPicture >= 0 && owner_.Settings.EmailPicture <= 7) {
    cmbPicFmt->setCurrentIndex(owner_.Settings.EmailPicture);
  }
}

void TEmailSettingsForm::Button1Click() {
  owner_.Settings.EmailProgram = cmbEmail->currentIndex();
  owner_.Settings.EmailPicture = cmbPicFmt->currentIndex();
  owner_.ShowEmailProgram();
  accept();
}

void TEmailSettingsForm::Button2Click() { reject(); }

void TEmailSettingsForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    Button2Click();
    return;
  }
  QDialog::keyPressEvent(event);
}
