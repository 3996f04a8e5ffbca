// SPDX-License-Identifier: Apache-2.0
// Text read from what the crop area (or the page) draws, for the copy and
// save commands whose area has no text of its own: one recognition job at a
// time on a thread of its own, its progress and failures said in the status
// bar, and Esc to cancel it while it runs.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "api/KestrelCropArea.h"
#include "app/TextRecognitionJob.h"

class QAction;
class QWidget;
class TCropTool;
class TOpenDocument;
struct TViewerSettings;

// What the recognition needs of the window: the status bar's first panel.
class TRecognitionHost {
 public:
  virtual void ShowStatus(const QString& text, bool quiet = false) = 0;
  virtual QString PanelStatus() const = 0;

 protected:
  ~TRecognitionHost() = default;
};

class TTextRecognition : public QObject {
 public:
  // The document's file and password, the crop area and the languages
  // (RecognitionLanguages) are read as each job starts. The jobs and the
  // cancel key are the window's children; all the references outlive the
  // recognition.
  TTextRecognition(const TOpenDocument& document, const TCropTool& crop, const TViewerSettings& settings,
                   TRecognitionHost& host, QWidget& window);

  // Text from what the crop area (inCropArea) or the current page draws:
  // deliver gets the text found (empty when there is none, which is said)
  // and whether it was recognised (else the words of the page the area cuts
  // from their lines);
  // done runs at the end however it ended, cancelled or failed included.
  // Progress and failures are said in the status bar.
  // A recognition under way is cancelled first.
  void RecogniseText(bool inCropArea, std::function<void(const QString& text, bool recognised)> deliver,
                     std::function<void()> done = {});
  // The same for a PDF of area that carries the words read in its picture
  // as invisible text: deliver gets the PDF (empty when it could not be
  // made, message then saying why) and whether it carries words read.
  void RecogniseIntoPdf(const TKestrelCropArea& area, std::function<void(const QByteArray& pdf, bool recognised)> deliver,
                        std::function<void()> done = {});
  // Cancels a recognition under way; what it would have done is not done.
  void CancelRecognition();
  bool RecognitionRunning() const { return !job_.isNull(); }
  // Esc while a recognition runs (disabled otherwise): a window action.
  QAction* CancelKey() const { return cancelKey_; }

 private:
  // A recognition job for request, its progress, failures and missing
  // languages said in the status bar; connectResult connects its result,
  // given whether the job is still the one the window waits for and the
  // call that ends it.
  void StartRecognitionJob(const TextRecognitionJob::TRequest& request, std::function<void()> done,
                           const std::function<void(TextRecognitionJob* job, std::function<bool()> current,
                                                    std::function<void()> finish)>& connectResult);

  const TOpenDocument& document_;
  const TCropTool& crop_;
  const TViewerSettings& settings_;
  TRecognitionHost& host_;
  QWidget& window_;
  // The job under way, and Esc while it runs.
  QPointer<TextRecognitionJob> job_;
  QAction* cancelKey_ = nullptr;
};
