// SPDX-License-Identifier: Apache-2.0
// Settings and desktop integration: the settings and shortcut dialogs, the
// keys of the menu items and the page view, the about box, tips of the day,
// the .pdf file association and the launchers. Their texts keep the window's
// translation context, where they have always been.

#include "app/SettingsAndShortcuts.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMainWindow>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <array>
#include <vector>

#include "api/Kestrel.h"
#include "app/AboutBox.h"
#include "app/GradientBackground.h"
#include "app/OpenDocument.h"
#include "app/SaveSettingsDialog.h"
#include "app/SettingsDialogHost.h"
#include "app/ShortcutSettingsDialog.h"
#include "app/TipsOfTheDay.h"
#include "app/ViewerDialogs.h"
#include "app/WindowWidgets.h"

TSettingsAndShortcuts::TSettingsAndShortcuts(QMainWindow& window, TSettingsDialogHost& dialogHost,
                                             TSettingsAndShortcutsHost& host, const TWindowWidgets& widgets,
                                             TViewerSettings& settings, TViewerDialogs& dialogs,
                                             TOpenDocument& document)
    : QObject(&window),
      window_(window),
      dialogHost_(dialogHost),
      host_(host),
      widgets_(widgets),
      settings_(settings),
      dialogs_(dialogs),
      document_(document) {}

TSettingsAndShortcuts::~TSettingsAndShortcuts() = default;

// ---- Settings and shortcuts ----

void TSettingsAndShortcuts::ApplyShortcutKeys() { ApplyShortcuts(ParseKeys(settings_.Keys)); }

void TSettingsAndShortcuts::ApplyShortcuts(const TShortcutValues& values) {
  const TWindowWidgets& w = widgets_;
  // The menu items of each operation, in the order of the stored values.
  const std::array<std::vector<QAction*>, kShortcutCount> items = {{
      {w.CopyAsTextItem, w.PageMenuCopyAsText},
      {w.CopyAsImageItem, w.PageMenuCopyAsImage},
      {w.CopyAsImageAndAdjustItem, w.PageMenuCopyAsImageAndAdjust},
      {w.SaveAsItem},
      {w.SendAsEmailItem},
      {w.SendToWordItem},
      {w.SendToPowerPointItem},
      {w.SendToExcelItem},
      {w.SendToVisioItem},
      {w.SendToPublisherItem},
      {w.SendToPhotoshopItem},
      {w.SendToIllustratorItem},
      {w.SendToCorelItem},
  }};
  for (int i = 0; i < kShortcutCount; ++i) {
    for (QAction* item : items[i]) {
      if (item) item->setShortcut(ShortcutToKeySequence(values[i]));  // gone with a destroyed menu bar
    }
  }
  ApplyFindKey(values);
  SyncViewKeys();  // the user's keys win over the page view's
}

void TSettingsAndShortcuts::ApplyFindKey(const TShortcutValues& values) {
  if (!widgets_.FindItem) return;  // gone with a destroyed menu bar
  const int key = settings_.FindKey;
  const bool taken = key == settings_.CropToolKey || key == settings_.TrimToInkKey ||
                     std::find(values.begin(), values.end(), key) != values.end();
  widgets_.FindItem->setShortcut(key == 0 || taken ? QKeySequence() : ShortcutToKeySequence(key));
}

void TSettingsAndShortcuts::ApplyTrimToInkKey() {
  const QKeySequence key = ShortcutToKeySequence(settings_.TrimToInkKey);
  if (widgets_.TrimToInkItem) widgets_.TrimToInkItem->setShortcut(key);  // gone with a destroyed menu bar
  if (widgets_.PageMenuTrimToInk) widgets_.PageMenuTrimToInk->setShortcut(key);
  SyncViewKeys();
}

void TSettingsAndShortcuts::SyncViewKeys() {
  QSet<QString> taken;
  for (const QAction* action : window_.findChildren<QAction*>()) {
    if (widgets_.ViewKeys.contains(action)) continue;
    for (const QKeySequence& key : action->shortcuts()) taken << key.toString(QKeySequence::PortableText);
  }
  for (QAction* action : widgets_.ViewKeys) {
    QList<QKeySequence> keys;
    for (const QString& text : action->data().toStringList()) {
      if (!taken.contains(text)) keys << QKeySequence::fromString(text, QKeySequence::PortableText);
    }
    action->setShortcuts(keys);
  }
}

void TSettingsAndShortcuts::GeneralSettings() {
  TSaveSettingsDialog form(dialogHost_);
  dialogs_.RunModal(form);
}

void TSettingsAndShortcuts::HotkeySettings() {
  TShortcutSettingsDialog form(dialogHost_);
  dialogs_.RunModal(form);
}

void TSettingsAndShortcuts::About() {
  TAboutBox form(&window_);
  dialogs_.RunModal(form);
}

// ---- Tips of the day ----

void TSettingsAndShortcuts::OnTipTimer() {
  widgets_.tipTimer_->stop();
  ShowTipsOfTheDay(settings_.Tips);
}

void TSettingsAndShortcuts::ShowTipsOfTheDay(int n) {
  const int number = TipsOfTheDay::TipNumber(n);
  TGradientBackground* background = widgets_.Background;
  QImage canvas(background->size(), QImage::Format_RGB32);
  {
    QPainter painter(&canvas);
    TGradientBackground::PaintGradient(painter, canvas.width(), canvas.height(), canvas.depth());
  }
  TipsOfTheDay::DrawTip(canvas, number, [this](int tip) {
    QAction* item = tip == 10   ? widgets_.SendToWordItem.data()
                    : tip == 11 ? widgets_.SendToPowerPointItem.data()
                    : tip == 12 ? widgets_.SendAsEmailItem.data()
                                : widgets_.SendToIllustratorItem.data();
    return item ? item->shortcut().toString(QKeySequence::PortableText) : QString();
  });
  background->Tip = canvas;
  background->update();
  settings_.Tips = number + 1;
}

// ---- File association and launchers ----

void TSettingsAndShortcuts::AssociatePdfExtension() {
  const QString& programName = dialogHost_.ProgramName();
  const QString failed = DesktopIntegration::AssociatePdf(
      QCoreApplication::applicationFilePath(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
  if (!failed.isEmpty()) {
    dialogs_.ShowMessage(&window_, programName,
                         QCoreApplication::translate("TMainWindow", "Not enough privilege to complete this operation.") + u'\n' + failed);
    return;
  }
  // A sample document in the private temporary folder: the open document, or
  // the engine's own with a sentence written on it.
  TKestrel& engine = *host_.PageEngine();
  if (document_.File().isEmpty()) engine.WriteTextAt(200, 660, u"This is a sample PDF document.");
  engine.WriteDocumentFile(QDir(host_.TempFolder()).filePath(QStringLiteral("sample.pdf")).toStdU16String());
  dialogs_.ShowMessage(&window_, programName,
                       QCoreApplication::translate("TMainWindow", "%1 has been associated with .PDF extension now.")
                           .arg(programName));
}

void TSettingsAndShortcuts::Launch(DesktopIntegration::TLauncher launcher) {
  const DesktopIntegration::TLaunchTarget target = DesktopIntegration::LaunchTarget(
      launcher, QCoreApplication::applicationDirPath(), dialogHost_.ProgramName());
  if (!target.program.isEmpty()) {
    if (!QProcess::startDetached(target.program, {})) {
      host_.ShowStatus(QCoreApplication::translate("TMainWindow", "%1 could not be started.").arg(target.program));
    }
    return;
  }
  OpenWithDesktop(target.url);
}

void TSettingsAndShortcuts::OpenWithDesktop(const QUrl& url) {
  // The desktop's opener, started with the address as its one argument; the
  // toolkit's own services where there is none. The opener may wait for the
  // program it starts: its answer is read when it comes.
  const QString address = url.toString(QUrl::FullyEncoded);

  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) {
    if (!QDesktopServices::openUrl(url)) {
      host_.ShowStatus(QCoreApplication::translate("TMainWindow", "Nothing could be started to open %1.").arg(address));
    }
    return;
  }
  auto* process = new QProcess(&window_);
  process->setProgram(opener);
  process->setArguments({address});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  connect(process, &QProcess::errorOccurred, this, [this, process, address](QProcess::ProcessError e) {
    if (e != QProcess::FailedToStart) return;
    host_.ShowStatus(QCoreApplication::translate("TMainWindow", "Nothing could be started to open %1: %2.")
                         .arg(address, process->errorString()));
    process->deleteLater();
  });
  connect(process, &QProcess::finished, this, [this, process, address](int status, QProcess::ExitStatus how) {
    if (how != QProcess::NormalExit || status != 0) {
      host_.ShowStatus(QCoreApplication::translate("TMainWindow", "Nothing could be started to open %1: %2.")
                           .arg(address, how == QProcess::NormalExit
                                             ? DesktopIntegration::OpenerExitReason(status)
                                             : QCoreApplication::translate("TMainWindow", "the opener crashed")));
    }
    process->deleteLater();
  });
  process->start();
  // Let go of when the window goes, as the mail program's runs are.
  host_.KeepProgramRun(process);
}
