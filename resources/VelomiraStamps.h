// SPDX-License-Identifier: Apache-2.0
// The fourteen standard stamp drawings, made at build time by
// generator/make_stamps.py from the outlines of a free sans-serif font: for
// each stamp name, its content (an identity cm line, then only rg, m, l, c,
// h and f*) zlib-compressed and written as upper-case hexadecimal text.
#pragma once

struct TStampDrawing {
  const char* Name;
  const char* Hex;
};

extern const TStampDrawing kStampDrawings[];
extern const int kStampDrawingCount;
