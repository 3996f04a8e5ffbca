// SPDX-License-Identifier: Apache-2.0
#include "app/ThumbnailPanel.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "app/PageDrawQueue.h"

namespace {

// One worker: the thumbnails give way to the pages of the view.
constexpr int kWorkers = 1;
// The smallest thumbnail width, and how tall a page may make its thumbnail
// (a long strip would push every other page out of sight).
constexpr int kSmallestWidth = 16;
// Heights are capped at four widths. The letter page's height over width in points is the shape
// used when a page's size is unknown or zero.
constexpr double kTallestAspect = 4;
constexpr double kLetterAspect = 792.0 / 612.0;

}  // namespace

TThumbnailPanel::TThumbnailPanel(QWidget* parent)
    : QAbstractScrollArea(parent), queue_(new TPageDrawQueue(this, kCacheBytes, kWorkers)) {
  // Thumbnails are as wide as the viewport, so only vertical scrolling is needed.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::NoFocus);
  setAccessibleName(tr("Page thumbnails"));
  setAccessibleDescription(tr("A small picture of each page: clicking one goes to its page"));
  viewport()->setBackgroundRole(QPalette::Mid);
  viewport()->setAutoFillBackground(true);
  connect(queue_, &TPageDrawQueue::Drawn, this, [this](int page, QSize pixels) {
    // A picture drawn for an older width or pixel ratio is ignored. The 3-pixel margin covers the
    // frame drawn around the thumbnail.
    if (pixels != ThumbnailPixels(page)) return;
    previous_.remove(page);
    viewport()->update(ThumbnailRect(page).adjusted(-3, -3, 3, 3));
  });
}

TThumbnailPanel::~TThumbnailPanel() = default;

void TThumbnailPanel::SetDocument(const QString& path, const QString& password, const QList<QSizeF>& pageSizes) {
  previous_.clear();
  // A reload is only when the path is the same and not empty; pictures are only cached if the
  // queue had the file open.
  const bool sameFile = !path.isEmpty() && path == path_;
  if (sameFile && opened_) {
    // A new version of the file: what is in view stays until it is drawn again.
    const auto [first, last] = VisiblePages();
    // Pages beyond the new version's count are skipped. VisiblePages and ThumbnailPixels still use
    // the old layout here, so the pictures kept are the ones actually on screen.
    for (int page = first; page <= last && page <= pageSizes.size(); ++page) {
      const QImage shown = queue_->Cached(page, ThumbnailPixels(page), 0);
      if (!shown.isNull()) previous_.insert(page, shown);
    }
  }
  queue_->Close();
  opened_ = false;
  path_ = path;
  password_ = password;
  // An empty path gives no pages, so painting and RequestVisible do nothing.
  sizes_ = path.isEmpty() ? QList<QSizeF>() : pageSizes;
  requested_.clear();
  // Keeps the mark within the new page count: current page 12 in a 10-page document becomes 10.
  current_ = std::clamp(current_, 0, PageCount());
  if (!sameFile) verticalScrollBar()->setValue(0);
  Layout();
  viewport()->update();
  // Layout must come first: VisiblePages reads tops_.
  RequestVisible();
}

void TThumbnailPanel::SetCurrentPage(int page) {
  // A page outside the document, or a layout not yet made for these sizes, clears the mark.
  if (page < 1 || page > PageCount() || tops_.size() != PageCount()) page = 0;
  const int was = current_;
  current_ = page;
  // The old mark is repainted with the margin that the thick frame and the bold label reach.
  if (was >= 1 && was <= PageCount()) viewport()->update(ThumbnailRect(was).adjusted(-4, -4, 4, 4 + LabelHeight()));
  if (page == 0) return;
  // Into view: from its top when above, up to its label when below.
  QScrollBar* bar = verticalScrollBar();
  const int top = tops_[page - 1] - kMargin;
  const int bottom = tops_[page - 1] + ThumbnailSize(page).height() + LabelHeight() + kMargin;
  if (top < bar->value()) {
    bar->setValue(top);
  } else if (bottom > bar->value() + viewport()->height()) {
    // Viewport 300 high at 0, thumbnail at 500 and 200 high, label 16: top is 492 and bottom 724,
    // so the value becomes min(492, 424) = 424. For a thumbnail taller than the viewport, min
    // keeps its top in sight.
    bar->setValue(std::min(top, bottom - viewport()->height()));
  }
  viewport()->update(ThumbnailRect(page).adjusted(-4, -4, 4, 4 + LabelHeight()));
}

// The 2 is the gap between a thumbnail and its number.
int TThumbnailPanel::LabelHeight() const { return fontMetrics().height() + 2; }

QSize TThumbnailPanel::ThumbnailSize(int page) const {
  const int width = std::max(kSmallestWidth, viewport()->width() - 2 * kMargin);
  const QSizeF size = page >= 1 && page <= PageCount() ? sizes_[page - 1] : QSizeF();
  // An A4 page of 595 by 842 gives 1.415, so 283 high at width 200; a 100 by 1000 strip is capped
  // to 800.
  const double aspect = size.width() > 0 && size.height() > 0 ? size.height() / size.width() : kLetterAspect;
  return {width, std::max(1, static_cast<int>(std::lround(width * std::min(aspect, kTallestAspect))))};
}

QSize TThumbnailPanel::ThumbnailPixels(int page) const {
  const QSize size = ThumbnailSize(page);
  // At ratio 1.5, 200 by 283 becomes 300 by 425, rounded with lround.
  const qreal ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1;
  return {std::max(1, static_cast<int>(std::lround(size.width() * ratio))),
          std::max(1, static_cast<int>(std::lround(size.height() * ratio)))};
}

void TThumbnailPanel::Layout() {
  tops_.clear();
  int y = kMargin;
  for (int page = 1; page <= PageCount(); ++page) {
    tops_.append(y);
    y += ThumbnailSize(page).height() + LabelHeight() + kSpacing;
  }
  // The last spacing is dropped and the bottom margin added; the range is zero when everything
  // fits.
  contentHeight_ = PageCount() > 0 ? y - kSpacing + kMargin : 0;
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, std::max(0, contentHeight_ - viewport()->height()));
  bar->setPageStep(std::max(1, viewport()->height()));
  bar->setSingleStep(std::max(1, ThumbnailSize(1).height() / 4));
}

QRect TThumbnailPanel::ThumbnailRect(int page) const {
  if (page < 1 || page > PageCount() || tops_.size() != PageCount()) return {};
  // Content position minus the scroll value gives the viewport position.
  return {QPoint(kMargin, tops_[page - 1] - verticalScrollBar()->value()), ThumbnailSize(page)};
}

std::pair<int, int> TThumbnailPanel::VisiblePages() const {
  if (tops_.isEmpty()) return {0, -1};
  const int top = verticalScrollBar()->value(), bottom = top + viewport()->height();
  // The last thumbnail starting at or above the viewport's top, to the last starting above its bottom.
  const int first = static_cast<int>(std::upper_bound(tops_.begin(), tops_.end(), top) - tops_.begin());
  // Counts the tops above the viewport's bottom, which is the 1-based number of the last page
  // starting there.
  const int last = static_cast<int>(std::lower_bound(tops_.begin(), tops_.end(), bottom) - tops_.begin());
  return {std::max(1, first), std::max(1, last)};
}

int TThumbnailPanel::PageAt(QPoint position) const {
  const auto [first, last] = VisiblePages();
  for (int page = first; page <= last; ++page) {
    // The number under a thumbnail counts as part of it for clicks.
    const QRect place = ThumbnailRect(page).adjusted(0, 0, 0, LabelHeight());
    if (place.contains(position)) return page;
  }
  return 0;
}

void TThumbnailPanel::RequestVisible() {
  // A hidden panel does not open the file; showEvent calls this again. A failed Open leaves
  // opened_ false, so the next call tries again.
  if (!isVisible() || path_.isEmpty() || PageCount() == 0) return;
  if (!opened_) {
    opened_ = queue_->Open(path_, password_);
    if (!opened_) return;
  }
  // Pages scrolled past are not drawn any more; those in view are, the
  // current one first.
  queue_->CancelAll();
  const auto [first, last] = VisiblePages();
  queue_->SetView(first, last, 0);
  for (int page = first; page <= last; ++page) {
    bool exact = false;
    const QSize pixels = ThumbnailPixels(page);
    queue_->Cached(page, pixels, 0, &exact);
    // Only a picture of exactly this size counts; one of another size is still requested. The
    // current page gets 0, the others 1.
    if (exact) continue;
    queue_->Request(page, pixels, 0, page == current_ ? 0 : 1);
    requested_.insert(page);
  }
}

bool TThumbnailPanel::PageDrawn(int page) const {
  bool exact = false;
  // A cached picture counts only while the queue has the file open.
  return opened_ && !queue_->Cached(page, ThumbnailPixels(page), 0, &exact).isNull() && exact;
}

void TThumbnailPanel::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const auto [first, last] = VisiblePages();
  for (int page = first; page <= last; ++page) {
    const QRect place = ThumbnailRect(page);
    // Pages whose place, with frame and label, misses the repaint region are skipped.
    if (!event->rect().intersects(place.adjusted(-4, -4, 4, 4 + LabelHeight()))) continue;
    // The picture at its size, else one of another size scaled, else the
    // last version's, else the blank page.
    QImage picture = opened_ ? queue_->Cached(page, ThumbnailPixels(page), 0) : QImage();
    if (picture.isNull()) picture = previous_.value(page);
    if (picture.isNull()) {
      painter.fillRect(place, Qt::white);
    } else {
      painter.drawImage(QRectF(place), picture);
    }
    const bool current = page == current_;
    const QColor mark = palette().color(QPalette::Highlight);
    painter.setPen(current ? QPen(mark, 3) : QPen(palette().color(QPalette::Dark), 1));
    painter.setBrush(Qt::NoBrush);
    // The current page's 3-pixel frame is set further out so it does not cover the picture.
    painter.drawRect(current ? place.adjusted(-2, -2, 1, 1) : place.adjusted(-1, -1, 0, 0));
    QFont font = painter.font();
    font.setBold(current);
    painter.setFont(font);
    painter.setPen(current ? mark : palette().color(QPalette::WindowText));
    painter.drawText(QRect(place.left(), place.bottom() + 2, place.width(), LabelHeight()), Qt::AlignCenter,
                     QString::number(page));
  }
}

void TThumbnailPanel::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Layout();
  // Marking again scrolls the current page into view under the new layout.
  if (current_ > 0) SetCurrentPage(current_);
  RequestVisible();
}

void TThumbnailPanel::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  Layout();
  if (current_ > 0) SetCurrentPage(current_);
  RequestVisible();
}

void TThumbnailPanel::scrollContentsBy(int, int) {
  // The deltas are unused: ThumbnailRect reads the scroll value, so the whole viewport is
  // repainted.
  viewport()->update();
  RequestVisible();
}

void TThumbnailPanel::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  // PageAt gives 0 for a miss, so no signal is sent.
  if (const int page = PageAt(event->position().toPoint())) emit PageChosen(page);
}
