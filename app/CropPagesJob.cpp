// SPDX-License-Identifier: Apache-2.0
#include "app/CropPagesJob.h"

#include <QMetaObject>

#include "api/Kestrel.h"
#include "app/JobEngine.h"
#include "app/PageDrawQueue.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"

CropPagesJob::CropPagesJob(QObject* parent) : QObject(parent) {}

// Cancel wakes a Run that is blocked in WaitToGoOn and ends its loop; the wait then keeps the
// members that Run uses alive until the thread has returned.
CropPagesJob::~CropPagesJob() {
  Cancel();
  if (thread_) thread_->wait();
}

bool CropPagesJob::IsRunning() const { return thread_ && thread_->isRunning(); }

bool CropPagesJob::Start(const TRequest& request) {
  if (IsRunning()) return false;
  // A thread that has finished but is still held is joined before reset replaces it, so the old
  // QThread is never destroyed while it runs.
  if (thread_) thread_->wait();
  // Both flags start clear, so a Cancel or Continue left over from the last job neither stops nor
  // skips a page of this one.
  cancel_ = false;
  goOn_ = false;
  // The request is captured by value: the thread works on its own copy while the caller's may
  // change.
  thread_.reset(QThread::create([this, request] { Run(request); }));
  thread_->start();
  return true;
}

void CropPagesJob::Continue() {
  std::lock_guard<std::mutex> lock(mutex_);
  goOn_ = true;
  wake_.notify_all();
}

void CropPagesJob::Cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  cancel_ = true;
  wake_.notify_all();
}

bool CropPagesJob::WaitToGoOn() {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [this] { return goOn_ || cancel_; });
  // Clearing goOn_ makes each Continue release exactly one page; a Continue that came before the
  // wait still counts, because the predicate is checked before blocking.
  goOn_ = false;
  return !cancel_;
}

void CropPagesJob::Run(TRequest request) {
  // Signals go to the job's own thread (the window's), queued.
  auto post = [this](auto&& call) { QMetaObject::invokeMethod(this, std::forward<decltype(call)>(call), Qt::QueuedConnection); };
  // The engine is made here, on the job's thread, and opens the document itself; no engine is
  // shared with the window.
  TKestrel api;
  if (const QString failure = OpenDocumentForJob(api, request.FileName, request.Password); !failure.isEmpty()) {
    post([this, failure] { emit Failed(failure); });
    return;
  }
  for (int n : request.Pages) {
    if (cancel_) break;
    TPage page;
    page.Page = n;
    TKestrelCropArea area = request.Area;
    area.Page = n;
    // An area that misses the page gets no drawing; the page is still handed over, marked Outside.
    if (api.AreaMeetsPage(area) != 1) {
      page.Outside = true;
    } else if (request.FormatIndex == 1) {
      bool recognised = false;
      page.Text = QString::fromStdU16String(
          api.ExtractOrRecognisePageAreaText(area, recognised));
    } else if (IsVectorFormatIndex(request.FormatIndex)) {
      page.Bytes = VectorCropExporter(api, request.Dpi).CropBytes(request.FormatIndex, area, &page.Error);
    } else {
      std::unique_ptr<TBitmap> bitmap;
      if (api.RenderPageAreaToBitmap(area, request.Dpi, bitmap) == 1)
        page.Image = ImageFromBitmap(std::move(bitmap));
      if (page.Image.isNull())
        page.Error = api.RenderErrorText.empty() ? tr("the area could not be drawn")
                                                 : QString::fromStdString(api.RenderErrorText);
    }
    // The page is copied into the queued call and handed over before the wait, so the window's
    // Continue or Cancel is what releases the loop.
    post([this, page] { emit PageDone(page); });
    if (!WaitToGoOn()) break;
  }
  // This is also true when Cancel came while the last page waited, since WaitToGoOn then returned
  // false.
  const bool cancelled = cancel_;
  post([this, cancelled] { emit Finished(cancelled); });
}
