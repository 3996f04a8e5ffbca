// SPDX-License-Identifier: Apache-2.0
// Pages drawn for the view on worker threads, and the pictures kept of them.
#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Draws pages of one document on worker threads, each with its own engine
// object on the file, and keeps the pictures in a cache bounded in bytes.
// Requests carry a priority: the pages in view first, their neighbours next.
// Every call is made on the thread that made the queue; the signals arrive
// there too.
class TBitmap;

// The engine's 32-bit raster as an opaque image that owns the raster (no copy);
// null for an empty raster or one of another format.
QImage ImageFromBitmap(std::unique_ptr<TBitmap> bitmap);

class TPageDrawQueue : public QObject {
  Q_OBJECT
 public:
  // cacheBytes bounds the pictures kept (see SetView for what stays over it);
  // workers is the number of threads (at least 1).
  TPageDrawQueue(QObject* parent, qint64 cacheBytes, int workers);
  ~TPageDrawQueue() override;

  // The bytes of page pictures worth keeping for a screen of the given size
  // in device pixels: a few screens' worth, never less than a floor that
  // holds a handful of small pages.
  static qint64 BudgetForScreen(QSize screenPixels);
  // A new bound; what lies beyond it goes at once.
  void SetCacheLimit(qint64 cacheBytes);
  // The pages the view shows (first to last) and how many beyond them it
  // draws ahead on each side. Over the bound the pictures of the pages
  // farthest from the view go first (of equal distance the least recently
  // used); the latest picture of each page within reach stays whatever the
  // bound, so that what is in view or about to be is never dropped. Without
  // a view (first 0) the least recently used go first and only the one used
  // last stays.
  void SetView(int first, int last, int ahead);

  // Opens path (with password) for the workers; false when the file cannot be
  // opened with it. What was open before is closed first.
  bool Open(const QString& path, const QString& password);
  // Stops the workers (a page being drawn is finished and thrown away) and
  // empties the queue and the cache.
  void Close();
  // Asks for page (1-based) drawn at pixels (device pixels), turned by
  // rotation degrees clockwise (a multiple of 90). Lower priority numbers are
  // drawn first; a new request for the same page, size and rotation replaces
  // the one queued. A picture held already, or one being drawn, is not asked
  // for again. dpi, when given, is the resolution that gives pixels, drawn at
  // as it stands (else one is found for the size).
  void Request(int page, QSize pixels, int rotation, int priority, double dpi = 0);
  // Keeps a picture drawn elsewhere (the first page drawn while the window
  // was being made) as if the queue had drawn it.
  void Put(int page, QSize pixels, int rotation, const QImage& image);
  // Drops the queued requests; those being drawn finish and are cached.
  void CancelAll();
  // The best picture held for the page: the exact size when drawn, else the
  // one of the nearest size at the same rotation (to be shown scaled), null
  // when none. exact, when given, tells which.
  QImage Cached(int page, QSize pixels, int rotation, bool* exact = nullptr) const;
  // Bytes of the pictures held, and the bound.
  qint64 CachedBytes() const { return cachedBytes_; }
  qint64 CacheLimit() const { return cacheLimit_; }
  // Requests queued and not yet taken by a worker.
  int QueuedCount() const;
  bool IsOpen() const { return open_; }
  // Pages of the open document (0 when none is open); requests beyond are ignored.
  int PageCount() const { return pageCount_; }

 signals:
  void Drawn(int page, QSize pixels, int rotation);
  // errorCode is the engine's last error (0 when it gave none).
  void Failed(int page, int errorCode);

 private:
  struct TKey {
    int page = 0;
    int width = 0, height = 0;
    int rotation = 0;
    bool operator==(const TKey&) const = default;
  };
  friend size_t qHash(const TKey& key, size_t seed) {
    return qHashMulti(seed, key.page, key.width, key.height, key.rotation);
  }
  struct TRequest {
    TKey key;
    int priority = 0;
    quint64 order = 0;
    double dpi = 0;
  };
  struct TEntry {
    TKey key;
    QImage image;
    mutable quint64 lastUse = 0;
  };

  class TEngineHolder;
  void Work(unsigned generation, std::shared_ptr<TEngineHolder> engine);
  void Store(const TKey& key, const QImage& image);
  void Evict();

  // Whether an entry is the latest picture of a page within the view's reach.
  bool Kept(const TEntry& entry) const;

  qint64 cacheLimit_;
  const int workerCount_;
  int viewFirst_ = 0, viewLast_ = 0, viewAhead_ = 0;
  bool open_ = false;
  int pageCount_ = 0;
  std::u16string path_, password_;

  // Shared with the workers, under mutex_.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<TRequest> queue_;
  QList<TKey> drawing_;
  bool stopping_ = false;
  quint64 nextOrder_ = 0;
  std::atomic<unsigned> generation_{0};
  std::vector<std::thread> workers_;

  // The cache, on the owning thread only.
  QList<TEntry> cache_;
  qint64 cachedBytes_ = 0;
  QSet<int> failed_;
  mutable quint64 useClock_ = 0;
};
