// The about box.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QStyle;

class TForm2 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* owner);
  ~TForm2() override;

  QLabel *Label7 = nullptr, *Label4 = nullptr, *Image2 = nullptr;
  QPushButton* btnOK = nullptr;
  // Clicks on the picture since the box opened.
  int Clicks = 0;
  // The toolbar image the picture shows (-1: the product's own).
  int ShownImage = -1;

  void Image2Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
