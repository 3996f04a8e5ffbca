// SPDX-License-Identifier: Apache-2.0
// The page area as assistive technology meets it: a document named after
// the page the user is on ("Page 2 of 8") whose text is that page's text,
// read in reading order on a thread of its own and kept per page.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class TKestrel;
class TPageArea;
class TPageView;
class TShownDocumentSource;

// The text of the pages of the window's document, for the page area's
// accessible interface. Nothing is read until assistive technology asks
// (or is listening when the page changes); a page read once is kept until
// the document or its file changes. Lives as a child of the page area.
class TPageTextForAccessibility : public QObject {
  Q_OBJECT
 public:
  TPageTextForAccessibility(TPageArea& area, const TShownDocumentSource& document);
  // Waits for a page being read.
  ~TPageTextForAccessibility() override;

  // "Page 2 of 8" for the page the user is on; empty while no document is open.
  QString Name() const;
  // The text of the page the user is on; empty until it has been read,
  // which this starts (the text events say when it is there).
  QString CurrentText();
  int Cursor() const { return cursor_; }
  void SetCursor(int position);

  // The window showed a page: a new page or document is told to assistive
  // technology, and its text read when someone listens.
  void PageShown();

 private:
  // The document and page the text belongs to.
  struct TPageKey {
    QString file, password;
    qint64 stamp = 0;  // the file's modification time: a reload reads again
    int page = 0;
    bool operator==(const TPageKey&) const = default;
  };
  TPageKey KeyShown() const;
  // Starts reading key's page unless it is being read; a page asked for
  // while another is read waits for it.
  void Request(const TPageKey& key);
  void StartReading(const TPageKey& key);
  void Delivered(const TPageKey& key, const QString& text);

  TPageArea& area_;
  const TShownDocumentSource& document_;
  TPageKey shown_;
  // What was last told as the area's text, for the next text event.
  QString told_;
  int cursor_ = 0;
  // The pages read, of one document (shown_ without its page).
  QHash<int, QString> pages_;
  TPageKey pagesOf_;
  // The reading thread, the page it reads and the one waiting after it.
  std::thread thread_;
  bool reading_ = false;
  TPageKey readingKey_;
  std::unique_ptr<TPageKey> waiting_;
  // The reader's engine, used only by the reading thread, and its document.
  std::unique_ptr<TKestrel> engine_;
  TPageKey engineOf_;
};

namespace PageAreaAccessibility {

// Gives the page area its accessible interface (installed for every page
// area once), fed by the pages of document shown in view.
void Attach(TPageArea& area, const TShownDocumentSource& document, TPageView& view);

}  // namespace PageAreaAccessibility
