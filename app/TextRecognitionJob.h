// SPDX-License-Identifier: Apache-2.0
// Copy as text, Save As TXT and Quick Save TXT on an area with no text of its
// own: the text is recognised in what the page draws there, on a thread of
// its own with its own engine, so that the window stays live; the status bar
// shows its progress and the job can be cancelled.
#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

#include "app/VectorCropExport.h"

// Status texts of the job, shown through TextRecognitionJob::tr.
inline constexpr char kRecognitionProgressText[] =
    QT_TRANSLATE_NOOP("TextRecognitionJob", "Reading text from the picture ... %1%");
inline constexpr char kRecognisedCopiedText[] =
    QT_TRANSLATE_NOOP("TextRecognitionJob", "Text recognised from the picture and copied to clipboard.");
// Followed by the file's name.
inline constexpr char kRecognisedSavedText[] =
    QT_TRANSLATE_NOOP("TextRecognitionJob", "Text recognised from the picture is saved to ");
inline constexpr char kNoTextFoundText[] = QT_TRANSLATE_NOOP("TextRecognitionJob", "No text found in the crop area.");
inline constexpr char kRecognitionMissingText[] =
    QT_TRANSLATE_NOOP("TextRecognitionJob", "Text recognition is not installed (tesseract-ocr-eng).");
inline constexpr char kRecognitionCancelledText[] = QT_TRANSLATE_NOOP("TextRecognitionJob", "Cancelled by user.");

class TextRecognitionJob : public QObject {
  Q_OBJECT

 public:
  struct TRequest {
    QString FileName;
    QString Password;
    TKestrelCropArea Area;  // of no width or height: the whole page
    QString Languages;    // the library's names joined by "+"; empty: the document's /Lang and English
    // A PDF of the area (Points as given) carrying the words read in it as
    // invisible text, where it has no text of its own: PdfFinished answers.
    bool SearchablePdf = false;
  };

  explicit TextRecognitionJob(QObject* parent = nullptr);
  ~TextRecognitionJob() override;  // cancels a job that runs and waits for it

  // Starts the job; false when one runs already.
  bool Start(const TRequest& request);
  // Asks the job to stop; Cancelled follows once it has.
  void Cancel();
  bool IsRunning() const;

 signals:
  // On the thread that made the job: the per cent done and the status text.
  void Progress(int percent, const QString& message);
  // The area's own text, or the text recognised in it (recognised true);
  // empty when it has none (message says so).
  void Finished(const QString& text, bool recognised, const QString& message);
  // The searchable PDF of the area (recognised: it carries words read in
  // its picture); without recognition installed, the PDF without them and
  // message saying so. Empty when the area could not be written.
  void PdfFinished(const QByteArray& pdf, bool recognised, const QString& message);
  // The languages asked for whose data are not installed ("not installed:
  // fra"), said before the job finishes.
  void LanguagesMissing(const QString& notice);
  void Cancelled(const QString& message);
  void Failed(const QString& message);

 private:
  void Run(TRequest request);
  std::unique_ptr<QThread> thread_;
  std::atomic<bool> cancel_{false};
};
