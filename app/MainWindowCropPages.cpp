// SPDX-License-Identifier: Apache-2.0
// Save crop area of pages...: the crop area, in points, written for each page
// of a range chosen in a small dialog, one file per page in the Quick Save
// type, into a folder of its own (asked in the dialog and remembered) under
// names that hold each page's number. The pages are drawn by a job on a
// thread of its own; a progress dialog shows them and its Cancel stops after
// the page being drawn, keeping the files written.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QProgressDialog>
#include <algorithm>
#include <memory>

#include "app/CropGeometry.h"
#include "app/CropPageRangeDialog.h"
#include "app/CropPagesJob.h"
#include "app/MainWindow.h"

namespace {

// What the status bar says at the end of a run.
QString CropPagesReport(int saved, const QString& folder, const QList<int>& outside, const QStringList& failures,
                        bool cancelled) {
  QStringList parts;
  parts << (saved == 1 ? TMainWindow::tr("1 file saved to %1.").arg(folder)
                       : TMainWindow::tr("%n files saved to %1.", nullptr, saved).arg(folder));
  if (cancelled) parts.prepend(TMainWindow::tr("Cancelled; the files written so far are kept:"));
  if (!outside.isEmpty()) {
    QStringList numbers;
    for (int p : outside) numbers << QString::number(p);
    const QString list = numbers.join(QStringLiteral(", "));
    parts << (outside.size() == 1
                  ? TMainWindow::tr("1 page skipped (the crop area lies outside): %1.").arg(list)
                  : TMainWindow::tr("%n pages skipped (the crop area lies outside): %1.", nullptr, int(outside.size()))
                        .arg(list));
  }
  parts << failures;
  return parts.join(u' ');
}

}  // namespace

void TMainWindow::SaveCropAreaOfPages() {
  if (!document_->IsOpen() || (cropPagesJob_ && cropPagesJob_->IsRunning())) return;
  const QRect shown = crop_->Rect();
  if (!crop_->IsOn() || shown.isEmpty()) {
    Notify(tr("Draw a crop area first: the same area is saved from each page."));
    return;
  }
  int k = Settings.FileType + 1;
  if (k < 1 || k > kFormatIndexPDF) k = 2;  // as Quick Save takes it
  if (k >= 6 && k <= 8) {
    Notify(tr("%1 files hold whole pages: choose another type for crop areas in the Quick Save settings.")
               .arg(FileTypeExtension(k).toUpper()));
    return;
  }
  // The folder last used; the first time Quick Save's, else the pictures folder.
  QString folder = Settings.CropPagesFolder.trimmed();
  if (folder.isEmpty()) folder = Settings.AutoSaveFolder.trimmed();
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  // The document's name with the page number after it; a % of its own is doubled.
  const QString document = QFileInfo(document_->File()).completeBaseName().replace(u'%', QStringLiteral("%%"));
  CropPageRangeDialog range(this, document_->PageCount(), document_->CurrentPage(), folder, document + QStringLiteral("-%p"),
                            [this](QString& chosen) {
                              return dialogs_->ChooseFolder(this, tr("Choose a folder for the crop areas"), chosen);
                            });
  if (dialogs_->RunModal(range) != QDialog::Accepted) return;
  const QList<int> pages = range.Pages();
  if (pages.isEmpty()) {
    Notify(tr("There is no page in that range."));
    return;
  }
  folder = QDir::cleanPath(QFileInfo(range.Folder()).absoluteFilePath());
  if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
    Notify(tr("The folder %1 could not be made.").arg(folder));
    return;
  }
  Settings.CropPagesFolder = folder;
  const QString names = range.Names();
  CancelRecognition();
  CropPagesJob::TRequest request;
  request.FileName = document_->File();
  request.Password = document_->Password();
  request.Area = ViewCropArea(true);
  request.Pages = pages;
  request.FormatIndex = k;
  request.Dpi = CropPictureDpi();

  auto* job = new CropPagesJob(this);
  cropPagesJob_ = job;
  auto* progress = new QProgressDialog(tr("Saving the crop area of %n pages ...", nullptr, int(pages.size())), tr("Cancel"),
                                       0, int(pages.size()), this);
  progress->setWindowTitle(tr("Save crop area of pages"));
  progress->setWindowModality(Qt::WindowModal);
  progress->setMinimumDuration(0);
  progress->setAutoClose(false);
  progress->setAutoReset(false);
  progress->setValue(0);
  progress->show();
  connect(progress, &QProgressDialog::canceled, job, &CropPagesJob::Cancel);

  struct TTally {
    int Done = 0, Saved = 0;
    QList<int> Outside;
    QStringList Failures;
  };
  auto tally = std::make_shared<TTally>();
  connect(job, &CropPagesJob::PageDone, this, [this, job, progress, tally, folder, names, k](const CropPagesJob::TPage& page) {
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
          written = SaveBytesFile(name, page.Bytes, error);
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
    ShowStatus(tr("Saving the crop area of page %1 ...").arg(page.Page), true);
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
  connect(job, &CropPagesJob::Finished, this, [this, tally, folder, finish](bool cancelled) {
    finish();
    ShowStatus(CropPagesReport(tally->Saved, folder, tally->Outside, tally->Failures, cancelled));
  });
  connect(job, &CropPagesJob::Failed, this, [this, finish](const QString& message) {
    finish();
    Notify(message);
  });
  job->Start(request);
}
