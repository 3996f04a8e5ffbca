// SPDX-License-Identifier: Apache-2.0
#include "core/DamagedFileScan.h"

#include <algorithm>

#include "core/CharacterClasses.h"
#include "platform/Stream.h"

namespace {

constexpr size_t kChunk = 2048;

std::string ReadAt(TStream& stream, int64_t offset, size_t count) {
  std::string out;
  if (stream.Seek(offset, TSeekOrigin::soBeginning) != offset) return out;
  stream.ReadString(out, count);
  return out;
}

// Decimal value of a digit run; a run too long for 32 bits gives -1.
int32_t DigitRunValue(const std::string& b, size_t from, size_t to) {
  int64_t v = 0;
  for (size_t i = from; i < to; ++i) {
    v = v * 10 + (b[i] - '0');
    if (v > INT32_MAX) return -1;
  }
  return static_cast<int32_t>(v);
}

// Checks the header candidate whose "o" of "obj" sits at offset p. The window holds
// up to 47 bytes before the "o" and the two after it; the number must follow a
// whitespace byte, so "endobj" and a header glued to it are never taken.
bool CheckCandidate(TStream& stream, int64_t p, int32_t& number, int32_t& generation,
                    int64_t& offset) {
  const int64_t w = p < 47 ? 0 : p - 47;
  const size_t len = p < 47 ? static_cast<size_t>(p + 3) : 50;
  const std::string b = ReadAt(stream, w, len);
  if (b.size() < len || len < 4) return false;
  auto at = [&](int64_t k) { return static_cast<uint8_t>(b[static_cast<size_t>(k)]); };
  const int64_t l = static_cast<int64_t>(len);
  if (at(l - 2) != 'b' || at(l - 1) != 'j' || !IsPDFWhiteSpace(at(l - 4))) return false;
  int64_t k = l - 4;
  while (k > 0 && IsPDFWhiteSpace(at(k))) --k;
  if (k <= 0 || !IsPDFDigit(at(k))) return false;
  const int64_t genEnd = k + 1;
  while (k > 0 && IsPDFDigit(at(k))) --k;
  if (!IsPDFWhiteSpace(at(k))) return false;
  const int64_t genStart = k + 1;
  while (k > 0 && IsPDFWhiteSpace(at(k))) --k;
  if (k <= 0 || !IsPDFDigit(at(k))) return false;
  const int64_t numEnd = k + 1;
  while (k > 0 && IsPDFDigit(at(k))) --k;
  if (!IsPDFWhiteSpace(at(k))) return false;
  const int64_t numStart = k + 1;
  number = DigitRunValue(b, numStart, numEnd);
  generation = DigitRunValue(b, genStart, genEnd);
  offset = w + numStart;
  return true;
}

// Offset of the last "trailer" in the stream, or -1. Reads backwards in chunks that
// overlap by the keyword's length so a keyword across a chunk border is found.
int64_t FindLastTrailer(TStream& stream, int64_t size) {
  static const std::string kKey = "trailer";
  constexpr int64_t kStep = 65536;
  int64_t end = size;
  while (end > 0) {
    const int64_t start = std::max<int64_t>(0, end - kStep);
    const int64_t readEnd = std::min(size, end + static_cast<int64_t>(kKey.size()) - 1);
    const std::string chunk = ReadAt(stream, start, static_cast<size_t>(readEnd - start));
    const size_t hit = chunk.rfind(kKey);
    if (hit != std::string::npos) return start + static_cast<int64_t>(hit);
    end = start;
  }
  return -1;
}

// Offset of the first "<<" starting in [from, size - 2], or -1.
int64_t FindDictStart(TStream& stream, int64_t from, int64_t size) {
  constexpr int64_t kStep = 65536;
  for (int64_t start = from; start <= size - 2; start += kStep - 1) {
    const std::string chunk = ReadAt(stream, start, static_cast<size_t>(kStep));
    const size_t hit = chunk.find("<<");
    if (hit != std::string::npos) return start + static_cast<int64_t>(hit);
    if (chunk.size() < static_cast<size_t>(kStep)) break;
  }
  return -1;
}

}  // namespace

void TDamagedFileScan::Scan(TStream& stream) {
  HeaderCount = 0;
  ObjectNumbers.clear();
  Generations.clear();
  Offsets.clear();
  TrailerText.clear();

  // Every "o" is a candidate for the "obj" of a header. Candidates are checked chunk
  // by chunk rather than collected for the whole file first, so memory does not grow
  // with the number of "o" bytes in the file.
  std::vector<int64_t> candidates;
  candidates.reserve(kChunk);
  int64_t base = 0;
  for (;;) {
    const std::string chunk = ReadAt(stream, base, kChunk);
    candidates.clear();
    for (size_t i = 0; i < chunk.size(); ++i)
      if (chunk[i] == 'o') candidates.push_back(base + static_cast<int64_t>(i));
    for (int64_t p : candidates) {
      int32_t number, generation;
      int64_t offset;
      if (CheckCandidate(stream, p, number, generation, offset)) {
        ObjectNumbers.push_back(number);
        Generations.push_back(generation);
        Offsets.push_back(offset);
      }
    }
    base += static_cast<int64_t>(chunk.size());
    if (chunk.size() < kChunk) break;
  }
  HeaderCount = static_cast<int32_t>(std::min<size_t>(ObjectNumbers.size(), INT32_MAX));

  const int64_t size = stream.Size();
  const int64_t t = FindLastTrailer(stream, size);
  if (t < 0) return;
  const int64_t d = FindDictStart(stream, t + 1, size);
  if (d < 0) return;
  const std::string text = ReadAt(stream, d, 2048);
  const size_t close = text.find(">>");
  if (close != std::string::npos) TrailerText = text.substr(0, close + 2);
}

int32_t TDamagedFileScan::GetObjectNumber(int32_t i) const {
  return i >= 0 && i < HeaderCount ? ObjectNumbers[static_cast<size_t>(i)] : 0;
}

int32_t TDamagedFileScan::GetGeneration(int32_t i) const {
  return i >= 0 && i < HeaderCount ? Generations[static_cast<size_t>(i)] : 0;
}

int64_t TDamagedFileScan::GetOffset(int32_t i) const {
  return i >= 0 && i < HeaderCount ? Offsets[static_cast<size_t>(i)] : 0;
}
