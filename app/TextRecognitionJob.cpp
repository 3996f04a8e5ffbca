// SPDX-License-Identifier: Apache-2.0
#include "app/TextRecognitionJob.h"

#include <QMetaObject>

#include "api/Kestrel.h"
#include "platform/Stream.h"
#include "app/JobEngine.h"

TextRecognitionJob::TextRecognitionJob(QObject* parent) : QObject(parent) {}

TextRecognitionJob::~TextRecognitionJob() {
  cancel_ = true;
  if (thread_) thread_->wait();
}

bool TextRecognitionJob::IsRunning() const { return thread_ && thread_->isRunning(); }

void TextRecognitionJob::Cancel() { cancel_ = true; }

bool TextRecognitionJob::Start(const TRequest& request) {
  if (IsRunning()) return false;
  if (thread_) thread_->wait();
  cancel_ = false;
  thread_.reset(QThread::create([this, request] { Run(request); }));
  thread_->start();
  return true;
}

void TextRecognitionJob::Run(TRequest request) {
  // Signals go to the job's own thread (the window's), queued.
  auto post = [this](auto&& call) { QMetaObject::invokeMethod(this, std::forward<decltype(call)>(call), Qt::QueuedConnection); };
  auto progress = [&](int32_t percent) {
    post([this, percent] { emit Progress(percent, tr(kRecognitionProgressText).arg(percent)); });
  };
  progress(0);
  TKestrel api;
  if (const QString failure = OpenDocumentForJob(api, request.FileName, request.Password); !failure.isEmpty()) {
    post([this, failure] { emit Failed(failure); });
    return;
  }
  api.RecognitionLanguages = request.Languages.toStdString();
  TKestrelCropArea area = request.Area;
  if (area.Width <= 0 || area.Height <= 0) {
    // The whole page as drawn, turned as the area is.
    area.Left = area.Top = 0;
    api.GetDrawnPageSize(area.Page, area.ViewRotation, area.Width, area.Height);
  }
  // After a reading: the engine's error code, the languages missing said;
  // false, with the job ended, when it was cancelled.
  const auto afterReading = [&](int32_t& code) {
    code = api.TakeErrorCode();
    const QString notice = QString::fromStdString(api.RecognitionNotice);
    if (!notice.isEmpty()) post([this, notice] { emit LanguagesMissing(notice); });
    if (!cancel_ && code != 502) return true;
    post([this] { emit Cancelled(tr(kRecognitionCancelledText)); });
    return false;
  };
  bool recognised = false;
  if (request.SearchablePdf) {
    TMemoryStream stream;
    int32_t written = api.RenderPageAreaToSearchablePDF(area, stream, recognised, &cancel_, progress);
    int32_t code = 0;
    if (!afterReading(code)) return;
    QString message;
    if (written != 1 && code == 501) {
      // Without recognition the crop is still the picture it always was.
      message = tr(kRecognitionMissingText);
      // Its shadings at the resolution the searchable form draws them.
      written = api.RenderPageAreaToStream(area, TKestrel::kAreaPDF, 300, stream);
    }
    const QByteArray pdf = written == 1 ? QByteArray(stream.Bytes().data(), qsizetype(stream.Bytes().size()))
                                        : QByteArray();
    post([this, pdf, recognised, message] { emit PdfFinished(pdf, recognised, message); });
    return;
  }
  const std::u16string text = api.ExtractOrRecognisePageAreaText(area, recognised, &cancel_, progress);
  int32_t code = 0;
  if (!afterReading(code)) return;
  const QString result = QString::fromStdU16String(text);
  QString message;
  if (result.isEmpty())
    message = tr(code == 501 ? kRecognitionMissingText : kNoTextFoundText);
  else if (recognised)
    message = tr(kRecognisedCopiedText);
  post([this, result, recognised, message] { emit Finished(result, recognised, message); });
}
