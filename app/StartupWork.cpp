// SPDX-License-Identifier: Apache-2.0
#include "app/StartupWork.h"

#include <QImageReader>
#include <QString>
#include <fontconfig/fontconfig.h>
#include <cstring>
#include <sys/stat.h>

#include "app/ToolbarImages.h"
#include "platform/Bitmap.h"
#include "api/Kestrel.h"

TStartupWork::TStartupWork(std::u16string fileName, int controlWidth, const ViewGeometry::TBitmapLimits& limits)
    : fileName_(std::move(fileName)),
      controlWidth_(controlWidth),
      fontsReady_(fontsRead_.get_future().share()),
      pageReady_(pageDrawn_.get_future()) {
  thread_ = std::thread([this, limits] { Run(limits); });
}

TStartupWork::~TStartupWork() {
  DecideHelp(nullptr);
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<TStartupWork> TStartupWork::ForCommandLine(int argc, char** argv, int controlWidth) {
  std::u16string fileName;
  // Only a regular file: a pipe read here would leave nothing for the window
  // to read again when this opening fails.
  struct stat info;
  if (argc == 2 && argv[1] && argv[1][0] != '-' && std::strchr(argv[1], '/') && ::stat(argv[1], &info) == 0 &&
      S_ISREG(info.st_mode)) {
    fileName = QString::fromLocal8Bit(argv[1]).toStdU16String();
  }
  return std::make_unique<TStartupWork>(std::move(fileName), controlWidth);
}

void TStartupWork::Run(const ViewGeometry::TBitmapLimits& limits) {
  FcInit();  // what fails here fails again, and is handled, where fonts are asked for
  fontsRead_.set_value();
  if (!fileName_.empty()) OpenAndDraw(limits);
  // From here on the thread leaves the engine and the page alone.
  pageDrawn_.set_value();
  std::shared_ptr<TToolbarPictures> pictures;
  {
    std::unique_lock<std::mutex> lock(helpMutex_);
    helpDecided_.wait(lock, [this] { return decided_; });
    pictures = std::move(pictures_);
  }
  if (!pictures) return;
  pictures->Help();
  LoadImagePlugins();
}

void TStartupWork::LoadImagePlugins() {
  // The first icon the window reads from a file, the arrow of the toolbar's
  // overflow button, loads every image format plug-in on the window's thread,
  // in its first paint.
  QImageReader::supportedImageFormats();
}

void TStartupWork::DecideHelp(std::shared_ptr<TToolbarPictures> pictures) {
  const std::lock_guard<std::mutex> lock(helpMutex_);
  if (decided_) return;
  decided_ = true;
  pictures_ = std::move(pictures);
  helpDecided_.notify_all();
}

void TStartupWork::HelpWith(std::shared_ptr<TToolbarPictures> pictures) { DecideHelp(std::move(pictures)); }

void TStartupWork::OpenAndDraw(const ViewGeometry::TBitmapLimits& limits) {
  // The same calls in the same order as the window makes them when it opens a
  // file and fits its first page to the width of the page area.
  try {
    engine_ = std::make_unique<TOrvantaPDFLibrary1111>();
    const int loaded = engine_->OpenDocumentFile(fileName_, std::u16string());
    const int code = engine_->TakeErrorCode();
    if (loaded != 1 || code != 0) return;
    opened_ = true;
    engine_->ActivatePage(1);
    const QSizeF inches = ViewGeometry::DrawnPageInches(*engine_, 1);
    const double w = inches.width(), h = inches.height();
    page_ = engine_->GetActivePageNumber();
    dpi_ = ViewGeometry::FitDpi(controlWidth_, w, w, h, limits);
    if (engine_->RenderPageToBitmap(page_, dpi_, bitmap_) != 1) bitmap_.reset();
  } catch (...) {
    // The window opens the file itself, with an engine of its own, and
    // reports what goes wrong.
    engine_.reset();
    opened_ = false;
    bitmap_.reset();
  }
}

void TStartupWork::WaitForFonts() { fontsReady_.wait(); }

std::shared_future<void> TStartupWork::FontsReady() const { return fontsReady_; }

std::unique_ptr<TKestrel> TStartupWork::TakeEngine() {
  if (!handedOver_) {
    pageReady_.wait();
    handedOver_ = true;
  }
  return std::move(engine_);
}

bool TStartupWork::Opened(const std::u16string& fileName) const {
  return handedOver_ && opened_ && !fileName_.empty() && fileName == fileName_;
}

std::unique_ptr<TBitmap> TStartupWork::TakePage(int page, int dpi) {
  if (!handedOver_ || !opened_ || page != page_ || (dpi != 0 && dpi != dpi_)) return nullptr;
  return std::move(bitmap_);
}
