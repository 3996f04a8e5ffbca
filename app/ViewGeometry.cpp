// SPDX-License-Identifier: Apache-2.0
#include "app/ViewGeometry.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "api/Kestrel.h"

namespace ViewGeometry {

// Non-finite input gives 0, and results beyond the int range saturate at its ends, so the cast
// never overflows; for example, 2.5 gives 2 and 3.5 gives 4.
int RoundEven(double value) {
  if (!std::isfinite(value)) return 0;
  const double r = std::nearbyint(value);  // the default rounding mode: halves to even
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(r);
}

namespace {
// A non-finite, zero or negative side is replaced by the fallback.
double PageSide(double inches, double fallback) {
  return std::isfinite(inches) && inches > 0 ? inches : fallback;
}
}  // namespace

QSizeF DrawnPageInches(TKestrel& engine, int page) {
  double w = 0, h = 0;
  // The engine's sizes are divided by 72 to give inches; any answer other than 1, or an unusable
  // side, gives US Letter.
  if (engine.GetDrawnPageSize(page, 0, w, h) == 1 && std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0)
    return {w / 72, h / 72};
  return {kDefaultPageWidthInches, kDefaultPageHeightInches};
}

int MaxDpi(double widthInches, double heightInches, const TBitmapLimits& limits) {
  const double w = PageSide(widthInches, kDefaultPageWidthInches);
  const double h = PageSide(heightInches, kDefaultPageHeightInches);
  // One pixel to spare on a side: the renderer rounds the page's size up.
  const double side = std::max(1, limits.maxSide - 1);
  double dpi = std::min(side / w, side / h);
  // The area bound adds 1/72 inch to each side. With the default limits, an 8.5 x 11 page gets 516
  // from this bound, since 1818 from the side bound is larger.
  dpi = std::min(dpi, std::sqrt(static_cast<double>(limits.maxPixels) / ((w + 1.0 / 72) * (h + 1.0 / 72))));
  return std::max(1, static_cast<int>(std::floor(dpi)));
}

int FitDpi(int controlPixels, double pageInches, double widthInches, double heightInches,
           const TBitmapLimits& limits) {
  // When pageInches equals the width, the width's default replaces an unusable side; otherwise the
  // height's default does.
  const bool isWidth = pageInches == widthInches;
  const double side = PageSide(pageInches, isWidth ? kDefaultPageWidthInches : kDefaultPageHeightInches);
  int dpi = RoundEven(controlPixels / side);
  // Rounded up, the page would be a pixel larger than the control and lose its
  // last row or column: the page fits, so one less.
  if (dpi > 1 && std::ceil(side * dpi - 1e-9) > controlPixels) --dpi;
  return std::clamp(dpi, 1, MaxDpi(widthInches, heightInches, limits));
}

QSize ZoomedSize(QSize size, int percent, const TBitmapLimits& limits) {
  double w = std::nearbyint(size.width() * static_cast<double>(percent) / 100.0);
  double h = std::nearbyint(size.height() * static_cast<double>(percent) / 100.0);
  w = std::max(w, 1.0);
  h = std::max(h, 1.0);
  // For example, 10000 x 8000 at 300% is 30000 x 24000. The pixel bound gives a scale of 0.186,
  // and the result is 5590 x 4472.
  double scale = std::min({1.0, limits.maxSide / w, limits.maxSide / h});
  scale = std::min(scale, std::sqrt(static_cast<double>(limits.maxPixels) / (w * h)));
  if (scale < 1.0) {
    w = std::max(1.0, std::floor(w * scale));
    h = std::max(1.0, std::floor(h * scale));
  }
  return {static_cast<int>(w), static_cast<int>(h)};
}

int ZoomInPercent(int percent) { return percent == 100 ? 125 : percent; }
int ZoomOutPercent(int percent) { return percent == 125 ? 100 : percent; }

bool ParseBoundedDigits(const QString& text, int minimum, int maximum, int& value) {
  if (text.isEmpty()) return false;
  qint64 v = 0;
  for (QChar c : text) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c.unicode() - u'0');
    // Leading zeros pass ("007" gives 7). value is left untouched on any failure.
    if (v > maximum) return false;  // also stops overflow on long runs of digits
  }
  if (v < minimum) return false;
  value = static_cast<int>(v);
  return true;
}

int ClampOffset(int viewExtent, int pageExtent, int offset) {
  // A page that fits is centred; for example, view 600 and page 400 give 100. Otherwise the offset
  // stays within -400..0 for a view of 600 and a page of 1000.
  if (pageExtent <= viewExtent) return (viewExtent - pageExtent) / 2;
  return std::clamp(offset, viewExtent - pageExtent, 0);
}

TScrollStep ScrollStep(int viewExtent, int pageExtent, int offset, int delta) {
  TScrollStep step;
  step.newOffset = ClampOffset(viewExtent, pageExtent, offset);
  if (delta == 0) return step;
  const int end = std::min(0, viewExtent - pageExtent);  // the offset that shows the page's end
  if (pageExtent <= viewExtent) {
    step.action = delta < 0 ? TScrollStep::NextPage : TScrollStep::PreviousPage;
  } else if (delta < 0) {
    if (step.newOffset <= end) {
      step.action = TScrollStep::NextPage;
    } else {
      // For example, with view 600 and page 1000, offset -390 and delta -20 stop at -400; the next
      // step down turns to the next page.
      step.newOffset = std::max(end, step.newOffset + delta);
    }
  } else if (step.newOffset >= 0) {
    step.action = TScrollStep::PreviousPage;
  } else {
    step.newOffset = std::min(0, step.newOffset + delta);
  }
  return step;
}

QString DocumentBase(const QString& tempFolder, const QString& fileName) {
  QString name = QFileInfo(fileName).fileName();
  const qsizetype cut = name.indexOf(QStringLiteral(".pdf"), 0, Qt::CaseInsensitive);
  if (cut >= 0) name.truncate(cut);
  // No separator is added, so tempFolder must end with one.
  return tempFolder + name;
}

}  // namespace ViewGeometry
