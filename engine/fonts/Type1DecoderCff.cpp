// SPDX-License-Identifier: Apache-2.0
// CFF side of the charstring decoder: bare CFF programs (FontFile3), CID-keyed
// CFF, and the "CFF " table of OpenType fonts.
#include <algorithm>
#include <cmath>
#include <map>

#include "core/Flate.h"
#include "core/Utilities.h"
#include "fonts/CharStringCommon.h"
#include "fonts/TrueTypeParser.h"
#include "fonts/Type1Decoder.h"
#include "platform/Stream.h"

namespace {

// Bounds-checked big-endian reads over the CFF bytes; a read past the end
// marks the reader failed and gives 0.
struct TCFFReader {
  std::string_view data;
  size_t pos = 0;
  bool failed = false;

  explicit TCFFReader(std::string_view d) : data(d) {}

  bool Seek(int64_t offset) {
    if (offset < 0 || static_cast<uint64_t>(offset) > data.size()) {
      failed = true;
      return false;
    }
    pos = static_cast<size_t>(offset);
    return true;
  }
  uint32_t Read(int bytes) {
    if (bytes < 1 || bytes > 4 || data.size() - pos < static_cast<size_t>(bytes)) {
      failed = true;
      pos = data.size();
      return 0;
    }
    uint32_t v = 0;
    for (int k = 0; k < bytes; ++k)
      v = (v << 8) | static_cast<uint8_t>(data[pos++]);
    return v;
  }
  uint8_t Card8() { return static_cast<uint8_t>(Read(1)); }
  uint16_t Card16() { return static_cast<uint16_t>(Read(2)); }

  // An INDEX at the position, its objects as views of the data; the
  // position moves past it. Offsets are used for their differences and
  // every object is cut at the end of the data (the reader then fails).
  std::vector<std::string_view> Index() {
    std::vector<std::string_view> items;
    const uint16_t count = Card16();
    if (failed || count == 0)
      return items;
    const int offSize = Card8();
    if (offSize < 1 || offSize > 4) {
      failed = true;
      return items;
    }
    if ((static_cast<size_t>(count) + 1) * offSize > data.size() - pos) {
      failed = true;
      pos = data.size();
      return items;
    }
    std::vector<uint32_t> offsets(count + 1);
    for (auto& o : offsets)
      o = Read(offSize);
    items.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
      const int64_t len = int64_t(offsets[i + 1]) - int64_t(offsets[i]);
      if (len <= 0) {
        items.emplace_back();
        continue;
      }
      const size_t take = std::min<size_t>(static_cast<size_t>(len), data.size() - pos);
      if (take < static_cast<size_t>(len))
        failed = true;
      items.push_back(data.substr(pos, take));
      pos += take;
    }
    return items;
  }

  // The INDEX at the position into a list over the program (which holds
  // data), read as Index() reads it; the position moves past it. An INDEX
  // whose offsets never decrease is kept as it lies, any other is cut into
  // views here.
  void IndexInto(TCharStringList& list, const std::shared_ptr<const void>& program) {
    const size_t at = pos;
    const bool wasFailed = failed;
    const uint16_t count = Card16();
    const int offSize = failed || count == 0 ? 0 : Card8();
    if (!failed && offSize >= 1 && offSize <= 4 &&
        (static_cast<size_t>(count) + 1) * offSize <= data.size() - pos) {
      const std::string_view offsets = data.substr(pos, (static_cast<size_t>(count) + 1) * offSize);
      const uint32_t first = Read(offSize);
      uint32_t last = first;
      bool rising = true;
      for (uint16_t i = 0; i < count && rising; ++i) {
        const uint32_t next = Read(offSize);
        rising = next >= last;
        last = next;
      }
      if (rising) {
        list.SetIndex(program, offsets, offSize, count, data.substr(pos));
        // Index() fails on an object cut at the end of the data.
        if (last - first > data.size() - pos) {
          failed = true;
          pos = data.size();
        } else {
          pos += last - first;
        }
        return;
      }
    }
    pos = at;
    failed = wasFailed;
    SetViewsOf(list, Index(), program);
  }

  static void SetViewsOf(TCharStringList& list, const std::vector<std::string_view>& items,
                         const std::shared_ptr<const void>& program) {
    list.clear();
    list.ShareProgram(program);
    list.reserve(items.size());
    for (std::string_view item : items)
      list.AddView(item);
  }
};

// A decoded DICT: operator (escaped ones as 1200 + second byte) -> operands.
using TCFFDict = std::map<int, std::vector<double>>;

// Reads the operands of a real number (nibbles) as text, then as a number.
double ReadReal(std::string_view d, size_t& i) {
  std::string text;
  bool done = false;
  while (!done && i < d.size()) {
    const uint8_t byte = static_cast<uint8_t>(d[i++]);
    for (int nib : {byte >> 4, byte & 15}) {
      if (nib <= 9)
        text += static_cast<char>('0' + nib);
      else if (nib == 10)
        text += '.';
      else if (nib == 11)
        text += 'E';
      else if (nib == 12)
        text += "E-";
      else if (nib == 14)
        text += '-';
      else if (nib == 15) {
        done = true;
        break;
      }
    }
  }
  double v;
  ReadLeadingNumber(text, v);
  return std::isfinite(v) ? v : 0;
}

TCFFDict DecodeDict(std::string_view d) {
  TCFFDict dict;
  std::vector<double> operands;
  size_t i = 0;
  while (i < d.size()) {
    const uint8_t b0 = static_cast<uint8_t>(d[i]);
    if (b0 <= 21) {
      int op = b0;
      ++i;
      if (b0 == 12) {
        if (i >= d.size())
          break;
        op = 1200 + static_cast<uint8_t>(d[i++]);
      }
      dict[op] = std::move(operands);
      operands.clear();
      continue;
    }
    if (b0 == 28 || b0 == 29) {
      const size_t size = b0 == 28 ? 3 : 5;
      if (i + size > d.size())
        break;
      operands.push_back(b0 == 28 ? charstring::ReadInt16At(d, i + 1) : charstring::ReadInt32At(d, i + 1));
      i += size;
    } else if (b0 == 30) {
      ++i;
      operands.push_back(ReadReal(d, i));
    } else if (b0 >= 32 && b0 <= 254) {
      int32_t v = 0;
      if (!charstring::ReadShortNumber(d, i, v))
        break;
      operands.push_back(v);
    } else {
      ++i;  // 22..27 and 255 are reserved
    }
    // A DICT never needs more than a few dozen operands (the longest is a
    // blend or a delta array); more is damage.
    if (operands.size() > 1024)
      operands.erase(operands.begin());
  }
  return dict;
}

bool DictNumber(const TCFFDict& d, int op, double& v, size_t index = 0) {
  auto it = d.find(op);
  if (it == d.end() || it->second.size() <= index)
    return false;
  // DICT integers are at most 32 bits; a real beyond that is damage, and
  // the clamp keeps every later conversion to an offset defined.
  v = std::clamp(it->second[index], -2147483648.0, 2147483647.0);
  return true;
}

// The local subroutines of a Private DICT given as [size offset] operands;
// the reader reads the program.
bool ReadPrivateSubrs(const TCFFDict& top, TCFFReader& r, const std::shared_ptr<const void>& program,
                      TCharStringList& subrs) {
  auto it = top.find(18);
  if (it == top.end() || it->second.size() != 2)
    return false;
  const double size = it->second[0], offset = it->second[1], available = static_cast<double>(r.data.size());
  if (!(size > 0) || offset < 0 || offset > available || size > available - offset)
    return false;
  const std::string_view bytes = r.data.substr(static_cast<size_t>(offset), static_cast<size_t>(size));
  const TCFFDict priv = DecodeDict(bytes);
  double subrsOffset = 0;
  if (!DictNumber(priv, 19, subrsOffset))
    return true;
  if (!r.Seek(static_cast<int64_t>(offset) + static_cast<int64_t>(subrsOffset))) {
    r.failed = false;
    return true;
  }
  r.IndexInto(subrs, program);
  r.failed = false;
  return true;
}

// The offset of the "CFF " table of an OpenType font held in Font, 0 when it
// has none or the offset lies past the data. Only the table directory is
// read.
uint32_t CFFTableOffsetIn(std::string_view Font) {
  const int64_t offset = TPDFTrueTypeParser::TableOffsetIn(Font, "CFF ");
  return offset > 0 && static_cast<uint64_t>(offset) < Font.size() ? static_cast<uint32_t>(offset) : 0;
}

// The CFF program in Font: all of it, or from its "CFF " table on when it is
// an OpenType font (empty when that has none); empty when it is shorter
// than a CFF header.
std::string_view CFFProgramIn(std::string_view Font) {
  if (Font.size() < 4)
    return {};
  const bool sfnt = Font.starts_with("OTTO") || Font.starts_with("true") ||
                    Font.starts_with(std::string_view("\0\1\0\0", 4));
  if (!sfnt)
    return Font;
  const uint32_t offset = CFFTableOffsetIn(Font);
  return offset == 0 ? std::string_view() : Font.substr(offset);
}

}  // namespace

bool TPDFType1Decoder::SeekCFFTable(TStream& Stream) {
  const int64_t start = Stream.Position();
  std::string font;
  Stream.ReadString(font, static_cast<size_t>(std::max<int64_t>(0, Stream.Size() - start)));
  const uint32_t offset = CFFTableOffsetIn(font);
  if (offset > 0) {
    Stream.SetPosition(start + offset);
    return true;
  }
  Stream.SetPosition(start);
  return false;
}

bool TPDFType1Decoder::LoadOpenTypeCFF(TStream& Stream) {
  const int64_t start = Stream.Position();
  std::string data;
  Stream.ReadString(data, static_cast<size_t>(std::max<int64_t>(0, Stream.Size() - start)));
  return LoadCFF(std::move(data));
}

bool TPDFType1Decoder::LoadOpenTypeCFF(std::string_view Font) {
  // Charstrings and subroutines are views of one copy of the program.
  const auto program = std::make_shared<const std::string>(CFFProgramIn(Font));
  return LoadSharedCFF(program, *program);
}

bool TPDFType1Decoder::LoadCFF(std::string Decoded) {
  // Charstrings and subroutines are views of the font itself, which keeps
  // no more room than its bytes need.
  ReleaseSpareRoom(Decoded);
  const auto font = std::make_shared<const std::string>(std::move(Decoded));
  return LoadSharedCFF(font, *font);
}

bool TPDFType1Decoder::LoadSharedCFF(std::shared_ptr<const void> Holder, std::string_view Font) {
  const std::shared_ptr<const void> program = std::move(Holder);
  const std::string_view data = CFFProgramIn(Font);
  if (data.size() < 4)
    return false;
  FFontHolder = program;
  FFontBytes = Font;
  TCFFReader r(data);

  // Header: major version 1, a header size of at least 4, an offset size
  // of 1 to 4. Anything else is not a CFF program.
  const uint8_t major = r.Card8();
  r.Card8();
  const uint8_t hdrSize = r.Card8();
  const uint8_t offSize = r.Card8();
  if (major != 1 || hdrSize < 4 || offSize < 1 || offSize > 4 || !r.Seek(hdrSize))
    return false;
  const std::vector<std::string_view> names = r.Index();
  const std::vector<std::string_view> topDicts = r.Index();
  const std::vector<std::string_view> strings = r.Index();
  const std::vector<std::string_view> globals = r.Index();
  if (r.failed || topDicts.empty())
    return false;
  TCFFReader::SetViewsOf(GlobalSubrs, globals, program);

  auto stringOf = [&](int64_t sid) -> std::string {
    if (sid < 0)
      return {};
    if (sid <= 390)
      return std::string(CFFStandardString(static_cast<int32_t>(sid)));
    if (static_cast<uint64_t>(sid - 391) < strings.size())
      return std::string(strings[static_cast<size_t>(sid - 391)]);
    return {};
  };

  bool loaded = false;
  for (const std::string_view topBytes : topDicts) {
    const TCFFDict top = DecodeDict(topBytes);
    IsCIDKeyed = top.count(1230) != 0;  // ROS
    double v = 0;
    if (DictNumber(top, 1207, v)) {  // FontMatrix
      GlyphScale = 1000.0 * v;
      if (GlyphScale == 0 || !std::isfinite(GlyphScale))
        GlyphScale = 1.0;
    }
    TCharStringList charStrings;
    if (DictNumber(top, 17, v) && r.Seek(static_cast<int64_t>(v)))
      r.IndexInto(charStrings, program);
    r.failed = false;
    const size_t n = charStrings.size();
    if (n > 0) {
      // Charset: glyph names (or CIDs) by glyph index.
      ClearGlyphs();
      CharStrings = std::move(charStrings);
      double charset = 0;
      DictNumber(top, 15, charset);
      if (charset < 3) {
        // Glyph 0 keeps its place (and its outline) so that glyph indices
        // stay right.
        CharStringNames.reserve(n);
        CharStringNames.push_back(".notdef");
        for (size_t g = 1; g < n; ++g)
          CharStringNames.push_back(stringOf(CFFPredefinedCharsetSID(
              static_cast<int32_t>(charset), static_cast<int32_t>(std::min<size_t>(g, INT32_MAX)))));
      } else {
        // SIDs of names, or CIDs.
        std::vector<int32_t> ids(n, 0);
        if (r.Seek(static_cast<int64_t>(charset))) {
          const uint8_t format = r.Card8();
          if (format == 0) {
            for (size_t g = 1; g < n && !r.failed; ++g)
              ids[g] = r.Card16();
          } else if (format == 1 || format == 2) {
            size_t g = 1;
            while (g < n && !r.failed) {
              const int32_t first = r.Card16();
              const int32_t left = format == 1 ? r.Card8() : r.Card16();
              if (r.failed)
                break;
              for (int32_t k = 0; k <= left && g < n; ++k)
                ids[g++] = first + k;
            }
          }
        }
        r.failed = false;
        if (IsCIDKeyed) {
          // Glyphs are found by CID; a font whose every glyph is its own
          // CID (the usual subset) keeps no table of them.
          GlyphsByCID = true;
          bool identity = true;
          for (size_t g = 0; g < n && identity; ++g)
            identity = ids[g] == static_cast<int32_t>(g);
          if (!identity)
            GlyphCIDs = std::move(ids);
        } else {
          CharStringNames.reserve(n);
          for (size_t g = 0; g < n; ++g)
            CharStringNames.push_back(stringOf(ids[g]));
        }
      }
      // Built-in encoding.
      double encoding = 0;
      DictNumber(top, 16, encoding);
      if (encoding == 0) {
        for (int code = 0; code < 256; ++code)
          Encoding[code] = stringOf(CFFStandardEncodingSID(code));
      } else if (encoding >= 2) {
        Encoding.fill(".notdef");
        if (r.Seek(static_cast<int64_t>(encoding))) {
          const uint8_t format = r.Card8();
          size_t glyph = 1;
          if ((format & 0x7f) == 0) {
            const uint8_t codes = r.Card8();
            for (int k = 0; k < codes && !r.failed; ++k, ++glyph) {
              const uint8_t code = r.Card8();
              if (!r.failed && glyph < n)
                Encoding[code] = GlyphName(glyph);
            }
          } else if ((format & 0x7f) == 1) {
            const uint8_t ranges = r.Card8();
            for (int k = 0; k < ranges && !r.failed; ++k) {
              const int first = r.Card8();
              const int left = r.Card8();
              for (int c = first; c <= first + left && !r.failed; ++c, ++glyph)
                if (c <= 255 && glyph < n)
                  Encoding[c] = GlyphName(glyph);
            }
          }
          // Supplements give further codes to glyphs by name.
          if ((format == 128 || format == 129) && !r.failed) {
            const uint8_t sups = r.Card8();
            for (int k = 0; k < sups && !r.failed; ++k) {
              const uint8_t code = r.Card8();
              const uint16_t sid = r.Card16();
              if (!r.failed)
                Encoding[code] = stringOf(sid);
            }
          }
        }
        r.failed = false;
      }
    }
    FontKind = 2;
    if (IsCIDKeyed) {
      const size_t glyphs = CharStrings.size();
      FDSelect.assign(glyphs, 0);
      if (DictNumber(top, 1237, v) && r.Seek(static_cast<int64_t>(v))) {
        const uint8_t format = r.Card8();
        if (format == 0) {
          for (size_t g = 0; g < glyphs && !r.failed; ++g)
            FDSelect[g] = r.Card8();
        } else if (format == 3) {
          const uint16_t ranges = r.Card16();
          uint32_t first = r.Card16();
          for (int k = 0; k < ranges && !r.failed; ++k) {
            const uint8_t fd = r.Card8();
            const uint32_t next = r.Card16();
            for (uint32_t g = first; g < next && g < glyphs; ++g)
              FDSelect[g] = fd;
            first = next;
          }
        }
      }
      r.failed = false;
      FDSubrs.clear();
      FDGlyphScale.clear();
      if (DictNumber(top, 1236, v) && r.Seek(static_cast<int64_t>(v))) {
        const std::vector<std::string_view> fonts = r.Index();
        r.failed = false;
        FDSubrs.resize(fonts.size());
        FDGlyphScale.assign(fonts.size(), GlyphScale);
        // A Font DICT's FontMatrix combines with the Top DICT's. Fonts in
        // the wild often give both a units-per-em scale (0.001 and 1/2048);
        // then the finer one holds, as other readers do. A Font DICT with
        // an identity-like matrix leaves the Top DICT's scale.
        double topMatrix = 0.001;
        DictNumber(top, 1207, topMatrix);
        for (size_t f = 0; f < fonts.size(); ++f) {
          const TCFFDict fd = DecodeDict(fonts[f]);
          double fdMatrix = 0;
          if (DictNumber(fd, 1207, fdMatrix)) {
            const double scale = std::fabs(topMatrix) < 1 && std::fabs(fdMatrix) < 1
                                     ? 1000.0 * std::min(topMatrix, fdMatrix)
                                     : 1000.0 * topMatrix * fdMatrix;
            if (scale != 0 && std::isfinite(scale))
              FDGlyphScale[f] = scale;
          }
          ReadPrivateSubrs(fd, r, program, FDSubrs[f]);
        }
        if (!FDGlyphScale.empty())
          GlyphScale = FDGlyphScale[0];
      }
      r.failed = false;
    }
    Subrs.clear();
    SubrNumbers.clear();
    ReadPrivateSubrs(top, r, program, Subrs);
    for (size_t k = 0; k < Subrs.size(); ++k)
      SubrNumbers.push_back(static_cast<int32_t>(k));
    if (n > 0)
      loaded = true;
  }
  (void)names;
  return loaded;
}
