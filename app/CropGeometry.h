// SPDX-License-Identifier: Apache-2.0
// The arithmetic of the crop tool and the adjust window: the selection
// rectangle, the marching-ants outline, panning, the cut-outs the copy commands
// take, and the sizes the adjust window offers. Pure functions, no widgets.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace CropGeometry {

// The rectangle spanned by two corners in either order: left and top the
// smaller coordinates, width and height the distances (0 for a click).
QRect NormalizeRect(QPoint a, QPoint b);

// A mouse position on the page image, kept on the bitmap (0..size-1 a side).
QPoint MouseToBitmap(QPoint mouse, QSize bitmap);

// One step of the dash pattern: shifted left one bit, 1 when that leaves 0.
quint8 NextAntsPattern(quint8 pattern);
// A pixel of the outline is white when the pattern has one of the top three bits set.
bool AntsWhite(quint8 pattern);
// The phase the next tick starts the outline from: 128, 32, 8, 2, 128, ...
quint8 NextAntsPhase(quint8 phase);

// A straight run of outline pixels of one colour.
struct TAntsRun {
  QRect pixels;
  bool white = false;
};
// The outline of the rectangle with corners a and b, walked a -> (b.x, a.y) ->
// b -> (a.x, b.y) -> a, each edge without its end point, the pattern starting
// from phase and running on across the corners; consecutive pixels of one
// colour on one edge form one run.
std::vector<TAntsRun> AntsOutline(QPoint a, QPoint b, quint8 phase);
// The pixels an outline of that rectangle can touch, as a ring (for repainting).
// Empty rectangles and single points included.
std::vector<QRect> OutlineRing(QPoint a, QPoint b);

// Panning with the crop tool off: the image's new offset on one axis when the
// mouse (in image coordinates) is dragged from panStart, or nothing when that
// offset would not lie strictly between panMin and 0.
std::optional<int> PanStep(int mouse, int imageOffset, int panStart, int panMin);

// The selection at a resolution s times the display's: each value rounded.
QRect ScaledRect(const QRect& selection, double s);
// What the picture commands (copy, save, send) cut from the page drawn at s
// times the display's resolution, a bitmap of size bitmap: the selection
// scaled as ScaledRect scales it, kept within the bitmap, so that one area
// gives one size whichever command takes it; the whole bitmap for a
// selection of width or height 0. An empty rectangle: nothing of the page
// lies in the selection.
QRect CropCut(const QRect& selection, double s, QSize bitmap);
// A rectangle on a view turned by quarterTurns counter-clockwise (as Rotate90
// turns) mapped back onto the unturned bitmap of size unturned.
QRect ToUnturned(const QRect& turned, int quarterTurns, QSize unturned);
// The other way: a rectangle on the unturned bitmap of size unturned as it
// lies on the view turned by quarterTurns.
QRect ToTurned(const QRect& rect, int quarterTurns, QSize unturned);
// The engine's turn of a view turned by quarterTurns counter-clockwise:
// degrees clockwise, 0, 90, 180 or 270.
int ViewRotationOf(int quarterTurns);

// What a press takes hold of on a crop area (corners a and b, bitmap
// pixels): its edges (a corner is two), the whole area to move it, or nothing
// (a new area is drawn). An edge takes the press within reach pixels of it,
// inside or outside the area; the area's inside beyond that moves it. An
// empty area has nothing to hold.
enum TCropHold : int { kHoldNothing = 0, kHoldLeft = 1, kHoldRight = 2, kHoldTop = 4, kHoldBottom = 8, kHoldMove = 16 };
int CropHoldAt(QPoint a, QPoint b, QPoint press, int reach);
// The area of corners a and b after the held edges (or, with kHoldMove, the
// whole area) went by delta, as new corners (anchor top-left, corner
// bottom-right), kept on a bitmap of size bitmap (0..size-1 a side); a
// moved area keeps its size, an edge dragged past the opposite one turns
// the area over.
std::pair<QPoint, QPoint> HeldAreaMoved(QPoint a, QPoint b, int hold, QPoint delta, QSize bitmap);
// The positions of the eight handles drawn on the area's corners and edges
// (the centres; corners first).
std::vector<QPoint> HandleCentres(QPoint a, QPoint b);

// The adjust window's quantities (d a resolution, D the display's).
int ZoomPercentOf(int d, int displayDpi);
int PixelsOf(int d, double sourcePixels, int displayDpi);
// The resolution that gives at least w x h pixels for a source of
// sourceWidth x sourceHeight display pixels: the larger of the two rounded
// ratios, computed without overflow (a source side of 0 counts as 0).
qint64 DpiForPixelSize(int displayDpi, qint64 w, qint64 h, double sourceWidth, double sourceHeight);

// True when text is non-empty and all digits 0-9.
bool IsAllDigits(const QString& text);
// The trimmed text's value; 100 when a character is not a digit; nothing when
// the text is empty or too large to convert.
std::optional<int> DigitsOr100(const QString& text);
// The class library's message for a text that is not a whole number.
QString NotAnIntegerMessage(const QString& text);

// Text without leading and trailing blanks and control characters.
QString TrimControls(const QString& text);

}  // namespace CropGeometry
