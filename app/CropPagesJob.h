// SPDX-License-Identifier: Apache-2.0
// Save crop area of pages...: one crop area drawn on each page of a list, on
// a thread of its own with its own engine so that the window stays live. The
// job draws one page, hands it to the window and waits: the window names and
// writes the page's file and then lets it go on. A Cancel is seen before the
// next page is begun, so the pages handed over are the files written.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/VectorCropExport.h"

class CropPagesJob : public QObject {
  Q_OBJECT

 public:
  struct TRequest {
    QString FileName;
    QString Password;
    TKestrelCropArea Area;  // its page is each of Pages in turn
    QList<int> Pages;
    int FormatIndex = 4;  // the save types: 1 TXT, 2 JPEG, 3 GIF, 4 PNG, 5 BMP, 9 TIFF, 10 SVG, 11 PDF
    double Dpi = 96;      // for the picture types
  };
  // What one page gave: the area's picture, bytes (SVG, PDF) or text, or
  // why there is none. Outside: the area misses the page (a smaller page).
  struct TPage {
    int Page = 0;
    bool Outside = false;
    QImage Image;
    QByteArray Bytes;
    QString Text;
    QString Error;
  };

  explicit CropPagesJob(QObject* parent = nullptr);
  ~CropPagesJob() override;  // cancels a job that runs and waits for it

  // Starts the job; false when one runs already.
  bool Start(const TRequest& request);
  // The page handed over is dealt with: the job draws the next.
  void Continue();
  // Stops the job before its next page; Finished(true) follows.
  void Cancel();
  bool IsRunning() const;

 signals:
  // On the thread that made the job: one page, in the order of Pages.
  void PageDone(const CropPagesJob::TPage& page);
  // Every page handed over, or cancelled before the rest.
  void Finished(bool cancelled);
  void Failed(const QString& message);

 private:
  void Run(TRequest request);
  // Waits for Continue or Cancel; false when cancelled.
  bool WaitToGoOn();

  std::unique_ptr<QThread> thread_;
  std::atomic<bool> cancel_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool goOn_ = false;
};
