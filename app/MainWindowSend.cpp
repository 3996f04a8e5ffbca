// SPDX-License-Identifier: Apache-2.0
// Sending: the crop area or the page handed to another program as a file it
// opens, or attached to a new e-mail, and the e-mail settings.

#include "app/MainWindow.h"

#include <QFile>
#include <QImageReader>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include "app/EmailSettingsDialog.h"
#include "app/SendTo.h"
#include "app/ToolbarImages.h"
#include "app/ViewGeometry.h"
#include "platform/PlatformFile.h"
#include "api/Kestrel.h"

using ViewGeometry::RoundEven;

QString TMainWindow::TempFolder() const { return QString::fromStdU16String(PlatformTempFolder()); }

void TMainWindow::ShowEmailProgram() {
  const int emailImages[] = {20, 19, 33};
  if (Settings.EmailProgram < 0 || Settings.EmailProgram > 2) return;
  emailButtonImage_ = emailImages[Settings.EmailProgram];
  emailButton_->setIcon(ToolbarIcon(emailButtonImage_));
}

void TMainWindow::EmailSettings() {
  TEmailSettingsDialog form(*this);
  form.MessageLabel->setText(
      form.MessageLabel->text().replace(QStringLiteral("<%APPNAME%>"), ProductName, Qt::CaseInsensitive));
  dialogs_->RunModal(form);
}

bool TMainWindow::ExportToFile(const QString& fileName, int k, bool quiet, int& width, int& height, QString& error) {
  if (!document_->IsOpen() || fileName.isEmpty()) {
    error = tr("no document is open");
    return false;
  }
  const QRect area = crop_->Rect();
  const bool cropArea = crop_->IsOn() && area.width() != 0 && area.height() != 0 && (k < 6 || k > 8);
  QString name = fileName;
  QString message;
  if (!WriteOutput(name, k, 0, message, error)) return false;
  if (k >= 2 && cropArea) {
    const QSize written = QImageReader(name).size();
    if (written.isValid()) {
      width = written.width();
      height = written.height();
    }
  } else if (k >= 2) {
    width = RoundEven(zoomLayout_->PageWidthInches() * zoomLayout_->Dpi());
    height = RoundEven(zoomLayout_->PageHeightInches() * zoomLayout_->Dpi());
    message = tr("Created file %1").arg(name);
  }
  ShowStatus(message, quiet);
  return true;
}

namespace {

// The private folder's files go to other programs, so they are made there
// under names nobody else can take first.
QString StampedFileOrSay(TMainWindow& form, TViewerDialogs& dialogs, const QString& extension) {
  const QString folder = form.TempFolder();
  QString error;
  const QString name = folder.isEmpty() ? QString() : SendTo::CreateStampedFile(folder, form.Now(), extension, error);
  if (name.isEmpty()) {
    const QByteArray base = qgetenv("TMPDIR");
    dialogs.ShowMessage(&form, form.ProgramName(),
                        folder.isEmpty()
                            ? TMainWindow::tr("No private temporary folder could be made in %1; nothing was sent.")
                                  .arg(base.isEmpty() ? QStringLiteral("/tmp") : QString::fromLocal8Bit(base))
                            : TMainWindow::tr("No file could be made in %1 (%2); nothing was sent.").arg(folder, error));
  }
  return name;
}

}  // namespace

void TMainWindow::SendToProgram(int index) {
  if (index < 0 || index >= SendTo::kTargetCount || !document_->IsOpen()) return;
  const SendTo::TTarget& target = SendTo::kTargets[index];
  const QString programName = QString::fromLatin1(target.programName);
  if (index == SendTo::Publisher) DropEmptySelection();
  const QString program = QStandardPaths::findExecutable(QString::fromLatin1(target.program));
  if (program.isEmpty()) {
    dialogs_->ShowMessage(this, ProductName, tr("%1 is not installed.").arg(programName));
    return;
  }
  ShowStatus(tr("Connecting to %1 ...").arg(programName));
  DropEmptySelection();
  if (index == SendTo::Visio) CopyAsImage(true);
  const QString png = StampedFileOrSay(*this, *dialogs_, QStringLiteral("png"));
  if (png.isEmpty()) return;
  int w = 0, h = 0;
  QString error;
  if (!ExportToFile(png, 4, true, w, h, error)) {
    QFile::remove(png);
    dialogs_->ShowMessage(this, ProductName, tr("%1 was not written: %2.").arg(png, error));
    return;
  }
  QString file = png;
  if (target.kind != SendTo::TFlatKind::None) {
    QFile picture(png);
    const QByteArray bytes = picture.open(QIODevice::ReadOnly) ? picture.readAll() : QByteArray();
    file = StampedFileOrSay(*this, *dialogs_, SendTo::FlatExtension(target.kind));
    if (file.isEmpty()) {
      QFile::remove(png);
      return;
    }
    QSaveFile flat(file);
    const QByteArray document =
        SendTo::FlatDocument(target.kind, bytes, QSize(w, h), target.leftPoints, target.topPoints);
    const bool written = !bytes.isEmpty() && flat.open(QIODevice::WriteOnly) &&
                         flat.write(document) == document.size() && flat.commit();
    const QString failure = bytes.isEmpty() ? picture.errorString() : flat.errorString();
    // The picture is inside the document now (or no use without it).
    picture.close();
    QFile::remove(png);
    if (!written) {
      QFile::remove(file);
      dialogs_->ShowMessage(this, ProductName, tr("%1 was not written: %2.").arg(file, failure));
      return;
    }
  }
  // Started on its own, with its arguments as they are: no shell sees the names.
  if (!QProcess::startDetached(program, SendTo::ProgramArguments(target, file))) {
    PlatformKeepTempFile(file.toStdU16String());  // the message sends the user there
    dialogs_->ShowMessage(this, ProductName,
                          tr("%1 could not be started (%2); the picture is in %3.").arg(programName, program, file));
    return;
  }
  ShowStatus(kReady);
}

void TMainWindow::SendAsEmailAttachment() {
  if (!document_->IsOpen()) return;
  DropEmptySelection();
  ShowStatus(tr("Connecting to email client software ..."));
  int k = Settings.EmailPicture + 2;
  if (FileTypeExtension(k).isEmpty()) k = 2;
  const QString file = StampedFileOrSay(*this, *dialogs_, FileTypeExtension(k));
  if (file.isEmpty()) {
    ShowStatus(kReady);
    return;
  }
  int w = 0, h = 0;
  QString error;
  if (!ExportToFile(file, k, true, w, h, error)) {
    QFile::remove(file);
    dialogs_->ShowMessage(this, ProductName, tr("%1 was not written: %2.").arg(file, error));
    ShowStatus(kReady);
    return;
  }
  // The mail program may read its attachment only when the message is sent,
  // after this program has ended: the file stays when the rest of the
  // temporary folder goes.
  PlatformKeepTempFile(file.toStdU16String());
  if (Settings.EmailProgram < 0) Settings.EmailProgram = DetectMailClient();
  // Notes and Outlook have no counterpart here: their choice mails like the other.
  if (Settings.EmailProgram >= 0 && Settings.EmailProgram <= 2) {
    const QString mailer = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (mailer.isEmpty()) {
      dialogs_->ShowMessage(this, ProductName,
                            tr("xdg-email is not installed (package xdg-utils); the picture is in %1.").arg(file));
    } else {
      // The mail program may take its time: its answer is read when it comes.
      auto* process = new QProcess(this);
      process->setProgram(mailer);
      process->setArguments(SendTo::MailArguments(file));
      process->setStandardInputFile(QProcess::nullDevice());
      connect(process, &QProcess::errorOccurred, this, [this, process, file](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart) return;
        dialogs_->ShowMessage(this, ProductName,
                              tr("xdg-email could not be started (%1); the picture is in %2.")
                                  .arg(process->errorString(), file));
        process->deleteLater();
      });
      connect(process, &QProcess::finished, this, [this, process, file](int status, QProcess::ExitStatus how) {
        if (how != QProcess::NormalExit || status != 0) {
          dialogs_->ShowMessage(this, ProductName,
                                tr("The mail program could not be opened: %1; the picture is in %2.")
                                    .arg(how == QProcess::NormalExit ? SendTo::MailExitReason(status)
                                                                     : tr("xdg-email crashed"),
                                         file));
        }
        process->deleteLater();
      });
      process->start();
      programRuns_.Keep(process);
    }
  }
  ShowStatus(kReady);
}

void TMainWindow::NameSendTargets() {
  const QPointer<QAction> items[SendTo::kTargetCount] = {SendToWordItem,      SendToExcelItem,     SendToPowerPointItem,
                                                         SendToVisioItem,     SendToPublisherItem, SendToPhotoshopItem,
                                                         SendToIllustratorItem, SendToCorelItem};
  const QString locale = QLocale().name();
  // Each item names the program it opens: as the desktop names it where its
  // entry is found, else by the program's own name.
  QString found[SendTo::kTargetCount];
  for (int target = 0; target < SendTo::kTargetCount; ++target) {
    const SendTo::TTarget& t = SendTo::kTargets[target];
    if (!QStandardPaths::findExecutable(QString::fromLatin1(t.program)).isEmpty()) {
      found[target] = SendTo::DesktopProgramName(t, locale);
    }
    if (found[target].isEmpty()) found[target] = QString::fromLatin1(t.programName);
  }
  // The e-mail item keeps its letter; the programs' names take letters still free.
  QSet<QChar> taken;
  if (SendAsEmailItem) taken.insert(SendTo::ShortcutLetter(SendAsEmailItem->text()));
  taken.remove(QChar());
  for (int target = 0; target < SendTo::kTargetCount; ++target) {
    const SendTo::TTarget& t = SendTo::kTargets[target];
    QString caption, hint;
    // Two commands that open one program (Visio and Publisher open Draw)
    // tell themselves apart by the one each stood for.
    const bool shownBefore = std::find(found, found + target, found[target]) != found + target;
    const QString name = SendTo::WithShortcutLetter(found[target], taken);
    if (shownBefore) {
      //: %1 is a program on this machine, %2 the program the command stands in for
      caption = tr("Send to %1 (%2)").arg(name, QString::fromLatin1(t.name));
      hint = tr("Send to %1 (%2)").arg(found[target], QString::fromLatin1(t.name));
    } else {
      //: %1 is a program on this machine, named as the desktop names it
      caption = tr("Send to %1").arg(name);
      hint = tr("Send to %1").arg(found[target]);
    }
    if (items[target]) items[target]->setText(caption);
    if (sendButtons_[target]) {
      sendButtons_[target]->setText(hint);
      sendButtons_[target]->setToolTip(hint);
    }
  }
}
