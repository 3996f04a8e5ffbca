// SPDX-License-Identifier: Apache-2.0
// Builds small sfnt fonts in memory for the font tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sfnt {

struct Bytes {
  std::string s;
  // The writers are big-endian: u16 writes the high byte and then the low byte, and u32 writes the
  // high half and then the low half. Higher bits beyond the field's width are dropped.
  Bytes& u8(uint32_t v) { s.push_back(static_cast<char>(v & 0xFF)); return *this; }
  Bytes& u16(uint32_t v) { u8(v >> 8); return u8(v); }
  Bytes& s16(int32_t v) { return u16(static_cast<uint16_t>(v)); }
  Bytes& u32(uint32_t v) { u16(v >> 16); return u16(v); }
  // F2Dot14 scales by 16384: 1.0 is written as 0x4000 and -0.5 as 0xE000.
  Bytes& f2dot14(double v) { return s16(static_cast<int16_t>(v * 16384)); }
  Bytes& str(const std::string& t) { s += t; return *this; }
};

// sfnt with the given tables (tag -> contents), tables in tag order.
inline std::string Build(const std::map<std::string, std::string>& tables,
                         uint32_t version = 0x00010000) {
  Bytes b;
  // The sfnt header holds the version and the table count; searchRange, entrySelector and
  // rangeShift are left at 0.
  b.u32(version).u16(static_cast<uint32_t>(tables.size())).u16(0).u16(0).u16(0);
  // Table data starts after the 12-byte header and the 16-byte records; three tables start at 60.
  // Each record's checksum is 0.
  uint32_t offset = 12 + 16 * static_cast<uint32_t>(tables.size());
  std::string body;
  for (const auto& [tag, data] : tables) {
    // Each table's offset counts the padded tables before it. The padding to 4 bytes keeps every
    // table aligned, while the length recorded is the table's own size.
    b.str(tag).u32(0).u32(offset + static_cast<uint32_t>(body.size())).u32(static_cast<uint32_t>(data.size()));
    body += data;
    while (body.size() % 4) body.push_back('\0');
  }
  return b.s + body;
}

inline std::string Head(uint16_t unitsPerEm, int16_t locFormat) {
  Bytes b;
  // The fields are version, fontRevision, a zero checkSumAdjustment, the head table's magic
  // number, zero flags and then unitsPerEm. The created and modified dates and the bounding box
  // follow as zeros.
  b.u32(0x00010000).u32(0x00010000).u32(0).u32(0x5F0F3CF5).u16(0).u16(unitsPerEm);
  b.u32(0).u32(0).u32(0).u32(0).s16(0).s16(0).s16(0).s16(0).u16(0).u16(0).s16(0);
  // indexToLocFormat is set to the argument, and glyphDataFormat is 0.
  b.s16(locFormat).s16(0);
  return b.s;
}

inline std::string Maxp(uint16_t numGlyphs) {
  Bytes b;
  // maxp version 0.5 holds only numGlyphs.
  b.u32(0x00005000).u16(numGlyphs);
  return b.s;
}

inline std::string Hhea(uint16_t numberOfHMetrics) {
  Bytes b;
  // ascender 800, descender -200, lineGap 0, advanceWidthMax 1000, then zero side bearings and
  // extent.
  b.u32(0x00010000).s16(800).s16(-200).s16(0).u16(1000).s16(0).s16(0).s16(0);
  // caretSlopeRise 1, then caretSlopeRun, caretOffset, four reserved fields and metricDataFormat,
  // all 0.
  b.s16(1).s16(0).s16(0).s16(0).s16(0).s16(0).s16(0).s16(0);
  b.u16(numberOfHMetrics);
  return b.s;
}

inline std::string Hmtx(std::initializer_list<uint16_t> widths) {
  Bytes b;
  // Each width is paired with a left side bearing of 0.
  for (auto w : widths) b.u16(w).s16(0);
  return b.s;
}

struct Pt {
  int x, y;
  bool on;
};

// A simple glyph (all coordinates as 16-bit deltas).
inline std::string SimpleGlyph(const std::vector<std::vector<Pt>>& contours) {
  Bytes b;
  // The glyph header: the contour count, then a bounding box left at zeros.
  b.s16(static_cast<int16_t>(contours.size())).s16(0).s16(0).s16(0).s16(0);
  // endPtsOfContours holds cumulative indices of each contour's last point: contours of 4 and 3
  // points give 3 and 6.
  int end = -1;
  for (const auto& c : contours) {
    end += static_cast<int>(c.size());
    b.u16(end);
  }
  // instructionLength is 0, so no instructions follow.
  b.u16(0);
  for (const auto& c : contours)
    for (const auto& p : c) b.u8(p.on ? 1 : 0);
  int last = 0;
  for (const auto& c : contours)
    for (const auto& p : c) { b.s16(p.x - last); last = p.x; }
  last = 0;
  for (const auto& c : contours)
    for (const auto& p : c) { b.s16(p.y - last); last = p.y; }
  while (b.s.size() % 2) b.u8(0);
  return b.s;
}

// glyf and loca (long format) from glyph records.
inline std::pair<std::string, std::string> GlyfLoca(const std::vector<std::string>& glyphs) {
  Bytes loca;
  std::string glyf;
  for (const auto& g : glyphs) {
    // Long loca stores each glyph's start offset plus one final end offset. An empty string yields
    // equal offsets, which is an empty glyph.
    loca.u32(static_cast<uint32_t>(glyf.size()));
    glyf += g;
  }
  loca.u32(static_cast<uint32_t>(glyf.size()));
  return {glyf, loca.s};
}

// cmap with format 4 subtables built from (start, end, delta) segments;
// the closing 0xFFFF segment is added.
struct Seg {
  uint16_t start, end;
  int16_t delta;
};

inline std::string Format4(std::vector<Seg> segs) {
  // The closing segment maps 0xFFFF with delta 1, giving glyph 0.
  segs.push_back({0xFFFF, 0xFFFF, 1});
  Bytes b;
  uint16_t n = static_cast<uint16_t>(segs.size());
  // The length is 16 + 8n: seven 2-byte header fields and reservedPad, then endCode, startCode,
  // idDelta and idRangeOffset at 2n bytes each. Two segments plus the closing one give 40.
  b.u16(4).u16(16 + 8 * n).u16(0).u16(2 * n).u16(0).u16(0).u16(0);
  for (auto& s : segs) b.u16(s.end);
  b.u16(0);
  for (auto& s : segs) b.u16(s.start);
  for (auto& s : segs) b.s16(s.delta);
  // Every idRangeOffset is 0, so each code maps to code + delta modulo 65536.
  for (size_t i = 0; i < segs.size(); ++i) b.u16(0);
  return b.s;
}

// Format 12 subtable from (start, end, first glyph) groups.
struct Group {
  uint32_t start, end, glyph;
};

inline std::string Format12(const std::vector<Group>& groups) {
  Bytes b;
  // The fields are format 12, reserved, a length of 16 + 12 per group, language 0, and the group
  // count.
  b.u16(12).u16(0).u32(16 + 12 * static_cast<uint32_t>(groups.size())).u32(0).u32(static_cast<uint32_t>(groups.size()));
  for (const auto& g : groups) b.u32(g.start).u32(g.end).u32(g.glyph);
  return b.s;
}

inline std::string Cmap(const std::vector<std::pair<std::pair<uint16_t, uint16_t>, std::string>>& subtables) {
  Bytes b;
  b.u16(0).u16(static_cast<uint16_t>(subtables.size()));
  // Each subtable's offset is measured from the start of the cmap, after the 4-byte header and the
  // 8-byte encoding records.
  uint32_t offset = 4 + 8 * static_cast<uint32_t>(subtables.size());
  std::string body;
  for (const auto& [ids, data] : subtables) {
    b.u16(ids.first).u16(ids.second).u32(offset + static_cast<uint32_t>(body.size()));
    body += data;
  }
  return b.s + body;
}

}  // namespace sfnt
