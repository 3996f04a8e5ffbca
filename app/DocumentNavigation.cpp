// SPDX-License-Identifier: Apache-2.0
#include "app/DocumentNavigation.h"

#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QTimer>
#include <QUrl>
#include <cmath>

#include "app/FindBar.h"
#include "app/OutlinePanel.h"
#include "app/SidePanelDock.h"
#include "app/TextSearcher.h"
#include "app/ViewGeometry.h"
#include "app/ViewerSettings.h"
#include "api/Kestrel.h"

namespace {

// How long typing may pause before the text typed so far is searched.
constexpr int kTypingPauseMs = 250;
// Room left around a match made the crop area, so that the outline does
// not run over its letters.
constexpr int kCropToMatchMargin = 2;

}  // namespace

TDocumentNavigation::TDocumentNavigation(TNavigationHost& host, QMainWindow& window, TViewerSettings& settings,
                                         QWidget* barParent)
    : QObject(&window), host_(host), window_(window), settings_(settings) {
  // The bar stays hidden until Find or a find step opens it.
  findBar_ = new TFindBar(barParent);
  findBar_->hide();
  searcher_ = std::make_unique<TTextSearcher>();
  typingTimer_ = new QTimer(this);
  typingTimer_->setSingleShot(true);
  // Each edit restarts this single-shot timer, so a search starts 250 ms after the last keystroke.
  typingTimer_->setInterval(kTypingPauseMs);
  connect(typingTimer_, &QTimer::timeout, this, &TDocumentNavigation::StartSearch);
  connect(findBar_, &TFindBar::searchChanged, this, [this] {
    settings_.FindMatchAccents = findBar_->MatchAccents();
    // An edit stops the running search at once, so results for the old text stop arriving; the
    // accents choice is saved as it changes.
    searcher_->Stop();
    typingTimer_->start();
  });
  connect(findBar_, &TFindBar::nextRequested, this, &TDocumentNavigation::FindNext);
  connect(findBar_, &TFindBar::previousRequested, this, &TDocumentNavigation::FindPrevious);
  connect(findBar_, &TFindBar::cropToMatchRequested, this, &TDocumentNavigation::CropToMatch);
  connect(findBar_, &TFindBar::closed, this, &TDocumentNavigation::CloseFind);
  connect(searcher_.get(), &TTextSearcher::matchesFound, this, [this](int page, const QList<TSearchMatch>& matches) {
    // Matches arrive a page at a time; a step waiting for the first batch takes it and skips the
    // status update below.
    matches_.Add(matches);
    if (stepPending_) {
      stepPending_ = false;
      StepToMatch(stepBackward_ ? matches_.Previous() : matches_.Next());
      return;
    }
    if (matches_.Current()) findBar_->SetStatus(matches_.StatusText(TFindResults::TStep::Moved));
    // Highlights are redrawn only when the page that was searched is the one shown.
    if (page == host_.ShownDocument().currentPage) ShowFindHighlights();
  });
  connect(searcher_.get(), &TTextSearcher::progress, this, [this](int done, int count) {
    host_.SayStatus(tr("Searching ... page %1 of %2").arg(done).arg(count));
  });
  connect(searcher_.get(), &TTextSearcher::finished, this, [this](int count) {
    stepPending_ = false;
    if (count == 0) {
      findBar_->SetStatus(matches_.StatusText(TFindResults::TStep::None));
      host_.SayStatus(tr("\"%1\" is not found in the document.").arg(searchedText_));
      return;
    }
    // Both branches give the same meaning; the second uses the translation's plural form.
    host_.SayStatus(count == 1 ? tr("1 match found.") : tr("%n matches found.", nullptr, count));
  });
  connect(searcher_.get(), &TTextSearcher::failed, this, [this](const QString& message) {
    stepPending_ = false;
    findBar_->SetStatus(message);
    host_.SayStatus(message);
  });

  outline_ = new TOutlinePanel(&window_);
  // Its close button is the View menu's item turned off; the user's choice
  // is kept, and its width.
  outlineDock_ = AddSidePanelDock(window_, tr("Outline"), QStringLiteral("OutlineDock"), outline_, [this] {
    settings_.OutlinePanelWidth = outlineDock_->width();
    settings_.OutlinePanelShown = false;
    if (outlineItem_) outlineItem_->setChecked(false);
  });
  // A chosen outline entry is followed the same way as a clicked link.
  connect(outline_, &TOutlinePanel::targetChosen, this, &TDocumentNavigation::FollowTarget);
}

TDocumentNavigation::~TDocumentNavigation() = default;

// ---- Finding ----

bool TDocumentNavigation::Searching() const { return searcher_->IsRunning(); }

void TDocumentNavigation::StopSearch() { searcher_->Stop(); }

void TDocumentNavigation::Find() {
  const TShownDocument shown = host_.ShownDocument();
  // Nothing happens without a document or during a slide show.
  if (shown.file.isEmpty() || shown.slideShow) return;
  findBar_->Open();
  // Opened again on the text it kept: its matches come back.
  if (!findBar_->Text().trimmed().isEmpty() && !searcher_->IsRunning() && matches_.Count() == 0) StartSearch();
  ShowFindHighlights();
}

void TDocumentNavigation::StartSearch() {
  // The pending timer and the old search are stopped first, so neither can start or report a
  // second search.
  typingTimer_->stop();
  searcher_->Stop();
  stepPending_ = false;
  const TShownDocument shown = host_.ShownDocument();
  // A current page of 0 becomes 1; the search and the match order start there.
  const int fromPage = std::max(shown.currentPage, 1);
  matches_.Reset(fromPage);
  findBar_->SetCanCrop(false);
  // The text and options are kept, so FindStep can tell when the bar has changed since this
  // search.
  searchedText_ = findBar_->Text();
  searchedWholeWords_ = findBar_->WholeWords();
  searchedMatchAccents_ = findBar_->MatchAccents();
  // With the matches reset, this clears the old highlights.
  ShowFindHighlights();
  if (shown.file.isEmpty() || searchedText_.trimmed().isEmpty()) {
    searchedText_.clear();
    findBar_->SetStatus(QString());
    host_.SayStatus(host_.ReadyStatus());
    return;
  }
  // The first match found is shown as soon as it is found.
  stepPending_ = true;
  // FindStep sets the direction just after calling this.
  stepBackward_ = false;
  findBar_->SetStatus(tr("Searching ..."));
  host_.SayStatus(tr("Searching ..."));
  searcher_->Start(shown.file, shown.password, searchedText_, searchedWholeWords_, fromPage, searchedMatchAccents_);
}

void TDocumentNavigation::FindStep(bool backward) {
  const TShownDocument shown = host_.ShownDocument();
  if (shown.file.isEmpty() || shown.slideShow) return;
  if (!findBar_->isVisible()) findBar_->Open();
  // Text typed since the last search is searched first; its first match is
  // the step.
  if (typingTimer_->isActive() || findBar_->Text() != searchedText_ || findBar_->WholeWords() != searchedWholeWords_ ||
      findBar_->MatchAccents() != searchedMatchAccents_ ||
      (matches_.Count() == 0 && !searcher_->IsRunning() && !searchedText_.trimmed().isEmpty())) {
    StartSearch();
    stepBackward_ = backward;
    return;
  }
  if (matches_.Count() == 0) {
    // With no matches yet, a running search gets the step queued for its first batch; otherwise
    // nothing happens.
    if (searcher_->IsRunning()) {
      stepPending_ = true;
      stepBackward_ = backward;
    }
    return;
  }
  StepToMatch(backward ? matches_.Previous() : matches_.Next());
}

void TDocumentNavigation::StepToMatch(TFindResults::TStep step) {
  const QString status = matches_.StatusText(step);
  findBar_->SetStatus(status);
  ShowCurrentMatch();
  // Going past an end of the document is said where the user looks.
  if (step == TFindResults::TStep::WrappedToStart || step == TFindResults::TStep::WrappedToEnd) host_.SayStatus(status);
}

void TDocumentNavigation::ShowCurrentMatch() {
  const TSearchMatch* match = matches_.Current();
  const TShownDocument shown = host_.ShownDocument();
  if (!match || shown.file.isEmpty()) return;
  // A copy is used after ShowPageOf, so the later steps do not read through the pointer into
  // matches_.
  const TSearchMatch kept = *match;
  // Pages outside 1..pageCount are not turned to.
  if (kept.Page != shown.currentPage && kept.Page >= 1 && kept.Page <= shown.pageCount) host_.ShowPageOf(kept.Page);
  ShowFindHighlights();
  host_.RevealInches(kept.Box);
  findBar_->SetCanCrop(true);
}

void TDocumentNavigation::CloseFind() {
  // Read before the stop, so the ready status comes back only when a search was actually cut off.
  const bool searching = searcher_->IsRunning();
  typingTimer_->stop();
  searcher_->Stop();
  stepPending_ = false;
  if (findBar_->isVisible()) {
    findBar_->Field()->clearFocus();
    findBar_->hide();
  }
  ShowFindHighlights();
  // The page area grows back and the page is fitted again: the match stays in view.
  revealMatchAfterResize_ = matches_.Current() != nullptr;
  if (searching) host_.SayStatus(host_.ReadyStatus());
}

void TDocumentNavigation::CropToMatch() {
  const TShownDocument shown = host_.ShownDocument();
  if (!matches_.Current() || shown.file.isEmpty() || !shown.pageDrawn) return;
  // The match's page is shown first, so the crop is made on the page the match is on; the margin
  // is 2.
  ShowCurrentMatch();
  host_.CropToInches(matches_.Current()->Box, kCropToMatchMargin);
}

void TDocumentNavigation::ShowFindHighlights() {
  QList<QRectF> others, current;
  const TShownDocument shown = host_.ShownDocument();
  // With the bar hidden or no page drawn both lists stay empty, which clears the highlights.
  if (findBar_->isVisible() && shown.pageDrawn && !shown.file.isEmpty()) {
    const TSearchMatch* now = matches_.Current();
    for (const TSearchMatch& m : matches_.OnPage(shown.currentPage)) {
      // The current match is recognised by its page and box, not by its address.
      const bool isCurrent = now && now->Page == m.Page && now->Box == m.Box;
      (isCurrent ? current : others) << (m.Parts.isEmpty() ? QList<QRectF>{m.Box} : m.Parts);
    }
  }
  host_.SetMatchHighlights(others, current);
}

void TDocumentNavigation::PageAreaResized() {
  const TSearchMatch* match = matches_.Current();
  const TShownDocument shown = host_.ShownDocument();
  if ((findBar_->isVisible() || revealMatchAfterResize_) && match && match->Page == shown.currentPage && shown.pageShown)
    host_.RevealInches(match->Box);
  // The flag is cleared on every resize, so it causes at most one reveal.
  revealMatchAfterResize_ = false;
}

// ---- Links ----

const TKestrelLink* TDocumentNavigation::LinkAtPosition(QPointF position) {
  const TShownDocument shown = host_.ShownDocument();
  // No link is found while the crop tool is on, during a slide show, or without an engine.
  if (shown.cropToolOn || shown.file.isEmpty() || !shown.pageDrawn || shown.slideShow || !shown.engine) return nullptr;
  int page = 0;
  QPointF inches;
  if (!host_.PagePointAt(position, page, inches)) return nullptr;
  // Links are cached for one page and fetched again only when the pointer is over another page.
  if (pageLinks_.Page() != page) {
    std::vector<TKestrelLink> links;
    shown.engine->GetPageLinks(page, links, ViewGeometry::kPageUnits, ViewGeometry::kPageCorner);
    pageLinks_.SetLinks(page, std::move(links));
  }
  return pageLinks_.LinkAt(inches);
}

int TDocumentNavigation::LinkIndex(const TKestrelLink* link) const {
  // The index into the cached vector; it is -1 for no link and means something only while the
  // cache holds the same page.
  return link ? int(link - pageLinks_.Links().data()) : -1;
}

void TDocumentNavigation::PointerMoved(Qt::MouseButtons buttons, QPointF position) {
  // No hover is shown while the left button is held down for a drag.
  if (!(buttons & Qt::LeftButton)) ShowLinkHover(LinkAtPosition(position));
}

void TDocumentNavigation::PointerLeft() { ShowLinkHover(nullptr); }

void TDocumentNavigation::PointerPressed(Qt::MouseButton button, QPointF position, QPoint viewOffset) {
  pressedLink_ = button == Qt::LeftButton ? LinkIndex(LinkAtPosition(position)) : -1;
  pressedViewOffset_ = viewOffset;
}

void TDocumentNavigation::PointerReleased(Qt::MouseButton button, QPointF position, QPoint viewOffset) {
  const int pressed = pressedLink_;
  pressedLink_ = -1;
  // A link is followed only when the left button goes down and up on the same link and the view
  // did not scroll in between.
  if (button != Qt::LeftButton || pressed < 0 || viewOffset != pressedViewOffset_) return;
  const TKestrelLink* link = LinkAtPosition(position);
  if (link && LinkIndex(link) == pressed) FollowTarget(TKestrelTarget(link->Target));
}

void TDocumentNavigation::ShowLinkHover(const TKestrelLink* link) {
  if (link) {
    host_.SetLinkPointer(true);
    linkStatusShown_ = TLinkHitTester::StatusText(*link);
    // The panel status is set only when it differs, which avoids repeated updates while the
    // pointer moves.
    if (host_.PanelStatus() != linkStatusShown_) host_.SetPanelStatus(linkStatusShown_);
    return;
  }
  host_.SetLinkPointer(false);
  // The ready text is restored only if the panel still shows this link's text, so a status set
  // meanwhile by something else is kept.
  if (!linkStatusShown_.isEmpty() && host_.PanelStatus() == linkStatusShown_) host_.SetPanelStatus(host_.ReadyStatus());
  linkStatusShown_.clear();
}

void TDocumentNavigation::FollowTarget(const TKestrelTarget& target) {
  const TShownDocument shown = host_.ShownDocument();
  if (shown.file.isEmpty()) return;
  // The target is wrapped in a link only so that ActionFor can classify it.
  TKestrelLink described;
  described.Target = target;
  switch (TLinkHitTester::ActionFor(described)) {
    case TLinkHitTester::TAction::GoToPage:
      // A page outside 1..pageCount is reported, not jumped to.
      if (target.Page < 1 || target.Page > shown.pageCount) {
        host_.SayStatus(tr("The link leads to page %1, which the document does not have.").arg(target.Page));
        return;
      }
      host_.JumpToPlace(target.Page, target.X, target.Y);
      return;
    case TLinkHitTester::TAction::OpenAddress: {
      const QString address = QString::fromStdU16String(target.Text);
      host_.SayStatus(tr("Opening %1 ...").arg(address));
      // TolerantMode accepts addresses with spaces or other loosely written characters.
      host_.OpenAddress(QUrl(address, QUrl::TolerantMode));
      return;
    }
    case TLinkHitTester::TAction::ShowOnly:
      // A URI that is not opened is named in the status bar; other targets get their usual
      // description.
      if (target.Kind == TKestrelTarget::kUri) {
        host_.SayStatus(tr("%1 is not opened: only web and mail addresses are.")
                            .arg(QString::fromStdU16String(target.Text)));
      } else {
        host_.SayStatus(TLinkHitTester::StatusText(described));
      }
      return;
    case TLinkHitTester::TAction::None: return;
  }
}

// ---- The outline panel ----

void TDocumentNavigation::LoadOutline() {
  std::vector<TKestrelOutlineItem> items;
  const TShownDocument shown = host_.ShownDocument();
  if (!shown.file.isEmpty() && shown.engine) {
    // Without a document or an engine the list stays empty, and the panel then hides.
    shown.engine->GetOutlineItems(items, ViewGeometry::kPageUnits, ViewGeometry::kPageCorner);
  }
  outline_->SetItems(items);
  ShowOutlinePanel();
}

void TDocumentNavigation::ShowOutlinePanel() {
  if (outlineItem_) outlineItem_->setChecked(settings_.OutlinePanelShown);
  const TShownDocument shown = host_.ShownDocument();
  // The panel shows only when the user wants it, the outline has entries, and a document is shown
  // outside a slide show.
  const bool show = settings_.OutlinePanelShown && !outline_->IsEmpty() && !shown.file.isEmpty() && !shown.slideShow;
  if (show == outlineDock_->isVisible()) return;
  if (!show) {
    // The width is saved before hiding, since a hidden dock's width is not read again.
    settings_.OutlinePanelWidth = outlineDock_->width();
    outlineDock_->hide();
    return;
  }
  outlineDock_->show();
  // The saved width is used, but never less than 40.
  window_.resizeDocks({outlineDock_}, {std::max(settings_.OutlinePanelWidth, 40)}, Qt::Horizontal);
}

void TDocumentNavigation::ToggleOutlinePanel() {
  // The menu item's check state is the choice when it exists; otherwise the setting is flipped.
  settings_.OutlinePanelShown = outlineItem_ ? outlineItem_->isChecked() : !settings_.OutlinePanelShown;
  ShowOutlinePanel();
  if (settings_.OutlinePanelShown && !host_.ShownDocument().file.isEmpty() && outline_->IsEmpty())
    host_.SayStatus(tr("This document has no outline."));
}

// The user's choice is left unchanged.
void TDocumentNavigation::HideOutlinePanel() { outlineDock_->hide(); }

void TDocumentNavigation::NoteOutlineWidth() {
  if (outlineDock_->isVisible()) settings_.OutlinePanelWidth = outlineDock_->width();
}

// ---- The document ----

void TDocumentNavigation::ForgetDocument() {
  searcher_->Stop();
  typingTimer_->stop();
  // Page 0 in the link cache matches no page, so the next lookup fetches links again.
  matches_.Reset(1);
  searchedText_.clear();
  findBar_->SetCanCrop(false);
  pageLinks_.SetLinks(0, {});
}

void TDocumentNavigation::SearchNewDocument() {
  if (findBar_->isVisible() && !findBar_->Text().trimmed().isEmpty()) StartSearch();
}

void TDocumentNavigation::DocumentReloaded() {
  pageLinks_.SetLinks(0, {});
  LoadOutline();
}

void TDocumentNavigation::SearchReloadedDocument(int currentPage) {
  matches_.Reset(currentPage);
  if (findBar_->isVisible() && !searchedText_.trimmed().isEmpty()) {
    StartSearch();
    // A reload searches again but does not move the view to the first match.
    stepPending_ = false;
  }
  ShowFindHighlights();
}

void TDocumentNavigation::DocumentClosed() {
  // CloseFind runs first, so the search is stopped before the matches and text are cleared.
  CloseFind();
  matches_.Reset(1);
  searchedText_.clear();
  pageLinks_.SetLinks(0, {});
  LoadOutline();
}
