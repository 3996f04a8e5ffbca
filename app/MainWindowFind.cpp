// Finding and following: the find bar and its search, the highlights of the
// matches on the page, the links of the page shown and the outline panel.

#include "app/MainWindow.h"

#include <QBoxLayout>
#include <QDockWidget>
#include <QEvent>
#include <QLineEdit>
#include <QStatusBar>
#include <cmath>

#include "app/CropGeometry.h"
#include "app/FindBar.h"
#include "app/OutlinePanel.h"
#include "app/TextSearcher.h"
#include "api/Kestrel.h"

namespace {

// How long typing may pause before the text typed so far is searched.
constexpr int kTypingPauseMs = 250;
// Room left around a match made the crop area, so that the outline does
// not run over its letters.
constexpr int kCropToMatchMargin = 2;

}  // namespace

// ---- The parts, made with the window ----

void TMainWindow::BuildFindAndOutline(QBoxLayout* pageLayout) {
  FindBar = new TFindBar(Background);
  FindBar->hide();
  pageLayout->addWidget(FindBar);
  Searcher = std::make_unique<TTextSearcher>();
  FindTypingTimer = new QTimer(this);
  FindTypingTimer->setSingleShot(true);
  FindTypingTimer->setInterval(kTypingPauseMs);
  connect(FindTypingTimer, &QTimer::timeout, this, &TMainWindow::StartSearch);
  connect(FindBar, &TFindBar::searchChanged, this, [this] {
    Settings.FindMatchAccents = FindBar->MatchAccents();
    Searcher->Stop();
    FindTypingTimer->start();
  });
  connect(FindBar, &TFindBar::nextRequested, this, &TMainWindow::FindNext);
  connect(FindBar, &TFindBar::previousRequested, this, &TMainWindow::FindPrevious);
  connect(FindBar, &TFindBar::cropToMatchRequested, this, &TMainWindow::CropToMatch);
  connect(FindBar, &TFindBar::closed, this, &TMainWindow::CloseFind);
  connect(Searcher.get(), &TTextSearcher::matchesFound, this, [this](int page, const QList<TSearchMatch>& matches) {
    FindMatches.Add(matches);
    if (FindStepPending) {
      FindStepPending = false;
      StepToMatch(FindStepBackward ? FindMatches.Previous() : FindMatches.Next());
      return;
    }
    if (FindMatches.Current()) FindBar->SetStatus(FindMatches.StatusText(TFindResults::TStep::Moved));
    if (page == CurrentPage) ShowFindHighlights();
  });
  connect(Searcher.get(), &TTextSearcher::progress, this, [this](int done, int count) {
    ShowStatus(QStringLiteral("Searching ... page %1 of %2").arg(done).arg(count));
  });
  connect(Searcher.get(), &TTextSearcher::finished, this, [this](int count) {
    FindStepPending = false;
    if (count == 0) {
      FindBar->SetStatus(FindMatches.StatusText(TFindResults::TStep::None));
      ShowStatus(QStringLiteral("\"%1\" is not found in the document.").arg(SearchedText));
      return;
    }
    ShowStatus(count == 1 ? QStringLiteral("1 match found.") : QStringLiteral("%1 matches found.").arg(count));
  });
  connect(Searcher.get(), &TTextSearcher::failed, this, [this](const QString& message) {
    FindStepPending = false;
    FindBar->SetStatus(message);
    ShowStatus(message);
  });

  OutlineDock = new QDockWidget(QStringLiteral("Outline"), this);
  OutlineDock->setObjectName(QStringLiteral("OutlineDock"));
  OutlineDock->setFeatures(QDockWidget::DockWidgetClosable);
  OutlineDock->setAllowedAreas(Qt::LeftDockWidgetArea);
  Outline = new TOutlinePanel(OutlineDock);
  OutlineDock->setWidget(Outline);
  addDockWidget(Qt::LeftDockWidgetArea, OutlineDock);
  OutlineDock->hide();
  // Its close button is the View menu's item turned off.
  OutlineDock->installEventFilter(this);
  connect(Outline, &TOutlinePanel::targetChosen, this, &TMainWindow::FollowTarget);

  // Links: a hand and the target in the status bar while the pointer is over
  // one, and a click that does not pan the page follows it.
  connect(PageView, &TPageView::Moved, this, [this](Qt::MouseButtons buttons, QPointF position) {
    if (!(buttons & Qt::LeftButton)) HoverOverPage(position);
  });
  connect(PageView, &TPageView::Left, this, [this] { ShowLinkHover(nullptr); });
  connect(PageView, &TPageView::Pressed, this, [this](Qt::MouseButton button, QPointF position) {
    const TKestrelLink* link = button == Qt::LeftButton ? LinkAtPosition(position) : nullptr;
    PressedLink = link ? int(link - PageLinks.Links().data()) : -1;
    PressedPagePosition = PageView->pos();
  });
  connect(PageView, &TPageView::Released, this, [this](Qt::MouseButton button, QPointF position) {
    const int pressed = PressedLink;
    PressedLink = -1;
    if (button != Qt::LeftButton || pressed < 0 || PageView->pos() != PressedPagePosition) return;
    const TKestrelLink* link = LinkAtPosition(position);
    if (link && int(link - PageLinks.Links().data()) == pressed) FollowTarget(TKestrelTarget(link->Target));
  });
}

// ---- Finding ----

void TMainWindow::Find() {
  if (DocumentBasePath.isEmpty() || SlideShowActive) return;
  FindBar->Open();
  // Opened again on the text it kept: its matches come back.
  if (!FindBar->Text().trimmed().isEmpty() && !Searcher->IsRunning() && FindMatches.Count() == 0) StartSearch();
  ShowFindHighlights();
}

void TMainWindow::StartSearch() {
  FindTypingTimer->stop();
  Searcher->Stop();
  FindStepPending = false;
  const int fromPage = std::max(CurrentPage, 1);
  FindMatches.Reset(fromPage);
  FindBar->SetCanCrop(false);
  SearchedText = FindBar->Text();
  SearchedWholeWords = FindBar->WholeWords();
  SearchedMatchAccents = FindBar->MatchAccents();
  ShowFindHighlights();
  if (DocumentBasePath.isEmpty() || SearchedText.trimmed().isEmpty()) {
    SearchedText.clear();
    FindBar->SetStatus(QString());
    ShowStatus(kReady);
    return;
  }
  // The first match found is shown as soon as it is found.
  FindStepPending = true;
  FindStepBackward = false;
  FindBar->SetStatus(QStringLiteral("Searching ..."));
  ShowStatus(QStringLiteral("Searching ..."));
  Searcher->Start(DocumentFileName, DocumentPassword, SearchedText, SearchedWholeWords, fromPage,
                  SearchedMatchAccents);
}

void TMainWindow::FindStep(bool backward) {
  if (DocumentBasePath.isEmpty() || SlideShowActive) return;
  if (!FindBar->isVisible()) FindBar->Open();
  // Text typed since the last search is searched first; its first match is
  // the step.
  if (FindTypingTimer->isActive() || FindBar->Text() != SearchedText || FindBar->WholeWords() != SearchedWholeWords ||
      FindBar->MatchAccents() != SearchedMatchAccents ||
      (FindMatches.Count() == 0 && !Searcher->IsRunning() && !SearchedText.trimmed().isEmpty())) {
    StartSearch();
    FindStepBackward = backward;
    return;
  }
  if (FindMatches.Count() == 0) {
    if (Searcher->IsRunning()) {
      FindStepPending = true;
      FindStepBackward = backward;
    }
    return;
  }
  StepToMatch(backward ? FindMatches.Previous() : FindMatches.Next());
}

void TMainWindow::FindNext() { FindStep(false); }

void TMainWindow::FindPrevious() { FindStep(true); }

void TMainWindow::StepToMatch(TFindResults::TStep step) {
  const QString status = FindMatches.StatusText(step);
  FindBar->SetStatus(status);
  ShowCurrentMatch();
  // Going past an end of the document is said where the user looks.
  if (step == TFindResults::TStep::WrappedToStart || step == TFindResults::TStep::WrappedToEnd) ShowStatus(status);
}

void TMainWindow::ShowCurrentMatch() {
  const TSearchMatch* match = FindMatches.Current();
  if (!match || DocumentBasePath.isEmpty()) return;
  const TSearchMatch shown = *match;
  if (shown.Page != CurrentPage && shown.Page >= 1 && shown.Page <= PageCount) {
    NoteJump();
    CurrentPage = shown.Page;
    RenderCurrentPage();
  }
  ShowFindHighlights();
  ScrollIntoView(InchesToShownPixels(shown.Box));
  FindBar->SetCanCrop(true);
}

void TMainWindow::CloseFind() {
  const bool searching = Searcher->IsRunning();
  FindTypingTimer->stop();
  Searcher->Stop();
  FindStepPending = false;
  if (FindBar->isVisible()) {
    FindBar->Field()->clearFocus();
    FindBar->hide();
  }
  ShowFindHighlights();
  // The page area grows back and the page is fitted again: the match stays in view.
  RevealMatchAfterResize = FindMatches.Current() != nullptr;
  if (searching) ShowStatus(kReady);
}

void TMainWindow::CropToMatch() {
  const TSearchMatch* match = FindMatches.Current();
  if (!match || DocumentBasePath.isEmpty() || Picture.isNull()) return;
  ShowCurrentMatch();
  const QRect area = InchesToShownPixels(FindMatches.Current()->Box)
                         .adjusted(-kCropToMatchMargin, -kCropToMatchMargin, kCropToMatchMargin, kCropToMatchMargin)
                         .intersected(Picture.rect());
  if (area.isEmpty()) return;
  if (CropToolTag != 1) {
    CropButton->setChecked(true);
    OnCropButton();
  }
  InvalidateSelectionOutline();
  SelX1 = area.left();
  SelY1 = area.top();
  SelX2 = area.right() + 1;
  SelY2 = area.bottom() + 1;
  ShowSelectionOutline();
  ShowStatus(QStringLiteral("The match is the crop area."));
}

void TMainWindow::ShowFindHighlights() {
  QList<QRect> others, current;
  if (FindBar && FindBar->isVisible() && !Picture.isNull() && !DocumentBasePath.isEmpty()) {
    const TSearchMatch* now = FindMatches.Current();
    for (const TSearchMatch& m : FindMatches.OnPage(CurrentPage)) {
      const bool isCurrent = now && now->Page == m.Page && now->Box == m.Box;
      const QList<QRectF> parts = m.Parts.isEmpty() ? QList<QRectF>{m.Box} : m.Parts;
      for (const QRectF& part : parts) (isCurrent ? current : others) << InchesToShownPixels(part);
    }
  }
  PageView->SetHighlights(others, current);
}

QRect TMainWindow::InchesToShownPixels(const QRectF& inches) const {
  const double d = DisplayDpi;
  const QRect pixels = QRectF(inches.x() * d, inches.y() * d, inches.width() * d, inches.height() * d).toAlignedRect();
  if (ViewQuarterTurns == 0) return pixels;
  // Turned as the view is: the way back of a turn the other way.
  const QSize turned = ViewQuarterTurns % 2 ? viewUnturnedSize_.transposed() : viewUnturnedSize_;
  return CropGeometry::ToUnturned(pixels, 4 - ViewQuarterTurns, turned);
}

QPointF TMainWindow::ShownPixelToInches(QPoint pixel) const {
  if (ViewQuarterTurns != 0)
    pixel = CropGeometry::ToUnturned(QRect(pixel, QSize(1, 1)), ViewQuarterTurns, viewUnturnedSize_).topLeft();
  const double d = DisplayDpi > 0 ? DisplayDpi : 96;
  return {(pixel.x() + 0.5) / d, (pixel.y() + 0.5) / d};
}

void TMainWindow::ScrollIntoView(const QRect& pixels) {
  if (!PageArea || SlideShowActive || pixels.isEmpty()) return;
  const qreal ratio = PixelRatio();
  const QRect page = ShownPageRect();
  const QRectF shown(QPointF(page.topLeft()) + QPointF(pixels.topLeft()) / ratio, QSizeF(pixels.size()) / ratio);
  const QSize room = PageRoom();
  int left = page.x(), top = page.y();
  // Out of view on an axis: brought to a third of the height, the middle of the width.
  if (shown.top() < 0 || shown.bottom() > room.height()) top = page.y() + int(std::lround(room.height() / 3.0 - shown.top()));
  if (shown.left() < 0 || shown.right() > room.width())
    left = page.x() + int(std::lround(room.width() / 2.0 - shown.center().x()));
  if (left != page.x() || top != page.y()) PlacePage(left, top);
}

// ---- Links ----

const TKestrelLink* TMainWindow::LinkAtPosition(QPointF position) {
  if (CropToolTag == 1 || DocumentBasePath.isEmpty() || Picture.isNull() || SlideShowActive) return nullptr;
  if (PageLinks.Page() != CurrentPage) {
    std::vector<TKestrelLink> links;
    PdfApi->ChooseUnits(TKestrel::kUnitInches);
    PdfApi->ChooseOriginCorner(TKestrel::kCornerTopLeft);
    PdfApi->GetPageLinks(CurrentPage, links);
    PageLinks.SetLinks(CurrentPage, std::move(links));
  }
  if (PageLinks.Links().empty()) return nullptr;
  const QPoint pixel = PageView->ToBitmap(position);
  if (!Picture.rect().contains(pixel)) return nullptr;
  return PageLinks.LinkAt(ShownPixelToInches(pixel));
}

void TMainWindow::HoverOverPage(QPointF position) { ShowLinkHover(LinkAtPosition(position)); }

void TMainWindow::ShowLinkHover(const TKestrelLink* link) {
  if (link) {
    PageView->setCursor(Qt::PointingHandCursor);
    LinkStatusShown = TLinkHitTester::StatusText(*link);
    if (StatusPanel[0]->text() != LinkStatusShown) StatusPanel[0]->setText(LinkStatusShown);
    return;
  }
  PageView->unsetCursor();
  if (!LinkStatusShown.isEmpty() && StatusPanel[0]->text() == LinkStatusShown) StatusPanel[0]->setText(kReady);
  LinkStatusShown.clear();
}

void TMainWindow::FollowTarget(const TKestrelTarget& target) {
  if (DocumentBasePath.isEmpty()) return;
  TKestrelLink described;
  described.Target = target;
  switch (TLinkHitTester::ActionFor(described)) {
    case TLinkHitTester::TAction::GoToPage: {
      if (target.Page < 1 || target.Page > PageCount) {
        ShowStatus(QStringLiteral("The link leads to page %1, which the document does not have.").arg(target.Page));
        return;
      }
      NoteJump();
      if (target.Page != CurrentPage) {
        CurrentPage = target.Page;
        RenderCurrentPage();
      }
      // The target's point at the top left of the page area, where it gives one.
      const bool hasX = std::isfinite(target.X), hasY = std::isfinite(target.Y);
      if (!hasX && !hasY) return;
      const QRect at = InchesToShownPixels(QRectF(hasX ? target.X : 0, hasY ? target.Y : 0, 0, 0));
      const QRect page = ShownPageRect();
      const qreal ratio = PixelRatio();
      PlacePage(hasX ? -int(std::lround(at.x() / ratio)) : page.x(), hasY ? -int(std::lround(at.y() / ratio)) : page.y());
      return;
    }
    case TLinkHitTester::TAction::OpenAddress: {
      const QString address = QString::fromStdU16String(target.Text);
      ShowStatus(QStringLiteral("Opening %1 ...").arg(address));
      OpenWithDesktop(QUrl(address, QUrl::TolerantMode));
      return;
    }
    case TLinkHitTester::TAction::ShowOnly:
      if (target.Kind == TKestrelTarget::kUri) {
        ShowStatus(QStringLiteral("%1 is not opened: only web and mail addresses are.")
                       .arg(QString::fromStdU16String(target.Text)));
      } else {
        ShowStatus(TLinkHitTester::StatusText(described));
      }
      return;
    case TLinkHitTester::TAction::None: return;
  }
}

// ---- The outline panel ----

void TMainWindow::LoadOutline() {
  std::vector<TKestrelOutlineItem> items;
  if (!DocumentBasePath.isEmpty()) {
    PdfApi->ChooseUnits(TKestrel::kUnitInches);
    PdfApi->ChooseOriginCorner(TKestrel::kCornerTopLeft);
    PdfApi->GetOutlineItems(items);
  }
  Outline->SetItems(items);
  ShowOutlinePanel();
}

void TMainWindow::ShowOutlinePanel() {
  if (OutlineItem) OutlineItem->setChecked(Settings.OutlinePanelShown);
  const bool show = Settings.OutlinePanelShown && !Outline->IsEmpty() && !DocumentBasePath.isEmpty() && !SlideShowActive;
  if (show == OutlineDock->isVisible()) return;
  if (!show) {
    Settings.OutlinePanelWidth = OutlineDock->width();
    OutlineDock->hide();
    return;
  }
  OutlineDock->show();
  resizeDocks({OutlineDock}, {std::max(Settings.OutlinePanelWidth, 40)}, Qt::Horizontal);
}

void TMainWindow::ToggleOutlinePanel() {
  Settings.OutlinePanelShown = OutlineItem ? OutlineItem->isChecked() : !Settings.OutlinePanelShown;
  ShowOutlinePanel();
  if (Settings.OutlinePanelShown && !DocumentBasePath.isEmpty() && Outline->IsEmpty())
    ShowStatus(QStringLiteral("This document has no outline."));
}

void TMainWindow::NoteOutlineDockClosing(QObject* watched, QEvent* event) {
  if (watched != OutlineDock || event->type() != QEvent::Close || !OutlineDock->isVisible()) return;
  Settings.OutlinePanelWidth = OutlineDock->width();
  Settings.OutlinePanelShown = false;
  if (OutlineItem) OutlineItem->setChecked(false);
}
