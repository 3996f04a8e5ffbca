// SPDX-License-Identifier: Apache-2.0
#include "tests/common/MetafileReader.h"

#include "platform/Metafile.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Little-endian reads that return 0 instead of reading past the end. A cut-off field therefore
// shows as zero to the checks and to the player.
uint32_t U32(const std::string& b, size_t at) {
  if (at + 4 > b.size()) return 0;
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t U16(const std::string& b, size_t at) {
  if (at + 2 > b.size()) return 0;
  return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
int32_t I32(const std::string& b, size_t at) { return int32_t(U32(b, at)); }
int16_t I16(const std::string& b, size_t at) { return int16_t(U16(b, at)); }
// Reinterprets the four bytes as a float through memcpy rather than through a pointer cast.
float F32(const std::string& b, size_t at) {
  const uint32_t u = U32(b, at);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}


// Walks the EMF+ records of one comment; false when one is malformed.
bool WalkPlus(const std::string& b, size_t at, size_t end, TMetafileSummary& s, std::string& error,
              const std::function<void(uint16_t, uint16_t, size_t, size_t)>& each) {
  // Each record starts with a 12-byte header: type, flags, total size and data size. The walk
  // advances by the total size, so that size must be a multiple of 4 and end within the comment.
  while (at < end) {
    if (at + 12 > end) return error = "EMF+ record header cut off", false;
    const uint16_t type = U16(b, at), flags = U16(b, at + 2);
    const uint32_t size = U32(b, at + 4), data = U32(b, at + 8);
    if (size < 12 || size % 4 || at + size > end || data + 12 > size)
      return error = "EMF+ record of type " + std::to_string(type) + " has a bad size", false;
    if (type < 0x4001 || type > 0x403A)
      return error = "unknown EMF+ record type " + std::to_string(type), false;
    // For 0x4008 records, the low byte of flags is the object id, which must stay within 0 to 63.
    if (type == 0x4008 && (flags & 0xFF) > 63) return error = "EMF+ object id above 63", false;
    ++s.PlusTypes[type];
    // each receives the type, the flags, the payload offset just past the header and the data
    // size. CheckEMF passes none and only counts.
    if (each) each(type, flags, at + 12, data);
    at += size;
  }
  return true;
}

}  // namespace

// s is reset first, so after a failure it holds the counts up to the bad record.
bool CheckEMF(const std::string& b, TMetafileSummary& s, std::string& error) {
  s = TMetafileSummary();
  // The fixed header must be at least 88 bytes, start with EMR_HEADER and carry the expected
  // signature at offset 40.
  if (b.size() < 88 || U32(b, 0) != EMR_HEADER || U32(b, 40) != 0x464D4520)
    return error = "no EMF header", false;
  // The byte count at 48 must equal the buffer size exactly, so trailing bytes fail as well.
  if (U32(b, 48) != b.size()) return error = "nBytes is not the file size", false;
  const uint32_t records = U32(b, 52);
  s.Handles = U16(b, 56);
  s.Width = I32(b, 72);
  s.Height = I32(b, 76);
  // live[h] tracks which handle-table slots hold an object. Slot 0 is never valid, so it stays
  // false.
  std::vector<bool> live(s.Handles, false);
  size_t at = 0;
  bool sawEOF = false;
  while (at < b.size()) {
    // The EOF record must come last; any record after it fails.
    if (sawEOF) return error = "records after EOF", false;
    const uint32_t type = U32(b, at), size = U32(b, at + 4);
    // A record size must cover at least its 8-byte type and size, be a multiple of 4 and end
    // within the buffer. A header that is cut off reads as size 0 and fails here.
    if (size < 8 || size % 4 || at + size > b.size())
      return error = "record " + std::to_string(s.Records) + " has a bad size", false;
    ++s.Records;
    ++s.Types[type];
    // Stock handles have the top bit set and may be used but not made. Any other handle must lie
    // in 1 to Handles - 1, may be made only while free, and may be used only while live.
    auto handle = [&](uint32_t h, bool create) {
      if (h & 0x80000000) return !create;  // stock objects
      if (h == 0 || h >= s.Handles) return false;
      if (create == live[h]) return false;  // made twice, or used unmade
      return true;
    };
    switch (type) {
      case EMR_CREATEBRUSHINDIRECT:
      case EMR_EXTCREATEPEN: {
        const uint32_t h = U32(b, at + 8);
        if (!handle(h, true)) return error = "handle " + std::to_string(h) + " made badly", false;
        live[h] = true;
        break;
      }
      case EMR_SELECTOBJECT:
        // Stock objects may be selected without a check; only table handles must be live.
        if (!(U32(b, at + 8) & 0x80000000) && !handle(U32(b, at + 8), false))
          return error = "unmade handle selected", false;
        break;
      case EMR_DELETEOBJECT: {
        const uint32_t h = U32(b, at + 8);
        // Deleting a stock object fails. A deleted slot may be made again.
        if ((h & 0x80000000) || !handle(h, false)) return error = "unmade or stock handle deleted", false;
        live[h] = false;
        break;
      }
      case EMR_POLYLINETO16:
      case EMR_POLYBEZIERTO16:
      case EMR_POLYLINETO:
      case EMR_POLYBEZIERTO: {
        // The point count follows the 16-byte bounds rectangle, and points start at 28: four bytes
        // each for the 16-bit forms, eight otherwise. Three 16-bit points need 28 + 12 = 40 bytes.
        const uint32_t count = U32(b, at + 24);
        const uint32_t point = type == EMR_POLYLINETO16 || type == EMR_POLYBEZIERTO16 ? 4 : 8;
        if (28 + uint64_t(count) * point > size) return error = "point count beyond its record", false;
        // Curves from the current point take three points per segment, so counts of 3 or 6 pass
        // and 4 fails.
        if ((type == EMR_POLYBEZIERTO16 || type == EMR_POLYBEZIERTO) && count % 3)
          return error = "curve points not in threes", false;
        break;
      }
      case EMR_STRETCHDIBITS: {
        // The offsets of the bitmap header and of the bits count from the record start. Each
        // block, with its size, must end inside the record.
        const uint32_t offBmi = U32(b, at + 48), cbBmi = U32(b, at + 52), offBits = U32(b, at + 56),
                       cbBits = U32(b, at + 60);
        if (uint64_t(offBmi) + cbBmi > size || uint64_t(offBits) + cbBits > size)
          return error = "picture beyond its record", false;
        break;
      }
      case EMR_COMMENT: {
        const uint32_t data = U32(b, at + 8);
        if (12 + uint64_t(data) > size) return error = "comment beyond its record", false;
        // A comment is walked only if it has at least four bytes of data and its first word is the
        // EMF+ identifier. The walk runs from just past that word to the end of the data.
        if (data >= 4 && U32(b, at + 12) == 0x2B464D45 &&
            !WalkPlus(b, at + 16, at + 12 + data, s, error, nullptr))
          return false;
        break;
      }
      case EMR_EOF:
        sawEOF = true;
        break;
      default:
        break;
    }
    at += size;
  }
  if (!sawEOF) return error = "no EOF record", false;
  // The count includes the header and EOF records, as nRecords does.
  if (s.Records != records) return error = "nRecords is not the record count", false;
  // Slot 0 is skipped; any object still live at the end fails.
  for (size_t h = 1; h < live.size(); ++h)
    if (live[h]) return error = "handle " + std::to_string(h) + " left undeleted", false;
  return true;
}

bool CheckWMF(const std::string& b, TMetafileSummary& s, std::string& error) {
  s = TMetafileSummary();
  // Only files with the 22-byte placeable header are accepted. Its last word must be the XOR of
  // the ten words before it.
  if (b.size() < 40 || U32(b, 0) != 0x9AC6CDD7) return error = "no placeable header", false;
  uint16_t sum = 0;
  for (size_t i = 0; i < 20; i += 2) sum ^= U16(b, i);
  if (sum != U16(b, 20)) return error = "placeable checksum wrong", false;
  // Width and height are the differences of the signed 16-bit fields at 10 and 6, and at 12 and 8.
  s.Width = I16(b, 10) - I16(b, 6);
  s.Height = I16(b, 12) - I16(b, 8);
  const size_t h = 22;
  // The standard header follows at 22 and must be 9 words long, so the records start 18 bytes
  // after it.
  if (U16(b, h + 2) != 9) return error = "header size is not 9 words", false;
  // The size at h + 6 counts 16-bit words from the standard header on. A 1000-byte file needs
  // (1000 - 22) / 2 = 489.
  if (uint64_t(U32(b, h + 6)) * 2 != b.size() - h) return error = "file size in words is wrong", false;
  s.Handles = U16(b, h + 10);
  const uint32_t maxRecord = U32(b, h + 12);
  // slots models the object table: each made object takes the lowest free slot, so that indexes in
  // later records can be checked.
  std::vector<bool> slots(s.Handles, false);
  size_t at = h + 18;
  bool sawEOF = false;
  uint32_t largest = 0;
  while (at < b.size()) {
    if (sawEOF) return error = "records after EOF", false;
    const uint32_t words = U32(b, at);
    const uint16_t function = U16(b, at + 4);
    // A record is at least 3 words (its 32-bit size and 16-bit function), and its size in words
    // must end within the buffer.
    if (words < 3 || at + uint64_t(words) * 2 > b.size()) return error = "record with a bad size", false;
    // The largest record size must equal the header's maximum exactly, not just stay under it.
    largest = std::max(largest, words);
    ++s.Records;
    ++s.Types[function];
    auto take = [&]() {
      for (size_t k = 0; k < slots.size(); ++k)
        if (!slots[k]) return slots[k] = true, true;
      return false;
    };
    switch (function) {
      case 0x02FC:
      case 0x02FA:
      case 0x06FF:  // brush, pen, region
        if (!take()) return error = "more objects than the header says", false;
        break;
      case 0x012D:
      case 0x012C: {  // select object, select clip region
        const uint16_t k = U16(b, at + 6);
        if (k >= slots.size() || !slots[k]) return error = "unmade object selected", false;
        break;
      }
      case 0x01F0: {
        const uint16_t k = U16(b, at + 6);
        if (k >= slots.size() || !slots[k]) return error = "unmade object deleted", false;
        slots[k] = false;
        break;
      }
      case 0x0538: {  // polypolygon
        // n 16-bit polygon counts follow from +8, then the points at four bytes each. Two
        // triangles need 8 + 4 + 24 = 36 bytes, or 18 words.
        const uint16_t n = U16(b, at + 6);
        uint64_t points = 0;
        for (uint16_t i = 0; i < n; ++i) points += U16(b, at + 8 + 2 * i);
        if (8 + 2 * uint64_t(n) + 4 * points > uint64_t(words) * 2)
          return error = "polygon points beyond the record", false;
        break;
      }
      case 0x0325:
        // For 0x0325, the count at +6 is read as unsigned, with four bytes per point after the
        // first 8 bytes.
        if (8 + 4 * uint64_t(uint16_t(I16(b, at + 6))) > uint64_t(words) * 2)
          return error = "line points beyond the record", false;
        break;
      case 0x0000:
        sawEOF = true;
        break;
      default:
        break;
    }
    at += size_t(words) * 2;
  }
  if (!sawEOF) return error = "no EOF record", false;
  if (largest != maxRecord) return error = "largest record differs from the header", false;
  return true;
}

// ---------------------------------------------------------------------------
// Playback.

namespace {

// Holds the drawing state kept between records. objects maps created pens and brushes by handle,
// and brush and pen are copies of the selected ones. path is the last path closed by EMR_ENDPATH,
// owned here and destroyed with the player.
struct TPlayer {
  cairo_t* cr = nullptr;
  // EMF state.
  struct TObject {
    bool pen = false;
    double r = 0, g = 0, b = 0, a = 1, width = 1;
    int cap = 0, join = 0;
    std::vector<double> dashes;
  };
  // Keyed by EMF handle. Selecting copies the object, so a later record reusing the handle leaves
  // the selection as it was.
  std::map<uint32_t, TObject> objects;
  TObject brush, pen;
  bool nullBrush = false, nullPen = false;
  // Only 2 maps to the winding rule; any other value fills even-odd.
  int fillMode = 1;
  cairo_path_t* path = nullptr;
  // EMF+ objects by id, and the stack indexes of the saves in force.
  std::map<int, std::string> plusObjects;
  std::vector<uint32_t> plusSaves;

  ~TPlayer() {
    if (path) cairo_path_destroy(path);
  }

  // The reference holds red in the low byte, then green, then blue; alpha is left as it was.
  static void Colour(uint32_t ref, TObject& o) {
    o.r = (ref & 0xFF) / 255.0, o.g = ((ref >> 8) & 0xFF) / 255.0, o.b = ((ref >> 16) & 0xFF) / 255.0;
  }
  void Source(const TObject& o) { cairo_set_source_rgba(cr, o.r, o.g, o.b, o.a); }
  // Cap and join code 2 means round and 1 means square or bevel; anything else gives butt or
  // miter. An empty dash list turns dashing off.
  void Pen(const TObject& o) {
    cairo_set_line_width(cr, o.width);
    cairo_set_line_cap(cr, o.cap == 2   ? CAIRO_LINE_CAP_ROUND
                           : o.cap == 1 ? CAIRO_LINE_CAP_SQUARE
                                        : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, o.join == 2   ? CAIRO_LINE_JOIN_ROUND
                            : o.join == 1 ? CAIRO_LINE_JOIN_BEVEL
                                          : CAIRO_LINE_JOIN_MITER);
    cairo_set_dash(cr, o.dashes.data(), int(o.dashes.size()), 0);
  }
  // Fill, stroke and clip work on the path saved by EMR_ENDPATH, because the current path was
  // cleared then. Without a saved path they act on an empty path.
  void Replay() {
    cairo_new_path(cr);
    if (path) cairo_append_path(cr, path);
  }

  // A picture's rows (premultiplied BGRA or a bottom-up 24-bit DIB) drawn
  // through a matrix from picture pixels.
  // A degenerate matrix draws nothing (and would put cr in an error state,
  // where cairo makes objects that nobody frees).
  void Picture(cairo_surface_t* s, const cairo_matrix_t& m, int w, int h) {
    cairo_matrix_t inverse = m;
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS || cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return;
    // The clip limits painting to the picture's w by h pixels in its own space. Save and restore
    // stop that clip and transform from lasting past the call.
    cairo_save(cr);
    cairo_transform(cr, &m);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_clip(cr);
    cairo_pattern_t* picture = cairo_pattern_create_for_surface(s);
    // Pictures are stretched by the nearest pixel, as StretchDIBits does.
    cairo_pattern_set_filter(picture, CAIRO_FILTER_NEAREST);
    cairo_set_source(cr, picture);
    // cr holds its own reference to the pattern, so it can be released at once.
    cairo_pattern_destroy(picture);
    cairo_paint(cr);
    cairo_restore(cr);
  }

  // Reads a path object: the point count at +4, n points of two floats from +12, then one type
  // byte per point. With n = 4 it needs 12 + 36 = 48 bytes, and the types sit at 44 to 47.
  void PlusPath(const std::string& o) {
    cairo_new_path(cr);
    const uint32_t n = U32(o, 4);
    if (12 + uint64_t(n) * 9 > o.size()) return;
    for (uint32_t i = 0; i < n; ++i) {
      const double x = F32(o, 12 + 8 * i), y = F32(o, 16 + 8 * i);
      const uint8_t t = uint8_t(o[12 + 8 * size_t(n) + i]);
      // Type 0 starts a figure, and type 3 starts a curve through this point and the next two. Any
      // other type draws a line. Bit 0x80 closes the figure after the point.
      if ((t & 7) == 0) {
        cairo_move_to(cr, x, y);
      } else if ((t & 7) == 3 && i + 2 < n) {
        const double x2 = F32(o, 12 + 8 * (i + 1)), y2 = F32(o, 16 + 8 * (i + 1));
        const double x3 = F32(o, 12 + 8 * (i + 2)), y3 = F32(o, 16 + 8 * (i + 2));
        cairo_curve_to(cr, x, y, x2, y2, x3, y3);
        i += 2;
        // A curve closes when the flag is on its last point, hence the type byte of i after the
        // skip.
        if (uint8_t(o[12 + 8 * size_t(n) + i]) & 0x80) cairo_close_path(cr);
        continue;
      } else {
        cairo_line_to(cr, x, y);
      }
      if (t & 0x80) cairo_close_path(cr);
    }
  }

  // data is copied out of b, so every U32 and F32 read is bounded by this record's own payload.
  void PlayPlus(uint16_t type, uint16_t flags, const std::string& b, size_t at, size_t size) {
    const std::string data = b.substr(at, size);
    switch (type) {
      case 0x4008: {  // object (continued objects are joined)
        const int id = flags & 0xFF;
        // Flag 0x8000 marks a chunk with more to follow. Such chunks, less their first four bytes,
        // gather under 1000 + id until a chunk without the flag joins them into id.
        if (flags & 0x8000) {
          std::string& part = plusObjects[1000 + id];
          part += data.substr(4);
        } else if (plusObjects.count(1000 + id)) {
          plusObjects[id] = plusObjects[1000 + id] + data.substr(4);
          plusObjects.erase(1000 + id);
        } else {
          plusObjects[id] = data;
        }
        break;
      }
      case 0x4014: {  // fill path
        // The fill colour is read from data as ARGB with alpha in the top byte. Fills always use
        // the even-odd rule.
        PlusPath(plusObjects[flags & 0xFF]);
        const uint32_t argb = U32(data, 0);
        cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                              (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
        break;
      }
      case 0x4015: {  // draw path with a pen
        const std::string& pen = plusObjects[int(U32(data, 0))];
        PlusPath(plusObjects[flags & 0xFF]);
        // The pen has flags at 8 and width at 16, then optional 4-byte fields in flag order from
        // 20. Only cap, join, dash offset and dash lengths are read, and the other fields are
        // stepped over. The colour lies 8 bytes past them.
        const uint32_t penFlags = U32(pen, 8);
        double width = F32(pen, 16);
        size_t p = 20;
        int cap = 0, join = 0;
        std::vector<double> dashes;
        if (penFlags & 0x02) cap = int(U32(pen, p)), p += 4;
        if (penFlags & 0x04) p += 4;
        if (penFlags & 0x08) join = int(U32(pen, p)), p += 4;
        if (penFlags & 0x10) p += 4;
        if (penFlags & 0x20) p += 4;
        double offset = 0;
        // Dash offset and lengths are in pen widths: at width 2, a dash of 3 becomes 6 units.
        if (penFlags & 0x80) offset = F32(pen, p) * width, p += 4;
        if (penFlags & 0x100) {
          const uint32_t n = U32(pen, p);
          p += 4;
          // Only the first 64 lengths are kept, but p still steps over all n.
          for (uint32_t i = 0; i < n && i < 64; ++i) dashes.push_back(F32(pen, p + 4 * i) * width);
          p += 4 * n;
        }
        const uint32_t argb = U32(pen, p + 8);
        TObject o;
        o.width = width, o.cap = cap, o.join = join, o.dashes = dashes;
        Pen(o);
        // Pen sets the dash with offset 0; this call sets it again with the pen's own offset.
        cairo_set_dash(cr, o.dashes.data(), int(o.dashes.size()), offset);
        cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                              (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
        cairo_stroke(cr);
        break;
      }
      case 0x4025:  // save: the state goes on the stack under its index
        cairo_save(cr);
        plusSaves.push_back(U32(data, 0));
        break;
      case 0x4026: {  // restore: back to the state of that save, which leaves the stack with every later one
        // Finds the latest save with that index and pops it and every later one, calling
        // cairo_restore for each. A stack of 1, 2, 3 restored to 2 pops two and leaves 1. An
        // unknown index is ignored.
        const auto at = std::find(plusSaves.rbegin(), plusSaves.rend(), U32(data, 0));
        if (at == plusSaves.rend()) break;
        for (size_t n = size_t(at - plusSaves.rbegin()) + 1; n > 0; --n) {
          cairo_restore(cr);
          plusSaves.pop_back();
        }
        break;
      }
      case 0x4031:
        cairo_reset_clip(cr);
        break;
      case 0x4033:
        PlusPath(plusObjects[flags & 0xFF]);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_clip(cr);
        break;
      case 0x401B: {  // draw image points
        const std::string& o = plusObjects[flags & 0xFF];
        const int w = I32(o, 8), h = I32(o, 12), stride = I32(o, 16);
        // The image object has width at 8, height at 12 and stride at 16, with pixels from 28.
        // Every row must hold four bytes a pixel, and all rows must fit.
        if (w <= 0 || h <= 0 || stride < 4 * int64_t(w) || 28 + uint64_t(stride) * h > o.size()) break;
        // The pixels are copied into a vector that outlives the surface, which reads them in place
        // until cairo_surface_destroy.
        std::vector<uint8_t> pixels(o.begin() + 28, o.begin() + 28 + size_t(stride) * h);
        cairo_surface_t* s =
            cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, w, h, stride);
        // sw and sh are the source size. The matrix sends source point (sw, 0) to (x1, y1) and (0,
        // sh) to (x2, y2), so 64 source units spread over 128 give a scale of 2.
        const double sw = F32(data, 16), sh = F32(data, 20);
        const double x0 = F32(data, 28), y0 = F32(data, 32), x1 = F32(data, 36), y1 = F32(data, 40),
                     x2 = F32(data, 44), y2 = F32(data, 48);
        cairo_matrix_t m;
        cairo_matrix_init(&m, (x1 - x0) / sw, (y1 - y0) / sw, (x2 - x0) / sh, (y2 - y0) / sh, x0, y0);
        Picture(s, m, w, h);
        cairo_surface_destroy(s);
        break;
      }
      default:
        break;
    }
  }
};

// A bottom-up 24-bit DIB as a cairo surface (owned by the caller).
cairo_surface_t* DIBSurface(const std::string& b, size_t bmi, size_t bits, int& w, int& h) {
  // Width, height and bit count come from the bitmap header at bmi. Only 24-bit pictures with a
  // positive height, stored bottom-up, are accepted; nullptr means nothing is drawn.
  w = I32(b, bmi + 4), h = I32(b, bmi + 8);
  if (w <= 0 || h <= 0 || U16(b, bmi + 14) != 24) return nullptr;
  // DIB rows are padded to four bytes: a width of 5 takes 15 bytes, rounded up to 16.
  const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
  if (bits + stride * size_t(h) > b.size()) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  uint8_t* d = cairo_image_surface_get_data(s);
  const int ds = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y) {
    // Surface row y comes from DIB row h - 1 - y, which turns the bottom-up picture upright.
    const char* row = b.data() + bits + size_t(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      uint8_t* p = d + size_t(y) * ds + 4 * x;
      p[0] = uint8_t(row[3 * x]), p[1] = uint8_t(row[3 * x + 1]), p[2] = uint8_t(row[3 * x + 2]), p[3] = 255;
    }
  }
  // Needed after writing the surface's data directly, before cairo reads it.
  cairo_surface_mark_dirty(s);
  return s;
}

}  // namespace

// Checks the whole file first, so playback reads records without checking their sizes again. With
// plus, only EMF+ comments are played; without it, only EMF records.
bool PlayEMF(const std::string& b, bool plus, TRGBImage& image, std::string& error) {
  TMetafileSummary summary;
  if (!CheckEMF(b, summary, error)) return false;
  const int w = summary.Width, h = summary.Height;
  // Width and height come from the header fields CheckEMF reads. Limiting each to 1 to 5000 bounds
  // the surface size.
  if (w <= 0 || h <= 0 || w > 5000 || h > 5000) return error = "device size out of range", false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  TPlayer p;
  p.cr = cairo_create(surface);
  // The picture starts white, so any area nothing draws on reads back as 255, 255, 255.
  cairo_set_source_rgb(p.cr, 1, 1, 1);
  cairo_paint(p.cr);
  size_t at = 0;
  while (at < b.size()) {
    const uint32_t type = U32(b, at), size = U32(b, at + 4);
    cairo_t* cr = p.cr;
    if (plus) {
      // Errors from WalkPlus are not acted on here, since CheckEMF has already walked these
      // records.
      if (type == EMR_COMMENT && U32(b, at + 8) >= 4 && U32(b, at + 12) == 0x2B464D45)
        WalkPlus(b, at + 16, at + 12 + U32(b, at + 8), summary, error,
                 [&](uint16_t t, uint16_t f, size_t d, size_t n) { p.PlayPlus(t, f, b, d, n); });
      at += size;
      continue;
    }
    switch (type) {
      case EMR_SETPOLYFILLMODE:
        p.fillMode = int(U32(b, at + 8));
        break;
      case EMR_CREATEBRUSHINDIRECT: {
        TPlayer::TObject o;
        TPlayer::Colour(U32(b, at + 16), o);
        p.objects[U32(b, at + 8)] = o;
        break;
      }
      case EMR_EXTCREATEPEN: {
        TPlayer::TObject o;
        o.pen = true;
        const uint32_t style = U32(b, at + 28);
        // Style is at +28, width at +32, colour at +40 and the dash count at +48, with lengths
        // from +52. Cap and join use the codes TPlayer::Pen reads, and zero style bits mean round.
        o.width = U32(b, at + 32);
        TPlayer::Colour(U32(b, at + 40), o);
        const uint32_t capBits = style & 0xF00, joinBits = style & 0xF000;
        o.cap = capBits == 0 ? 2 : capBits == 0x100 ? 1 : 0;
        o.join = joinBits == 0 ? 2 : joinBits == 0x1000 ? 1 : 0;
        const uint32_t n = U32(b, at + 48);
        for (uint32_t i = 0; i < n && i < 64; ++i) o.dashes.push_back(U32(b, at + 52 + 4 * i));
        p.objects[U32(b, at + 8)] = o;
        break;
      }
      case EMR_SELECTOBJECT: {
        const uint32_t hnd = U32(b, at + 8);
        // These two stock handles switch the brush or the pen off. Other stock handles and unknown
        // handles change nothing.
        if (hnd == 0x80000005)
          p.nullBrush = true;
        else if (hnd == 0x80000008)
          p.nullPen = true;
        else if (p.objects.count(hnd)) {
          const TPlayer::TObject& o = p.objects[hnd];
          if (o.pen)
            p.pen = o, p.nullPen = false;
          else
            p.brush = o, p.nullBrush = false;
        }
        break;
      }
      case EMR_BEGINPATH:
        cairo_new_path(cr);
        break;
      case EMR_MOVETOEX:
        cairo_move_to(cr, I32(b, at + 8), I32(b, at + 12));
        break;
      case EMR_POLYLINETO16:
      case EMR_POLYLINETO:
      case EMR_POLYBEZIERTO16:
      case EMR_POLYBEZIERTO: {
        const bool small = type == EMR_POLYLINETO16 || type == EMR_POLYBEZIERTO16;
        const bool bezier = type == EMR_POLYBEZIERTO16 || type == EMR_POLYBEZIERTO;
        const uint32_t n = U32(b, at + 24);
        auto pt = [&](uint32_t i, double& x, double& y) {
          if (small)
            x = I16(b, at + 28 + 4 * i), y = I16(b, at + 30 + 4 * i);
          else
            x = I32(b, at + 28 + 8 * i), y = I32(b, at + 32 + 8 * i);
        };
        // Points extend the current path from the current point. Curves step by three, and
        // CheckEMF made sure three divides the count.
        for (uint32_t i = 0; i < n; i += bezier ? 3 : 1) {
          double x1, y1;
          pt(i, x1, y1);
          if (!bezier) {
            cairo_line_to(cr, x1, y1);
            continue;
          }
          double x2, y2, x3, y3;
          pt(i + 1, x2, y2);
          pt(i + 2, x3, y3);
          cairo_curve_to(cr, x1, y1, x2, y2, x3, y3);
        }
        break;
      }
      case EMR_CLOSEFIGURE:
        cairo_close_path(cr);
        break;
      case EMR_ENDPATH:
        // The saved path replaces any earlier one. The current path is cleared so that only a
        // fill, stroke or clip brings it back.
        if (p.path) cairo_path_destroy(p.path);
        p.path = cairo_copy_path(cr);
        cairo_new_path(cr);
        break;
      case EMR_FILLPATH:
        p.Replay();
        cairo_set_fill_rule(cr, p.fillMode == 2 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        // A null brush still clears the path, so the next record starts from an empty one.
        if (!p.nullBrush) p.Source(p.brush), cairo_fill(cr);
        cairo_new_path(cr);
        break;
      case EMR_STROKEPATH:
        p.Replay();
        if (!p.nullPen) p.Pen(p.pen), p.Source(p.pen), cairo_stroke(cr);
        cairo_new_path(cr);
        break;
      case EMR_SELECTCLIPPATH:
        // Mode 5 drops the existing clip first, so the path replaces it; other modes intersect
        // with it.
        if (U32(b, at + 8) == 5) cairo_reset_clip(cr);
        p.Replay();
        cairo_set_fill_rule(cr, p.fillMode == 2 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_clip(cr);
        break;
      case EMR_SAVEDC:
        cairo_save(cr);
        break;
      case EMR_RESTOREDC:
        cairo_restore(cr);
        break;
      case EMR_MODIFYWORLDTRANSFORM: {
        cairo_matrix_t m;
        // The six floats are applied on top of the current transform.
        cairo_matrix_init(&m, F32(b, at + 8), F32(b, at + 12), F32(b, at + 16), F32(b, at + 20),
                          F32(b, at + 24), F32(b, at + 28));
        cairo_transform(cr, &m);
        break;
      }
      case EMR_STRETCHDIBITS: {
        int iw = 0, ih = 0;
        // Both offsets count from the record start, the destination position is at +24 and +28,
        // and its size at +72 and +76. A 10 by 5 picture drawn into 20 by 10 scales by 2 each way.
        cairo_surface_t* s = DIBSurface(b, at + U32(b, at + 48), at + U32(b, at + 56), iw, ih);
        if (!s) break;
        const double dx = I32(b, at + 24), dy = I32(b, at + 28), dw = I32(b, at + 72), dh = I32(b, at + 76);
        cairo_matrix_t m;
        cairo_matrix_init(&m, dw / iw, 0, 0, dh / ih, dx, dy);
        p.Picture(s, m, iw, ih);
        cairo_surface_destroy(s);
        break;
      }
      default:
        break;
    }
    at += size;
  }
  cairo_destroy(p.cr);
  cairo_surface_flush(surface);
  image.Width = w, image.Height = h;
  image.Pixels.resize(size_t(w) * h * 3);
  const uint8_t* d = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* q = d + size_t(y) * stride + 4 * x;
      uint8_t* o = &image.Pixels[(size_t(y) * w + x) * 3];
      // Byte 2 of each four-byte pixel goes first, turning cairo's order into the R, G, B of the
      // image.
      o[0] = q[2], o[1] = q[1], o[2] = q[0];
    }
  cairo_surface_destroy(surface);
  return true;
}
