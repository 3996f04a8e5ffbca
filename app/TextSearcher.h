// SPDX-License-Identifier: Apache-2.0
// The search behind the find bar: a document searched page by page on a
// thread of its own, with an engine of its own (an engine is used by one
// thread at a time), so that the window stays responsive however long the
// document. Each page's matches, the progress and the end come back as
// signals on the thread the searcher lives on. A new search, or Stop, ends
// the one under way: nothing of it is reported after that.
#pragma once

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

// One match: its page and its boxes in inches from the top-left corner of
// the page as drawn (Box around all of it, Parts one per line it touches).
struct TSearchMatch {
  int Page = 0;
  QRectF Box;
  QList<QRectF> Parts;
};

class TTextSearcher : public QObject {
  Q_OBJECT
 public:
  explicit TTextSearcher(QObject* parent = nullptr);
  ~TTextSearcher() override;

  // Searches fileName (opened with password) for text from page fromPage to
  // the last, then from the first page up to fromPage, so that matches come
  // in the order a reader meets them going on from fromPage; matchAccents:
  // accents count. Ends a search under way first.
  void Start(const QString& fileName, const QString& password, const QString& text, bool wholeWords,
             int fromPage, bool matchAccents = false);
  // Ends the search under way, if any; waits for its thread.
  void Stop();
  bool IsRunning() const { return running_; }

 signals:
  // The matches of one page (never empty), pages in search order.
  void matchesFound(int page, const QList<TSearchMatch>& matches);
  // pagesDone of pageCount pages searched.
  void progress(int pagesDone, int pageCount);
  // The search went through every page; matchCount matches in all.
  void finished(int matchCount);
  // The document could not be opened again for the search.
  void failed(const QString& message);

 private:
  void Run(unsigned generation, std::u16string fileName, std::u16string password, std::u16string text,
           int options, int fromPage);
  // Runs f on this object's thread unless the search it belongs to has ended.
  template <class F>
  void Post(unsigned generation, F f);

  std::thread thread_;
  std::atomic<unsigned> generation_{0};
  bool running_ = false;
};
