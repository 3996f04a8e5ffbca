// SPDX-License-Identifier: Apache-2.0
// The crop tool and the clipboard: dragging the crop area over the page with
// its marching-ants outline, panning with the tool off, and copying the area
// (or the page) as text or as a picture.

#include "app/MainWindow.h"
#include "app/PageLayoutView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QtMath>
#include <algorithm>

#include "app/AdjustDialog.h"
#include "app/CropClipboard.h"
#include "app/CropGeometry.h"
#include "app/FlipReverseRotateLibrary.h"
#include "app/TableHtml.h"
#include "app/TextRecognitionJob.h"
#include "app/ViewGeometry.h"
#include "platform/PlatformText.h"
#include "api/Kestrel.h"

namespace {

const char* const kNothingInside =
    QT_TRANSLATE_NOOP("TMainWindow", "The selected area has nothing inside its outline. Drag a larger area to copy.");

// The status bar's text with a note on what recognition lacked: the note
// alone where the status still shows the reading's progress.
QString WithRecognitionNote(const QString& status, const QString& note) {
  const QString reading = TextRecognitionJob::tr(kRecognitionProgressText).section(u'%', 0, 0);
  if (status.isEmpty() || status.startsWith(reading)) return note;
  return status + QStringLiteral(" (") + note + u')';
}

}  // namespace

// ---- The pointer on the page ----

void TMainWindow::OnPageMouseDown(Qt::MouseButton button, QPointF position) {
  // The mouse's back and forward buttons walk the history, whatever the tool.
  if (button == Qt::BackButton || button == Qt::ForwardButton) {
    if (button == Qt::BackButton) GoBack(); else GoForward();
    return;
  }
  if (crop_->PagePressed(button, position)) return;
  PanStartX = qFloor(position.x());
  PanStartY = qFloor(position.y());
}

void TMainWindow::OnPageMouseMove(Qt::MouseButtons buttons, QPointF position) {
  if (crop_->PagePointerMoved(buttons, position)) return;
  if (!(buttons & Qt::LeftButton)) return;
  if (zoomLayout_->LayoutShown()) {
    LayoutView->Pan(PageView->mapToGlobal(position).toPoint());
    return;
  }
  zoomLayout_->PanPage(QPoint(PanStartX, PanStartY), QPoint(qFloor(position.x()), qFloor(position.y())));
}

void TMainWindow::OnPageMouseUp(Qt::MouseButton, QPointF) {
  // The pointer is not confined while dragging (positions are kept on the
  // bitmap instead), so there is nothing to release.
}

void TMainWindow::contextMenuEvent(QContextMenuEvent* event) {
  if (centralWidget() && centralWidget()->geometry().contains(event->pos())) {
    PageMenu->exec(event->globalPos());
    event->accept();
    return;
  }
  QMainWindow::contextMenuEvent(event);
}

// ---- Copying ----

void TMainWindow::PutCropOnClipboard(const QImage& image, bool inCropArea, int extraQuarterTurns) {
  // Programs that paste pictures take the PNG; drawing and office programs
  // the vectors, which stay sharp at any size.
  QGuiApplication::clipboard()->setMimeData(MakeCropMimeData(*PdfApi, crop_->ViewCropArea(inCropArea, extraQuarterTurns), image, crop_->CropPictureDpi()));
}

int TMainWindow::LargestDpi() {
  return ViewGeometry::MaxDpi(zoomLayout_->PageWidthInches(), zoomLayout_->PageHeightInches(), BitmapLimits);
}

bool TMainWindow::RenderSelection(int dpi, QImage& image, QString& error) {
  const int largest = LargestDpi();
  if (dpi < 1 || dpi > largest) {
    error = tr("The page cannot be drawn at %1 DPI; the largest possible is %2 DPI.").arg(dpi).arg(largest);
    return false;
  }
  QImage page = RenderPageImage(document_->CurrentPage(), dpi);
  if (page.isNull()) {
    error = kRenderFailed;
    return false;
  }
  if (crop_->IsOn() && zoomLayout_->Dpi() > 0) {
    QRect area = crop_->Rect();
    if (zoomLayout_->QuarterTurns() != 0)
      area = CropGeometry::ToUnturned(area, zoomLayout_->QuarterTurns(), zoomLayout_->UnturnedSize());
    const QRect cut = CropGeometry::CropCut(area, static_cast<double>(dpi) / zoomLayout_->Dpi(), page.size());
    if (cut.isEmpty()) {
      error = tr(kNothingInside);
      return false;
    }
    page = page.copy(cut);
  }
  if (zoomLayout_->QuarterTurns() != 0) page = Rotate90(zoomLayout_->QuarterTurns() * 90, page);
  image = page;
  return !image.isNull();
}

bool TMainWindow::ReadPageText(bool inCropArea, QString& text, QString& error, int page) {
  text.clear();
  std::u16string raw;
  int code = 0;
  if (inCropArea) {
    // A tool without an area reads the whole page.
    PdfApi->LimitTextToArea(crop_->Rect().isEmpty() ? TKestrelCropArea{.Page = document_->CurrentPage()} : crop_->ViewCropArea(true));
    // The area's text in the form the user chose; every other reader of
    // text (search, whole pages) keeps the lines as laid out.
    PdfApi->TextForm = Settings.CropTextForm;
    raw = PdfApi->ExtractActivePageText(8);
    code = PdfApi->TakeErrorCode();
    PdfApi->TextForm = TKestrel::kTextLayout;
  } else {
    // The page read straight from the file, with the document's own password;
    // the loaded document answers when the file reader has nothing to say.
    const int p = page > 0 ? page : document_->CurrentPage();
    raw = PdfApi->ExtractFilePageText(document_->File().toStdU16String(), document_->Password().toStdU16String(), p, 8);
    code = PdfApi->TakeErrorCode();
    if (raw.empty() && code == 0) {
      if (p != document_->CurrentPage()) PdfApi->ActivatePage(p);
      PdfApi->LimitTextToArea(0, 0, 0, 0);
      raw = PdfApi->ExtractActivePageText(8);
      code = PdfApi->TakeErrorCode();
      if (p != document_->CurrentPage()) PdfApi->ActivatePage(document_->CurrentPage());
    }
  }
  if (code == TKestrel::kErrorLoad || code == TKestrel::kErrorPassword || code == TKestrel::kErrorDirectRead) {
    error = tr("The text of the page could not be read (error %1).").arg(code);
    return false;
  }
  text = QString::fromStdU16String(raw);
  return true;
}

bool TMainWindow::GetSelectionText(QString& text) {
  QString error;
  if (!ReadPageText(crop_->IsOn() && zoomLayout_->Dpi() > 0, text, error)) {
    StatusPanel[0]->setText(error);
    return false;
  }
  text = crop_->IsOn() && zoomLayout_->Dpi() > 0 ? TrimCropText(text) : CropGeometry::TrimControls(text);
  return !text.isEmpty();
}

QString TMainWindow::TrimCropText(const QString& text) const {
  if (Settings.CropTextForm != TKestrel::kTextTable) return CropGeometry::TrimControls(text);
  // Only whole blank lines go: a row may start or end with an empty cell.
  qsizetype first = 0, last = text.size();
  for (qsizetype at = 0; at < last; ++at) {
    if (text.at(at) == u'\n') first = at + 1;
    else if (text.at(at) != u'\r' && text.at(at) != u'\t' && text.at(at) != u' ') break;
  }
  while (last > first && (text.at(last - 1) == u'\n' || text.at(last - 1) == u'\r')) --last;
  return CropGeometry::TrimControls(text.mid(first, last - first)).isEmpty() ? QString() : text.mid(first, last - first);
}

void TMainWindow::CopyAsText() {
  if (!document_->IsOpen()) return;
  CancelRecognition();
  QString text;
  if (!GetSelectionText(text)) {
    // No text of its own (and nothing against reading it): read from what
    // the page draws there.
    const bool inCropArea = crop_->IsOn() && zoomLayout_->Dpi() > 0;
    if (!TextToRecognise(inCropArea)) return;
    RecogniseText(inCropArea, [this](const QString& found, bool recognised) {
      if (found.isEmpty()) return;  // the clipboard stays as it was
      PutTextOnClipboard(found);
      if (recognised)
        ShowStatus(TextRecognitionJob::tr(kRecognisedCopiedText));
      else
        ShowStatus(tr("Text copied to clipboard."));
    });
    return;
  }
  // A table goes beside its tab-separated text as HTML, which spreadsheets
  // and word processors paste as cells.
  QString html;
  if (crop_->IsOn() && zoomLayout_->Dpi() > 0 && Settings.CropTextForm == TKestrel::kTextTable) {
    html = TableAsHtml(PdfApi->ExtractActivePageTable());
    PdfApi->TakeErrorCode();
  }
  QGuiApplication::clipboard()->setMimeData(MakeTextMimeData(WithChosenLineEnds(text), html));
  ShowStatus(tr("Text copied to clipboard."));
}

QString TMainWindow::WithChosenLineEnds(const QString& text) const {
  return QString::fromStdU16String(WithLineEnds(text.toStdU16String(), Settings.CRLFLineEnds));
}

void TMainWindow::PutTextOnClipboard(const QString& text) { QGuiApplication::clipboard()->setText(WithChosenLineEnds(text)); }

bool TMainWindow::TextToRecognise(bool inCropArea) {
  // A crop tool on without an area has nothing to read.
  if (inCropArea && crop_->Rect().isEmpty()) return false;
  QString text, error;
  return ReadPageText(inCropArea, text, error) && CropGeometry::TrimControls(text).isEmpty();
}

// ---- Text from pictures ----

void TMainWindow::RecogniseText(bool inCropArea, std::function<void(const QString&, bool)> deliver,
                                std::function<void()> done) {
  TextRecognitionJob::TRequest request;
  // The whole page is an area without points.
  request.Area = inCropArea ? crop_->ViewCropArea(true) : TKestrelCropArea{document_->CurrentPage(), 0, 0, 0, 0, 0};
  StartRecognitionJob(request, done, [this, deliver](TextRecognitionJob* job, auto current, auto finish) {
    connect(job, &TextRecognitionJob::Finished, this,
            [this, current, finish, deliver](const QString& text, bool recognised, const QString& message) {
              if (current()) {
                const QString found = CropGeometry::TrimControls(text);
                if (found.isEmpty()) ShowStatus(message);
                deliver(found, recognised);
              }
              finish();
            });
  });
}

void TMainWindow::RecogniseIntoPdf(const TKestrelCropArea& area, std::function<void(const QByteArray&, bool)> deliver,
                                   std::function<void()> done) {
  TextRecognitionJob::TRequest request;
  request.Area = area;
  request.SearchablePdf = true;
  StartRecognitionJob(request, done, [this, deliver](TextRecognitionJob* job, auto current, auto finish) {
    connect(job, &TextRecognitionJob::PdfFinished, this,
            [this, current, finish, deliver](const QByteArray& pdf, bool recognised, const QString& message) {
              if (current()) {
                deliver(pdf, recognised);
                // What recognition lacked, after what was done with the PDF.
                if (!message.isEmpty()) ShowStatus(WithRecognitionNote(StatusPanel[0]->text(), message));
              }
              finish();
            });
  });
}

void TMainWindow::StartRecognitionJob(
    const TextRecognitionJob::TRequest& wanted, std::function<void()> done,
    const std::function<void(TextRecognitionJob*, std::function<bool()>, std::function<void()>)>& connectResult) {
  CancelRecognition();
  TextRecognitionJob::TRequest request = wanted;
  request.FileName = document_->File();
  request.Password = document_->Password();
  request.Languages = Settings.RecognitionLanguages;
  auto* job = new TextRecognitionJob(this);
  recognition_ = job;
  // Said only while it is the job the window waits for: one cancelled by a
  // newer command says nothing over that command's words.
  const auto current = [this, job] { return recognition_.data() == job; };
  // The languages asked for that are missing are said after the job's own
  // words in the status bar.
  auto missing = std::make_shared<QString>();
  connect(job, &TextRecognitionJob::LanguagesMissing, this, [missing](const QString& notice) { *missing = notice; });
  const auto finish = [this, job, done, missing] {
    if (recognition_.data() == job) {
      recognition_ = nullptr;
      if (!missing->isEmpty()) ShowStatus(WithRecognitionNote(StatusPanel[0]->text(), *missing));
    }
    cancelRecognitionKey_->setEnabled(!recognition_.isNull());
    job->deleteLater();
    if (done) done();
  };
  connect(job, &TextRecognitionJob::Progress, this, [this, current](int, const QString& message) {
    if (current()) ShowStatus(message);
  });
  connectResult(job, current, finish);
  for (auto signal : {&TextRecognitionJob::Cancelled, &TextRecognitionJob::Failed}) {
    connect(job, signal, this, [this, current, finish](const QString& message) {
      if (current()) ShowStatus(message);
      finish();
    });
  }
  cancelRecognitionKey_->setEnabled(true);
  // Reading a PDF's words follows a command that has said what it did
  // (copied, saved): that stays until the reading reports.
  if (!request.SearchablePdf) ShowStatus(TextRecognitionJob::tr(kRecognitionProgressText).arg(0));
  job->Start(request);
}

void TMainWindow::CancelRecognition() {
  if (!recognition_) return;
  TextRecognitionJob* job = recognition_;
  recognition_ = nullptr;
  cancelRecognitionKey_->setEnabled(false);
  job->Cancel();
}

bool TMainWindow::CopyAsImage(bool silent) {
  // The page's own pixels, not its stand-in while it is being drawn.
  DrawCurrentPageNow();
  if (!document_->IsOpen() || Picture.isNull()) return false;
  CancelRecognition();
  if (!silent && crop_->AdjustChoices().outputDpi > zoomLayout_->Dpi()) {
    // The resolution chosen for pictures serves the copy as it serves Save
    // As and Quick Save; the screen's pixels until one is chosen.
    if (crop_->IsOn() && CropGeometry::CropCut(crop_->Rect(), 1, Picture.size()).isEmpty()) {
      Notify(tr(kNothingInside));
      return false;
    }
    QImage b;
    QString error;
    if (!RenderSelection(crop_->AdjustChoices().outputDpi, b, error)) {
      Notify(error);
      return false;
    }
    PutCropOnClipboard(b, crop_->IsOn(), 0);
    ShowStatus(tr("Image copied to clipboard."));
    return true;
  }
  // The outline is drawn over the page, not into it: the area's pixels are
  // the page's, cut as Save As cuts its own drawing of the page.
  QImage b = Picture;
  QRect inside;
  if (crop_->IsOn()) {
    inside = CropGeometry::CropCut(crop_->Rect(), 1, b.size());
    if (inside.isEmpty()) {
      Notify(tr(kNothingInside));
      return false;
    }
    b = b.copy(inside);
  }
  const int turns = silent ? crop_->AdjustChoices().quarterTurns : 0;
  if (turns != 0) b = Rotate90(turns * 90, b);
  PutCropOnClipboard(b, crop_->IsOn(), turns);
  if (!silent) ShowStatus(tr("Image copied to clipboard."));
  if (!silent) MakeClipboardPdfSearchable(crop_->IsOn(), turns);
  return true;
}

void TMainWindow::MakeClipboardPdfSearchable(bool inCropArea, int extraQuarterTurns) {
  if (!TextToRecognise(crop_->IsOn() && zoomLayout_->Dpi() > 0)) return;
  // The copy as the clipboard holds it: gone (null) once anything else is
  // copied, whoever copies it.
  QPointer<QMimeData> copied = const_cast<QMimeData*>(QGuiApplication::clipboard()->mimeData());
  RecogniseIntoPdf(crop_->ViewCropArea(inCropArea, extraQuarterTurns), [this, copied](const QByteArray& pdf, bool recognised) {
    ShowStatus(tr("Image copied to clipboard."));
    if (!copied || pdf.isEmpty() || !recognised) return;
    auto* withPdf = new QMimeData;
    withPdf->setImageData(copied->imageData());
    for (const QString& format : copied->formats())
      if (format != QLatin1String("application/x-qt-image")) withPdf->setData(format, copied->data(format));
    withPdf->setData(QString::fromLatin1(kMimePdf), pdf);
    QGuiApplication::clipboard()->setMimeData(withPdf);
  });
}

void TMainWindow::CopyAsImageAndAdjust() {
  if (!document_->IsOpen()) return;
  CancelRecognition();
  ShowStatus(tr("Preparing ..."));
  crop_->DropEmptySelection();
  ShowStatus(tr("Adjust image size and/or DPI"));
  crop_->ForgetAdjustTurns();
  {
    TAdjustDialog adjust(*this);
    if (dialogs_->RunModal(adjust) != QDialog::Accepted) return;
  }
  const int d = crop_->AdjustChoices().outputDpi;
  if (d <= 0) return;
  if (d == zoomLayout_->Dpi()) {
    if (CopyAsImage(true)) ShowStatus(tr("Image copied to clipboard."));
    return;
  }
  QImage b;
  QString error;
  if (!RenderSelection(d, b, error)) {
    Notify(error);
    return;
  }
  if (crop_->AdjustChoices().quarterTurns != 0) b = Rotate90(crop_->AdjustChoices().quarterTurns * 90, b);
  PutCropOnClipboard(b, crop_->IsOn(), crop_->AdjustChoices().quarterTurns);
  ShowStatus(d < zoomLayout_->Dpi() ? tr("Reduced image copied to clipboard.")
                                    : tr("Enlarged image copied to clipboard."));
}
