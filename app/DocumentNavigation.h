// SPDX-License-Identifier: Apache-2.0
// Finding, links and the outline of the open document: the find bar and the
// search behind it, the matches highlighted on the page, the link under the
// pointer and the outline panel. The controller keeps their state; the
// window that shows the pages is reached only through TNavigationHost, in
// inches on a page, so that how pages are laid out and drawn stays the
// view's own business.
#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <memory>

#include "app/FindResults.h"
#include "app/LinkHitTester.h"
#include "app/ShownDocument.h"

class QAction;
class QDockWidget;
class QEvent;
class QMainWindow;
class QTimer;
class QUrl;
class QWidget;
class TFindBar;
class TKestrel;
class TOutlinePanel;
class TTextSearcher;
struct TKestrelTarget;
struct TViewerSettings;

// What finding and following need of the window: the document shown, and
// the following.
class TNavigationHost : public TShownDocumentSource {
 public:
  // Status bar panel 0: a report (as any command's), its text as it stands,
  // and what it says when nothing is going on.
  virtual void SayStatus(const QString& text) = 0;
  virtual QString ReadyStatus() const = 0;
  virtual QString PanelStatus() const = 0;
  virtual void SetPanelStatus(const QString& text) = 0;
  // Shows page (a jump from the place shown, kept for Back) when it is not
  // the page shown.
  virtual void ShowPageOf(int page) = 0;
  // Scrolls the page shown so that a rectangle (inches on it) is in view.
  virtual void RevealInches(const QRectF& inches) = 0;
  // A jump to page with its point (x, y) in inches at the top left of the
  // view; a coordinate that is not finite keeps the view's on that axis.
  virtual void JumpToPlace(int page, double x, double y) = 0;
  // Highlights on the page shown, in inches: the other matches and the current one.
  virtual void SetMatchHighlights(const QList<QRectF>& others, const QList<QRectF>& current) = 0;
  // The page and the point on it (inches) under a position of the page view;
  // false where no drawn page is.
  virtual bool PagePointAt(QPointF position, int& page, QPointF& inches) const = 0;
  // The pointer over the page view: a hand over a link, else the arrow.
  virtual void SetLinkPointer(bool hand) = 0;
  virtual void OpenAddress(const QUrl& url) = 0;
  // The crop tool on, with the crop area around a rectangle in inches on the
  // page shown (with marginPixels more on each side, within the page).
  virtual void CropToInches(const QRectF& inches, int marginPixels) = 0;

 protected:
  ~TNavigationHost() = default;
};

class TDocumentNavigation : public QObject {
  Q_OBJECT
 public:
  // The find bar is made in barParent (the window places it); the outline
  // panel docks at the left of window. settings holds the find options and
  // the panel's state; host and settings outlive the controller.
  TDocumentNavigation(TNavigationHost& host, QMainWindow& window, TViewerSettings& settings, QWidget* barParent);
  ~TDocumentNavigation() override;

  // ---- Finding ----
  // Opens the find bar (Ctrl+F, "Find..."); a search runs on a thread of its
  // own from the current page on, with its progress in the status bar. The
  // first match found is shown; next and previous step through the matches,
  // wrapping at the ends of the document. Every match of the page shown is
  // highlighted, the current one marked. Closing the bar stops the search.
  void Find();
  void FindNext() { FindStep(false); }
  void FindPrevious() { FindStep(true); }
  void FindStep(bool backward);
  void CloseFind();
  // The current match made the crop area.
  void CropToMatch();
  // Starts a search for what the find bar holds (stops one under way).
  void StartSearch();
  // The matches of the page shown as highlights of the page view.
  void ShowFindHighlights();
  // Shows the page of the current match, scrolled so that it is in view.
  void ShowCurrentMatch();
  // The page area was resized (the find bar opened or closed): the match
  // shown stays in view.
  void PageAreaResized();
  // Stops the search (the window closes).
  void StopSearch();

  // ---- Links ----
  // The pointer over the page view: a hand and the target in the status bar
  // over a link while the crop tool is off; a left click that does not pan
  // the page (viewOffset unchanged between press and release) follows it.
  void PointerMoved(Qt::MouseButtons buttons, QPointF position);
  void PointerLeft();
  void PointerPressed(Qt::MouseButton button, QPointF position, QPoint viewOffset);
  void PointerReleased(Qt::MouseButton button, QPointF position, QPoint viewOffset);
  // Goes where a link or an outline item leads: internal targets to their
  // page and position, addresses to the desktop's opener, other targets
  // only named in the status bar.
  void FollowTarget(const TKestrelTarget& target);

  // ---- The outline panel (View > Outline) ----
  // The open document's outline into the panel, shown when the user keeps
  // it shown and the document has one.
  void LoadOutline();
  void ShowOutlinePanel();
  void ToggleOutlinePanel();
  // Hidden while the slide show runs.
  void HideOutlinePanel();
  // The menu item that shows the panel (null while there is no menu bar).
  void SetOutlineItem(QAction* item) { outlineItem_ = item; }
  // The panel's width into the settings while it is shown.
  void NoteOutlineWidth();

  // ---- The document ----
  // A new document was opened: the search, matches and links of the
  // previous one are dropped.
  void ForgetDocument();
  // The new document is searched for what the open find bar holds.
  void SearchNewDocument();
  // The document was closed: the bar closes, the panel empties.
  void DocumentClosed();
  // The file was read again: its links and outline are read anew.
  void DocumentReloaded();
  // The new version is searched again for what was searched, its matches
  // shown, and the page stays where it is (currentPage).
  void SearchReloadedDocument(int currentPage);

  // What tests and the window look at.
  TFindBar* FindBar() const { return findBar_; }
  const TFindResults& FindMatches() const { return matches_; }
  bool Searching() const;
  QDockWidget* OutlineDock() const { return outlineDock_; }
  TOutlinePanel* Outline() const { return outline_; }

 private:
  void StepToMatch(TFindResults::TStep step);
  const TKestrelLink* LinkAtPosition(QPointF position);
  void ShowLinkHover(const TKestrelLink* link);
  int LinkIndex(const TKestrelLink* link) const;

  TNavigationHost& host_;
  QMainWindow& window_;
  TViewerSettings& settings_;
  TFindBar* findBar_ = nullptr;
  std::unique_ptr<TTextSearcher> searcher_;
  TFindResults matches_;
  // A step asked for before the search had found anything: taken when the
  // first match arrives.
  bool stepPending_ = false;
  bool stepBackward_ = false;
  // What the search under way (or the last one) looks for.
  QString searchedText_;
  bool searchedWholeWords_ = false;
  bool searchedMatchAccents_ = false;
  // The bar was closed on a match: the page fitted again to the larger
  // area keeps it in view.
  bool revealMatchAfterResize_ = false;
  // Waits a moment after the last key typed before a new search starts.
  QTimer* typingTimer_ = nullptr;

  // The links of the page they were read for.
  TLinkHitTester pageLinks_;
  // The link a press with the crop tool off landed on (-1: none) and where
  // the view stood then; a release on it without panning follows it.
  int pressedLink_ = -1;
  QPoint pressedViewOffset_;
  // What the status bar says of the link under the pointer, while it does.
  QString linkStatusShown_;

  QDockWidget* outlineDock_ = nullptr;
  TOutlinePanel* outline_ = nullptr;
  QPointer<QAction> outlineItem_;
};
