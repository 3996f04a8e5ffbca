// SPDX-License-Identifier: Apache-2.0
// What saving, sending and printing need of the window: the e-mail button's
// image for the mail program chosen, the send items and buttons that the
// controller names, the temporary folder, and the window's crop commands that
// give the crop area's picture and text.

#include "app/MainWindow.h"

#include "app/SendTo.h"
#include "platform/PlatformFile.h"

QString TMainWindow::TempFolder() const { return QString::fromStdU16String(PlatformTempFolder()); }

void TMainWindow::ShowEmailProgram() {
  const int emailImages[] = {20, 19, 33};
  if (Settings.EmailProgram < 0 || Settings.EmailProgram > 2) return;
  emailButtonImage_ = emailImages[Settings.EmailProgram];
  emailButton_->setIcon(ToolbarIcon(emailButtonImage_));
}

QAction* TMainWindow::SendTargetMenuItem(int target) const {
  const QPointer<QAction> items[SendTo::kTargetCount] = {SendToWordItem,      SendToExcelItem,     SendToPowerPointItem,
                                                         SendToVisioItem,     SendToPublisherItem, SendToPhotoshopItem,
                                                         SendToIllustratorItem, SendToCorelItem};
  return target >= 0 && target < SendTo::kTargetCount ? items[target].data() : nullptr;
}

QAction* TMainWindow::SendTargetButton(int target) const {
  return target >= 0 && target < int(sendButtons_.size()) ? sendButtons_[size_t(target)].data() : nullptr;
}

void TMainWindow::LetGoOfEmptySelection() { DropEmptySelection(); }

bool TMainWindow::CopyCropAreaAsImageQuietly() { return CopyAsImage(true); }

bool TMainWindow::CropAreaText(QString& text) { return GetSelectionText(text); }

bool TMainWindow::ReadText(bool inCropArea, QString& text, QString& error, int page) {
  return ReadPageText(inCropArea, text, error, page);
}

QString TMainWindow::TrimmedCropText(const QString& text) const { return TrimCropText(text); }

QString TMainWindow::TextWithChosenLineEnds(const QString& text) const { return WithChosenLineEnds(text); }

bool TMainWindow::DrawCropArea(int dpi, QImage& image, QString& error) { return RenderSelection(dpi, image, error); }

TKestrelCropArea TMainWindow::CropAreaAsViewed(bool inCropArea, int extraQuarterTurns) {
  return ViewCropArea(inCropArea, extraQuarterTurns);
}

bool TMainWindow::TextOnlyByRecognition(bool inCropArea) { return TextToRecognise(inCropArea); }

void TMainWindow::RecogniseTextOf(bool inCropArea, std::function<void(const QString&, bool)> deliver,
                                  std::function<void()> done) {
  RecogniseText(inCropArea, std::move(deliver), std::move(done));
}

void TMainWindow::RecognisePdfOf(const TKestrelCropArea& area, std::function<void(const QByteArray&, bool)> deliver,
                                 std::function<void()> done) {
  RecogniseIntoPdf(area, std::move(deliver), std::move(done));
}

void TMainWindow::StopRecognition() { CancelRecognition(); }
