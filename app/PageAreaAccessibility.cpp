// SPDX-License-Identifier: Apache-2.0
#include "app/PageAreaAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>

#include "app/JobEngine.h"
#include "app/PageView.h"
#include "app/ShownDocument.h"
#include "api/Kestrel.h"

namespace {

// Pages kept per document: a reader moving back and forth finds them at
// once; a long document read page after page does not fill the memory.
constexpr int kPagesKept = 32;

// Finds the text object that Attach made a child of the page area; only direct children are
// searched. A null area or no such child gives null, and the callers then fall back to empty text,
// an empty name or cursor 0.
TPageTextForAccessibility* TextOf(QObject* area) {
  return area ? area->findChild<TPageTextForAccessibility*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The page area: a read-only document whose text is the current page's.
class TPageAreaAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  // The Document role; the text interface is handed out through interface_cast below.
  explicit TPageAreaAccessible(QWidget* area) : QAccessibleWidget(area, QAccessible::Document) {}

  // Assistive technology asking for the text interface gets this object itself; every other
  // interface type is answered by the widget base.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text kind) const override {
    // A name set on the widget wins; only when it is empty is the "Page N of M" name of the text
    // object used.
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      if (TPageTextForAccessibility* pages = TextOf(object())) return pages->Name();
    }
    return QAccessibleWidget::text(kind);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
  }

  // The text.
  QString text(int startOffset, int endOffset) const override {
    // Offsets are clamped, start to 0..length and end to start..length, so out-of-range or
    // reversed offsets give a shorter or empty string; e.g. with 10 characters, (8, 20) gives
    // characters 8 and 9.
    const QString all = Text();
    startOffset = std::clamp(startOffset, 0, int(all.size()));
    endOffset = std::clamp(endOffset, startOffset, int(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
  }
  // Asking for the text can start a read of the page (see CurrentText), so the count is 0 until
  // that text has arrived.
  int characterCount() const override { return int(Text().size()); }

  // A caret for reading through the page; nothing is selected.
  int cursorPosition() const override {
    TPageTextForAccessibility* pages = TextOf(object());
    return pages ? pages->Cursor() : 0;
  }
  void setCursorPosition(int position) override {
    if (TPageTextForAccessibility* pages = TextOf(object())) pages->SetCursor(position);
  }
  // No selection: each query reports the empty range 0..0, and requests to change it are ignored.
  void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}

  // The page is a picture: its characters have no place the text knows.
  QRect characterRect(int) const override { return {}; }
  // -1: no character lies at any point of the picture.
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  // No attributes: the run is the empty range at offset itself.
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = offset;
    return {};
  }

 private:
  QString Text() const {
    TPageTextForAccessibility* pages = TextOf(object());
    return pages ? pages->CurrentText() : QString();
  }
};

// Qt calls each installed factory with the object's class name as key. Only widgets of class
// TPageArea get this interface; for anything else nullptr lets other factories or the default
// answer.
QAccessibleInterface* PageAreaInterface(const QString& key, QObject* object) {
  if (key == QLatin1String("TPageArea") && object && object->isWidgetType())
    return new TPageAreaAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

// What the engine gives for a whole page, as a screen reader reads it: the
// columns in reading order, a paragraph's lines joined, lines ended by LF.
QString ReadPage(TKestrel& engine, int page) {
  // Runs on the reading thread with that thread's own engine. The error code is taken and not
  // used, so a page that yields nothing reads as empty text.
  engine.ActivatePage(page);
  engine.LimitTextToArea(0, 0, 0, 0);
  engine.TextForm = TKestrel::kTextJoined;
  QString text = QString::fromStdU16String(engine.ExtractActivePageText(8));
  engine.TakeErrorCode();
  // CRLF becomes LF and trailing whitespace is cut; e.g. "Title\r\nBody\r\n" becomes
  // "Title\nBody".
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
  return text;
}

}  // namespace

// Made a child of the area, so TextOf finds it and it is deleted together with the area.
TPageTextForAccessibility::TPageTextForAccessibility(TPageArea& area, const TShownDocumentSource& document)
    : QObject(&area), area_(area), document_(document) {
  setObjectName(QStringLiteral("PageTextForAccessibility"));
}

TPageTextForAccessibility::~TPageTextForAccessibility() {
  // A read in flight uses engine_ and members of this object, so destruction waits until it ends.
  if (thread_.joinable()) thread_.join();
}

QString TPageTextForAccessibility::Name() const {
  const TShownDocument shown = document_.ShownDocument();
  // No pages or no current page: the empty name.
  if (shown.pageCount <= 0 || shown.currentPage <= 0) return {};
  return QCoreApplication::translate("PageAreaAccessibility", "Page %1 of %2").arg(shown.currentPage).arg(shown.pageCount);
}

TPageTextForAccessibility::TPageKey TPageTextForAccessibility::KeyShown() const {
  const TShownDocument shown = document_.ShownDocument();
  TPageKey key;
  key.file = shown.file;
  if (key.file.isEmpty()) return key;
  key.password = shown.password;
  // The file's modification time becomes part of the key, so a changed file on disk gives a new
  // key and its pages are read again.
  key.stamp = QFileInfo(key.file).lastModified().toMSecsSinceEpoch();
  key.page = shown.currentPage;
  return key;
}

// The key without its page identifies the document (file, password, stamp). Kept text counts only
// when pages_ belongs to that same document. On a miss a read is requested and the empty string
// returned; Delivered later sends the text event.
QString TPageTextForAccessibility::CurrentText() {
  const TPageKey key = KeyShown();
  if (key.file.isEmpty() || key.page <= 0) return {};
  TPageKey document = key;
  document.page = 0;
  if (document == pagesOf_) {
    const auto found = pages_.constFind(key.page);
    if (found != pages_.constEnd()) return *found;
  }
  Request(key);
  return {};
}

void TPageTextForAccessibility::SetCursor(int position) {
  // Clamped to the current text length; while the page is unread that length is 0, so every
  // position becomes 0. Only a real move sends a text-cursor event.
  position = std::clamp(position, 0, int(CurrentText().size()));
  if (position == cursor_) return;
  cursor_ = position;
  QAccessibleTextCursorEvent moved(&area_, cursor_);
  QAccessible::updateAccessibility(&moved);
}

void TPageTextForAccessibility::PageShown() {
  const TPageKey key = KeyShown();
  // The same key again (the same page drawn anew) changes nothing and sends no events.
  if (key == shown_) return;
  shown_ = key;
  cursor_ = 0;
  QAccessibleEvent renamed(&area_, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&renamed);
  // Read now only for someone listening; otherwise when first asked.
  if (!QAccessible::isActive() && told_.isEmpty()) return;
  const QString text = CurrentText();
  // An unread page gives empty text here; its event then comes from Delivered.
  if (text == told_) return;
  // The event replaces all of the old text, from offset 0, with the new.
  QAccessibleTextUpdateEvent changed(&area_, 0, told_, text);
  told_ = text;
  QAccessible::updateAccessibility(&changed);
}

void TPageTextForAccessibility::Request(const TPageKey& key) {
  // Only one read runs at a time. A key asked for meanwhile replaces any earlier waiting one, and
  // a request for the key already being read is dropped, since its delivery is coming.
  if (reading_) {
    if (!(key == readingKey_)) waiting_ = std::make_unique<TPageKey>(key);
    return;
  }
  StartReading(key);
}

void TPageTextForAccessibility::StartReading(const TPageKey& key) {
  // reading_ is false again only after Delivered ran, so an earlier thread has already posted its
  // page and ended; joining it only frees it.
  if (thread_.joinable()) thread_.join();  // it has posted its page and ended
  reading_ = true;
  readingKey_ = key;
  // Because the previous thread is joined first, only one thread at a time touches engine_ and
  // engineOf_.
  thread_ = std::thread([this, key] {
    TPageKey document = key;
    document.page = 0;
    // The engine is reopened only when the document key changes; pages of the same file reuse it.
    // When opening fails (a non-empty result), the engine is dropped, so the page reads as empty
    // and the next request tries to open again.
    if (!engine_ || !(engineOf_ == document)) {
      engine_ = std::make_unique<TKestrel>();
      engineOf_ = document;
      if (!OpenDocumentForJob(*engine_, key.file, key.password).isEmpty()) engine_.reset();
    }
    const QString text = engine_ ? ReadPage(*engine_, key.page) : QString();
    // The result goes back by a queued call, so Delivered runs on this object's thread, where the
    // cache and the events live.
    QMetaObject::invokeMethod(this, [this, key, text] { Delivered(key, text); }, Qt::QueuedConnection);
  });
}

void TPageTextForAccessibility::Delivered(const TPageKey& key, const QString& text) {
  reading_ = false;
  TPageKey document = key;
  document.page = 0;
  // On a new document, or once 32 pages are kept, the whole cache is emptied and not just its
  // oldest page; e.g. a 33rd distinct page leaves one page kept.
  if (!(document == pagesOf_) || pages_.size() >= kPagesKept) {
    pages_.clear();
    pagesOf_ = document;
  }
  pages_.insert(key.page, text);
  // The waiting read starts before the events are sent; a waiting key equal to the delivered one
  // is dropped.
  if (waiting_) {
    const TPageKey next = *waiting_;
    waiting_.reset();
    if (!(next == key)) StartReading(next);
  }
  // An event is sent only if the delivered page is still the one shown and its text differs from
  // what was last told.
  if (!(key == KeyShown()) || text == told_) return;
  QAccessibleTextUpdateEvent changed(&area_, 0, told_, text);
  told_ = text;
  QAccessible::updateAccessibility(&changed);
}

namespace PageAreaAccessibility {

void Attach(TPageArea& area, const TShownDocumentSource& document, TPageView& view) {
  // The function-local static runs its initialiser once, so the factory is installed once however
  // many areas are attached.
  static const bool installed = [] {
    QAccessible::installFactory(PageAreaInterface);
    return true;
  }();
  (void)installed;
  // Each call makes a new text object owned by the area; each PictureSet of the view then runs
  // PageShown.
  auto* pages = new TPageTextForAccessibility(area, document);
  QObject::connect(&view, &TPageView::PictureSet, pages, &TPageTextForAccessibility::PageShown);
}

}  // namespace PageAreaAccessibility
