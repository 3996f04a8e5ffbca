// SPDX-License-Identifier: Apache-2.0
// cairo's SVG made smaller without changing what it draws: numbers to the
// precision the output needs, colours and styles written once, glyph
// definitions without what they do not need.
#pragma once

#include <string>

// The SVG that cairo's SVG surface wrote, in points, made compact:
// - path data as relative pieces, rounded so that no place moves by more
//   than kMostSVGPlaceError points on the page (a path under a transform
//   keeps as many decimals as the transform's scale asks for);
// - rgb() colours in percent as #rrggbb (what an 8-bit output draws);
// - runs of paths with one style (and one transform) in one group;
// - style properties that an element inherits anyway left out, where every
//   element it is drawn under is known;
// - PNG pictures in their smallest lossless form;
// - glyph symbols as plain groups, and their stroke:none left out where
//   every use of them draws without a stroke.
// Input of any other form is passed through as it is.
std::string CompactCairoSVG(const std::string& svg);

// The most a place of the compacted SVG moves, in points: a fiftieth of a
// pixel at 300 dpi.
constexpr double kMostSVGPlaceError = 0.005;
