// SPDX-License-Identifier: Apache-2.0
// Recognition jobs for the crop area or the page, one at a time, reported in
// the status bar.

#include "app/TextRecognition.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>
#include <memory>

#include "app/CropGeometry.h"
#include "app/CropTool.h"
#include "app/OpenDocument.h"
#include "app/ViewerSettings.h"

namespace {

// The status bar's text with a note on what recognition lacked: the note
// alone where the status still shows the reading's progress.
QString WithRecognitionNote(const QString& status, const QString& note) {
  const QString reading = TextRecognitionJob::tr(kRecognitionProgressText).section(u'%', 0, 0);
  if (status.isEmpty() || status.startsWith(reading)) return note;
  return status + QStringLiteral(" (") + note + u')';
}

}  // namespace

TTextRecognition::TTextRecognition(const TOpenDocument& document, const TCropTool& crop,
                                   const TViewerSettings& settings, TRecognitionHost& host, QWidget& window)
    : document_(document), crop_(crop), settings_(settings), host_(host), window_(window) {
  // Esc stops a recognition under way; it holds the key only then.
  cancelKey_ = new QAction(&window);
  cancelKey_->setShortcut(QKeySequence(Qt::Key_Escape));
  cancelKey_->setEnabled(false);
  connect(cancelKey_, &QAction::triggered, this, [this] {
    if (!RecognitionRunning()) return;
    CancelRecognition();
    host_.ShowStatus(TextRecognitionJob::tr(kRecognitionCancelledText));
  });
}

void TTextRecognition::RecogniseText(bool inCropArea, std::function<void(const QString&, bool)> deliver,
                                     std::function<void()> done) {
  TextRecognitionJob::TRequest request;
  // The whole page is an area without points.
  request.Area = inCropArea ? crop_.ViewCropArea(true) : TKestrelCropArea{document_.CurrentPage(), 0, 0, 0, 0, 0};
  StartRecognitionJob(request, done, [this, deliver](TextRecognitionJob* job, auto current, auto finish) {
    connect(job, &TextRecognitionJob::Finished, this,
            [this, current, finish, deliver](const QString& text, bool recognised, const QString& message) {
              if (current()) {
                const QString found = CropGeometry::TrimControls(text);
                if (found.isEmpty()) host_.ShowStatus(message);
                deliver(found, recognised);
              }
              finish();
            });
  });
}

void TTextRecognition::RecogniseIntoPdf(const TKestrelCropArea& area,
                                        std::function<void(const QByteArray&, bool)> deliver,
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
                if (!message.isEmpty()) host_.ShowStatus(WithRecognitionNote(host_.PanelStatus(), message));
              }
              finish();
            });
  });
}

void TTextRecognition::StartRecognitionJob(
    const TextRecognitionJob::TRequest& wanted, std::function<void()> done,
    const std::function<void(TextRecognitionJob*, std::function<bool()>, std::function<void()>)>& connectResult) {
  CancelRecognition();
  TextRecognitionJob::TRequest request = wanted;
  request.FileName = document_.File();
  request.Password = document_.Password();
  request.Languages = settings_.RecognitionLanguages;
  auto* job = new TextRecognitionJob(&window_);
  job_ = job;
  // Said only while it is the job the window waits for: one cancelled by a
  // newer command says nothing over that command's words.
  const auto current = [this, job] { return job_.data() == job; };
  // The languages asked for that are missing are said after the job's own
  // words in the status bar.
  auto missing = std::make_shared<QString>();
  connect(job, &TextRecognitionJob::LanguagesMissing, this, [missing](const QString& notice) { *missing = notice; });
  const auto finish = [this, job, done, missing] {
    if (job_.data() == job) {
      job_ = nullptr;
      if (!missing->isEmpty()) host_.ShowStatus(WithRecognitionNote(host_.PanelStatus(), *missing));
    }
    cancelKey_->setEnabled(!job_.isNull());
    job->deleteLater();
    if (done) done();
  };
  connect(job, &TextRecognitionJob::Progress, this, [this, current](int, const QString& message) {
    if (current()) host_.ShowStatus(message);
  });
  connectResult(job, current, finish);
  for (auto signal : {&TextRecognitionJob::Cancelled, &TextRecognitionJob::Failed}) {
    connect(job, signal, this, [this, current, finish](const QString& message) {
      if (current()) host_.ShowStatus(message);
      finish();
    });
  }
  cancelKey_->setEnabled(true);
  // Reading a PDF's words follows a command that has said what it did
  // (copied, saved): that stays until the reading reports.
  if (!request.SearchablePdf) host_.ShowStatus(TextRecognitionJob::tr(kRecognitionProgressText).arg(0));
  job->Start(request);
}

void TTextRecognition::CancelRecognition() {
  if (!job_) return;
  TextRecognitionJob* job = job_;
  job_ = nullptr;
  cancelKey_->setEnabled(false);
  job->Cancel();
}
