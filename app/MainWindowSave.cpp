// SPDX-License-Identifier: Apache-2.0
// Saving: Save As (the crop area or the page to a file the user names), the
// output steps that write each format, Save Document As (every page) and
// Quick Save (a generated name in the output folder).

#include "app/MainWindow.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

#include "app/CropGeometry.h"
#include "app/FlipReverseRotateLibrary.h"
#include "app/GifOutput.h"
#include "app/QuickSaveNames.h"
#include "app/TextRecognitionJob.h"
#include "app/TiffWriter.h"
#include "app/VectorCropExport.h"
#include "app/ViewGeometry.h"
#include "api/Kestrel.h"

namespace {

bool SaveWhole(const QString& fileName, const std::function<bool(QIODevice&)>& write, QString& error) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.commit()) {
    error = file.errorString();
    if (error.isEmpty() || error == QStringLiteral("Unknown error")) error = TMainWindow::tr("it could not be written");
    return false;
  }
  return true;
}

// What saving recognised text says: that it was recognised, or that none was
// found and the file is empty.
QString RecognisedSaveMessage(const QString& text, bool recognised, const QString& name) {
  if (text.isEmpty()) return TMainWindow::tr("No text found in the crop area; an empty file is saved to %1").arg(name);
  if (!recognised) return TMainWindow::tr("Text in crop area is saved to %1").arg(name);
  return TextRecognitionJob::tr(kRecognisedSavedText) + name;
}

// What saving a crop area (or the page) as vectors says.
QString VectorSaveMessage(bool inCropArea, const QString& name) {
  return inCropArea ? TMainWindow::tr("Image in crop area is saved to %1").arg(name)
                    : TMainWindow::tr("Saved to %1.").arg(name);
}

// A PDF made elsewhere written whole to fileName; empty bytes are a crop
// that could not be made.
bool SavePdfBytes(const QString& fileName, const QByteArray& pdf, QString& error) {
  if (pdf.isEmpty()) {
    error = TMainWindow::tr("The crop area could not be written as PDF.");
    return false;
  }
  return SaveWhole(fileName, [&](QIODevice& d) { return d.write(pdf) == pdf.size(); }, error);
}
// What a Save As that wrote name says in the status bar.
QString SavedMessage(const QString& name) { return TMainWindow::tr("Saved %1.").arg(QFileInfo(name).fileName()); }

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

bool TMainWindow::SaveTextFile(const QString& fileName, const QString& text, QString& error) {
  return SaveBytesFile(fileName, WithChosenLineEnds(text).toUtf8(), error);
}

bool TMainWindow::SaveBytesFile(const QString& fileName, const QByteArray& bytes, QString& error) {
  return SaveWhole(fileName, [&](QIODevice& d) { return d.write(bytes) == bytes.size(); }, error);
}

bool TMainWindow::WriteCropAreaText(const QString& fileName, QString& error) {
  QString text;
  if (!ReadPageText(true, text, error)) return false;
  return SaveTextFile(fileName, TrimCropText(text), error);
}

bool TMainWindow::WritePageText(const QString& fileName, QString& error) {
  QString text;
  if (!ReadPageText(false, text, error)) return false;
  return SaveTextFile(fileName, text, error);
}

bool TMainWindow::WriteCropAreaImage(const QString& fileName, int formatIndex, int angle, QString& error) {
  QImage image;
  if (!RenderSelection(CropPictureDpi(), image, error)) return false;
  if (angle == 90 || angle == 180 || angle == 270) image = Rotate90(angle, image);
  return WriteImageFile(image, formatIndex, fileName, error);
}

bool TMainWindow::WriteImageFile(const QImage& image, int formatIndex, const QString& fileName, QString& error) {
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

bool TMainWindow::ExportPageFile(int page, double dpi, int code, const QString& target, QString& error) {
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
  const int done =
      PdfApi->ExportPageRangeImages(page, page, dpi, code, (stem + QStringLiteral("%p.") + info.suffix()).toStdU16String());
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

bool TMainWindow::WritePageImage(QString& fileName, int formatIndex, QString& error) {
  saveDefaultExtension_ = FileTypeExtension(formatIndex);
  fileName = SaveAsFileName(fileName, formatIndex);
  return ExportPageFile(document_->CurrentPage(), zoomLayout_->Dpi(), PageFormatCode(formatIndex), fileName, error);
}

bool TMainWindow::WriteOutput(QString& name, int k, int angle, QString& message, QString& error) {
  const QRect area = crop_->Rect();
  if (IsVectorFormatIndex(k)) {
    // As vectors: the crop area, or the whole page, turned as the view is
    // (and by the adjust window's angle).
    const bool inCropArea = crop_->IsOn() && !area.isEmpty();
    message = VectorSaveMessage(inCropArea, name);
    return VectorCropExporter(*PdfApi, CropPictureDpi()).WriteCropArea(name, k, ViewCropArea(inCropArea, angle / 90),
                                                     &error);
  }
  const bool cropArea = crop_->IsOn() && area.width() != 0 && area.height() != 0 && (k < 6 || k > 8);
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

bool TMainWindow::TakeSaveAsFileName(const QString& title, int k, QString& name) {
  const QString chosen = name;
  name = IsVectorFormatIndex(k) ? WithExtension(chosen, VectorFileTypeExtension(k)) : SaveAsFileName(chosen, k);
  // The dialog asked about replacing the name it gave, not this one.
  if (name == chosen || !QFileInfo::exists(name)) return true;
  return dialogs_->Confirm(this, title, tr("%1 already exists.\nDo you want to replace it?").arg(name));
}

void TMainWindow::SaveAs(bool fromAdjustWindow, bool askForName) {
  if (!document_->IsOpen()) return;
  const int angle = fromAdjustWindow ? crop_->AdjustChoices().quarterTurns * 90 : 0;
  if (Settings.QuickSaveEnabled && !askForName) {
    QuickSave(angle);
    return;
  }
  CancelRecognition();
  // The nine types, then SVG and PDF.
  const QStringList filters = SaveFileTypesWithVectors();
  QString name;
  int k = saveFilterIndex_;
  if (!dialogs_->SaveFileName(this, tr("Save As..."), filters, k, saveDefaultExtension_, name)) return;
  if (k < 1 || k > kFormatIndexPDF || name.isEmpty()) return;
  TakeTypeFromTypedExtension(k, name);
  // The type saved with is the one offered first next time, in this run and the next.
  saveFilterIndex_ = k;
  Settings.SaveAsFileType = k;
  if (!TakeSaveAsFileName(tr("Save As..."), k, name)) return;
  QString message, error;
  const bool inCropArea = crop_->IsOn() && !crop_->Rect().isEmpty();
  if (k == 1 && TextToRecognise(inCropArea)) {
    // No text of its own: the text read from what the page draws is saved
    // once it is read (an empty file when none is found).
    RecogniseText(inCropArea, [this, name](const QString& text, bool recognised) {
      QString failure;
      if (SaveTextFile(name, text, failure)) {
        // An empty file is worth a word the user sees; the rest goes to the status bar.
        if (text.isEmpty()) {
          Notify(RecognisedSaveMessage(text, recognised, name));
        } else {
          ShowStatus(recognised ? RecognisedSaveMessage(text, recognised, name) : SavedMessage(name));
        }
      } else {
        Notify(tr("%1 was not saved: %2.").arg(name, failure));
      }
    });
    return;
  }
  if (k == kFormatIndexPDF && TextToRecognise(inCropArea)) {
    // No text of its own: the PDF carries the words read in its picture,
    // saved once they are read.
    RecogniseIntoPdf(ViewCropArea(inCropArea, angle / 90),
                     [this, name](const QByteArray& pdf, bool) {
                       QString failure;
                       if (SavePdfBytes(name, pdf, failure)) {
                         ShowStatus(SavedMessage(name));
                       } else {
                         Notify(tr("%1 was not saved: %2.").arg(name, failure));
                       }
                     });
    return;
  }
  if (WriteOutput(name, k, angle, message, error)) {
    // Said where it does not have to be clicked away.
    ShowStatus(SavedMessage(name));
  } else {
    Notify(tr("%1 was not saved: %2.").arg(name, error));
  }
}

namespace {

// Page numbers as a list: "3", "3 and 5", "3, 5 and 8".
QString PageList(const QList<int>& pages) {
  QStringList numbers;
  for (int p : pages) numbers << QString::number(p);
  const QString last = numbers.takeLast();
  //: a list of page numbers: "3, 5 and 8"
  return numbers.isEmpty() ? last : TMainWindow::tr("%1 and %2").arg(numbers.join(QStringLiteral(", ")), last);
}


}  // namespace

void TMainWindow::SaveDocumentAs() {
  if (!document_->IsOpen()) return;
  QStringList filters;
  for (const TFileTypeFilter& f : kFileTypeFilters) filters << FileTypeDescription(f);
  QString name;
  int k = saveFilterIndex_;
  if (k > 9) k = 1;  // the vector types are for crop areas and pages, not for whole documents
  if (!dialogs_->SaveFileName(this, tr("Save Document As..."), filters, k, saveDefaultExtension_, name)) {
    return;
  }
  if (k < 1 || k > 9 || name.isEmpty()) return;
  saveFilterIndex_ = k;
  // Pages of a longer document go to names of their own, asked about below.
  if ((k == 1 || document_->PageCount() == 1) && !TakeSaveAsFileName(tr("Save Document As..."), k, name)) return;
  const int count = document_->PageCount();
  // Between pages the window repaints, but no command may change the document.
  auto nextPage = [this, count](int p) {
    ShowStatus(tr("Processing Page %1 of %2  ...").arg(p).arg(count));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  QStringList notes;

  if (k == 1) {
    ShowStatus(tr("Processing ..."));
    QString text;
    QList<int> unread;
    QString readError;
    for (int p = 1; p <= count; ++p) {
      QString page, error;
      if (ReadPageText(false, page, error, p)) {
        text += page;
      } else {
        unread << p;
        readError = error;
      }
      text += u'\n';
      nextPage(p);
    }
    if (unread.size() == count) {
      ShowStatus(kReady);
      Notify(tr("%1 was not saved: %2").arg(name, readError));
      return;
    }
    QString error;
    if (!SaveTextFile(name, text, error)) {
      ShowStatus(kReady);
      Notify(tr("%1 was not saved: %2.").arg(name, error));
      return;
    }
    notes << tr("PDF document is saved to %1").arg(name);
    if (!unread.isEmpty()) {
      notes << (unread.size() == 1 ? tr("Page %1 could not be read and is left empty: %2")
                                   : tr("Pages %1 could not be read and are left empty: %2"))
                   .arg(PageList(unread), readError);
    }
    Notify(notes.join(u'\n'));
    ShowStatus(kReady);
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
      if (!dialogs_->Confirm(this, tr("Save Document As..."), question)) return;
    }
  }
  ShowStatus(tr("Processing ..."));
  // The resolution of the page on screen, kept in a local: the view's own
  // stays as it is.
  const int dpi = zoomLayout_->ControlDpi();
  const int code = PageFormatCode(k);
  // One resolution for every page, unless a page would be larger than a
  // bitmap may be at it.
  std::vector<TPageToDraw> pages;
  for (int p = 1; p <= count; ++p) {
    PdfApi->ActivatePage(p);
    const QSizeF inches = ViewGeometry::DrawnPageInches(*PdfApi, p);
    const int largest = ViewGeometry::MaxDpi(inches.width(), inches.height(), BitmapLimits);
    pages.push_back({p, double(std::min(dpi, largest))});
  }
  PdfApi->ActivatePage(document_->CurrentPage());
  // The pages are drawn on several threads and arrive here in order; each is
  // written under a name of its own and takes the target's place once
  // complete. A page that fails stops the run.
  int saved = 0;
  int failed = 0;
  QString failError;
  QStringList reducedNotes;
  PdfApi->ExportPagesInOrder(pages, code, [&](int32_t p, const std::string& bytes, const std::string&) {
    QString error;
    if (!SaveWhole(target(p), [&](QIODevice& d) { return d.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()); },
                   error)) {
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
    failed = PdfApi->FailedPage > 0 ? PdfApi->FailedPage : saved + 1;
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
  Notify(notes.join(u'\n'));
  ShowStatus(kReady);
}

bool TMainWindow::QuickSaveFolderReady(QString& folder) {
  folder = Settings.AutoSaveFolder.trimmed();
  if (folder.isEmpty()) {
    Notify(tr("Automatic Output is enabled, however, no output folder is specified."));
    return false;
  }
  if (!QFileInfo(folder).isDir()) {
    // One level only: the parent must exist.
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0) {
      Notify(tr("Folder creation failed with error code %1.").arg(errno));
      return false;
    }
  }
  return true;
}

QString TMainWindow::QuickSaveFileName(const QString& folder, int k, int pageNumber,
                                       const std::function<QString()>& areaText) {
  const QString e = SaveFileTypeExtension(k);
  const QString D = QFileInfo(document_->File()).fileName();
  const QString base = QFileInfo(D).completeBaseName();
  const QString stamp = Clock().toString(QStringLiteral("yyyy_MM_dd-hh_mm_ss"));
  const QString page = QString::number(pageNumber);
  QString name;
  switch (Settings.NamingConvention) {
    case 1: {
      const QPoint anchor = crop_->Anchor(), corner = crop_->Corner();
      const QString area = crop_->IsOn() ? QStringLiteral("(%1,%2)-(%3,%4)")
                                               .arg(anchor.x())
                                               .arg(anchor.y())
                                               .arg(corner.x())
                                               .arg(corner.y())
                                         : QStringLiteral("FullPage");
      name = folder + u'/' + base + QStringLiteral("___") + page + QStringLiteral("___") + area +
             QStringLiteral("__DPI_") + QString::number(zoomLayout_->Dpi()) + u'.' + e;
      break;
    }
    case 2: {
      if (Settings.NamingLength < 20) Settings.NamingLength = 20;
      const QString text = areaText();
      const int room = 255 - static_cast<int>(e.toUtf8().size()) - 1;
      name = folder + u'/' +
             QuickSaveNames::FileNameFromText(text, Settings.NamingLength,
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

bool TMainWindow::TakeFreeFileName(QString& name, QString& error) {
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

void TMainWindow::QuickSave(int angle) {
  if (quickSaveBusy_) return;
  CancelRecognition();
  int k = Settings.FileType + 1;
  if (k < 1 || k > kFormatIndexPDF) k = 2;  // a stored type the dialog cannot give: JPEG, the default
  QString folder;
  if (!QuickSaveFolderReady(folder)) return;
  DropEmptySelection();
  QString name = QuickSaveFileName(folder, k, document_->CurrentPage(), [this] {
    QString text;
    GetSelectionText(text);
    return text;
  });
  if (!Settings.QuickSaveEnabled) return;
  QString nameFailure;
  if (!TakeFreeFileName(name, nameFailure)) {
    Notify(tr("%1 was not saved: %2.").arg(name, nameFailure));
    return;
  }
  // Success is said in the status bar (when the settings ask), with the sound.
  const auto report = [this](const QString& message) {
    if (Settings.ShowResultOnStatusBar) ShowStatus(message);
    if (Settings.PlaySoundOnSave) {
      Sound->Stop();
      Sound->Play(Settings.SoundFile);
    }
  };
  const bool inCropArea = crop_->IsOn() && !crop_->Rect().isEmpty();
  // Text read from what the page draws; the name stays taken meanwhile, and
  // is given back when the reading was cancelled or failed.
  auto saved = std::make_shared<bool>(false);
  const auto releaseName = [this, name, saved] {
    quickSaveBusy_ = false;
    if (!*saved) QFile::remove(name);
  };
  if (k == 1 && TextToRecognise(inCropArea)) {
    quickSaveBusy_ = true;
    RecogniseText(
        inCropArea,
        [this, name, saved, report](const QString& text, bool recognised) {
          QString failure;
          if (!SaveTextFile(name, text, failure)) {
            Notify(tr("%1 was not saved: %2.").arg(name, failure));
            return;
          }
          *saved = true;
          report(RecognisedSaveMessage(text, recognised, name));
        },
        releaseName);
    return;
  }
  if (k == kFormatIndexPDF && TextToRecognise(inCropArea)) {
    // A PDF that carries the words read in its picture.
    quickSaveBusy_ = true;
    RecogniseIntoPdf(
        ViewCropArea(inCropArea, angle / 90),
        [this, name, saved, report, inCropArea](const QByteArray& pdf, bool) {
          QString failure;
          if (!SavePdfBytes(name, pdf, failure)) {
            Notify(tr("%1 was not saved: %2.").arg(name, failure));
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
    Notify(tr("%1 was not saved: %2.").arg(name, error));
    return;
  }
  report(message);
}
