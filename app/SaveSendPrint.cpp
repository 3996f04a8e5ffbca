// SPDX-License-Identifier: Apache-2.0
// Saving, sending and printing: the commands that write the crop area, the
// page or the document for the user, another program or the printer.

#include "app/SaveSendPrint.h"

#include "app/CropCopy.h"
#include "app/TextRecognition.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

#include "app/CropGeometry.h"
#include "app/CropPageRangeDialog.h"
#include "app/CropPagesJob.h"
#include "app/CropTool.h"
#include "app/DocumentProperties.h"
#include "app/EmailSettingsDialog.h"
#include "app/FlipReverseRotateLibrary.h"
#include "app/GifOutput.h"
#include "app/OpenDocument.h"
#include "app/QuickSaveNames.h"
#include "app/SendTo.h"
#include "app/SoundPlayer.h"
#include "app/TextRecognitionJob.h"
#include "app/TiffWriter.h"
#include "app/VectorCropExport.h"
#include "app/ViewGeometry.h"
#include "app/ViewerDialogs.h"
#include "app/ViewerSettings.h"
#include "app/ZoomAndLayout.h"
#include "platform/PlatformFile.h"
#include "platform/Printer.h"
#include "api/Kestrel.h"

using ViewGeometry::RoundEven;

void TSaveSendPrint::LoadSaveAsFileType() {
  if (settings_.SaveAsFileType >= 1 && settings_.SaveAsFileType <= kFormatIndexPDF) {
    saveFilterIndex_ = settings_.SaveAsFileType;
  }
}

void TSaveSendPrint::EmailSettings() {
  TEmailSettingsDialog form(host_.SettingsDialogHost());
  form.MessageLabel->setText(
      form.MessageLabel->text().replace(QStringLiteral("<%APPNAME%>"), host_.ProgramName(), Qt::CaseInsensitive));
  host_.Dialogs().RunModal(form);
}

bool TSaveSendPrint::ExportToFile(const QString& fileName, int k, bool quiet, int& width, int& height, QString& error) {
  if (!document_.IsOpen() || fileName.isEmpty()) {
    error = tr("no document is open");
    return false;
  }
  const QRect area = crop_.Rect();
  const bool cropArea = crop_.IsOn() && area.width() != 0 && area.height() != 0 && (k < 6 || k > 8);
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
    width = RoundEven(zoom_.PageWidthInches() * zoom_.Dpi());
    height = RoundEven(zoom_.PageHeightInches() * zoom_.Dpi());
    message = tr("Created file %1").arg(name);
  }
  host_.ShowStatus(message, quiet);
  return true;
}

void TSaveSendPrint::Say(const QString& text) {
  host_.Dialogs().ShowMessage(Window(), host_.ProgramName(), text);
}

QString TSaveSendPrint::StampedFileOrSay(const QString& extension) {
  const QString folder = host_.TempFolder();
  QString error;
  const QString name = folder.isEmpty() ? QString() : SendTo::CreateStampedFile(folder, host_.Now(), extension, error);
  if (name.isEmpty()) {
    const QByteArray base = qgetenv("TMPDIR");
    Say(folder.isEmpty() ? tr("No private temporary folder could be made in %1; nothing was sent.")
                               .arg(base.isEmpty() ? QStringLiteral("/tmp") : QString::fromLocal8Bit(base))
                         : tr("No file could be made in %1 (%2); nothing was sent.").arg(folder, error));
  }
  return name;
}

void TSaveSendPrint::SendToProgram(int index) {
  if (index < 0 || index >= SendTo::kTargetCount || !document_.IsOpen()) return;
  const SendTo::TTarget& target = SendTo::kTargets[index];
  const QString programName = QString::fromLatin1(target.programName);
  if (index == SendTo::Publisher) crop_.DropEmptySelection();
  const QString program = QStandardPaths::findExecutable(QString::fromLatin1(target.program));
  if (program.isEmpty()) {
    Say(tr("%1 is not installed.").arg(programName));
    return;
  }
  host_.ShowStatus(tr("Connecting to %1 ...").arg(programName));
  crop_.DropEmptySelection();
  if (index == SendTo::Visio) copy_.CopyAsImage(true);
  const QString png = StampedFileOrSay(QStringLiteral("png"));
  if (png.isEmpty()) return;
  int w = 0, h = 0;
  QString error;
  if (!ExportToFile(png, 4, true, w, h, error)) {
    QFile::remove(png);
    Say(tr("%1 was not written: %2.").arg(png, error));
    return;
  }
  QString file = png;
  if (target.kind != SendTo::TFlatKind::None) {
    QFile picture(png);
    const QByteArray bytes = picture.open(QIODevice::ReadOnly) ? picture.readAll() : QByteArray();
    file = StampedFileOrSay(SendTo::FlatExtension(target.kind));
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
      Say(tr("%1 was not written: %2.").arg(file, failure));
      return;
    }
  }
  // Started on its own, with its arguments as they are: no shell sees the names.
  if (!QProcess::startDetached(program, SendTo::ProgramArguments(target, file))) {
    PlatformKeepTempFile(file.toStdU16String());  // the message sends the user there
    Say(tr("%1 could not be started (%2); the picture is in %3.").arg(programName, program, file));
    return;
  }
  host_.ShowStatus(host_.ReadyStatus());
}

void TSaveSendPrint::SendAsEmailAttachment() {
  if (!document_.IsOpen()) return;
  crop_.DropEmptySelection();
  host_.ShowStatus(tr("Connecting to email client software ..."));
  int k = settings_.EmailPicture + 2;
  if (FileTypeExtension(k).isEmpty()) k = 2;
  const QString file = StampedFileOrSay(FileTypeExtension(k));
  if (file.isEmpty()) {
    host_.ShowStatus(host_.ReadyStatus());
    return;
  }
  int w = 0, h = 0;
  QString error;
  if (!ExportToFile(file, k, true, w, h, error)) {
    QFile::remove(file);
    Say(tr("%1 was not written: %2.").arg(file, error));
    host_.ShowStatus(host_.ReadyStatus());
    return;
  }
  // The mail program may read its attachment only when the message is sent,
  // after this program has ended: the file stays when the rest of the
  // temporary folder goes.
  PlatformKeepTempFile(file.toStdU16String());
  if (settings_.EmailProgram < 0) settings_.EmailProgram = host_.DetectMailClient();
  // Notes and Outlook have no counterpart here: their choice mails like the other.
  if (settings_.EmailProgram >= 0 && settings_.EmailProgram <= 2) {
    const QString mailer = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (mailer.isEmpty()) {
      Say(tr("xdg-email is not installed (package xdg-utils); the picture is in %1.").arg(file));
    } else {
      // The mail program may take its time: its answer is read when it comes.
      auto* process = new QProcess(Window());
      process->setProgram(mailer);
      process->setArguments(SendTo::MailArguments(file));
      process->setStandardInputFile(QProcess::nullDevice());
      QObject::connect(process, &QProcess::errorOccurred, Window(), [this, process, file](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart) return;
        Say(tr("xdg-email could not be started (%1); the picture is in %2.").arg(process->errorString(), file));
        process->deleteLater();
      });
      QObject::connect(
          process, &QProcess::finished, Window(), [this, process, file](int status, QProcess::ExitStatus how) {
            if (how != QProcess::NormalExit || status != 0) {
              Say(tr("The mail program could not be opened: %1; the picture is in %2.")
                      .arg(how == QProcess::NormalExit ? SendTo::MailExitReason(status) : tr("xdg-email crashed"),
                           file));
            }
            process->deleteLater();
          });
      process->start();
      host_.KeepProgramRun(process);
    }
  }
  host_.ShowStatus(host_.ReadyStatus());
}

void TSaveSendPrint::NameSendTargets() {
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
  if (QAction* email = host_.EmailMenuItem()) taken.insert(SendTo::ShortcutLetter(email->text()));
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
    if (QAction* item = host_.SendTargetMenuItem(target)) item->setText(caption);
    if (QAction* button = host_.SendTargetButton(target)) {
      button->setText(hint);
      button->setToolTip(hint);
    }
  }
}

namespace {

// What write puts on the device, to a new file renamed over fileName when
// complete; false with the reason in error.
bool SaveWhole(const QString& fileName, const std::function<bool(QIODevice&)>& write, QString& error) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.commit()) {
    error = file.errorString();
    if (error.isEmpty() || error == QStringLiteral("Unknown error")) {
      error = TSaveSendPrint::tr("it could not be written");
    }
    return false;
  }
  return true;
}

// Bytes as they are, the same way.
bool SaveBytes(const QString& fileName, const QByteArray& bytes, QString& error) {
  return SaveWhole(fileName, [&](QIODevice& d) { return d.write(bytes) == bytes.size(); }, error);
}

// What saving recognised text says: that it was recognised, or that none was
// found and the file is empty.
QString RecognisedSaveMessage(const QString& text, bool recognised, const QString& name) {
  if (text.isEmpty()) {
    return TSaveSendPrint::tr("No text found in the crop area; an empty file is saved to %1").arg(name);
  }
  if (!recognised) return TSaveSendPrint::tr("Text in crop area is saved to %1").arg(name);
  return TextRecognitionJob::tr(kRecognisedSavedText) + name;
}

// What saving a crop area (or the page) as vectors says.
QString VectorSaveMessage(bool inCropArea, const QString& name) {
  return inCropArea ? TSaveSendPrint::tr("Image in crop area is saved to %1").arg(name)
                    : TSaveSendPrint::tr("Saved to %1.").arg(name);
}

// A PDF made elsewhere written whole to fileName; empty bytes are a crop
// that could not be made.
bool SavePdfBytes(const QString& fileName, const QByteArray& pdf, QString& error) {
  if (pdf.isEmpty()) {
    error = TSaveSendPrint::tr("The crop area could not be written as PDF.");
    return false;
  }
  return SaveBytes(fileName, pdf, error);
}
// What a Save As that wrote name says in the status bar.
QString SavedMessage(const QString& name) { return TSaveSendPrint::tr("Saved %1.").arg(QFileInfo(name).fileName()); }

// Save As by what the name says: an extension of one of the types (jpeg and
// tiff too) picks that type, whatever type the dialog shows; an extension no
// type has keeps the type chosen and takes its extension after its own
// (report.v2 saved as PNG is report.v2.png), except that text keeps it as the
// name's own (notes.md).
void TakeTypeFromTypedExtension(int& k, QString& name) {
  const QString suffix = QFileInfo(name).suffix().toLower();
  if (suffix.isEmpty()) return;
  for (int type = kFormatIndexSVG; type <= kFormatIndexPDF; ++type) {
    if (SaveFileTypeExtension(type) == suffix) {
      k = type;
      return;
    }
  }
  if (const int type = FormatIndexOfExtension(suffix); type != 0) {
    k = type;
  } else if (k != 1) {
    name += u'.' + SaveFileTypeExtension(k);
  }
}

}  // namespace

bool TSaveSendPrint::SaveTextFile(const QString& fileName, const QString& text, QString& error) {
  return SaveBytes(fileName, copy_.WithChosenLineEnds(text).toUtf8(), error);
}

bool TSaveSendPrint::WriteCropAreaText(const QString& fileName, QString& error) {
  QString text;
  if (!copy_.ReadPageText(true, text, error)) return false;
  return SaveTextFile(fileName, copy_.TrimCropText(text), error);
}

bool TSaveSendPrint::WritePageText(const QString& fileName, QString& error) {
  QString text;
  if (!copy_.ReadPageText(false, text, error)) return false;
  return SaveTextFile(fileName, text, error);
}

bool TSaveSendPrint::WriteCropAreaImage(const QString& fileName, int formatIndex, int angle, QString& error) {
  QImage image;
  if (!copy_.RenderSelection(crop_.CropPictureDpi(), image, error)) return false;
  if (angle == 90 || angle == 180 || angle == 270) image = Rotate90(angle, image);
  return WriteImageFile(image, formatIndex, fileName, error);
}

bool TSaveSendPrint::WriteImageFile(const QImage& image, int formatIndex, const QString& fileName, QString& error) {
  if (formatIndex == 9) return SaveBitmapAsTiff(image.convertToFormat(QImage::Format_RGB888), fileName, error);
  if (formatIndex == 3) {
    return SaveWhole(fileName, [&](QIODevice& d) {
      if (WriteGif(image, d)) return true;
      error = tr("the picture could not be written as GIF");
      return false;
    }, error);
  }
  const char* format = formatIndex == 2 ? "jpeg" : formatIndex == 4 ? "png" : "bmp";
  return SaveWhole(fileName, [&](QIODevice& d) {
    QImageWriter writer(&d, format);
    if (formatIndex == 2) writer.setQuality(90);
    const bool ok = writer.write(image.convertToFormat(QImage::Format_RGB888));
    if (!ok) error = writer.errorString();
    return ok;
  }, error);
}

bool TSaveSendPrint::ExportPageFile(int page, double dpi, int code, const QString& target, QString& error) {
  // The engine writes under a name of its own in the target's folder; the
  // file takes the target's place once it is complete.
  const QFileInfo info(target);
  const QString stem = info.path() + QStringLiteral("/.velomira-") +
                       QString::number(QRandomGenerator::global()->generate64(), 16) + u'-';
  const QString written = stem + QString::number(page) + u'.' + info.suffix();
  {
    // Taken first, so that a folder that cannot hold it is reported as such.
    QFile place(written);
    if (!place.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      error = place.errorString();
      return false;
    }
  }
  const int done = Engine().ExportPageRangeImages(page, page, dpi, code,
                                                  (stem + QStringLiteral("%p.") + info.suffix()).toStdU16String());
  if (done != 1 || !QFileInfo(written).isFile() || QFileInfo(written).size() == 0) {
    QFile::remove(written);
    error = tr("the page could not be drawn");
    return false;
  }
  std::error_code failed;
  std::filesystem::rename(QFile::encodeName(written).toStdString(), QFile::encodeName(target).toStdString(), failed);
  if (failed) {
    QFile::remove(written);
    error = QString::fromStdString(failed.message());
    return false;
  }
  return true;
}

bool TSaveSendPrint::WritePageImage(QString& fileName, int formatIndex, QString& error) {
  saveDefaultExtension_ = FileTypeExtension(formatIndex);
  fileName = SaveAsFileName(fileName, formatIndex);
  return ExportPageFile(document_.CurrentPage(), zoom_.Dpi(), PageFormatCode(formatIndex), fileName, error);
}

bool TSaveSendPrint::WriteOutput(QString& name, int k, int angle, QString& message, QString& error) {
  const QRect area = crop_.Rect();
  if (IsVectorFormatIndex(k)) {
    // As vectors: the crop area, or the whole page, turned as the view is
    // (and by the adjust window's angle).
    const bool inCropArea = crop_.IsOn() && !area.isEmpty();
    message = VectorSaveMessage(inCropArea, name);
    return VectorCropExporter(Engine(), crop_.CropPictureDpi())
        .WriteCropArea(name, k, crop_.ViewCropArea(inCropArea, angle / 90), &error);
  }
  const bool cropArea = crop_.IsOn() && area.width() != 0 && area.height() != 0 && (k < 6 || k > 8);
  if (cropArea) {
    if (k == 1) {
      message = tr("Text in crop area is saved to %1").arg(name);
      return WriteCropAreaText(name, error);
    }
    message = tr("Image in crop area is saved to %1").arg(name);
    return WriteCropAreaImage(name, k, angle, error);
  }
  const bool ok = k == 1 ? WritePageText(name, error) : WritePageImage(name, k, error);
  message = tr("Saved to %1.").arg(name);
  return ok;
}

bool TSaveSendPrint::TakeSaveAsFileName(const QString& title, int k, QString& name) {
  const QString chosen = name;
  name = IsVectorFormatIndex(k) ? WithExtension(chosen, VectorFileTypeExtension(k)) : SaveAsFileName(chosen, k);
  // The dialog asked about replacing the name it gave, not this one.
  if (name == chosen || !QFileInfo::exists(name)) return true;
  return host_.Dialogs().Confirm(Window(), title, tr("%1 already exists.\nDo you want to replace it?").arg(name));
}

void TSaveSendPrint::SaveAs(bool fromAdjustWindow, bool askForName) {
  if (!document_.IsOpen()) return;
  const int angle = fromAdjustWindow ? crop_.AdjustChoices().quarterTurns * 90 : 0;
  if (settings_.QuickSaveEnabled && !askForName) {
    QuickSave(angle);
    return;
  }
  recognition_.CancelRecognition();
  // The nine types, then SVG and PDF.
  const QStringList filters = SaveFileTypesWithVectors();
  QString name;
  int k = saveFilterIndex_;
  if (!host_.Dialogs().SaveFileName(Window(), tr("Save As..."), filters, k, saveDefaultExtension_, name)) return;
  if (k < 1 || k > kFormatIndexPDF || name.isEmpty()) return;
  TakeTypeFromTypedExtension(k, name);
  // The type saved with is the one offered first next time, in this run and the next.
  saveFilterIndex_ = k;
  settings_.SaveAsFileType = k;
  if (!TakeSaveAsFileName(tr("Save As..."), k, name)) return;
  QString message, error;
  const bool inCropArea = crop_.IsOn() && !crop_.Rect().isEmpty();
  if (k == 1 && copy_.TextToRecognise(inCropArea)) {
    // No text of its own: the text read from what the page draws is saved
    // once it is read (an empty file when none is found).
    recognition_.RecogniseText(inCropArea, [this, name](const QString& text, bool recognised) {
      QString failure;
      if (SaveTextFile(name, text, failure)) {
        // An empty file is worth a word the user sees; the rest goes to the status bar.
        if (text.isEmpty()) {
          host_.Notify(RecognisedSaveMessage(text, recognised, name));
        } else {
          host_.ShowStatus(recognised ? RecognisedSaveMessage(text, recognised, name) : SavedMessage(name));
        }
      } else {
        host_.Notify(tr("%1 was not saved: %2.").arg(name, failure));
      }
    });
    return;
  }
  if (k == kFormatIndexPDF && copy_.TextToRecognise(inCropArea)) {
    // No text of its own: the PDF carries the words read in its picture,
    // saved once they are read.
    recognition_.RecogniseIntoPdf(crop_.ViewCropArea(inCropArea, angle / 90),
                     [this, name](const QByteArray& pdf, bool) {
                       QString failure;
                       if (SavePdfBytes(name, pdf, failure)) {
                         host_.ShowStatus(SavedMessage(name));
                       } else {
                         host_.Notify(tr("%1 was not saved: %2.").arg(name, failure));
                       }
                     });
    return;
  }
  if (WriteOutput(name, k, angle, message, error)) {
    // Said where it does not have to be clicked away.
    host_.ShowStatus(SavedMessage(name));
  } else {
    host_.Notify(tr("%1 was not saved: %2.").arg(name, error));
  }
}

namespace {

// Page numbers as a list: "3", "3 and 5", "3, 5 and 8".
QString PageList(const QList<int>& pages) {
  QStringList numbers;
  for (int p : pages) numbers << QString::number(p);
  const QString last = numbers.takeLast();
  //: a list of page numbers: "3, 5 and 8"
  return numbers.isEmpty() ? last : TSaveSendPrint::tr("%1 and %2").arg(numbers.join(QStringLiteral(", ")), last);
}


}  // namespace

void TSaveSendPrint::SaveDocumentAs() {
  if (!document_.IsOpen()) return;
  QStringList filters;
  for (const TFileTypeFilter& f : kFileTypeFilters) filters << FileTypeDescription(f);
  QString name;
  int k = saveFilterIndex_;
  if (k > 9) k = 1;  // the vector types are for crop areas and pages, not for whole documents
  if (!host_.Dialogs().SaveFileName(Window(), tr("Save Document As..."), filters, k, saveDefaultExtension_, name)) {
    return;
  }
  if (k < 1 || k > 9 || name.isEmpty()) return;
  saveFilterIndex_ = k;
  // Pages of a longer document go to names of their own, asked about below.
  if ((k == 1 || document_.PageCount() == 1) && !TakeSaveAsFileName(tr("Save Document As..."), k, name)) return;
  const int count = document_.PageCount();
  // Between pages the window repaints, but no command may change the document.
  auto nextPage = [this, count](int p) {
    host_.ShowStatus(tr("Processing Page %1 of %2  ...").arg(p).arg(count));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  QStringList notes;

  if (k == 1) {
    host_.ShowStatus(tr("Processing ..."));
    QString text;
    QList<int> unread;
    QString readError;
    for (int p = 1; p <= count; ++p) {
      QString page, error;
      if (copy_.ReadPageText(false, page, error, p)) {
        text += page;
      } else {
        unread << p;
        readError = error;
      }
      text += u'\n';
      nextPage(p);
    }
    if (unread.size() == count) {
      host_.ShowStatus(host_.ReadyStatus());
      host_.Notify(tr("%1 was not saved: %2").arg(name, readError));
      return;
    }
    QString error;
    if (!SaveTextFile(name, text, error)) {
      host_.ShowStatus(host_.ReadyStatus());
      host_.Notify(tr("%1 was not saved: %2.").arg(name, error));
      return;
    }
    notes << tr("PDF document is saved to %1").arg(name);
    if (!unread.isEmpty()) {
      notes << (unread.size() == 1 ? tr("Page %1 could not be read and is left empty: %2")
                                   : tr("Pages %1 could not be read and are left empty: %2"))
                   .arg(PageList(unread), readError);
    }
    host_.Notify(notes.join(u'\n'));
    host_.ShowStatus(host_.ReadyStatus());
    return;
  }

  // Pictures: one file per page, named by the page number in front of the
  // extension; a one-page document is written to the chosen name itself.
  saveDefaultExtension_ = FileTypeExtension(k);
  name = SaveAsFileName(name, k);
  // The extension as typed (book.jpeg stays .jpeg), the page number before it.
  const QString e = QFileInfo(name).suffix();
  const QString stem = name.left(name.size() - e.size() - 1);
  auto target = [&](int p) { return count == 1 ? name : stem + QString::number(p) + u'.' + e; };
  if (count > 1) {
    QStringList existing;
    for (int p = 1; p <= count; ++p) {
      if (QFileInfo::exists(target(p))) existing << target(p);
    }
    if (!existing.isEmpty()) {
      const QString question =
          existing.size() == 1
              ? tr("%1 already exists.\nDo you want to replace it?").arg(existing.first())
              : tr("%n files of these names already exist, the first %1.\nDo you want to replace them?", nullptr,
                   int(existing.size()))
                    .arg(existing.first());
      if (!host_.Dialogs().Confirm(Window(), tr("Save Document As..."), question)) return;
    }
  }
  host_.ShowStatus(tr("Processing ..."));
  // The resolution of the page on screen, kept in a local: the view's own
  // stays as it is.
  const int dpi = zoom_.ControlDpi();
  const int code = PageFormatCode(k);
  // One resolution for every page, unless a page would be larger than a
  // bitmap may be at it.
  std::vector<TPageToDraw> pages;
  for (int p = 1; p <= count; ++p) {
    Engine().ActivatePage(p);
    const QSizeF inches = ViewGeometry::DrawnPageInches(Engine(), p);
    const int largest = ViewGeometry::MaxDpi(inches.width(), inches.height(), host_.PageBitmapLimits());
    pages.push_back({p, double(std::min(dpi, largest))});
  }
  Engine().ActivatePage(document_.CurrentPage());
  // The pages are drawn on several threads and arrive here in order; each is
  // written under a name of its own and takes the target's place once
  // complete. A page that fails stops the run.
  int saved = 0;
  int failed = 0;
  QString failError;
  QStringList reducedNotes;
  Engine().ExportPagesInOrder(pages, code, [&](int32_t p, const std::string& bytes, const std::string&) {
    QString error;
    if (!SaveWhole(
            target(p),
            [&](QIODevice& d) { return d.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()); }, error)) {
      failed = p;
      failError = error;
      return false;
    }
    ++saved;
    const int pageDpi = int(pages[size_t(p - 1)].Resolution);
    if (pageDpi < dpi) {
      reducedNotes << tr("Page %1 is too large for %2 dpi and is saved at %3 dpi.").arg(p).arg(dpi).arg(pageDpi);
    }
    nextPage(p);
    return true;
  });
  if (!failed && saved < count) {
    failed = Engine().FailedPage > 0 ? Engine().FailedPage : saved + 1;
    failError = tr("the page could not be drawn");
  }
  if (saved == 0) {
    notes << tr("%1 was not saved: %2.").arg(count == 1 ? name : stem + QStringLiteral("%p.") + e, failError);
  } else if (count == 1) {
    notes << tr("PDF document is saved to %1").arg(name);
  } else if (failed) {
    notes << tr("Page %1 could not be saved: %2. The pages before it are saved to files [%3 ... %4].")
                 .arg(failed)
                 .arg(failError, target(1), QFileInfo(target(saved)).fileName());
  } else {
    notes << tr("All pages are saved to files [%1 ... %2].").arg(target(1), QFileInfo(target(count)).fileName());
  }
  notes << reducedNotes;
  host_.Notify(notes.join(u'\n'));
  host_.ShowStatus(host_.ReadyStatus());
}

bool TSaveSendPrint::QuickSaveFolderReady(QString& folder) {
  folder = settings_.AutoSaveFolder.trimmed();
  if (folder.isEmpty()) {
    host_.Notify(tr("Automatic Output is enabled, however, no output folder is specified."));
    return false;
  }
  if (!QFileInfo(folder).isDir()) {
    // One level only: the parent must exist.
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0) {
      host_.Notify(tr("Folder creation failed with error code %1.").arg(errno));
      return false;
    }
  }
  return true;
}

QString TSaveSendPrint::QuickSaveFileName(const QString& folder, int k, int pageNumber,
                                       const std::function<QString()>& areaText) {
  const QString e = SaveFileTypeExtension(k);
  const QString D = QFileInfo(document_.File()).fileName();
  const QString base = QFileInfo(D).completeBaseName();
  const QString stamp = host_.Now().toString(QStringLiteral("yyyy_MM_dd-hh_mm_ss"));
  const QString page = QString::number(pageNumber);
  QString name;
  switch (settings_.NamingConvention) {
    case 1: {
      const QPoint anchor = crop_.Anchor(), corner = crop_.Corner();
      const QString area = crop_.IsOn() ? QStringLiteral("(%1,%2)-(%3,%4)")
                                               .arg(anchor.x())
                                               .arg(anchor.y())
                                               .arg(corner.x())
                                               .arg(corner.y())
                                         : QStringLiteral("FullPage");
      name = folder + u'/' + base + QStringLiteral("___") + page + QStringLiteral("___") + area +
             QStringLiteral("__DPI_") + QString::number(zoom_.Dpi()) + u'.' + e;
      break;
    }
    case 2: {
      if (settings_.NamingLength < 20) settings_.NamingLength = 20;
      const QString text = areaText();
      const int room = 255 - static_cast<int>(e.toUtf8().size()) - 1;
      name = folder + u'/' +
             QuickSaveNames::FileNameFromText(text, settings_.NamingLength,
                                              QStringLiteral("UnRecognizedText__") + stamp, room) +
             u'.' + e;
      break;
    }
    case 3:
      name = QuickSaveNames::NextSequenceFileName(folder, D.left(D.size() - 4) + QStringLiteral("___") + page +
                                                          QStringLiteral("___"),
                                                  e, 3);
      break;
    case 4:
      name = folder + u'/' + base + QStringLiteral("__") + stamp + u'.' + e;
      break;
    case 5:
      name = folder + u'/' + base + QStringLiteral("__") + page + QStringLiteral("__") + stamp + u'.' + e;
      break;
    default:
      name = QuickSaveNames::NextSequenceFileName(folder, D.left(D.size() - 4), e, 3);
      break;
  }
  return name;
}

bool TSaveSendPrint::TakeFreeFileName(QString& name, QString& error) {
  // Never over an earlier output: a free name, taken at once.
  QFile placeholder;
  for (int tries = 0; tries < 100; ++tries) {
    name = QuickSaveNames::FreeFileName(name);
    placeholder.setFileName(name);
    if (placeholder.open(QIODevice::WriteOnly | QIODevice::NewOnly)) break;
  }
  if (!placeholder.isOpen()) {
    error = placeholder.errorString();
    return false;
  }
  placeholder.close();
  return true;
}

void TSaveSendPrint::QuickSave(int angle) {
  if (quickSaveBusy_) return;
  recognition_.CancelRecognition();
  int k = settings_.FileType + 1;
  if (k < 1 || k > kFormatIndexPDF) k = 2;  // a stored type the dialog cannot give: JPEG, the default
  QString folder;
  if (!QuickSaveFolderReady(folder)) return;
  crop_.DropEmptySelection();
  QString name = QuickSaveFileName(folder, k, document_.CurrentPage(), [this] {
    QString text;
    copy_.GetSelectionText(text);
    return text;
  });
  if (!settings_.QuickSaveEnabled) return;
  QString nameFailure;
  if (!TakeFreeFileName(name, nameFailure)) {
    host_.Notify(tr("%1 was not saved: %2.").arg(name, nameFailure));
    return;
  }
  // Success is said in the status bar (when the settings ask), with the sound.
  const auto report = [this](const QString& message) {
    if (settings_.ShowResultOnStatusBar) host_.ShowStatus(message);
    if (settings_.PlaySoundOnSave) {
      host_.SoundPlayer().Stop();
      host_.SoundPlayer().Play(settings_.SoundFile);
    }
  };
  const bool inCropArea = crop_.IsOn() && !crop_.Rect().isEmpty();
  // Text read from what the page draws; the name stays taken meanwhile, and
  // is given back when the reading was cancelled or failed.
  auto saved = std::make_shared<bool>(false);
  const auto releaseName = [this, name, saved] {
    quickSaveBusy_ = false;
    if (!*saved) QFile::remove(name);
  };
  if (k == 1 && copy_.TextToRecognise(inCropArea)) {
    quickSaveBusy_ = true;
    recognition_.RecogniseText(
        inCropArea,
        [this, name, saved, report](const QString& text, bool recognised) {
          QString failure;
          if (!SaveTextFile(name, text, failure)) {
            host_.Notify(tr("%1 was not saved: %2.").arg(name, failure));
            return;
          }
          *saved = true;
          report(RecognisedSaveMessage(text, recognised, name));
        },
        releaseName);
    return;
  }
  if (k == kFormatIndexPDF && copy_.TextToRecognise(inCropArea)) {
    // A PDF that carries the words read in its picture.
    quickSaveBusy_ = true;
    recognition_.RecogniseIntoPdf(
        crop_.ViewCropArea(inCropArea, angle / 90),
        [this, name, saved, report, inCropArea](const QByteArray& pdf, bool) {
          QString failure;
          if (!SavePdfBytes(name, pdf, failure)) {
            host_.Notify(tr("%1 was not saved: %2.").arg(name, failure));
            return;
          }
          *saved = true;
          report(VectorSaveMessage(inCropArea, name));
        },
        releaseName);
    return;
  }
  quickSaveBusy_ = true;
  const QString keptExtension = saveDefaultExtension_;
  QString message, error;
  const bool ok = WriteOutput(name, k, angle, message, error);
  saveDefaultExtension_ = keptExtension;
  quickSaveBusy_ = false;
  if (!ok) {
    QFile::remove(name);
    host_.Notify(tr("%1 was not saved: %2.").arg(name, error));
    return;
  }
  report(message);
}

namespace {

// What the status bar says at the end of a run.
QString CropPagesReport(int saved, const QString& folder, const QList<int>& outside, const QStringList& failures,
                        bool cancelled) {
  QStringList parts;
  parts << (saved == 1 ? TSaveSendPrint::tr("1 file saved to %1.").arg(folder)
                       : TSaveSendPrint::tr("%n files saved to %1.", nullptr, saved).arg(folder));
  if (cancelled) parts.prepend(TSaveSendPrint::tr("Cancelled; the files written so far are kept:"));
  if (!outside.isEmpty()) {
    QStringList numbers;
    for (int p : outside) numbers << QString::number(p);
    const QString list = numbers.join(QStringLiteral(", "));
    parts << (outside.size() == 1 ? TSaveSendPrint::tr("1 page skipped (the crop area lies outside): %1.").arg(list)
                                  : TSaveSendPrint::tr("%n pages skipped (the crop area lies outside): %1.", nullptr,
                                                       int(outside.size()))
                                        .arg(list));
  }
  parts << failures;
  return parts.join(u' ');
}

}  // namespace

void TSaveSendPrint::SaveCropAreaOfPages() {
  if (!document_.IsOpen() || (cropPagesJob_ && cropPagesJob_->IsRunning())) return;
  const QRect shown = crop_.Rect();
  if (!crop_.IsOn() || shown.isEmpty()) {
    host_.Notify(tr("Draw a crop area first: the same area is saved from each page."));
    return;
  }
  int k = settings_.FileType + 1;
  if (k < 1 || k > kFormatIndexPDF) k = 2;  // as Quick Save takes it
  if (k >= 6 && k <= 8) {
    host_.Notify(tr("%1 files hold whole pages: choose another type for crop areas in the Quick Save settings.")
               .arg(FileTypeExtension(k).toUpper()));
    return;
  }
  // The folder last used; the first time Quick Save's, else the pictures folder.
  QString folder = settings_.CropPagesFolder.trimmed();
  if (folder.isEmpty()) folder = settings_.AutoSaveFolder.trimmed();
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  // The document's name with the page number after it; a % of its own is doubled.
  const QString document = QFileInfo(document_.File()).completeBaseName().replace(u'%', QStringLiteral("%%"));
  CropPageRangeDialog range(Window(), document_.PageCount(), document_.CurrentPage(), folder,
                            document + QStringLiteral("-%p"), [this](QString& chosen) {
                              return host_.Dialogs().ChooseFolder(Window(), tr("Choose a folder for the crop areas"),
                                                                  chosen);
                            });
  if (host_.Dialogs().RunModal(range) != QDialog::Accepted) return;
  const QList<int> pages = range.Pages();
  if (pages.isEmpty()) {
    host_.Notify(tr("There is no page in that range."));
    return;
  }
  folder = QDir::cleanPath(QFileInfo(range.Folder()).absoluteFilePath());
  if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
    host_.Notify(tr("The folder %1 could not be made.").arg(folder));
    return;
  }
  settings_.CropPagesFolder = folder;
  const QString names = range.Names();
  recognition_.CancelRecognition();
  CropPagesJob::TRequest request;
  request.FileName = document_.File();
  request.Password = document_.Password();
  request.Area = crop_.ViewCropArea(true);
  request.Pages = pages;
  request.FormatIndex = k;
  request.Dpi = crop_.CropPictureDpi();

  auto* job = new CropPagesJob(Window());
  cropPagesJob_ = job;
  auto* progress = new QProgressDialog(tr("Saving the crop area of %n pages ...", nullptr, int(pages.size())),
                                       tr("Cancel"), 0, int(pages.size()), Window());
  progress->setWindowTitle(tr("Save crop area of pages"));
  progress->setWindowModality(Qt::WindowModal);
  progress->setMinimumDuration(0);
  progress->setAutoClose(false);
  progress->setAutoReset(false);
  progress->setValue(0);
  progress->show();
  QObject::connect(progress, &QProgressDialog::canceled, job, &CropPagesJob::Cancel);

  struct TTally {
    int Done = 0, Saved = 0;
    QList<int> Outside;
    QStringList Failures;
  };
  auto tally = std::make_shared<TTally>();
  QObject::connect(job, &CropPagesJob::PageDone, Window(),
                   [this, job, progress, tally, folder, names, k](const CropPagesJob::TPage& page) {
                     QString error;
                     if (page.Outside) {
                       tally->Outside << page.Page;
                     } else if (!page.Error.isEmpty()) {
                       tally->Failures << tr("Page %1 was not saved: %2.").arg(QString::number(page.Page), page.Error);
                     } else {
                       QString base;
                       PageFileName(names, page.Page, base);  // checked by the dialog
                       QString name = folder + u'/' + base + u'.' + SaveFileTypeExtension(k);
                       bool written = TakeFreeFileName(name, error);
                       if (written) {
                         if (k == 1)
                           written = SaveTextFile(name, CropGeometry::TrimControls(page.Text), error);
                         else if (IsVectorFormatIndex(k))
                           written = SaveBytes(name, page.Bytes, error);
                         else
                           written = WriteImageFile(page.Image, k, name, error);
                         if (!written) QFile::remove(name);
                       }
                       if (written)
                         ++tally->Saved;
                       else
                         tally->Failures << tr("Page %1 was not saved: %2.").arg(QString::number(page.Page), error);
                     }
                     progress->setValue(++tally->Done);
                     host_.ShowStatus(tr("Saving the crop area of page %1 ...").arg(page.Page), true);
                     // On from the event loop: a Cancel given meanwhile (the page's file
                     // written) is seen before the next page is begun.
                     QMetaObject::invokeMethod(
                         job,
                         [job, progress] {
                           if (progress->wasCanceled())
                             job->Cancel();
                           else
                             job->Continue();
                         },
                         Qt::QueuedConnection);
                   });
  const auto finish = [this, job, progress] {
    if (cropPagesJob_.data() == job) cropPagesJob_ = nullptr;
    progress->deleteLater();
    job->deleteLater();
  };
  QObject::connect(job, &CropPagesJob::Finished, Window(), [this, tally, folder, finish](bool cancelled) {
    finish();
    host_.ShowStatus(CropPagesReport(tally->Saved, folder, tally->Outside, tally->Failures, cancelled));
  });
  QObject::connect(job, &CropPagesJob::Failed, Window(), [this, finish](const QString& message) {
    finish();
    host_.Notify(message);
  });
  job->Start(request);
}

namespace {

// The print job's scaling: a page larger than the paper is shrunk to fit it,
// a page that fits keeps its actual size.
constexpr int32_t kShrinkToFit = 2;

}  // namespace

void TSaveSendPrint::Print() {
  if (!document_.IsOpen()) return;
  TPrinter& printer = ::Printer();
  if (printer.Printers().empty()) printer.Refresh();  // one may have been added since
  // Without a printer the dialog still offers printing to a PDF file.
  const bool noPrinter = printer.Printers().empty();
  QString chosen = noPrinter ? QString() : QString::fromStdString(printer.PrinterName());
  QString pdfFile;
  int from = 0, to = 0;
  if (!host_.Dialogs().PrintDialog(Window(), document_.PageCount(), chosen, pdfFile, from, to)) return;
  if (pdfFile.isEmpty() && noPrinter) {
    host_.Notify(tr("No printer is installed."));
    return;
  }
  if (pdfFile.isEmpty() && !chosen.isEmpty()) printer.SetPrinter(chosen.toStdString());
  // The dialog gives 0 to 0 for all pages (and for the selection).
  if (from <= 0 || to <= 0) {
    from = 1;
    to = document_.PageCount();
  }
  const int32_t options =
      Engine().BuildPrintOptionWord(kShrinkToFit, 1, QFileInfo(document_.File()).fileName().toStdU16String());
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  int32_t done = 0;
  if (pdfFile.isEmpty()) {
    done = Engine().PrintToPrinter(QString::fromStdString(printer.PrinterName()).toStdU16String(), from, to, options);
  } else {
    // The same job, written to the file on the paper of the chosen (or no) printer.
    Engine().PrintToFileName = pdfFile.toStdU16String();
    done = Engine().RunPrintJob(Engine().GetPrinterObject(), from, to, options);
    Engine().PrintToFileName.clear();
  }
  QGuiApplication::restoreOverrideCursor();
  if (done != 1) {
    const QString why = QString::fromStdString(Engine().PrintErrorText);
    host_.Notify(why.isEmpty() ? tr("The document could not be printed.")
                               : tr("The document could not be printed: %1.").arg(why));
  } else if (!pdfFile.isEmpty()) {
    host_.ShowStatus(tr("Printed to %1.").arg(pdfFile));
  }
}

void TSaveSendPrint::PrinterSetup() {
  TPrinter& printer = ::Printer();
  QString chosen = QString::fromStdString(printer.PrinterName());
  QString media;
  bool landscape = false;
  if (!host_.Dialogs().PrinterSetup(Window(), chosen, media, landscape) || chosen.isEmpty()) return;
  printer.SetPrinter(chosen.toStdString());
  SetPrinterOption(printer.DeviceMode(), "media", media.toStdString());
  SetPrinterOption(printer.DeviceMode(), "orientation-requested", landscape ? "4" : "");
}

void TSaveSendPrint::Properties() {
  if (!document_.IsOpen()) return;
  QString text, error;
  if (!DocumentProperties::Text(Engine(), document_.File(), document_.PageCount(), text, error)) {
    Say(error);
    return;
  }
  host_.Dialogs().ShowMessage(Window(), tr("Document Properties"), text);
}
