// SPDX-License-Identifier: Apache-2.0
// Compares the TrueType rasteriser's outlines with FreeType's unhinted ones.
#pragma once

#include "fonts/TrueTypeRasterizer.h"
#include "tests/fonts/path_capture.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ftcompare {

struct TSeg {
  char Kind;
  std::vector<double> P;
};

// Segments with the closing line made explicit and zero-length lines left
// out, so both sides can be compared one to one.
class TSegments {
public:
  void Move(double x, double y) {
    Close();
    FSegs.push_back({'M', {x, y}});
    FStartX = FCurX = x;
    FStartY = FCurY = y;
    FOpen = true;
  }
  void Line(double x, double y) {
    if (x == FCurX && y == FCurY)
      return;
    FSegs.push_back({'L', {x, y}});
    FCurX = x;
    FCurY = y;
  }
  void Add(char kind, std::vector<double> p) {
    FCurX = p[p.size() - 2];
    FCurY = p.back();
    FSegs.push_back({kind, std::move(p)});
  }
  void Close() {
    if (FOpen)
      Line(FStartX, FStartY);
    FOpen = false;
  }
  std::vector<TSeg>& Done() {
    Close();
    return FSegs;
  }

private:
  std::vector<TSeg> FSegs;
  double FStartX = 0, FStartY = 0, FCurX = 0, FCurY = 0;
  bool FOpen = false;
};

struct TFTUser {
  TSegments* Segs;
  double Scale;
};

inline int FTMove(const FT_Vector* to, void* u) {
  auto* s = static_cast<TFTUser*>(u);
  s->Segs->Move(to->x * s->Scale, to->y * s->Scale);
  return 0;
}
inline int FTLine(const FT_Vector* to, void* u) {
  auto* s = static_cast<TFTUser*>(u);
  s->Segs->Line(to->x * s->Scale, to->y * s->Scale);
  return 0;
}
inline int FTConic(const FT_Vector* c, const FT_Vector* to, void* u) {
  auto* s = static_cast<TFTUser*>(u);
  s->Segs->Add('Q', {c->x * s->Scale, c->y * s->Scale, to->x * s->Scale, to->y * s->Scale});
  return 0;
}
inline int FTCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
  auto* s = static_cast<TFTUser*>(u);
  s->Segs->Add('C', {c1->x * s->Scale, c1->y * s->Scale, c2->x * s->Scale, c2->y * s->Scale, to->x * s->Scale,
                     to->y * s->Scale});
  return 0;
}

inline std::vector<TSeg> Ours(TPDFTrueTypeRasterizer2& r, int gid) {
  TPathCapture cap;
  double x = 0, y = 0;
  r.DrawGlyph(x, y, &cap, TPDFMatrix::Identity(), "GID:" + std::to_string(gid), false);
  TSegments s;
  for (const auto& op : cap.Ops) {
    switch (op.Kind) {
      case 'M': s.Move(op.P[0], op.P[1]); break;
      case 'L': s.Line(op.P[0], op.P[1]); break;
      case 'Q':
      case 'C': s.Add(op.Kind, op.P); break;
      case 'Z': s.Close(); break;
    }
  }
  return std::move(s.Done());
}

inline std::vector<TSeg> Theirs(FT_Face face, int gid, double scale, bool& ok) {
  TSegments s;
  ok = FT_Load_Glyph(face, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
       face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
  if (!ok)
    return {};
  FT_Outline_Funcs funcs{FTMove, FTLine, FTConic, FTCubic, 0, 0};
  TFTUser user{&s, scale};
  FT_Outline_Decompose(&face->glyph->outline, &funcs, &user);
  return std::move(s.Done());
}

struct TAgreement {
  int Glyphs = 0, Exact = 0, Agree = 0, Composites = 0, Scaled = 0;
  std::vector<int> Differ;
};

// FreeType works in whole font units: it truncates implied on-curve midpoints
// (up to half a unit off) and rounds the points of scaled components to whole
// units before that (another half unit, doubled by a midpoint). We keep exact
// values, so a glyph agrees when it has the same segments in the same order
// and every coordinate is within 0.5 font units, or 1.5 for glyphs built from
// scaled components.
//
// FreeType moves a glyph sideways when its hmtx left side bearing differs
// from its glyf xMin; with AllowSideBearingShift a glyph also agrees when its
// x coordinates are all off by one whole number of font units.
inline TAgreement Compare(TPDFTrueTypeRasterizer2& r, FT_Face face, bool AllowSideBearingShift = false) {
  TAgreement a;
  const double scale = 1000.0 / face->units_per_EM;
  for (int g = 0; g < face->num_glyphs; ++g) {
    bool ok;
    auto theirs = Theirs(face, g, scale, ok);
    if (!ok)
      continue;
    ++a.Glyphs;
    TPDFTTglyfTable rec;
    r.TableParser.GetGlyph(g, rec);
    bool scaled = false;
    for (const auto& c : rec.Components)
      scaled |= (c.Flags & (8 | 64 | 128)) != 0;
    a.Composites += !rec.Components.empty();
    a.Scaled += scaled;
    auto ours = Ours(r, g);
    // The largest distance of one coordinate, with ours moved by dx; -1 when
    // the segments differ.
    auto distance = [&](double dx) {
      if (ours.size() != theirs.size())
        return -1.0;
      double worst = 0;
      for (size_t i = 0; i < ours.size(); ++i) {
        if (ours[i].Kind != theirs[i].Kind || ours[i].P.size() != theirs[i].P.size())
          return -1.0;
        for (size_t k = 0; k < ours[i].P.size(); ++k)
          worst = std::max(worst, std::abs(ours[i].P[k] + (k % 2 == 0 ? dx : 0) - theirs[i].P[k]));
      }
      return worst;
    };
    double worst = distance(0);
    // The shift is a whole number of units; the first point may be an implied
    // midpoint that FreeType truncated, so the units on either side of the
    // first point's distance are both tried.
    if (AllowSideBearingShift && !ours.empty() && !theirs.empty() && worst != 0) {
      const double units = (theirs[0].P[0] - ours[0].P[0]) / scale;
      for (double shift : {std::floor(units), std::ceil(units)}) {
        const double w = distance(shift * scale);
        if (w >= 0 && (worst < 0 || w < worst))
          worst = w;
      }
    }
    const bool same = worst >= 0;
    if (same && worst < 1e-9)
      ++a.Exact;
    if (same && worst <= (scaled ? 1.5 : 0.5) * scale + 1e-9)
      ++a.Agree;
    else if (a.Differ.size() < 10)
      a.Differ.push_back(g);
  }
  return a;
}

inline void Report(const char* name, const TAgreement& a) {
  std::printf("%s: %d glyphs, %d agree (%d exactly), %d composite (%d with scaled components)\n", name, a.Glyphs,
              a.Agree, a.Exact, a.Composites, a.Scaled);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace ftcompare
