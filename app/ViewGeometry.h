// SPDX-License-Identifier: Apache-2.0
// The arithmetic of the page view: fit resolutions, zoom steps, the wheel and
// the limits that keep a page bitmap to a sane size. Pure functions, no widgets.
#pragma once

#include <QSize>
#include <QSizeF>
#include <QString>

#include "api/Kestrel.h"

namespace ViewGeometry {

// No page bitmap or image control grows beyond this many pixels on a side, nor
// beyond kMaxPixels in all. A page passes through four copies on its way to the
// screen (the engine's surface, the BMP stream, the image and the pixmap), so
// 25 million pixels keep one page under about 400 MB.
constexpr int kMaxSide = 20000;
constexpr qint64 kMaxPixels = 25'000'000;
// Highest zoom rate "Zoom To..." accepts.
constexpr int kMaxZoomPercent = 6400;
// Page size assumed when a page reports a width or height of 0 (US Letter).
constexpr double kDefaultPageWidthInches = 8.5;
constexpr double kDefaultPageHeightInches = 11.0;

// The page view measures a page as drawn in inches from its top-left corner:
// the engine's find, link and outline answers are asked for in that unit and
// corner, and the page size the properties show in that unit.
constexpr int32_t kPageUnits = TKestrel::kUnitInches;
constexpr int32_t kPageCorner = TKestrel::kCornerTopLeft;

// The page (1-based) of the engine's selected document as it is drawn (its
// box, its /Rotate, a /UserUnit page at its printed size): width and height
// in inches; US Letter for a page the engine cannot measure.
QSizeF DrawnPageInches(TKestrel& engine, int page);

// The limits one view applies; tests lower them to keep their renders small.
struct TBitmapLimits {
  int maxSide = kMaxSide;
  qint64 maxPixels = kMaxPixels;
};

// Nearest integer, halves to the even neighbour.
int RoundEven(double value);

// The resolution at which a page of pageInches fills controlPixels (rounded,
// but never so that the page comes out larger than the control), bounded so
// that a page of widthInches x heightInches renders within the limits; at least 1.
int FitDpi(int controlPixels, double pageInches, double widthInches, double heightInches,
           const TBitmapLimits& limits = {});
// The highest resolution that keeps the page within the bitmap limits.
int MaxDpi(double widthInches, double heightInches, const TBitmapLimits& limits = {});

// A control size multiplied by percent / 100 (each side rounded), kept within
// 1..maxSide a side and maxPixels in all, with its aspect.
QSize ZoomedSize(QSize size, int percent, const TBitmapLimits& limits = {});

// Zoom In turns 100 into 125 and keeps any other rate; Zoom Out turns 125 into 100.
int ZoomInPercent(int percent);
int ZoomOutPercent(int percent);

// Text of digits only whose value lies in minimum..maximum; false for anything
// else (empty, signs, spaces, a percent sign, overflow).
bool ParseBoundedDigits(const QString& text, int minimum, int maximum, int& value);

// Scrolling along one axis of the view. offset is where the page's edge (top
// or left) lies in the view: 0 or below while the page is larger than the
// view, and the page is centred while it is not.
// The offset that keeps a page within what can be scrolled (centred when it fits).
int ClampOffset(int viewExtent, int pageExtent, int offset);
// One scroll by delta pixels (negative: on down the page). At the end the page
// already lies at, or when the page is not larger than the view, the step
// turns to the next or previous page instead; otherwise it stops at the end.
struct TScrollStep {
  enum Action { None, PreviousPage, NextPage } action = None;
  int newOffset = 0;
};
TScrollStep ScrollStep(int viewExtent, int pageExtent, int offset, int delta);
// Pixels of one line of scrolling (the arrow keys; the wheel scrolls the
// desktop's number of lines a notch).
constexpr int kScrollLinePixels = 20;
// Zoom steps from the current size: in by a quarter, out by as much.
constexpr int kZoomStepInPercent = 125, kZoomStepOutPercent = 80;
// The smallest side a page is zoomed out to, in layout units.
constexpr int kSmallestZoomedSide = 32;

// The temporary folder followed by the file's name without folder, cut before
// the first ".pdf" in any letter case (kept whole when it has none).
QString DocumentBase(const QString& tempFolder, const QString& fileName);

}  // namespace ViewGeometry
