// SPDX-License-Identifier: Apache-2.0
// Bounds on what a file can make the engine hold or do, one constant per
// bound with the reason for its value. Real files stay far below each of
// them; hostile ones reach them in a few kilobytes. Where a bound is reached
// the engine keeps what it has done so far and says which bound stopped it
// (a page is drawn up to that point and its error text names the bound).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace PDFLimits {

// Operands waiting on a content run's operand stack. An operator takes at
// most a few dozen, and a TJ array's elements wait there too: real pages stay
// below a few thousand, while 40 million numbers in 78 KB of Flate data would
// otherwise take gigabytes of operand texts.
inline constexpr int32_t kMaxOperands = 100000;

// Graphics states saved by q and not yet restored, in one content run.
// Producers nest a few dozen; peers stop at a few thousand. A saved state
// costs about a kilobyte here and another in the painter, so five million
// q in 10 KB of content would otherwise take gigabytes.
inline constexpr int32_t kMaxSavedStates = 4096;

// Marked-content sequences (BMC, BDC) open at once in one content run: tagged
// files nest a few levels, the same cost argument as saved states holds.
inline constexpr int32_t kMaxMarkedContentDepth = 4096;

// Clip paths in force at once in one content run and the forms it draws
// (each W, and each text object that clips). Producers narrow the clip a few
// times between q and Q; the drawing library frees a chain of clip paths one
// level of recursion per path, so two million W in 146 KB of Flate content
// overflowed the stack.
inline constexpr int32_t kMaxClipPaths = 16384;

// Decoded content held at once by the runs of one page (the page and the
// forms, patterns and glyph procedures it nests). The largest real pages
// (maps, plans) decode to some tens of megabytes; a stream that inflates to a
// gigabyte of blanks is cut here and what came before it is drawn.
inline constexpr size_t kMaxContentBytes = size_t(64) << 20;

// What one stream decoder produces, unless a caller asks for less. Images of
// several hundred megapixels still fit; output beyond it is dropped and the
// decoder reports damage.
inline constexpr size_t kMaxDecodedStreamBytes = size_t(1) << 30;

// What one page written in a vector format may take: an HTML canvas script,
// EPS, or an EMF or WMF recording (EPS and the recordings counted as they are
// held in memory until the page is saved). These
// write each point of every path they fill, about twice the bytes the
// content spends on it, so the largest page of content above fits; a glyph
// of a hundred thousand points shown over and over, or a form of long paths
// drawn again and again, would otherwise write gigabytes from a few
// kilobytes. The page is written up to there and reported as cut.
inline constexpr size_t kMaxPageOutputBytes = 2 * kMaxContentBytes;

// The bytes one page's output has taken against its limit. A piece that
// does not fit cuts the output: it and every later piece are refused.
class TPageOutputBound {
 public:
  explicit TPageOutputBound(size_t limit = kMaxPageOutputBytes) : FLimit(limit) {}
  // A fresh page under the limit.
  void Restart(size_t limit) {
    FLimit = limit;
    FTaken = 0;
    FCut = false;
  }
  // True when the piece fits (and is counted); false once the output is cut.
  bool Take(size_t bytes) {
    if (FCut) return false;
    if (bytes > FLimit - FTaken) {
      FCut = true;
      return false;
    }
    FTaken += bytes;
    return true;
  }
  bool Cut() const { return FCut; }
  size_t Limit() const { return FLimit; }

 private:
  size_t FLimit;
  size_t FTaken = 0;
  bool FCut = false;
};

// Thrown where a content run reaches one of the bounds above; the run stops
// there and its text, which names the bound, becomes the page's error text.
class TLimitReached : public std::runtime_error {
 public:
  explicit TLimitReached(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace PDFLimits
