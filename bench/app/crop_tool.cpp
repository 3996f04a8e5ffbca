// SPDX-License-Identifier: Apache-2.0
// The crop tool at the bitmap limit: one tick of the marching ants and one
// step of a drag, each as the page widget repaints it (the outline's ring
// only, drawn over the clean page), on a page of 20000 x 1250 pixels.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <benchmark/benchmark.h>

#include "app/CropGeometry.h"
#include "app/MainWindow.h"
#include "app/ViewGeometry.h"

namespace {

constexpr int kWidth = ViewGeometry::kMaxSide;
constexpr int kHeight = static_cast<int>(ViewGeometry::kMaxPixels / ViewGeometry::kMaxSide);

struct TPage {
  TPageView widget{nullptr};
  QImage target;
  TPage() : target(kWidth, kHeight, QImage::Format_RGB32) {
    QImage page(kWidth, kHeight, QImage::Format_RGB888);
    page.fill(Qt::white);
    widget.setPixmap(QPixmap::fromImage(page));
    widget.resize(kWidth, kHeight);
  }
  // What a repaint of the outline's ring between a and b draws.
  void PaintRing(QPoint a, QPoint b) {
    QRegion ring;
    for (const QRect& r : CropGeometry::OutlineRing(a, b)) ring += r;
    widget.render(&target, QPoint(), ring, QWidget::DrawChildren);
  }
};

TPage& Page() {
  static TPage page;
  return page;
}

void BM_AntsOutlineAtLimit(benchmark::State& state) {
  quint8 phase = 128;
  for (auto _ : state) {
    phase = CropGeometry::NextAntsPhase(phase);
    benchmark::DoNotOptimize(CropGeometry::AntsOutline(QPoint(0, 0), QPoint(kWidth - 1, kHeight - 1), phase));
  }
}
BENCHMARK(BM_AntsOutlineAtLimit)->Unit(benchmark::kMillisecond);

void BM_TickAtLimit(benchmark::State& state) {
  TPage& page = Page();
  const QPoint a(0, 0), b(kWidth - 1, kHeight - 1);
  quint8 phase = 128;
  for (auto _ : state) {
    phase = CropGeometry::NextAntsPhase(phase);
    page.widget.SetOutline(true, a, b, phase);
    page.PaintRing(a, b);
  }
}
BENCHMARK(BM_TickAtLimit)->Unit(benchmark::kMillisecond);

void BM_DragStepAtLimit(benchmark::State& state) {
  TPage& page = Page();
  const QPoint a(0, 0);
  int x = kWidth - 200;
  for (auto _ : state) {
    const QPoint before(x, kHeight - 1);
    x = x == kWidth - 1 ? kWidth - 200 : x + 1;
    const QPoint after(x, kHeight - 1);
    page.widget.SetOutline(true, a, after, 128);
    page.PaintRing(a, before);
    page.PaintRing(a, after);
  }
}
BENCHMARK(BM_DragStepAtLimit)->Unit(benchmark::kMillisecond);

// For comparison: a tick done by copying the clean page and drawing the
// outline into the copy, pixel by pixel.
void BM_TickByPageCopyAtLimit(benchmark::State& state) {
  QImage clean(kWidth, kHeight, QImage::Format_RGB888);
  clean.fill(Qt::white);
  quint8 phase = 128;
  for (auto _ : state) {
    phase = CropGeometry::NextAntsPhase(phase);
    QImage shown = clean.copy();
    for (const CropGeometry::TAntsRun& run :
         CropGeometry::AntsOutline(QPoint(0, 0), QPoint(kWidth - 1, kHeight - 1), phase)) {
      for (int y = run.pixels.top(); y <= run.pixels.bottom(); ++y) {
        for (int x = run.pixels.left(); x <= run.pixels.right(); ++x) shown.setPixel(x, y, run.white ? 0xFFFFFF : 0);
      }
    }
    benchmark::DoNotOptimize(shown.constBits());
  }
}
BENCHMARK(BM_TickByPageCopyAtLimit)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
