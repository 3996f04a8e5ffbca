// SPDX-License-Identifier: Apache-2.0
// The page area and the page picture in it.
#pragma once

#include <QLabel>
#include <QPoint>
#include <QPointF>
#include <QWidget>

// The area that holds the page. It clips the page bitmap, hands wheel turns to
// the window and tells it when its size changes. Where the page leaves room it
// shows the plain window gradient, never what was drawn on the window's
// background for a while (the tip of the day).
class TPageArea : public QWidget {
  Q_OBJECT
 public:
  explicit TPageArea(QWidget* parent);
 signals:
  // One turn of the wheel: delta in eighths of a degree (120 a notch); zoom
  // when Ctrl was held; at is the pointer in the area.
  void Wheel(int delta, bool zoom, QPoint at);
  void Resized();
 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

// The page bitmap at its natural size in the screen's own pixels: on a screen
// scaled by 2 a bitmap of 2000 pixels covers 1000 units of the layout and
// every pixel of it one pixel of the screen. The bitmap is centred in the
// widget where the widget is larger. While the crop tool is on the view draws
// the selection's marching-ants outline over the page as it paints; the
// bitmap itself stays clean; an outline around an area has square handles on
// its corners and edges. Mouse presses, moves (with or without a button
// held) and releases go to the window in widget units: the view's own, and
// those the strip it rides in hands on.
class TPageView : public QLabel {
  Q_OBJECT
 public:
  explicit TPageView(QWidget* parent);
  // Shows picture with ratio bitmap pixels to a unit of the layout.
  void SetPicture(const QImage& picture, qreal ratio);
  // The shown bitmap's size in layout units (rounded up).
  QSize PictureSize() const;
  // Where the bitmap's top-left pixel lies in the widget, in bitmap pixels
  // (widget units times the ratio) and in widget units.
  QPoint PictureOriginPixels() const;
  QPointF PictureOrigin() const;
  // A position in the widget as a pixel of the bitmap (not kept on it).
  QPoint ToBitmap(QPointF position) const;
  qreal Ratio() const { return ratio_; }
  // The outline between corners a and b (bitmap pixels) starting from
  // phase; off hides it.
  void SetOutline(bool on, QPoint a, QPoint b, quint8 phase);
  // Repaints the pixels an outline between a and b touches.
  void UpdateOutline(QPoint a, QPoint b);
  bool OutlineShown() const { return outlineOn_; }
  // Half the side of the square handles drawn on the outline's corners and
  // edges, in bitmap pixels: a few of the layout's units, so that they are as
  // large to the eye on a screen of any scale.
  int HandleReach() const;
  // Found text marked over the page: rectangles in bitmap pixels, those of
  // the current match in a colour of their own. Drawn in the screen's own
  // pixels as the outline is; empty lists take them away.
  void SetHighlights(const QList<QRect>& others, const QList<QRect>& current);
  const QList<QRect>& Highlights() const { return highlights_; }
  const QList<QRect>& CurrentHighlights() const { return currentHighlights_; }
  // The part of the page area the page is seen in (the area less its scroll
  // bars), in the area's coordinates: while the view lies in the page area
  // nothing of the page is painted on the rest of the area, so that no page
  // shows under or beside a bar. Empty: no limit.
  void SetRoomInArea(const QRect& room);
  // Pointer input in the view's units, said on by the signals below: from
  // the view's own mouse events, and from the strip of pages, which takes
  // the mouse over every page for the view of the current one.
  void Press(Qt::MouseButton button, QPointF position) { emit Pressed(button, position); }
  void Move(Qt::MouseButtons buttons, QPointF position) { emit Moved(buttons, position); }
  void Release(Qt::MouseButton button, QPointF position) { emit Released(button, position); }
  void Leave() { emit Left(); }
 signals:
  void Pressed(Qt::MouseButton button, QPointF position);
  void Moved(Qt::MouseButtons buttons, QPointF position);
  void Released(Qt::MouseButton button, QPointF position);
  // The pointer left the view.
  void Left();
  // The view is now on a screen of another scale than the bitmap was drawn for.
  void RatioChanged();
  // A new picture is shown (SetPicture).
  void PictureSet();
 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
 private:
  bool outlineOn_ = false;
  QPoint a_, b_;
  quint8 phase_ = 128;
  qreal ratio_ = 1;
  QList<QRect> highlights_, currentHighlights_;
  QRect roomInArea_;
};
