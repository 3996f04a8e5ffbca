// The e-mail settings dialog: the mail program and the picture format of the
// pictures that "Send as Email attachment" attaches.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class TForm1;

class TEmailSettingsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TEmailSettingsForm(TForm1& owner);

  QComboBox *cmbEmail = nullptr, *cmbPicFmt = nullptr;
  QLabel* lblEmailMsg = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr;

  void FormCreate();
  void Button1Click();
  void Button2Click();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TForm1& owner_;
};
