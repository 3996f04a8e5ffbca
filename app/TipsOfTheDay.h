// SPDX-License-Identifier: Apache-2.0
// Tips of the day: thirty short how-tos drawn over the window's background,
// the text smoothed by drawing it at twice the size and averaging.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <functional>
#include <vector>

namespace TipsOfTheDay {

constexpr int kTipCount = 30;

struct TTipLine {
  int y;
  const char* text;
  bool withShortcut;  // the text is followed by the shortcut of the tip's menu item
};
struct TTip {
  const char* title;
  int frameBottom;
  std::vector<TTipLine> lines;
};

// Tip n (1 to 30), its texts the English sources; DrawTip shows them in the
// user's language (context "TipsOfTheDay").
const TTip& Tip(int n);
// The tip shown for a stored counter: below 1 the first; beyond 30 counted
// round again (60, 90, ... show the thirtieth).
int TipNumber(int counter);

// Draws text at (x, y) (its top-left corner) over what canvas shows there:
// the text is drawn at twice the size on a doubled copy of that background,
// and each 2 x 2 block averaged back. Only the text's box (its width + 10 by
// its height) changes. The box drawn.
QRect TextOutSmooth(QImage& canvas, int x, int y, const QString& text, const QFont& font, const QColor& colour);

// Draws tip n on canvas: the heading, the tip's title and lines, and a frame
// from (30, 50) to (canvas width - 50, the tip's frame bottom). shortcut(n)
// gives the shortcut text for the lines that end with one. The text boxes drawn.
std::vector<QRect> DrawTip(QImage& canvas, int n, const std::function<QString(int)>& shortcut);

}  // namespace TipsOfTheDay
