// SPDX-License-Identifier: Apache-2.0
#include "app/CropGeometry.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/ViewGeometry.h"

namespace CropGeometry {

// Width and height are distances, not pixel counts, so the right edge is x + width, as the other
// functions here take it. For a = (5, 2) and b = (3, 7) the result is x 3, y 2, width 2, height 5.
QRect NormalizeRect(QPoint a, QPoint b) {
  return QRect(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
}

// The upper bound never drops below 0, so an empty bitmap gives (0, 0) and std::clamp always gets
// low <= high.
QPoint MouseToBitmap(QPoint mouse, QSize bitmap) {
  return {std::clamp(mouse.x(), 0, std::max(0, bitmap.width() - 1)),
          std::clamp(mouse.y(), 0, std::max(0, bitmap.height() - 1))};
}

quint8 NextAntsPattern(quint8 pattern) {
  // The cast drops the bit shifted out of 128, so the pattern walks 1, 2, 4, ..., 128 and back to
  // 1. Of those eight steps, three (32, 64 and 128) are white.
  const quint8 shifted = static_cast<quint8>(pattern << 1);
  return shifted == 0 ? 1 : shifted;
}

bool AntsWhite(quint8 pattern) { return (pattern & 0xE0) != 0; }

quint8 NextAntsPhase(quint8 phase) {
  // Shifting by two from 128 gives 32, 8, 2 and then 0, which restarts at 128. Each tick starts
  // the eight-step cycle two steps further on.
  const quint8 shifted = static_cast<quint8>(phase >> 2);
  return shifted == 0 ? 128 : shifted;
}

std::vector<TAntsRun> AntsOutline(QPoint a, QPoint b, quint8 phase) {
  std::vector<TAntsRun> runs;
  quint8 pattern = phase;
  const QPoint corners[5] = {a, QPoint(b.x(), a.y()), b, QPoint(a.x(), b.y()), a};
  for (int edge = 0; edge < 4; ++edge) {
    const QPoint from = corners[edge];
    const QPoint to = corners[edge + 1];
    const int dx = to.x() > from.x() ? 1 : to.x() < from.x() ? -1 : 0;
    const int dy = to.y() > from.y() ? 1 : to.y() < from.y() ? -1 : 0;
    // Edges are horizontal or vertical, so the larger difference is the edge length. A degenerate
    // edge has 0 steps and adds no pixels. The pattern, declared outside the loop, runs on from
    // edge to edge.
    const int steps = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
    QPoint runStart = from;
    int runLength = 0;
    bool runWhite = false;
    auto flush = [&] {
      if (runLength == 0) return;
      // A run walking left or up ends before its start, hence the min and max. QRect from two
      // corners is inclusive, so n pixels along x give width n and height 1.
      const QPoint last = runStart + QPoint(dx, dy) * (runLength - 1);
      runs.push_back({QRect(QPoint(std::min(runStart.x(), last.x()), std::min(runStart.y(), last.y())),
                            QPoint(std::max(runStart.x(), last.x()), std::max(runStart.y(), last.y()))),
                      runWhite});
    };
    for (int i = 0; i < steps; ++i) {
      pattern = NextAntsPattern(pattern);
      const bool white = AntsWhite(pattern);
      if (runLength > 0 && white == runWhite) {
        ++runLength;
        continue;
      }
      flush();
      runStart = from + QPoint(dx, dy) * i;
      runLength = 1;
      runWhite = white;
    }
    flush();
  }
  return runs;
}

std::vector<QRect> OutlineRing(QPoint a, QPoint b) {
  const QRect r = NormalizeRect(a, b);
  // The outline lies on the rectangle's border pixels, right and bottom included.
  const int l = r.x(), t = r.y(), w = r.width() + 1, h = r.height() + 1;
  // w and h add one because NormalizeRect gives distances. Each band is three pixels thick and
  // centred on the border line. For a = b = (10, 10), all four bands are QRect(9, 9, 3, 3).
  return {QRect(l - 1, t - 1, w + 2, 3), QRect(l - 1, t + h - 2, w + 2, 3), QRect(l - 1, t - 1, 3, h + 2),
          QRect(l + w - 2, t - 1, 3, h + 2)};
}

std::optional<int> PanStep(int mouse, int imageOffset, int panStart, int panMin) {
  // The sum is taken in 64 bits so large offsets cannot overflow. For mouse 50, offset -100 and
  // start 80 the offset is -130. It is taken with panMin -200 and refused with panMin -130,
  // because both bounds are strict.
  const qint64 next = static_cast<qint64>(mouse) + imageOffset - panStart;
  if (next < 0 && next > panMin) return static_cast<int>(next);
  return std::nullopt;
}

QRect ScaledRect(const QRect& selection, double s) {
  using ViewGeometry::RoundEven;
  return QRect(RoundEven(selection.x() * s), RoundEven(selection.y() * s), RoundEven(selection.width() * s),
               RoundEven(selection.height() * s));
}

QRect CropCut(const QRect& selection, double s, QSize bitmap) {
  const QRect whole(QPoint(0, 0), bitmap);
  // A click (width or height 0) takes the whole bitmap. An area wholly off the bitmap intersects
  // to an empty rectangle, which callers report as nothing inside.
  if (selection.width() == 0 || selection.height() == 0) return whole;
  return ScaledRect(selection, s).intersected(whole);
}

QRect ToUnturned(const QRect& turned, int quarterTurns, QSize unturned) {
  const int W = unturned.width(), H = unturned.height();
  const int l = turned.x(), t = turned.y(), w = turned.width(), h = turned.height();
  // Turns are brought into 0..3 first, negatives included, so -1 becomes 3.
  switch (((quarterTurns % 4) + 4) % 4) {
    case 1:  // turned (X, Y) came from (W - 1 - Y, X)
      // For W = 100 and turned (10, 20, 5, 8), x starts at 100 - 20 - 8 = 72 with width 8 and y at
      // 10 with height 5, so the sides swap.
      return QRect(W - t - h, l, h, w);
    case 2:
      return QRect(W - l - w, H - t - h, w, h);
    case 3:  // turned (X, Y) came from (Y, H - 1 - X)
      return QRect(t, H - l - w, h, w);
    default:
      return turned;
  }
}

QRect ToTurned(const QRect& rect, int quarterTurns, QSize unturned) {
  const int q = ((quarterTurns % 4) + 4) % 4;
  // Turning 4 - q more quarter turns undoes q. The size passed is that of the turned view, which
  // is transposed for an odd q.
  return ToUnturned(rect, 4 - q, q % 2 ? unturned.transposed() : unturned);
}

// Counter-clockwise turns become clockwise degrees: 1 gives 270, 3 or -1 gives 90, and 0 or 4
// gives 0.
int ViewRotationOf(int quarterTurns) { return (4 - ((quarterTurns % 4) + 4) % 4) % 4 * 90; }

int ZoomPercentOf(int d, int displayDpi) {
  return displayDpi > 0 ? ViewGeometry::RoundEven(d * 100.0 / displayDpi) : 0;
}

int PixelsOf(int d, double sourcePixels, int displayDpi) {
  return displayDpi > 0 ? ViewGeometry::RoundEven(d * sourcePixels / displayDpi) : 0;
}

qint64 DpiForPixelSize(int displayDpi, qint64 w, qint64 h, double sourceWidth, double sourceHeight) {
  // A side of 0 or less asks for nothing, and 9e18 caps the value below qint64's limit. The larger
  // ratio wins: display 96 with 1000 x 300 from 500 x 200 gives max(192, 144) = 192.
  auto ratio = [displayDpi](qint64 pixels, double source) -> qint64 {
    if (source <= 0) return 0;
    const double v = std::nearbyint(static_cast<double>(displayDpi) * static_cast<double>(pixels) / source);
    return v >= 9.0e18 ? static_cast<qint64>(9.0e18) : static_cast<qint64>(v);
  };
  return std::max(ratio(w, sourceWidth), ratio(h, sourceHeight));
}

bool IsAllDigits(const QString& text) {
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

std::optional<int> DigitsOr100(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  // Any other character, a minus sign included, gives 100: '12a' and '-5' both give 100, while '
  // 42 ' gives 42. All digits beyond int's range fail toInt and give nothing.
  if (!IsAllDigits(trimmed)) return 100;
  bool ok = false;
  const int v = trimmed.toInt(&ok);
  if (!ok) return std::nullopt;
  return v;
}

int CropHoldAt(QPoint a, QPoint b, QPoint press, int reach) {
  const QRect area = NormalizeRect(a, b);
  if (area.width() == 0 || area.height() == 0) return kHoldNothing;
  const int left = area.x(), right = area.x() + area.width();
  const int top = area.y(), bottom = area.y() + area.height();
  const int x = press.x(), y = press.y();
  if (x < left - reach || x > right + reach || y < top - reach || y > bottom + reach) return kHoldNothing;
  // An area narrower than two reaches gives each edge the half on its side.
  const int across = std::min(reach, area.width() / 2), down = std::min(reach, area.height() / 2);
  int hold = kHoldNothing;
  // Left and top are tested first, so they win a thin area's middle. For a = (10, 10), b = (14,
  // 40) and reach 4, across is 2, and a press at x 12 holds the left edge.
  if (x <= left + across) hold |= kHoldLeft;
  else if (x >= right - across) hold |= kHoldRight;
  if (y <= top + down) hold |= kHoldTop;
  else if (y >= bottom - down) hold |= kHoldBottom;
  if (hold != kHoldNothing) return hold;
  return area.contains(press) ? kHoldMove : kHoldNothing;
}

std::pair<QPoint, QPoint> HeldAreaMoved(QPoint a, QPoint b, int hold, QPoint delta, QSize bitmap) {
  const QRect area = NormalizeRect(a, b);
  const int maxX = std::max(0, bitmap.width() - 1), maxY = std::max(0, bitmap.height() - 1);
  int left = area.x(), right = area.x() + area.width();
  int top = area.y(), bottom = area.y() + area.height();
  if (hold & kHoldMove) {
    // The delta is clamped so a moved area stays on the bitmap at its size: left 5 with delta.x
    // -20 moves by -5.
    const int dx = std::clamp(delta.x(), -left, maxX - right);
    const int dy = std::clamp(delta.y(), -top, maxY - bottom);
    return {QPoint(left + dx, top + dy), QPoint(right + dx, bottom + dy)};
  }
  if (hold & kHoldLeft) left = std::clamp(left + delta.x(), 0, maxX);
  if (hold & kHoldRight) right = std::clamp(right + delta.x(), 0, maxX);
  if (hold & kHoldTop) top = std::clamp(top + delta.y(), 0, maxY);
  if (hold & kHoldBottom) bottom = std::clamp(bottom + delta.y(), 0, maxY);
  // An edge dragged past its opposite makes NormalizeRect swap them. The corner is rebuilt as x +
  // width because width is a distance.
  const QRect turned = NormalizeRect(QPoint(left, top), QPoint(right, bottom));
  return {turned.topLeft(), QPoint(turned.x() + turned.width(), turned.y() + turned.height())};
}

std::vector<QPoint> HandleCentres(QPoint a, QPoint b) {
  const QRect area = NormalizeRect(a, b);
  const int left = area.x(), right = area.x() + area.width(), midX = area.x() + area.width() / 2;
  const int top = area.y(), bottom = area.y() + area.height(), midY = area.y() + area.height() / 2;
  // The corners come clockwise from top-left, then the midpoints of top, right, bottom and left.
  // Midpoints halve by integer division, so width 5 puts midX at x + 2.
  return {{left, top}, {right, top}, {right, bottom}, {left, bottom},
          {midX, top}, {right, midY}, {midX, bottom}, {left, midY}};
}

QString NotAnIntegerMessage(const QString& text) {
  return QCoreApplication::translate("CropGeometry", "'%1' is not a valid integer value").arg(text);
}

QString TrimControls(const QString& text) {
  // Only code points up to U+0020 are cut, which are the space and the C0 controls. All-blank text
  // gives an empty string.
  qsizetype first = 0, last = text.size();
  while (first < last && text.at(first).unicode() <= u' ') ++first;
  while (last > first && text.at(last - 1).unicode() <= u' ') --last;
  return text.mid(first, last - first);
}

}  // namespace CropGeometry
