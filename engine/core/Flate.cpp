// SPDX-License-Identifier: Apache-2.0
#include "core/Flate.h"

#include "core/Limits.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The process's limit, and the lower one of the scopes open on this thread:
// pages drawn on other threads at the same time keep their own.
std::atomic<size_t> gDecodedStreamLimit{PDFLimits::kMaxDecodedStreamBytes};
thread_local size_t tScopedStreamLimit = SIZE_MAX;

// zlib counts in 32-bit units: feed and drain it in pieces no larger.
constexpr size_t kZChunk = size_t(1) << 30;
// Inflated output is written in steps of this size into the string's
// reserved room (see DecompressBuffer).
constexpr size_t kOutputStep = size_t(1) << 18;
// The same for compressed output, which is mostly small.
constexpr size_t kWriterStep = size_t(1) << 15;

// Hands zlib the next piece of input once it has used up the last one.
void FeedInput(z_stream& strm, const uint8_t*& in, size_t& inLeft) {
  if (strm.avail_in != 0 || inLeft == 0) return;
  size_t n = std::min(inLeft, kZChunk);
  strm.next_in = const_cast<Bytef*>(in);
  strm.avail_in = static_cast<uInt>(n);
  in += n;
  inLeft -= n;
}

uint8_t PaethByte(int a, int b, int c) {
  int p = a + b - c;
  int pa = p > a ? p - a : a - p;
  int pb = p > b ? p - b : b - p;
  int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  if (pb <= pc) return static_cast<uint8_t>(b);
  return static_cast<uint8_t>(c);
}

// The Sub filter over pixels of 3 or 4 bytes, four pixels at a time: sums
// within a vector of each byte and those one, two and three pixels before
// it, plus the last pixel before the vector. Returns where a byte-by-byte
// loop goes on (0 for other pixel sizes).
size_t UnfilterSubPixels(uint8_t* row, size_t length, size_t bpp) {
  size_t i = 0;
#if defined(__SSE2__)
  __m128i before = _mm_setzero_si128();  // the last pixel done, in every pixel's place
  if (bpp == 4) {
    for (; i + 16 <= length; i += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
      v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
      v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
      v = _mm_add_epi8(v, before);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), v);
      before = _mm_shuffle_epi32(v, 0xFF);
    }
  } else if (bpp == 3) {
    // Sixteen bytes read, the twelve of four pixels written.
    const __m128i firstPixel = _mm_setr_epi32(0xFFFFFF, 0, 0, 0);
    for (; i + 16 <= length; i += 12) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
      v = _mm_add_epi8(v, _mm_slli_si128(v, 3));
      v = _mm_add_epi8(v, _mm_slli_si128(v, 6));
      v = _mm_add_epi8(v, before);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(row + i), v);
      const int32_t last4 = _mm_cvtsi128_si32(_mm_srli_si128(v, 8));
      std::memcpy(row + i + 8, &last4, 4);
      const __m128i last = _mm_and_si128(_mm_srli_si128(v, 9), firstPixel);
      const __m128i two = _mm_or_si128(last, _mm_slli_si128(last, 3));
      before = _mm_or_si128(two, _mm_slli_si128(two, 6));
    }
  }
#endif
  return i;
}

}  // namespace

void UnfilterPNGRow(uint8_t tag, uint8_t* row, const uint8_t* prev, size_t length, size_t bpp) {
  switch (tag) {
    case 1:
      for (size_t i = std::max(bpp, UnfilterSubPixels(row, length, bpp)); i < length; ++i)
        row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      break;
    case 2:
      for (size_t i = 0; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
      break;
    case 3:
      for (size_t i = 0; i < bpp && i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i] / 2);
      for (size_t i = bpp; i < length; ++i)
        row[i] = static_cast<uint8_t>(row[i] + ((unsigned(row[i - bpp]) + prev[i]) >> 1));
      break;
    case 4:
      for (size_t i = 0; i < bpp && i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
      for (size_t i = bpp; i < length; ++i)
        row[i] = static_cast<uint8_t>(row[i] + PaethByte(row[i - bpp], prev[i], prev[i - bpp]));
      break;
    default:
      break;
  }
}

namespace {

// TIFF horizontal differencing over one row of `pixels` pixels of `colors`
// samples each.
void UndoTiffRow(uint8_t* row, size_t pixels, int colors, int bits) {
  if (bits == 8) {
    size_t n = pixels * size_t(colors);
    for (size_t i = size_t(colors); i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - colors]);
    return;
  }
  if (bits == 16) {
    size_t n = pixels * size_t(colors);
    for (size_t s = size_t(colors); s < n; ++s) {
      unsigned v = (unsigned(row[2 * s]) << 8 | row[2 * s + 1]) +
                   (unsigned(row[2 * (s - colors)]) << 8 | row[2 * (s - colors) + 1]);
      row[2 * s] = static_cast<uint8_t>(v >> 8);
      row[2 * s + 1] = static_cast<uint8_t>(v);
    }
    return;
  }
  // 1, 2 or 4 bits: samples packed from the most significant bit.
  const unsigned mask = (1u << bits) - 1;
  unsigned running[32] = {};
  size_t bit = 0;
  for (size_t p = 0; p < pixels; ++p) {
    for (int c = 0; c < colors; ++c, bit += size_t(bits)) {
      uint8_t& byte = row[bit >> 3];
      int shift = 8 - bits - int(bit & 7);
      unsigned v = (((byte >> shift) & mask) + running[c]) & mask;
      byte = static_cast<uint8_t>((byte & ~(mask << shift)) | (v << shift));
      running[c] = v;
    }
  }
}

}  // namespace

size_t DecodedStreamLimit() {
  return std::min(gDecodedStreamLimit.load(std::memory_order_relaxed), tScopedStreamLimit);
}
void SetDecodedStreamLimit(size_t bytes) { gDecodedStreamLimit.store(bytes, std::memory_order_relaxed); }

TDecodedStreamLimitScope::TDecodedStreamLimitScope(size_t bytes) : FOld(tScopedStreamLimit) {
  tScopedStreamLimit = std::min(tScopedStreamLimit, bytes);
}
TDecodedStreamLimitScope::~TDecodedStreamLimitScope() { tScopedStreamLimit = FOld; }

TFlateWriter::TFlateWriter(std::string& out, int levelCode, size_t sizeHint)
    : TFlateWriter(out,
                   TZlibLevel{levelCode == 0   ? 0
                              : levelCode == 1 ? 1
                              : levelCode == 3 ? 9
                                               : Z_DEFAULT_COMPRESSION},
                   sizeHint) {}

TFlateWriter::TFlateWriter(std::string& out, TZlibLevel level, size_t sizeHint)
    : FStream(std::make_unique<z_stream>()), FOut(out), FBase(out.size()) {
  if (deflateInit(FStream.get(), level.value) != Z_OK) {
    FStream.reset();
    return;
  }
  // deflateBound is exact for one call; add room for the pieces of huge input.
  size_t room = 16 * 1024;
  if (sizeHint > 0) {
    room = sizeHint > kZChunk
               ? sizeHint + sizeHint / 100 + 1024 * (sizeHint / kZChunk + 1)
               : deflateBound(FStream.get(), static_cast<uLong>(sizeHint));
    // Most large inputs (page bitmaps above all) shrink a lot: start small
    // and grow, rather than filling memory that the output never reaches.
    room = std::min(room, std::max<size_t>(size_t(64) * 1024, sizeHint / 8));
  }
  FRoom = room;
  FOut.reserve(FBase + room);
}

TFlateWriter::~TFlateWriter() {
  if (!FStream) return;
  deflateEnd(FStream.get());
  if (!FDone) FOut.resize(FBase);  // an unfinished stream leaves out as it was
}

bool TFlateWriter::Run(const uint8_t* in, size_t inLeft, bool finish) {
  z_stream& strm = *FStream;
  while (true) {
    FeedInput(strm, in, inLeft);
    // out is zero-filled a step ahead of the output, never over the whole room.
    size_t sized = FOut.size() - FBase;
    if (FProduced == sized) {
      if (sized == FRoom) {
        FRoom += std::max<size_t>(FRoom / 2, 4096);
        FOut.reserve(FBase + FRoom);
      }
      FOut.resize(FBase + std::min(FRoom, sized + kWriterStep));
      sized = FOut.size() - FBase;
    }
    strm.next_out = reinterpret_cast<Bytef*>(FOut.data() + FBase + FProduced);
    const size_t space = std::min(sized - FProduced, kZChunk);
    strm.avail_out = static_cast<uInt>(space);
    const int ret = deflate(&strm, finish && inLeft == 0 ? Z_FINISH : Z_NO_FLUSH);
    FProduced += space - strm.avail_out;
    if (ret == Z_STREAM_END) return true;
    if (ret != Z_OK && ret != Z_BUF_ERROR) return false;
    if (!finish && inLeft == 0 && strm.avail_in == 0 && strm.avail_out != 0) return true;
  }
}

bool TFlateWriter::Write(const void* data, size_t length) {
  if (!FStream || FDone || FFailed) return false;
  if (length == 0) return true;
  if (!Run(static_cast<const uint8_t*>(data), length, false)) FFailed = true;
  return !FFailed;
}

bool TFlateWriter::Finish() {
  if (!FStream || FDone || FFailed) return false;
  if (!Run(nullptr, 0, true)) {
    FFailed = true;
    return false;
  }
  FDone = true;
  FOut.resize(FBase + FProduced);
  return true;
}

bool CompressBuffer(const void* data, size_t length, std::string& out, int levelCode) {
  TFlateWriter writer(out, levelCode, length);
  return writer.Write(data, length) && writer.Finish();
}

TZlibInflater::TZlibInflater() : FStream(std::make_unique<z_stream>()) {
  std::memset(FStream.get(), 0, sizeof(z_stream));
  if (inflateInit2(FStream.get(), -MAX_WBITS) != Z_OK) {
    FStream.reset();
    FPhase = TPhase::Failed;
  }
}

TZlibInflater::~TZlibInflater() {
  if (FStream) inflateEnd(FStream.get());
}

void TZlibInflater::SetInput(const void* data, size_t length) {
  FIn = static_cast<const uint8_t*>(data);
  FInLeft = length;
  if (FStream) FStream->avail_in = 0;
}

size_t TZlibInflater::InputLeft() const { return FInLeft + (FStream ? FStream->avail_in : 0); }

bool TZlibInflater::TakeInputByte(uint8_t& byte) {
  z_stream& strm = *FStream;
  FeedInput(strm, FIn, FInLeft);
  if (strm.avail_in == 0) return false;
  byte = *strm.next_in++;
  --strm.avail_in;
  return true;
}

TZlibInflater::TStep TZlibInflater::Inflate(uint8_t* out, size_t space, size_t& written) {
  written = 0;
  bool progress = false;
  if (FPhase == TPhase::Header) {
    while (FHeaderBytes < 2 && TakeInputByte(FHeader[FHeaderBytes])) {
      ++FHeaderBytes;
      progress = true;
    }
    if (FHeaderBytes < 2) return progress ? TStep::Progress : TStep::Stalled;
    const unsigned method = FHeader[0] & 0x0F, window = FHeader[0] >> 4;
    const bool dictionary = (FHeader[1] & 0x20) != 0;
    if ((unsigned(FHeader[0]) << 8 | FHeader[1]) % 31 != 0 || method != Z_DEFLATED || window > 7 || dictionary) {
      FPhase = TPhase::Failed;
      return TStep::Failed;
    }
    FPhase = TPhase::Data;
  }
  if (FPhase == TPhase::Data) {
    z_stream& strm = *FStream;
    while (true) {
      FeedInput(strm, FIn, FInLeft);
      const size_t room = std::min(space - written, kZChunk);
      strm.next_out = out + written;
      strm.avail_out = static_cast<uInt>(room);
      const uInt inBefore = strm.avail_in;
      const int ret = inflate(&strm, Z_NO_FLUSH);
      written += room - strm.avail_out;
      if (strm.avail_out != room || strm.avail_in != inBefore) progress = true;
      if (ret == Z_STREAM_END) {
        FPhase = TPhase::Trailer;
        break;
      }
      if (ret != Z_OK && ret != Z_BUF_ERROR) {
        FPhase = TPhase::Failed;
        return TStep::Failed;
      }
      // Go on while both the output and the input have more.
      if (ret == Z_BUF_ERROR || written == space || (strm.avail_in == 0 && FInLeft == 0)) break;
    }
  }
  if (FPhase == TPhase::Trailer) {
    uint8_t byte;
    while (FTrailerBytes < 4 && TakeInputByte(byte)) {
      ++FTrailerBytes;
      progress = true;
    }
    if (FTrailerBytes == 4) FPhase = TPhase::Ended;
  }
  if (FPhase == TPhase::Ended) return TStep::Ended;
  if (FPhase == TPhase::Failed) return TStep::Failed;
  return progress ? TStep::Progress : TStep::Stalled;
}

bool DecompressBuffer(const void* data, size_t length, std::string& out, size_t sizeHint,
                      size_t maxOut) {
  if (length == 0) return false;
  TZlibInflater inflater;
  inflater.SetInput(data, length);
  const size_t base = out.size();
  size_t room = sizeHint ? sizeHint : std::max<size_t>(8192, length * 2);
  room = std::min(room, maxOut);
  // The room is reserved, not sized: a string can only grow by zero-filling,
  // so it grows a step at a time just ahead of zlib, and memory that an
  // over-estimate reserves is never touched.
  out.reserve(base + room);
  size_t produced = 0;
  bool ended = false;
  bool checkedRatio = sizeHint != 0;
  // The whole output that the ratio so far predicts (0 before any input is
  // used), and that size kept within maxOut.
  const auto predictedSize = [&]() -> double {
    const size_t consumed = length - inflater.InputLeft();
    return consumed > 0 ? double(produced) / double(consumed) * double(length) * 1.05 + 8192 : 0.0;
  };
  const auto withinLimit = [&](double size) { return size < double(maxOut) ? size_t(size) : maxOut; };
  while (true) {
    if (!checkedRatio && produced > 0 && produced < room) {
      // After the first step the ratio so far tells whether the room will do:
      // growing it now moves one step of output, not all of it later.
      checkedRatio = true;
      const double predicted = predictedSize();
      if (predicted > double(room)) {
        room = withinLimit(predicted);
        out.reserve(base + room);
      }
    }
    if (produced == room) {
      if (room >= maxOut) break;  // output limit reached with data still coming
      // Grow to the size that the ratio so far predicts, so that a stream
      // needs one or two reallocations rather than many.
      size_t next = room + std::max<size_t>(room / 2, 8192);
      const double predicted = predictedSize();
      if (predicted > double(next)) next = withinLimit(predicted);
      room = std::min(maxOut, next);
      out.reserve(base + room);
    }
    const size_t space = std::min(room - produced, kOutputStep);
    out.resize(base + produced + space);
    size_t made = 0;
    const TZlibInflater::TStep step =
        inflater.Inflate(reinterpret_cast<uint8_t*>(out.data() + base + produced), space, made);
    produced += made;
    if (step == TZlibInflater::TStep::Ended) {
      ended = true;
      break;
    }
    if (step == TZlibInflater::TStep::Failed) break;  // damaged data, a dictionary, no memory
    // All input taken and output room left over: the stream was cut short.
    if (inflater.InputLeft() == 0 && made < space) break;
  }
  out.resize(base + produced);
  return ended;
}

void ReleaseSpareRoom(std::string& decoded) {
  const size_t spare = decoded.capacity() - decoded.size();
  if (spare > std::max<size_t>(decoded.size(), 4096)) decoded.shrink_to_fit();
}

std::string CompressString(const std::string& bytes) {
  std::string out;
  if (!bytes.empty()) CompressBuffer(bytes.data(), bytes.size(), out, 2);
  return out;
}

std::string DecompressString(const std::string& bytes) {
  std::string out;
  DecompressBuffer(bytes.data(), bytes.size(), out);
  return out;
}

uint8_t PaethPredictor(uint8_t left, uint8_t above, uint8_t upperLeft) {
  return PaethByte(left, above, upperLeft);
}

bool UndoPredictor(std::string& data, const TPDFFlateParms& parms) {
  const int p = parms.Predictor;
  if (p != 2 && p < 10) return true;
  const int colors = parms.Colors, bits = parms.BitsPerComponent;
  if (parms.Columns < 1 || colors < 1 || colors > 32) return false;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return false;
  const uint64_t rowBits = uint64_t(colors) * uint64_t(bits) * uint64_t(parms.Columns);
  const uint64_t rowLen = (rowBits + 7) / 8;
  const size_t limit = DecodedStreamLimit();
  if (rowLen > limit) return false;
  const size_t row = static_cast<size_t>(rowLen);
  if (data.empty()) return true;

  if (p == 2) {
    const size_t rows = (data.size() + row - 1) / row;
    data.resize(rows * row, '\0');
    uint8_t* d = reinterpret_cast<uint8_t*>(data.data());
    for (size_t r = 0; r < rows; ++r) UndoTiffRow(d + r * row, size_t(parms.Columns), colors, bits);
    return true;
  }

  const size_t encoded = row + 1;
  const size_t rows = data.size() / encoded + (data.size() % encoded ? 1 : 0);
  if (rows > limit / row) return false;
  const size_t bpp = std::max<size_t>(1, (size_t(colors) * size_t(bits) + 7) / 8);
  // Undone in place: row r moves down to r * row, before the rows after it,
  // which start past its end ((r + 1) * (row + 1)).
  const size_t size = data.size();
  if (rows * row > size) data.resize(rows * row);
  std::string zeros(row, '\0');
  uint8_t* d = reinterpret_cast<uint8_t*>(data.data());
  const uint8_t* prev = reinterpret_cast<const uint8_t*>(zeros.data());
  for (size_t r = 0; r < rows; ++r) {
    const size_t at = r * encoded;
    const size_t have = std::min(encoded, size - at);  // >= 1
    const uint8_t tag = d[at];
    uint8_t* cur = d + r * row;
    std::memmove(cur, d + at + 1, have - 1);
    std::memset(cur + have - 1, 0, row - (have - 1));  // a short last row gets a zero tail
    UnfilterPNGRow(tag, cur, prev, row, bpp);
    prev = cur;
  }
  data.resize(rows * row);
  return true;
}

bool DecodeFlatePredictor(std::string_view bytes, const TPDFFlateParms& parms, std::string& out) {
  std::string inflated;
  bool ok = DecompressBuffer(bytes.data(), bytes.size(), inflated);
  ok = UndoPredictor(inflated, parms) && ok;
  if (out.empty()) out.swap(inflated); else out += inflated;
  return ok;
}
