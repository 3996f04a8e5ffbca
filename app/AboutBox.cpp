// SPDX-License-Identifier: Apache-2.0
#include "app/AboutBox.h"

#include <QCoreApplication>
#include <QDate>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

#include "app/ToolbarImages.h"

namespace {

// The product's name with a silver copy behind it, shifted as a shadow.
class TProductName : public QWidget {
 public:
  // Fixed at 200 by 30 so both painted copies of the name fit. The accessible name and description
  // stand in for the text, which is only painted and so has no text for assistive tools to read.
  explicit TProductName(QWidget* parent) : QWidget(parent) {
    setFixedSize(200, 30);
    setAccessibleName(QStringLiteral("Velomira"));
    setAccessibleDescription(QCoreApplication::translate("TAboutBox", "The program's name"));
  }

 protected:
  // Paints the name twice. The grey copy goes first at x 0, and the window-text copy goes 2 px
  // right and 1 px lower over it. The grey therefore peeks out above and to the left as the
  // shadow.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(21);
    painter.setFont(font);
    // Uses the ascent as the baseline so the tallest glyphs start at the widget's top edge rather
    // than being clipped above it.
    const int baseline = QFontMetrics(font).ascent();
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    painter.drawText(0, baseline, QStringLiteral("Velomira"));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(2, baseline + 1, QStringLiteral("Velomira"));
  }
};

}  // namespace

// Children are placed by hand at fixed coordinates inside a fixed 310 by 251 box, with no layout
// manager. Moving or resizing one label means checking the numbers of its neighbours.
TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {
  setWindowTitle(tr("About"));
  setFixedSize(310, 251);
  auto* name = new TProductName(this);
  name->move(100, 20);
  VersionLabel = new QLabel(tr("Version: 3.5"), this);
  VersionLabel->move(100, 60);
  LicenceLabel = new QLabel(tr("Licensed under the <a href=\"%1\">Apache License, Version 2.0</a>")
                                .arg(QString::fromLatin1(kLicenceAddress)),
                            this);
  LicenceLabel->setGeometry(100, 92, 190, 54);
  LicenceLabel->setWordWrap(true);
  LicenceLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LicenceLabel->setTextFormat(Qt::RichText);
  LicenceLabel->setOpenExternalLinks(true);
  LicenceLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
  LicenceLabel->setAccessibleDescription(tr("Opens the text of the licence in the web browser"));
  CopyrightLabel = new QLabel(tr("Copyright (C) 2008-%1 Tesselby. All rights reserved.").arg(QDate::currentDate().year()),
                      this);
  CopyrightLabel->setGeometry(20, 150, 270, 40);
  CopyrightLabel->setWordWrap(true);
  ProductPicture = new QLabel(this);
  ProductPicture->setGeometry(20, 20, 64, 64);
  // The 48 by 48 icon sits inside a 64 by 64 label, leaving a margin around it.
  ProductPicture->setPixmap(ToolbarImage(7).pixmap(48, 48));
  // A QLabel has no click signal, so presses on the picture are caught through this dialog's
  // eventFilter.
  ProductPicture->installEventFilter(this);
  ProductPicture->setAccessibleName(tr("Program icon"));
  ProductPicture->setAccessibleDescription(tr("Click it to see the toolbar's pictures"));
  OkButton = new QPushButton(tr("OK"), this);
  OkButton->setGeometry(118, 205, 75, 27);
  OkButton->setDefault(true);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  // The top-left corner is the owner's centre less this box's own centre. For 310 by 251,
  // rect().center() is (154, 125), so the box lands centred on the owner.
  if (owner) move(owner->geometry().center() - rect().center());
}

TAboutBox::~TAboutBox() = default;

// Presses on the picture are consumed (true) so the label does not handle them further. Every
// other event goes on to the base filter.
bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ProductPicture && event->type() == QEvent::MouseButtonPress) {
    OnPictureClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Counts clicks and swaps the picture from the second click on. The first click only counts:
// before is 0.
void TAboutBox::OnPictureClick() {
  // After twelve clicks Clicks is 12, so later clicks change nothing and the last picture stays.
  if (Clicks > 11) return;
  const int before = Clicks++;
  if (before >= 1) {
    // Clicks 2 to 12 show the toolbar's pictures 24 to 34.
    ShownImage = before + 23;
    ProductPicture->setPixmap(ToolbarImage(ShownImage).pixmap(48, 48));
  }
}
