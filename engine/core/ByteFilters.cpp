// SPDX-License-Identifier: Apache-2.0
#include "core/ByteFilters.h"

#include <algorithm>
#include <cstring>

#include "platform/Stream.h"

namespace {

// Codes 256 and 257 never name strings; 4096 entries are all that 12-bit codes can address.
constexpr int32_t kResetCode = 256;
constexpr int32_t kEndCode = 257;
constexpr int32_t kTableSize = 4096;

// Appends up to n bytes from p to out without passing the output limit;
// false when it had to stop short.
bool AppendCapped(std::string& out, size_t base, size_t limit, const char* p, size_t n) {
  // Only bytes appended since base count against the limit, so text already in out before the call
  // is not charged.
  size_t used = out.size() - base;
  if (used + n <= limit) {
    out.append(p, n);
    return true;
  }
  // With limit 10, 8 bytes used and n 5, two bytes are appended and false is returned.
  out.append(p, limit > used ? limit - used : 0);
  return false;
}

}  // namespace

void TPDFLZWDecompressor::ResetTable() {
  codeWidth_ = FirstCodeWidth;
  codeMask_ = (1 << codeWidth_) - 1;
  // widenAt_ is the free code at which the width grows; for 9-bit codes it is 511, or 510 with
  // early change.
  widenAt_ = EarlyChangeOn ? (1 << codeWidth_) - 2 : (1 << codeWidth_) - 1;
}

int32_t TPDFLZWDecompressor::ReadCode() {
  // Data without an end code ends where too few bits are left for a whole code.
  const size_t realBits = (input_.size() - 3) * 8;
  if (inputIndex_ * 8 + size_t(bitOffset_) + size_t(codeWidth_) > realBits) return kEndCode;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(input_.data()) + inputIndex_;
  uint32_t v;
  if (BitOrder == 1) {
    // A 24-bit big-endian window is shifted so the code's last bit lands at bit 0; bitOffset_
    // stays below 8 and the width at most 12, so the code always fits. With offset 0 and width 9
    // the shift is 15.
    v = (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) >> (24 - bitOffset_ - codeWidth_);
  } else {
    v = (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16) >> bitOffset_;
  }
  bitOffset_ += codeWidth_;
  // Whole bytes consumed move the index; the leftover bits stay in bitOffset_.
  inputIndex_ += size_t(bitOffset_ >> 3);
  bitOffset_ &= 7;
  return static_cast<int32_t>(v & uint32_t(codeMask_));
}

bool TPDFLZWDecompressor::Decode(std::string_view bytes, std::string& out) {
  // An out-of-range width is replaced in the public field itself.
  if (FirstCodeWidth < 9 || FirstCodeWidth > 12) FirstCodeWidth = 9;
  input_.reserve(bytes.size() + 3);
  input_.assign(bytes);
  input_.append(3, '\0');
  inputIndex_ = 0;
  bitOffset_ = 0;
  ResetTable();
  freeCode_ = 258;
  // Entries 0 to 255 are single bytes stored at arena offsets 0 to 255; entries 256 and 257 keep
  // length 0.
  arena_.resize(256);
  offset_.assign(kTableSize, 0);
  length_.assign(kTableSize, 0);
  for (int i = 0; i < 256; ++i) {
    arena_[size_t(i)] = static_cast<char>(i);
    offset_[size_t(i)] = size_t(i);
    length_[size_t(i)] = 1;
  }

  const size_t base = out.size();
  const size_t limit = DecodedStreamLimit();
  size_t live = 256;           // bytes of the arena that entries still use, roughly
  size_t compactAt = 1 << 24;  // arena size that triggers the next clean-up

  auto emit = [&](int32_t code) {
    return AppendCapped(out, base, limit, arena_.data() + offset_[size_t(code)], length_[size_t(code)]);
  };
  // Entry `at` := string of `from` + byte. The arena only grows; the old text
  // of an overwritten entry is dropped by the next clean-up.
  auto assign = [&](int32_t at, int32_t from, char byte) {
    const size_t len = length_[size_t(from)];
    const size_t start = arena_.size();
    // The source address is taken after the resize, from the buffer as it now lies.
    arena_.resize(start + len + 1);
    std::memcpy(arena_.data() + start, arena_.data() + offset_[size_t(from)], len);
    arena_[start + len] = byte;
    live += len + 1;
    offset_[size_t(at)] = start;
    length_[size_t(at)] = static_cast<uint32_t>(len + 1);
  };
  auto step = [&]() {
    // Widening happens before the free code advances. Without early change, at free code 511 the
    // width becomes 10 and the next widening comes at 1023.
    if (freeCode_ == widenAt_ && codeWidth_ < 12) {
      ++codeWidth_;
      codeMask_ = (1 << codeWidth_) - 1;
      widenAt_ = EarlyChangeOn ? (1 << codeWidth_) - 2 : (1 << codeWidth_) - 1;
    }
    // Once the free code reaches 4095 it stays there, so each later step overwrites entry 4095.
    if (freeCode_ < kTableSize - 1) ++freeCode_;
  };
  // Entries are copied in code order, so the 256 single bytes stay at offsets 0 to 255, which the
  // reset's truncation to 256 bytes relies on. Empty entries get the current end as their offset.
  auto compact = [&]() {
    std::string fresh;
    fresh.reserve(live);
    for (int32_t k = 0; k < kTableSize; ++k) {
      size_t at = fresh.size();
      if (length_[size_t(k)] > 0) fresh.append(arena_, offset_[size_t(k)], length_[size_t(k)]);
      offset_[size_t(k)] = at;
    }
    arena_.swap(fresh);
    live = arena_.size();
    // The next clean-up waits until the arena is at least 16 MiB and twice its live size.
    compactAt = std::max<size_t>(size_t(1) << 24, live * 2);
  };

  int32_t code = ReadCode();
  if (code == kResetCode) code = ReadCode();
  if (code == kEndCode) return true;
  // Code 256 has an empty string, so a first code without a string emits nothing and becomes an
  // empty prev.
  if (code >= freeCode_) code = kResetCode;  // names no string yet: shows nothing
  if (!emit(code)) return false;
  int32_t prev = code;

  while (true) {
    code = ReadCode();
    if (code == kEndCode) break;
    if (code == kResetCode) {
      ResetTable();
      // Starting at 257 with an empty prev makes the first code after the reset leave the free
      // code at 258, as at the start. Entry 257 gets a string that is never emitted, because 257
      // is always read as the end.
      freeCode_ = 257;
      prev = kResetCode;
      // Everything assigned before the reset is dead now.
      arena_.resize(256);
      live = 256;
      for (int32_t k = 256; k < kTableSize; ++k) length_[size_t(k)] = 0;
      continue;
    }
    if (code < freeCode_) {
      if (!emit(code)) return false;
      // Normal case: the new entry is the previous string plus the current string's first byte. It
      // is skipped when the current string is empty.
      if (length_[size_t(code)] > 0) assign(freeCode_, prev, arena_[offset_[size_t(code)]]);
    } else {
      // The code being defined right now (or a bad one, read the same way):
      // the previous string and its own first byte.
      const int32_t at = freeCode_;
      // The code is not defined yet: the new entry is prev plus prev's own first byte. For
      // example, prev "ab" gives "aba". An empty prev leaves the entry empty, and nothing is
      // emitted.
      if (length_[size_t(prev)] > 0)
        assign(at, prev, arena_[offset_[size_t(prev)]]);
      else
        length_[size_t(at)] = 0;
      code = at;
      if (!emit(code)) return false;
    }
    step();
    prev = code;
    if (arena_.size() > compactAt) compact();
  }
  return true;
}

bool TPDFLZWDecompressor::DecodeWithParms(std::string_view bytes, const TPDFLZWParms& parms,
                                          std::string& out) {
  std::string decoded;
  bool ok = Decode(bytes, decoded);
  // The predictor runs even when decoding was cut short; ok is kept on the right so that
  // UndoPredictor is always called.
  ok = UndoPredictor(decoded, parms) && ok;
  // Swapping avoids a copy when out starts empty.
  if (out.empty()) out.swap(decoded); else out += decoded;
  return ok;
}

bool DecodeASCII85(std::string_view bytes, std::string& out) {
  const size_t base = out.size();
  const size_t limit = DecodedStreamLimit();
  uint64_t tuple = 0;
  int count = 0;
  bool bad = false, closed = false;
  auto flush = [&](int n) {
    // A group value above 32 bits marks the data bad and is written as zero bytes.
    if (tuple > 0xFFFFFFFFull) {
      bad = true;
      tuple = 0;
    }
    char b[4] = {char(tuple >> 24), char(tuple >> 16), char(tuple >> 8), char(tuple)};
    return AppendCapped(out, base, limit, b, size_t(n));
  };
  auto push = [&](int digit) {
    tuple = tuple * 85 + uint64_t(digit);
    if (++count == 5) {
      bool ok = flush(4);
      tuple = 0;
      count = 0;
      return ok;
    }
    return true;
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '~') {
      size_t j = i + 1;
      while (j < bytes.size() && (bytes[j] == ' ' || bytes[j] == '\r' || bytes[j] == '\n' ||
                                  bytes[j] == '\t' || bytes[j] == '\f' || bytes[j] == '\0'))
        ++j;
      // After "~", only white space may come before ">". Anything after the marker is ignored.
      closed = j < bytes.size() && bytes[j] == '>';
      break;
    }
    if (c == 'z') {
      // A "z" inside a group adds five zero digits to the partial group.
      if (count != 0) bad = true;  // only allowed between groups; read as five "!" anyway
      for (int k = 0; k < 5; ++k)
        if (!push(0)) return false;
      continue;
    }
    if (c >= '!' && c <= 'u') {
      if (!push(c - '!')) return false;
      continue;
    }
    // Other bytes mark the data bad but are otherwise skipped.
    if (!(c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0')) bad = true;
  }
  if (count == 1) {
    bad = true;  // a lone character holds no byte
  } else if (count > 1) {
    const int n = count;
    // The missing digits are filled with the highest digit (84), and count - 1 bytes are kept. For
    // example, three digits give two bytes.
    for (int k = count; k < 5; ++k) tuple = tuple * 85 + 84;
    if (!flush(n - 1)) return false;
  }
  return closed && !bad;
}

namespace {

class TASCII85Writer {
 public:
  explicit TASCII85Writer(std::string& out) : out_(out) {}
  void Group(const uint8_t* b, size_t k) {
    uint32_t v = 0;
    // Missing bytes of a short final group count as zeros, in big-endian order.
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | (i < k ? b[i] : 0);
    // "z" stands only for a full group of four zero bytes; a short zero group is written as "!"
    // digits.
    if (k == 4 && v == 0) {
      line_ += 'z';
    } else {
      char digits[5];
      for (int i = 4; i >= 0; --i) {
        digits[i] = static_cast<char>(v % 85 + '!');
        v /= 85;
      }
      // k bytes need k + 1 digits; a final group of 2 bytes writes 3 digits.
      line_.append(digits, k + 1);
    }
    // A line is flushed only once it passes 70 characters, so flushed lines run from 71 to 75
    // characters.
    if (line_.size() > 70) {
      out_ += line_;
      out_ += "\r\n";
      line_.clear();
    }
  }
  void Finish() {
    // The last line gets "~>" and no CR LF.
    line_ += "~>";
    out_ += line_;
    line_.clear();
  }

 private:
  std::string& out_;
  std::string line_;
};

}  // namespace

std::string EncodeASCII85(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() / 4 * 5 + bytes.size() / 35 + 8);
  TASCII85Writer w(out);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t i = 0; i < bytes.size(); i += 4) w.Group(p + i, std::min<size_t>(4, bytes.size() - i));
  w.Finish();
  return out;
}

bool EncodeASCII85Stream(TStream& input, TStream& output) {
  input.SetPosition(0);
  std::string text;
  TASCII85Writer w(text);
  uint8_t buf[4];
  while (true) {
    size_t got = input.Read(buf, 4);
    if (got == 0) break;
    w.Group(buf, got);
    // Text is written out in pieces of about 64 KiB, so it never holds the whole encoding.
    if (text.size() >= 1 << 16) {
      if (!output.WriteString(text)) return false;
      text.clear();
    }
  }
  w.Finish();
  return output.WriteString(text);
}

bool DecodeRunLength(std::string_view bytes, std::string& out) {
  const size_t base = out.size();
  const size_t limit = DecodedStreamLimit();
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    const uint8_t len = static_cast<uint8_t>(bytes[i++]);
    // The end byte 128 stops decoding; whatever follows it is ignored.
    if (len == 128) return true;
    if (len < 128) {
      // Lengths 0 to 127 copy the next 1 to 128 bytes literally.
      const size_t want = size_t(len) + 1;
      const size_t have = std::min(want, n - i);
      if (!AppendCapped(out, base, limit, bytes.data() + i, have)) return false;
      i += have;
      // A literal cut short by the end of the input keeps its bytes and fails.
      if (have < want) return false;
    } else {
      // A repeat run without its byte fails.
      if (i >= n) return false;
      // Lengths 129 to 255 repeat the next byte 128 down to 2 times.
      const size_t count = 257 - size_t(len);
      const size_t used = out.size() - base;
      if (used + count > limit) {
        out.append(limit - used, bytes[i]);
        return false;
      }
      out.append(count, bytes[i++]);
    }
  }
  return true;
}
