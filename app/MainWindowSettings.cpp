// SPDX-License-Identifier: Apache-2.0
// Settings and desktop integration: the settings and shortcut dialogs, the
// about box, tips of the day, the .pdf file association and the launchers.

#include "app/MainWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QPainter>

#include "app/AboutBox.h"
#include "app/SaveSettingsDialog.h"
#include "app/ShortcutSettingsDialog.h"
#include "app/TipsOfTheDay.h"
#include "app/ToolbarImages.h"
#include "api/Kestrel.h"

// ---- Settings and shortcuts ----

void TMainWindow::ShowQuickSaveState() {
  saveButtonImage_ = Settings.QuickSaveEnabled ? 34 : 11;
  saveButton_->setIcon(ToolbarIcon(saveButtonImage_));
  if (SaveAsItem) SaveAsItem->setText(Settings.QuickSaveEnabled ? tr("Quick &Save") : tr("&Save As..."));
  if (saveAsAskingItem_) saveAsAskingItem_->setVisible(Settings.QuickSaveEnabled);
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
  ApplyFindKey(values);
  SyncViewKeys();  // the user's keys win over the page view's
}

void TMainWindow::ApplyFindKey(const TShortcutValues& values) {
  if (!FindItem) return;  // gone with a destroyed menu bar
  const int key = Settings.FindKey;
  const bool taken = key == Settings.CropToolKey || key == Settings.TrimToInkKey ||
                     std::find(values.begin(), values.end(), key) != values.end();
  FindItem->setShortcut(key == 0 || taken ? QKeySequence() : ShortcutToKeySequence(key));
}

void TMainWindow::ApplyTrimToInkKey() {
  const QKeySequence key = ShortcutToKeySequence(Settings.TrimToInkKey);
  if (TrimToInkItem) TrimToInkItem->setShortcut(key);  // gone with a destroyed menu bar
  if (PageMenuTrimToInk) PageMenuTrimToInk->setShortcut(key);
  SyncViewKeys();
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

// ---- Recent files ----

void TMainWindow::ShowRecentFiles() {
  if (!RecentFilesMenu) return;  // gone with the menu bar
  RecentFilesMenu->clear();
  const QFontMetrics metrics(RecentFilesMenu->font());
  for (int i = 0; i < Settings.RecentFiles.size(); ++i) {
    const QString path = Settings.RecentFiles[i];
    // "&1" to "&9", then "1&0"; long paths are shortened in their middle.
    const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
    const QString shown = metrics.elidedText(QDir::toNativeSeparators(path), Qt::ElideMiddle, 60 * metrics.averageCharWidth());
    QAction* item = RecentFilesMenu->addAction(number + u' ' + QString(shown).replace(u'&', QStringLiteral("&&")));
    item->setToolTip(path);
    connect(item, &QAction::triggered, this, [this, path] { OpenRecentFile(path); });
  }
  RecentFilesMenu->setEnabled(!Settings.RecentFiles.isEmpty());
}

void TMainWindow::OpenRecentFile(const QString& fileName) {
  if (!QFileInfo(fileName).isFile()) {
    document_->ForgetRecentFile(fileName);
    ShowRecentFiles();
    Notify(tr("The file \"%1\" no longer exists; it is taken off the list of recent files.").arg(fileName));
    return;
  }
  document_->SetFileToOpen(fileName);
  Open(false);
}

// ---- Tips of the day ----

void TMainWindow::OnTipTimer() {
  tipTimer_->stop();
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
    dialogs_->ShowMessage(this, ProductName, tr("Not enough privilege to complete this operation.") + u'\n' + failed);
    return;
  }
  // A sample document in the private temporary folder: the open document, or
  // the engine's own with a sentence written on it.
  if (document_->File().isEmpty()) PdfApi->WriteTextAt(200, 660, u"This is a sample PDF document.");
  PdfApi->WriteDocumentFile(QDir(TempFolder()).filePath(QStringLiteral("sample.pdf")).toStdU16String());
  dialogs_->ShowMessage(this, ProductName, tr("%1 has been associated with .PDF extension now.").arg(ProductName));
}

void TMainWindow::Launch(DesktopIntegration::TLauncher launcher) {
  const DesktopIntegration::TLaunchTarget target =
      DesktopIntegration::LaunchTarget(launcher, QCoreApplication::applicationDirPath(), ProductName);
  if (!target.program.isEmpty()) {
    if (!QProcess::startDetached(target.program, {})) {
      ShowStatus(tr("%1 could not be started.").arg(target.program));
    }
    return;
  }
  OpenWithDesktop(target.url);
}

void TMainWindow::OpenWithDesktop(const QUrl& url) {
  // The desktop's opener, started with the address as its one argument; the
  // toolkit's own services where there is none. The opener may wait for the
  // program it starts: its answer is read when it comes.
  const QString address = url.toString(QUrl::FullyEncoded);

  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) {
    if (!QDesktopServices::openUrl(url)) ShowStatus(tr("Nothing could be started to open %1.").arg(address));
    return;
  }
  auto* process = new QProcess(this);
  process->setProgram(opener);
  process->setArguments({address});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  connect(process, &QProcess::errorOccurred, this, [this, process, address](QProcess::ProcessError e) {
    if (e != QProcess::FailedToStart) return;
    ShowStatus(tr("Nothing could be started to open %1: %2.").arg(address, process->errorString()));
    process->deleteLater();
  });
  connect(process, &QProcess::finished, this, [this, process, address](int status, QProcess::ExitStatus how) {
    if (how != QProcess::NormalExit || status != 0) {
      ShowStatus(tr("Nothing could be started to open %1: %2.")
                     .arg(address, how == QProcess::NormalExit ? DesktopIntegration::OpenerExitReason(status)
                                                               : tr("the opener crashed")));
    }
    process->deleteLater();
  });
  process->start();
  // Let go of when the window goes, as the mail program's runs are.
  programRuns_.Keep(process);
}
