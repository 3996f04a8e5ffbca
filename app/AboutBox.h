// SPDX-License-Identifier: Apache-2.0
// The about box.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QStyle;

// Where the licence's text is read.
inline constexpr char kLicenceAddress[] = "https://www.apache.org/licenses/LICENSE-2.0";

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* owner);
  ~TAboutBox() override;

  QLabel *VersionLabel = nullptr, *CopyrightLabel = nullptr, *ProductPicture = nullptr;
  // The licence, with a link to its text.
  QLabel* LicenceLabel = nullptr;
  QPushButton* OkButton = nullptr;
  // Clicks on the picture since the box opened.
  int Clicks = 0;
  // The toolbar image the picture shows (-1: the product's own).
  int ShownImage = -1;

  void OnPictureClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
