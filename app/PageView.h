// The page area and the page picture in it.
#pragma once

#include <QLabel>
#include <QPoint>
#include <QWidget>

// The area that holds the page. It clips the page bitmap, hands wheel turns to
// the window and tells it when its size changes.
class TPageArea : public QWidget {
  Q_OBJECT
 public:
  explicit TPageArea(QWidget* parent);
 signals:
  void Wheel(int delta);
  void Resized();
 protected:
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

// The page bitmap at its natural size. While the crop tool is on it draws the
// selection's marching-ants outline over the page as it paints; the bitmap
// itself stays clean. Mouse presses, moves and releases go to the window.
class TPageView : public QLabel {
  Q_OBJECT
 public:
  explicit TPageView(QWidget* parent);
  // The outline between corners a and b starting from phase; off hides it.
  void SetOutline(bool on, QPoint a, QPoint b, quint8 phase);
  // Repaints the pixels an outline between a and b touches.
  void UpdateOutline(QPoint a, QPoint b);
  bool OutlineShown() const { return outlineOn_; }
 signals:
  void Pressed(Qt::MouseButton button, QPoint position);
  void Moved(Qt::MouseButtons buttons, QPoint position);
  void Released(Qt::MouseButton button, QPoint position);
 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
 private:
  bool outlineOn_ = false;
  QPoint a_, b_;
  quint8 phase_ = 128;
};
