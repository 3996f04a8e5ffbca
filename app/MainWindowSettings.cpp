// Settings and desktop integration: the settings and shortcut dialogs, the
// about box, tips of the day, the .pdf file association and the launchers.

#include "app/MainWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QPainter>

#include "app/AboutBox.h"
#include "app/SaveSettingsDialog.h"
#include "app/ShortcutSettingsDialog.h"
#include "app/TipsOfTheDay.h"
#include "app/ToolbarImages.h"
#include "render/Kestrel.h"

// ---- Settings and shortcuts ----

void TMainWindow::ShowQuickSaveState() {
  SaveButtonImage = Settings.QuickSaveEnabled ? 34 : 11;
  SaveButton->setIcon(ToolbarIcon(SaveButtonImage));
  if (SaveAsItem) SaveAsItem->setText(Settings.QuickSaveEnabled ? QStringLiteral("Quick &Save") : QStringLiteral("&Save As..."));
}

void TMainWindow::ApplyShortcutKeys() { ApplyShortcuts(ParseKeys(Settings.Keys)); }

void TMainWindow::ApplyShortcuts(const TShortcutValues& values) {
  // The menu items of each operation, in the order of the stored values.
  const std::array<std::vector<QAction*>, kShortcutCount> items = {{
      {CopyAsTextItem, PageMenuCopyAsText},
      {CopyAsImageItem, PageMenuCopyAsImage},
      {CopyAsImageAndAdjustItem, PageMenuCopyAsImageAndAdjust},
      {SaveAsItem},
      {SendAsEmailItem},
      {SendToWordItem},
      {SendToPowerPointItem},
      {SendToExcelItem},
      {SendToVisioItem},
      {SendToPublisherItem},
      {SendToPhotoshopItem},
      {SendToIllustratorItem},
      {SendToCorelItem},
  }};
  for (int i = 0; i < kShortcutCount; ++i) {
    for (QAction* item : items[i]) {
      if (item) item->setShortcut(ShortcutToKeySequence(values[i]));  // gone with a destroyed menu bar
    }
  }
  SyncViewKeys();  // the user's keys win over the page view's
}

void TMainWindow::GeneralSettings() {
  TSaveSettingsDialog form(*this);
  dialogs_->RunModal(form);
}

void TMainWindow::HotkeySettings() {
  TShortcutSettingsDialog form(*this);
  dialogs_->RunModal(form);
}

void TMainWindow::About() {
  TAboutBox form(this);
  dialogs_->RunModal(form);
}

// ---- Tips of the day ----

void TMainWindow::OnTipTimer() {
  TipTimer->stop();
  ShowTipsOfTheDay(Settings.Tips);
}

void TMainWindow::ShowTipsOfTheDay(int n) {
  const int number = TipsOfTheDay::TipNumber(n);
  QImage canvas(Background->size(), QImage::Format_RGB32);
  {
    QPainter painter(&canvas);
    TGradientBackground::PaintGradient(painter, canvas.width(), canvas.height(), canvas.depth());
  }
  TipsOfTheDay::DrawTip(canvas, number, [this](int tip) {
    QAction* item = tip == 10   ? SendToWordItem.data()
                    : tip == 11 ? SendToPowerPointItem.data()
                    : tip == 12 ? SendAsEmailItem.data()
                                : SendToIllustratorItem.data();
    return item ? item->shortcut().toString(QKeySequence::PortableText) : QString();
  });
  Background->Tip = canvas;
  Background->update();
  Settings.Tips = number + 1;
}

// ---- File association and launchers ----

void TMainWindow::AssociatePdfExtension() {
  const QString failed = DesktopIntegration::AssociatePdf(
      QCoreApplication::applicationFilePath(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
  if (!failed.isEmpty()) {
    dialogs_->ShowMessage(this, ProductName, QStringLiteral("Not enough privilege to complete this operation.\n") + failed);
    return;
  }
  // A sample document in the private temporary folder: the open document, or
  // the engine's own with a sentence written on it.
  if (DocumentFileName.isEmpty()) PdfApi->WriteTextAt(200, 660, u"This is a sample PDF document.");
  PdfApi->WriteDocumentFile(QDir(TempFolder()).filePath(QStringLiteral("sample.pdf")).toStdU16String());
  dialogs_->ShowMessage(this, ProductName, ProductName + QStringLiteral(" has been associated with .PDF extension now."));
}

void TMainWindow::Launch(DesktopIntegration::TLauncher launcher) {
  const DesktopIntegration::TLaunchTarget target =
      DesktopIntegration::LaunchTarget(launcher, QCoreApplication::applicationDirPath(), ProductName);
  if (!target.program.isEmpty()) {
    QProcess::startDetached(target.program, {});
    return;
  }
  // The desktop's opener, started with the address as its one argument; the
  // toolkit's own services where there is none.
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty() || !QProcess::startDetached(opener, {target.url.toString(QUrl::FullyEncoded)})) {
    QDesktopServices::openUrl(target.url);
  }
}
