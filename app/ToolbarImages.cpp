// SPDX-License-Identifier: Apache-2.0
#include "app/ToolbarImages.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <cmath>

namespace {

constexpr int kSize = 24;
const QColor kInk(0x44, 0x4A, 0x55);
const QColor kAccent(0x2F, 0x6F, 0xC8);

void Polygon(QPainter& p, std::initializer_list<QPointF> points, const QPen& pen, const QColor& fill) {
  p.setPen(pen);
  p.setBrush(fill);
  p.drawPolygon(QPolygonF(QList<QPointF>(points)));
}

// A sheet of paper with a folded corner.
void Sheet(QPainter& p, const QRectF& r) {
  const qreal fold = r.width() * 0.3;
  QPainterPath path;
  path.moveTo(r.topLeft());
  path.lineTo(r.right() - fold, r.top());
  path.lineTo(r.right(), r.top() + fold);
  path.lineTo(r.bottomRight());
  path.lineTo(r.bottomLeft());
  path.closeSubpath();
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(Qt::white);
  p.drawPath(path);
  p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
  p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

void Arrow(QPainter& p, QPointF from, QPointF to) {
  p.setPen(QPen(kAccent, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(from, to);
  const double angle = std::atan2(to.y() - from.y(), to.x() - from.x());
  for (double side : {2.5, -2.5}) {
    p.drawLine(to, to - QPointF(std::cos(angle + side) * -4.0, std::sin(angle + side) * -4.0));
  }
}

void Magnifier(QPainter& p, bool plus) {
  p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(14.5, 14.5), QPointF(21, 21));
  p.setPen(QPen(kInk, 1.6));
  p.setBrush(QColor(0xE8, 0xF1, 0xFC));
  p.drawEllipse(QPointF(10, 10), 7, 7);
  p.setPen(QPen(kAccent, 2.0, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(6.5, 10), QPointF(13.5, 10));
  if (plus) p.drawLine(QPointF(10, 6.5), QPointF(10, 13.5));
}

void TurnArrow(QPainter& p, bool clockwise) {
  const QRectF circle(4, 4, 16, 16);
  p.setPen(QPen(kAccent, 2.0, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // An arc of 270 degrees that opens at the top; the head sits at its end.
  p.drawArc(circle, clockwise ? 60 * 16 : 120 * 16, clockwise ? 270 * 16 : -270 * 16);
  const QPointF head = clockwise ? QPointF(16, 5.1) : QPointF(8, 5.1);
  const qreal dir = clockwise ? 1 : -1;
  Polygon(p, {head + QPointF(dir * 3.5, 0), head + QPointF(-dir * 2.0, -3.5), head + QPointF(-dir * 2.0, 3.5)},
          Qt::NoPen, kAccent);
}

void Envelope(QPainter& p, const QColor& paper) {
  const QRectF r(2.5, 6.5, 19, 12);
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(paper);
  p.drawRect(r);
  p.drawLine(r.topLeft(), QPointF(12, 13.5));
  p.drawLine(QPointF(12, 13.5), r.topRight());
}

void Tile(QPainter& p, const QColor& back, const QColor& fore, const QString& text) {
  p.setPen(Qt::NoPen);
  p.setBrush(back);
  p.drawRoundedRect(QRectF(2, 2, 20, 20), 3, 3);
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(text.size() > 1 ? 10 : 13);
  p.setFont(font);
  p.setPen(fore);
  p.drawText(QRectF(2, 2, 20, 20), Qt::AlignCenter, text);
}

void Diskette(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(kAccent);
  p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 1.5, 1.5);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(7, 3.5, 10, 6));  // the label
  p.setBrush(QColor(0xD5, 0xDA, 0xE2));
  p.drawRect(QRectF(6.5, 13.5, 11, 7));  // the shutter
}

void Gear(QPainter& p) {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.translate(12, 12);
  for (int i = 0; i < 8; ++i) {
    p.drawRect(QRectF(-1.8, -10, 3.6, 5));
    p.rotate(45);
  }
  p.drawEllipse(QPointF(0, 0), 7, 7);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(0, 0), 3, 3);
  p.restore();
}

// Draws the picture for index; false when the index has none of its own.
bool Paint(QPainter& p, int index) {
  switch (index) {
    case 0:  // Open: a folder with its flap lifted
      Polygon(p, {{2.5, 6}, {9, 6}, {11, 8}, {19.5, 8}, {19.5, 19.5}, {2.5, 19.5}}, QPen(kInk, 1.2),
              QColor(0xE8, 0xB8, 0x4A));
      Polygon(p, {{5.5, 11}, {22, 11}, {19.5, 19.5}, {2.5, 19.5}}, QPen(kInk, 1.2), QColor(0xF6, 0xD3, 0x77));
      return true;
    case 2:  // Document Properties: an "i" in a circle
      p.setPen(QPen(kInk, 1.2));
      p.setBrush(QColor(0xE8, 0xF1, 0xFC));
      p.drawEllipse(QPointF(12, 12), 9, 9);
      p.setPen(Qt::NoPen);
      p.setBrush(kAccent);
      p.drawEllipse(QPointF(12, 7.5), 1.5, 1.5);
      p.drawRoundedRect(QRectF(10.7, 10, 2.6, 7.5), 1, 1);
      return true;
    case 3:  // First Page: a bar and a head pointing at it
    case 6:  // Last Page
      p.setPen(Qt::NoPen);
      p.setBrush(kAccent);
      if (index == 3) {
        p.drawRect(QRectF(5, 5, 2.5, 14));
        Polygon(p, {{8.5, 12}, {18.5, 5}, {18.5, 19}}, Qt::NoPen, kAccent);
      } else {
        p.drawRect(QRectF(16.5, 5, 2.5, 14));
        Polygon(p, {{15.5, 12}, {5.5, 5}, {5.5, 19}}, Qt::NoPen, kAccent);
      }
      return true;
    case 4:  // Previous Page
      Arrow(p, QPointF(19, 12), QPointF(5, 12));
      return true;
    case 5:  // Next Page
      Arrow(p, QPointF(5, 12), QPointF(19, 12));
      return true;
    case 11:  // Save: a diskette
    case 34:  // Quick Save: the diskette with a spark in its corner
      Diskette(p);
      if (index == 34) {
        Polygon(p, {{19, 9}, {13.5, 17}, {17, 17}, {15, 23}, {22, 14}, {18, 14}}, QPen(QColor(0x7A, 0x55, 0x00), 0.8),
                QColor(0xFF, 0xC8, 0x20));
      }
      return true;
    case 24:  // Close: a cross in a red disc
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xC8, 0x3A, 0x32));
      p.drawEllipse(QPointF(12, 12), 9, 9);
      p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(8.5, 8.5), QPointF(15.5, 15.5));
      p.drawLine(QPointF(15.5, 8.5), QPointF(8.5, 15.5));
      return true;
    case 1:  // Print: a printer with a sheet in it
      Sheet(p, QRectF(7, 2.5, 10, 8));
      p.setPen(QPen(kInk, 1.2));
      p.setBrush(QColor(0xD5, 0xDA, 0xE2));
      p.drawRoundedRect(QRectF(2.5, 9.5, 19, 8), 2, 2);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(6.5, 14.5, 11, 7));
      return true;
    case 7: {  // the crop tool: a dashed selection with handles
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(kInk, 1.4, Qt::DashLine));
      p.drawRect(QRectF(4.5, 4.5, 15, 15));
      p.setPen(Qt::NoPen);
      p.setBrush(kAccent);
      for (QPointF c : {QPointF(4.5, 4.5), QPointF(19.5, 4.5), QPointF(4.5, 19.5), QPointF(19.5, 19.5)}) {
        p.drawRect(QRectF(c - QPointF(2, 2), QSizeF(4, 4)));
      }
      return true;
    }
    case 8:  // Copy as text
    case 9:  // Copy as image
      Sheet(p, QRectF(3, 2.5, 12, 15));
      Sheet(p, QRectF(9, 6.5, 12, 15));
      if (index == 8) {
        p.setPen(QPen(kAccent, 1.2));
        for (int y = 11; y <= 19; y += 2) p.drawLine(QPointF(11.5, y), QPointF(y == 19 ? 16 : 18.5, y));
      } else {
        Polygon(p, {{10.5, 20}, {14, 14.5}, {16.5, 17.5}, {18, 16}, {20, 20}}, Qt::NoPen, QColor(0x3C, 0x9A, 0x4A));
        p.setBrush(QColor(0xF2, 0xB1, 0x1E));
        p.drawEllipse(QPointF(17.5, 11.5), 1.6, 1.6);
      }
      return true;
    case 10:  // Copy as image and adjust size
      Sheet(p, QRectF(2.5, 2.5, 13, 16));
      Arrow(p, QPointF(11, 13), QPointF(21, 21));
      return true;
    case 12:
    case 13:
      Magnifier(p, index == 12);
      return true;
    case 14:
    case 15:
      TurnArrow(p, index == 15);
      return true;
    case 16: {  // Actual Size
      Sheet(p, QRectF(4, 2.5, 16, 19));
      QFont font = p.font();
      font.setBold(true);
      font.setPixelSize(8);
      p.setFont(font);
      p.setPen(kAccent);
      p.drawText(QRectF(4, 8, 16, 10), Qt::AlignCenter, QStringLiteral("1:1"));
      return true;
    }
    case 17:  // Fit Page: arrows to the top and bottom edges
      Sheet(p, QRectF(6, 2.5, 12, 19));
      Arrow(p, QPointF(12, 12), QPointF(12, 4.5));
      Arrow(p, QPointF(12, 12), QPointF(12, 19.5));
      return true;
    case 18:  // Fit Width: arrows to the left and right edges
      Sheet(p, QRectF(2.5, 4, 19, 16));
      Arrow(p, QPointF(12, 13), QPointF(4.5, 13));
      Arrow(p, QPointF(12, 13), QPointF(19.5, 13));
      return true;
    case 19:
      Envelope(p, QColor(0xFF, 0xF1, 0xB8));
      return true;
    case 20:
      Envelope(p, QColor(0xD6, 0xE6, 0xFA));
      return true;
    case 33:
      Envelope(p, Qt::white);
      return true;
    case 21:
      Gear(p);
      return true;
    case 25: Tile(p, QColor(0x2B, 0x57, 0x9A), Qt::white, QStringLiteral("W")); return true;
    case 26: Tile(p, QColor(0x21, 0x73, 0x46), Qt::white, QStringLiteral("X")); return true;
    case 27: Tile(p, QColor(0xD2, 0x47, 0x26), Qt::white, QStringLiteral("P")); return true;
    case 28: Tile(p, QColor(0x39, 0x55, 0xA3), Qt::white, QStringLiteral("V")); return true;
    case 29: Tile(p, QColor(0x07, 0x75, 0x68), Qt::white, QStringLiteral("Pb")); return true;
    case 30: Tile(p, QColor(0x00, 0x1E, 0x36), QColor(0x31, 0xA8, 0xFF), QStringLiteral("Ps")); return true;
    case 31: Tile(p, QColor(0x33, 0x00, 0x00), QColor(0xFF, 0x9A, 0x00), QStringLiteral("Ai")); return true;
    case 32: Tile(p, QColor(0x3F, 0xAE, 0x2A), Qt::white, QStringLiteral("C")); return true;
    default:
      return false;
  }
}

}  // namespace

bool ToolbarImageExists(int index) { return index >= 0 && index < kToolbarImageCount && index != 22 && index != 23; }

bool ToolbarImageHasText(int index) { return index == 16 || (index >= 25 && index <= 32); }

QImage ToolbarPicture(int index) {
  // Drawn at twice the size so that it stays sharp on dense screens.
  QImage picture(kSize * 2, kSize * 2, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(2, 2);
  const bool drawn = Paint(p, index);
  p.end();
  if (!drawn) return {};
  picture.setDevicePixelRatio(2);
  return picture;
}

QIcon ToolbarImage(int index) { return IconOf(ToolbarPicture(index)); }

QIcon IconOf(const QImage& picture) { return picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)); }

namespace {

// The image-list indices in the order the pictures are taken: those with
// text first. The start-up work's thread takes them while the window is being
// made, and the first text it draws sets up the toolkit's font database, which
// the window's status bar needs next.
const std::vector<int>& DrawingOrder() {
  static const std::vector<int> order = [] {
    std::vector<int> indices;
    for (bool text : {true, false}) {
      for (int index = 0; index < kToolbarImageCount; ++index) {
        if (ToolbarImageHasText(index) == text) indices.push_back(index);
      }
    }
    return indices;
  }();
  return order;
}

}  // namespace

TToolbarPictures::TToolbarPictures(std::function<void()> waitForFonts)
    : waitForFonts_(std::move(waitForFonts)), pictures_(kToolbarImageCount) {
  DrawingOrder();  // made here, before another thread can ask for it
}

void TToolbarPictures::Help() { DrawUntaken(false); }

void TToolbarPictures::DrawUntaken(bool waitForFonts) {
  const std::vector<int>& order = DrawingOrder();
  bool fontsReady = !waitForFonts || !waitForFonts_;
  for (int taken; (taken = nextTaken_.fetch_add(1)) < static_cast<int>(order.size());) {
    const int index = order[taken];
    if (!fontsReady && ToolbarImageHasText(index)) {
      waitForFonts_();
      fontsReady = true;
    }
    QImage picture;
    try {
      picture = ToolbarPicture(index);
    } catch (...) {
      // Left null: Icon draws it again on the window's thread.
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    pictures_[index] = std::move(picture);
    if (++drawn_ == static_cast<int>(order.size())) allDrawn_.notify_all();
  }
}

QIcon TToolbarPictures::Icon(int index) {
  DrawUntaken(true);
  std::unique_lock<std::mutex> lock(mutex_);
  allDrawn_.wait(lock, [this] { return drawn_ == static_cast<int>(DrawingOrder().size()); });
  if (index < 0 || index >= kToolbarImageCount) return {};
  return pictures_[index].isNull() ? ToolbarImage(index) : IconOf(pictures_[index]);
}
