// SPDX-License-Identifier: Apache-2.0
// Fills and strokes 100,000 small paths into a 2000 x 2000 bitmap through the
// painter's GDI back end, the same paths through its anti-aliased back end,
// and with plain cairo (aliased, one context, no painter or device-context
// layer, aliased and anti-aliased) as the reference. Reports paths per second
// for each and the ratios.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Gdi.h"
#include "render/Painter.h"

namespace {

// Side of the square bitmap in pixels, and also the range from which each path's centre is drawn,
// so paths land across the whole page.
constexpr int kSize = 2000;
constexpr int kPaths = 100000;

// One path: a move, three lines and a cubic, closed; colours and width.
struct BenchPath {
  // Index 0 is the move point, 1 to 3 are line ends, and 4 to 6 are the cubic's two control points
  // and its end point.
  double pt[10][2];
  // Colours are packed with red in the low byte, as the cairo lambda in RunCairo unpacks them.
  uint32_t fill, stroke;
  double width;
};

const std::vector<BenchPath>& Paths() {
  // Built once on first call from a fixed seed, so every back end and every iteration draws
  // exactly the same paths.
  static const std::vector<BenchPath> paths = [] {
    std::vector<BenchPath> v(kPaths);
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (BenchPath& p : v) {
      // Each point is the centre plus an offset of (next() % 6001) / 100 - 30, i.e. -30.00 to
      // +30.00; for example 6000 gives +30. Points near the border can therefore fall up to 30
      // pixels outside the bitmap.
      const double cx = next() % kSize, cy = next() % kSize;
      for (auto& q : p.pt) {
        q[0] = cx + double(next() % 6001) / 100.0 - 30;
        q[1] = cy + double(next() % 6001) / 100.0 - 30;
      }
      p.fill = next() & 0xFFFFFF;
      p.stroke = next() & 0xFFFFFF;
      // Line width is 1, 2 or 3.
      p.width = 1 + next() % 3;
    }
    return v;
  }();
  return paths;
}

void RunPainter(benchmark::State& state, bool antiAliased) {
  const auto& paths = Paths();
  TGDIPlusSettings settings;
  InitGDIPlusSettings(settings);
  for (auto _ : state) {
    // The bitmap, canvas and white clear are made inside the loop, so each iteration starts from a
    // blank page and their cost is part of the time.
    TBitmap bmp(kSize, kSize);
    TCanvas canvas(bmp);
    TCanvasLock lock(canvas);
    canvas.Brush.Color = 0xFFFFFF;
    canvas.FillRect({0, 0, kSize, kSize});
    TPagePainter painter;
    if (antiAliased) {
      painter.Start(TGdiPlusStart{canvas, settings});
      // Without this check a failed start would still produce a number reported under the
      // anti-aliased name.
      if (painter.GetBackendMode() != kPainterGDIPlus) {
        state.SkipWithError("the anti-aliased back end did not start");
        return;
      }
    } else {
      painter.Start(TGdiStart{canvas});
    }
    for (const BenchPath& p : paths) {
      painter.SetFillColor(p.fill);
      painter.SetStrokeColor(p.stroke);
      painter.SetLineWidth(p.width);
      painter.BeginPath();
      painter.MoveTo(p.pt[0][0], p.pt[0][1]);
      for (int i = 1; i < 4; ++i) painter.LineTo(p.pt[i][0], p.pt[i][1]);
      painter.CurveTo(p.pt[4][0], p.pt[4][1], p.pt[5][0], p.pt[5][1], p.pt[6][0], p.pt[6][1]);
      painter.ClosePath();
      painter.FillAndStroke();
    }
    // Flushes pending drawing on the canvas's handle so the work is finished inside the timed
    // iteration.
    canvas.Handle().GdiFlush();
    benchmark::DoNotOptimize(bmp.Bits());
  }
  // Rate counter: kPaths times iterations divided by the total time; for example 3 iterations of
  // 0.5 s give 300000 / 1.5 = 200000 paths/s.
  state.counters["paths/s"] =
      benchmark::Counter(double(kPaths) * state.iterations(), benchmark::Counter::kIsRate);
}

void PainterGDI(benchmark::State& state) { RunPainter(state, false); }
void PainterGDIPlus(benchmark::State& state) { RunPainter(state, true); }

void RunCairo(benchmark::State& state, bool antiAliased) {
  const auto& paths = Paths();
  for (auto _ : state) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, antiAliased ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    // Even-odd fill and round caps and joins are set once per context; each path then only changes
    // colour and width.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    auto rgb = [cr](uint32_t c) {
      cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                           ((c >> 16) & 0xFF) / 255.0);
    };
    for (const BenchPath& p : paths) {
      cairo_new_path(cr);
      cairo_move_to(cr, p.pt[0][0], p.pt[0][1]);
      for (int i = 1; i < 4; ++i) cairo_line_to(cr, p.pt[i][0], p.pt[i][1]);
      cairo_curve_to(cr, p.pt[4][0], p.pt[4][1], p.pt[5][0], p.pt[5][1], p.pt[6][0],
                     p.pt[6][1]);
      cairo_close_path(cr);
      rgb(p.fill);
      // The preserve variant keeps the path after filling so the stroke below can reuse it; a
      // plain fill would clear it.
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, p.width);
      rgb(p.stroke);
      cairo_stroke(cr);
    }
    // Flushes the surface so its pixel data is complete before the data pointer is taken.
    cairo_surface_flush(s);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
    cairo_destroy(cr);
    cairo_surface_destroy(s);
  }
  state.counters["paths/s"] =
      benchmark::Counter(double(kPaths) * state.iterations(), benchmark::Counter::kIsRate);
}

// Each benchmark runs iterations until at least 2 seconds of timed work have passed.
BENCHMARK(PainterGDI)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PainterGDIPlus)->Unit(benchmark::kMillisecond)->MinTime(2.0);
void PlainCairo(benchmark::State& state) { RunCairo(state, false); }
void PlainCairoAntiAliased(benchmark::State& state) { RunCairo(state, true); }

BENCHMARK(PlainCairoAntiAliased)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PlainCairo)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints the usual table, then the painter's rate as a share of plain cairo's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Prints the normal table first, then records each run's paths/s under its function name; a
  // later run with the same name overwrites the earlier value.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      auto it = r.counters.find("paths/s");
      if (it != r.counters.end()) rates[r.run_name.function_name] = it->second.value;
    }
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The map's operator[] yields 0 for a name that did not run (for example when excluded by a
  // filter), and the checks below skip any ratio that has a zero side.
  const double painter = reporter.rates["PainterGDI"];
  const double cairo = reporter.rates["PlainCairo"];
  const double smooth = reporter.rates["PainterGDIPlus"];
  if (painter > 0 && cairo > 0)
    std::printf("painter GDI: %.0f paths/s; plain cairo: %.0f paths/s; ratio %.2f\n", painter,
                cairo, painter / cairo);
  if (smooth > 0 && painter > 0)
    std::printf("painter anti-aliased: %.0f paths/s; painter GDI: %.0f paths/s; ratio %.2f\n",
                smooth, painter, smooth / painter);
  const double cairoAA = reporter.rates["PlainCairoAntiAliased"];
  if (smooth > 0 && cairoAA > 0)
    std::printf("painter anti-aliased: %.0f paths/s; plain cairo anti-aliased: %.0f paths/s; "
                "ratio %.2f\n", smooth, cairoAA, smooth / cairoAA);
  benchmark::Shutdown();
  return 0;
}
