// SPDX-License-Identifier: Apache-2.0
// The page drawing workers and the picture cache of the page view.

#include "app/PageDrawQueue.h"

#include <QMetaObject>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Bitmap.h"
#include "api/Kestrel.h"

// An engine object handed from the thread that opened it to the worker that
// uses it from then on.
class TPageDrawQueue::TEngineHolder {
 public:
  std::unique_ptr<TKestrel> engine;
};

QImage ImageFromBitmap(std::unique_ptr<TBitmap> bitmap) {
  // The raster is laid out as QImage's RGB32 (opaque, the fourth byte 255 as
  // that format requires: a backing store with alpha, as on Wayland, copies
  // the byte as it stands).
  if (!bitmap || bitmap->Empty() || bitmap->PixelFormat() != TPixelFormat::pf32bit ||
      bitmap->Stride() > static_cast<size_t>(std::numeric_limits<int>::max()))
    return QImage();
  TBitmap* raw = bitmap.release();
  return QImage(raw->Bits(), raw->Width(), raw->Height(), static_cast<qsizetype>(raw->Stride()),
                QImage::Format_RGB32, [](void* b) { delete static_cast<TBitmap*>(b); }, raw);
}

namespace {

int NormalRotation(int degrees) { return ((degrees / 90) % 4 + 4) % 4 * 90; }

// The resolution at which the engine draws page at exactly width x height
// pixels (its upright size), or the nearest it comes to it; 0 when the page
// has no size.
double ResolutionFor(TKestrel& engine, int page, int width, int height) {
  double pointsWide = 0, pointsHigh = 0;
  if (engine.GetDrawnPageSize(page, 0, pointsWide, pointsHigh) != 1 || !std::isfinite(pointsWide) ||
      !std::isfinite(pointsHigh) || pointsWide <= 0 || pointsHigh <= 0)
    return 0;
  // Each side gives a resolution, the side with more pixels the finer one,
  // which is tried first. The engine rounds each side up, so a candidate is
  // checked and nudged by a quarter pixel; where the finer one makes the
  // other side a pixel too long, that side's own resolution fits both.
  const bool byWidth = width >= height;
  const struct {
    int pixels;
    double points;
  } sides[] = {{byWidth ? width : height, byWidth ? pointsWide : pointsHigh},
               {byWidth ? height : width, byWidth ? pointsHigh : pointsWide}};
  for (const auto& side : sides) {
    const double exact = 72.0 * side.pixels / side.points, step = 72.0 * 0.25 / side.points;
    for (double dpi : {exact, exact + step, exact - step}) {
      int32_t w = 0, h = 0;
      if (engine.GetPageBitmapSize(page, dpi, w, h) == 1 && w == width && h == height) return dpi;
    }
  }
  return 72.0 * sides[0].pixels / sides[0].points;
}

}  // namespace

TPageDrawQueue::TPageDrawQueue(QObject* parent, qint64 cacheBytes, int workers)
    : QObject(parent), cacheLimit_(std::max<qint64>(cacheBytes, 0)), workerCount_(std::max(workers, 1)) {}

TPageDrawQueue::~TPageDrawQueue() { Close(); }

qint64 TPageDrawQueue::BudgetForScreen(QSize screenPixels) {
  // Four screens: the pages in view and those drawn ahead of them stay
  // whatever the bound, so this is the room for the pages just left behind.
  // A floor for tiny or unknown screens.
  constexpr qint64 kScreens = 4, kBytesPerPixel = 4, kFloor = qint64(16) << 20;
  const qint64 screen = qint64(std::max(screenPixels.width(), 0)) * std::max(screenPixels.height(), 0);
  return std::max(kFloor, kScreens * kBytesPerPixel * screen);
}

void TPageDrawQueue::SetCacheLimit(qint64 cacheBytes) {
  cacheLimit_ = std::max<qint64>(cacheBytes, 0);
  Evict();
}

void TPageDrawQueue::SetView(int first, int last, int ahead) {
  viewFirst_ = std::max(first, 0);
  viewLast_ = std::max(last, viewFirst_);
  viewAhead_ = std::max(ahead, 0);
}

bool TPageDrawQueue::Open(const QString& path, const QString& password) {
  Close();
  // The first worker's engine is opened here, so that a file that does not
  // open is said at once; the other workers open theirs on their own threads.
  auto first = std::make_shared<TEngineHolder>();
  first->engine = std::make_unique<TKestrel>();
  path_ = path.toStdU16String();
  password_ = password.toStdU16String();
  if (first->engine->OpenDocumentFile(path_, password_) != 1) return false;
  pageCount_ = first->engine->GetPageTotal();
  open_ = true;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = false;
  }
  const unsigned generation = ++generation_;
  workers_.emplace_back(&TPageDrawQueue::Work, this, generation, first);
  for (int i = 1; i < workerCount_; ++i) workers_.emplace_back(&TPageDrawQueue::Work, this, generation, nullptr);
  return true;
}

void TPageDrawQueue::Close() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
    drawing_.clear();
  }
  ++generation_;  // what a worker still posts is dropped
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
  cache_.clear();
  cachedBytes_ = 0;
  failed_.clear();
  viewFirst_ = viewLast_ = viewAhead_ = 0;
  open_ = false;
  pageCount_ = 0;
}

void TPageDrawQueue::Request(int page, QSize pixels, int rotation, int priority, double dpi) {
  // A page that could not be drawn is not tried again until the file is opened again.
  if (!open_ || page < 1 || page > pageCount_ || pixels.isEmpty() || failed_.contains(page)) return;
  const TKey key{page, pixels.width(), pixels.height(), NormalRotation(rotation)};
  for (const TEntry& e : cache_) {
    if (e.key == key) return;
  }
  {
    const std::lock_guard lock(mutex_);
    if (drawing_.contains(key)) return;
    auto queued = std::find_if(queue_.begin(), queue_.end(), [&](const TRequest& r) { return r.key == key; });
    if (queued != queue_.end()) {
      queued->priority = priority;
      queued->order = nextOrder_++;
      queued->dpi = dpi;
    } else {
      queue_.push_back({key, priority, nextOrder_++, dpi});
    }
  }
  wake_.notify_one();
}

void TPageDrawQueue::Put(int page, QSize pixels, int rotation, const QImage& image) {
  if (!open_ || image.isNull()) return;
  Store({page, pixels.width(), pixels.height(), NormalRotation(rotation)}, image);
}

void TPageDrawQueue::CancelAll() {
  const std::lock_guard lock(mutex_);
  queue_.clear();
}

int TPageDrawQueue::QueuedCount() const {
  const std::lock_guard lock(mutex_);
  return static_cast<int>(queue_.size());
}

QImage TPageDrawQueue::Cached(int page, QSize pixels, int rotation, bool* exact) const {
  if (exact) *exact = false;
  const TKey key{page, pixels.width(), pixels.height(), NormalRotation(rotation)};
  const TEntry* best = nullptr;
  qint64 bestDistance = std::numeric_limits<qint64>::max();
  for (const TEntry& e : cache_) {
    if (e.key.page != page || e.key.rotation != key.rotation) continue;
    if (e.key == key) {
      e.lastUse = ++useClock_;
      if (exact) *exact = true;
      return e.image;
    }
    const qint64 distance = std::abs(qint64(e.key.width) - key.width) + std::abs(qint64(e.key.height) - key.height);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = &e;
    }
  }
  if (!best) return QImage();
  best->lastUse = ++useClock_;
  return best->image;
}

void TPageDrawQueue::Work(unsigned generation, std::shared_ptr<TEngineHolder> holder) {
  std::unique_ptr<TKestrel> engine = holder ? std::move(holder->engine) : nullptr;
  holder.reset();
  bool opened = engine != nullptr;
  while (true) {
    TRequest request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      auto first = std::min_element(queue_.begin(), queue_.end(), [](const TRequest& a, const TRequest& b) {
        // Of equal priorities the latest asked for first: while the view
        // scrolls, the pages it has just reached.
        return a.priority != b.priority ? a.priority < b.priority : a.order > b.order;
      });
      request = *first;
      queue_.erase(first);
      drawing_.append(request.key);
    }
    if (!opened) {
      engine = std::make_unique<TKestrel>();
      opened = engine->OpenDocumentFile(path_, password_) == 1;
    }
    const TKey key = request.key;
    const bool sideways = key.rotation % 180 != 0;
    const int width = sideways ? key.height : key.width, height = sideways ? key.width : key.height;
    QImage image;
    int code = 0;
    if (opened) {
      const double dpi = request.dpi > 0 ? request.dpi : ResolutionFor(*engine, key.page, width, height);
      std::unique_ptr<TBitmap> bitmap;
      if (dpi > 0 && engine->RenderPageToBitmap(key.page, dpi, bitmap) == 1) image = ImageFromBitmap(std::move(bitmap));
      code = engine->TakeErrorCode();
      if (!image.isNull() && key.rotation != 0) image = image.transformed(QTransform().rotate(key.rotation));
    }
    if (generation != generation_.load()) return;
    // The key leaves the pictures being drawn only when the picture is in the
    // cache, so that a request in between does not draw it twice.
    QMetaObject::invokeMethod(
        this,
        [this, generation, key, image, code] {
          if (generation != generation_.load()) return;
          {
            const std::lock_guard lock(mutex_);
            drawing_.removeOne(key);
          }
          if (image.isNull()) {
            failed_.insert(key.page);
            emit Failed(key.page, code);
            return;
          }
          Store(key, image);
          emit Drawn(key.page, QSize(key.width, key.height), key.rotation);
        },
        Qt::QueuedConnection);
  }
}

void TPageDrawQueue::Store(const TKey& key, const QImage& image) {
  for (qsizetype i = 0; i < cache_.size(); ++i) {
    if (cache_[i].key == key) {
      cachedBytes_ -= cache_[i].image.sizeInBytes();
      cache_.removeAt(i);
      break;
    }
  }
  cache_.append({key, image, ++useClock_});
  cachedBytes_ += image.sizeInBytes();
  Evict();
}

bool TPageDrawQueue::Kept(const TEntry& entry) const {
  const int page = entry.key.page;
  if (viewFirst_ < 1 || page < viewFirst_ - viewAhead_ || page > viewLast_ + viewAhead_) return false;
  // Of the page's pictures (other sizes, other turns) only the one used last.
  for (const TEntry& e : cache_) {
    if (e.key.page == page && e.lastUse > entry.lastUse) return false;
  }
  return true;
}

void TPageDrawQueue::Evict() {
  auto distance = [this](const TEntry& e) {
    if (viewFirst_ < 1) return 0;
    return e.key.page < viewFirst_ ? viewFirst_ - e.key.page : e.key.page > viewLast_ ? e.key.page - viewLast_ : 0;
  };
  while (cachedBytes_ > cacheLimit_ && cache_.size() > 1) {
    // The farthest from the view first, of equal distance the least recently
    // used; without a view the one used last stays.
    const TEntry* newest =
        viewFirst_ >= 1 ? nullptr
                        : &*std::max_element(cache_.begin(), cache_.end(),
                                             [](const TEntry& a, const TEntry& b) { return a.lastUse < b.lastUse; });
    qsizetype victim = -1;
    for (qsizetype i = 0; i < cache_.size(); ++i) {
      const TEntry& e = cache_[i];
      if (&e == newest || Kept(e)) continue;
      if (victim < 0) {
        victim = i;
        continue;
      }
      const TEntry& v = cache_[victim];
      const int d = distance(e), dv = distance(v);
      if (d > dv || (d == dv && e.lastUse < v.lastUse)) victim = i;
    }
    if (victim < 0) return;
    cachedBytes_ -= cache_[victim].image.sizeInBytes();
    cache_.removeAt(victim);
  }
}
