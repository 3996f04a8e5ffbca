// SPDX-License-Identifier: Apache-2.0
// The thumbnails panel: every page of the document small, one under the
// other, in the screen's own pixels. Only the pages scrolled into view are
// drawn, on a worker thread of the panel's own drawing queue; a page not drawn
// yet shows a blank place of its shape at once. The current page is marked; a
// click on a page asks the window to go there.
#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QSizeF>
#include <QString>

class TPageDrawQueue;

class TThumbnailPanel : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // The bytes of pictures the panel keeps, and the room around and between
  // the thumbnails in layout units.
  static constexpr qint64 kCacheBytes = 8 * 1024 * 1024;
  static constexpr int kMargin = 8, kSpacing = 6;

  explicit TThumbnailPanel(QWidget* parent = nullptr);
  ~TThumbnailPanel() override;

  // The document to show: its file, the password it opens with and the
  // upright size of each page (any unit: only the shapes count). The file is
  // opened for drawing when the panel is first shown with it. Set again on
  // the same file (a reload), the pictures in view stay until the new ones
  // are drawn. An empty path shows nothing.
  void SetDocument(const QString& path, const QString& password, const QList<QSizeF>& pageSizes);
  // Marks page (1-based) and scrolls it into view.
  void SetCurrentPage(int page);
  int CurrentPage() const { return current_; }
  int PageCount() const { return static_cast<int>(sizes_.size()); }
  // Where page's thumbnail lies in the viewport; empty for no such page.
  QRect ThumbnailRect(int page) const;
  // The pages asked of the drawing queue since the document was set.
  const QSet<int>& RequestedPages() const { return requested_; }
  // A picture of the page is shown (drawn for this document, not a stand-in).
  bool PageDrawn(int page) const;

 signals:
  void PageChosen(int page);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // The thumbnails' places for the viewport's width, and the scroll range.
  void Layout();
  // The thumbnail's size in layout units and in device pixels.
  QSize ThumbnailSize(int page) const;
  QSize ThumbnailPixels(int page) const;
  // The pages (1-based, first and last) that the viewport shows; 0, -1 when none.
  std::pair<int, int> VisiblePages() const;
  // Asks for the pages in view that are not drawn at their size yet;
  // requests for pages scrolled away are dropped.
  void RequestVisible();
  int PageAt(QPoint position) const;
  int LabelHeight() const;

  TPageDrawQueue* queue_;
  QString path_, password_;
  bool opened_ = false;  // the queue has the file open
  QList<QSizeF> sizes_;
  QList<int> tops_;      // each thumbnail's top in content units
  int contentHeight_ = 0;
  int current_ = 0;
  QSet<int> requested_;
  // Pictures of the previous version of the file, shown until the new ones are drawn.
  QHash<int, QImage> previous_;
};
