// SPDX-License-Identifier: Apache-2.0
// The searcher's thread opens the document in its own engine and asks it for
// the matches of one page after another; every report is posted back to the
// searcher's thread and dropped there when a newer search has begun.
#include "app/TextSearcher.h"

#include <QMetaObject>

#include <vector>

#include "api/Kestrel.h"
#include "app/ViewGeometry.h"

namespace {

// Copies the engine's box as it stands; the units and the corner were already chosen by the
// arguments of the FindPageText call.
QRectF ToRect(const TKestrelRect& r) { return QRectF(r.X, r.Y, r.Width, r.Height); }

}  // namespace

TTextSearcher::TTextSearcher(QObject* parent) : QObject(parent) {}

TTextSearcher::~TTextSearcher() { Stop(); }

template <class F>
void TTextSearcher::Post(unsigned generation, F f) {
  // The call is queued to this object's thread, and the generation is checked there only when it
  // is delivered, so a report posted just before a Stop or a new Start is still dropped.
  QMetaObject::invokeMethod(
      this,
      [this, generation, f = std::move(f)]() {
        if (generation == generation_.load()) f();
      },
      Qt::QueuedConnection);
}

void TTextSearcher::Stop() {
  // Raising the generation first makes the worker's current() false, so its loop ends after the
  // page it is on; join then waits for that, and every report it queued is dropped.
  ++generation_;
  if (thread_.joinable()) thread_.join();
  // Cleared here because the stopped search's own finished report will be dropped and cannot clear
  // it.
  running_ = false;
}

void TTextSearcher::Start(const QString& fileName, const QString& password, const QString& text, bool wholeWords,
                          int fromPage, bool matchAccents) {
  Stop();
  running_ = true;
  // Read after Stop's increment, so this search's reports pass the check until the next Stop.
  const unsigned generation = generation_.load();
  thread_ = std::thread(&TTextSearcher::Run, this, generation, fileName.toStdU16String(),
                        password.toStdU16String(), text.toStdU16String(),
                        (wholeWords ? int(TKestrel::kFindWholeWords) : 0) |
                            (matchAccents ? int(TKestrel::kFindMatchAccents) : 0),
                        fromPage);
}

void TTextSearcher::Run(unsigned generation, std::u16string fileName, std::u16string password,
                        std::u16string text, int options, int fromPage) {
  auto current = [&] { return generation == generation_.load(); };
  auto engine = std::make_unique<TKestrel>();
  if (engine->OpenDocumentFile(fileName, password) != 1) {
    Post(generation, [this] {
      running_ = false;
      emit failed(tr("The document could not be opened for the search."));
    });
    return;
  }
  const int count = engine->GetPageTotal();
  // An out-of-range start falls back to page 1; with no pages, the loop never runs and finished(0)
  // follows.
  if (fromPage < 1 || fromPage > count) fromPage = 1;
  int found = 0;
  std::vector<TKestrelTextMatch> matches;
  for (int done = 0; done < count && current(); ++done) {
    // Wraps round the end: with 10 pages from page 8, done 0 gives page 8, done 2 gives page 10,
    // done 3 gives page 1 and done 9 gives page 7.
    const int page = (fromPage - 1 + done) % count + 1;
    engine->FindPageText(page, text, options, matches, ViewGeometry::kPageUnits, ViewGeometry::kPageCorner);
    if (!matches.empty()) {
      QList<TSearchMatch> list;
      for (const TKestrelTextMatch& m : matches) {
        TSearchMatch match;
        match.Page = page;
        match.Box = ToRect(m.Box);
        for (const TKestrelRect& part : m.Parts) match.Parts.append(ToRect(part));
        list.append(match);
      }
      found += int(list.size());
      Post(generation, [this, page, list] { emit matchesFound(page, list); });
    }
    // Posted for every page searched, with or without matches.
    Post(generation, [this, done, count] { emit progress(done + 1, count); });
  }
  // When the loop stopped because the search was superseded, this carries the old generation and
  // is dropped.
  Post(generation, [this, found] {
    running_ = false;
    emit finished(found);
  });
}
