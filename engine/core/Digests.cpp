// SPDX-License-Identifier: Apache-2.0
#include "core/Digests.h"

#include <cstring>

#include "platform/PlatformDigest.h"
#include "platform/Stream.h"

namespace {

// The four per-round MD5 functions, each applied bitwise to three words.
uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }
// As called here n is always between 4 and 23, so neither shift is a full 32-bit shift.
uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Reads words little-endian: bytes 01 02 03 04 become 0x04030201.
void DecodeWords(uint32_t* out, const uint8_t* in, size_t words) {
  for (size_t i = 0; i < words; ++i)
    out[i] = uint32_t{in[4 * i]} | uint32_t{in[4 * i + 1]} << 8 | uint32_t{in[4 * i + 2]} << 16 |
             uint32_t{in[4 * i + 3]} << 24;
}

// Inverse of DecodeWords: the lowest byte of each word comes first.
void EncodeWords(uint8_t* out, const uint32_t* in, size_t words) {
  for (size_t i = 0; i < words; ++i)
    for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<uint8_t>(in[i] >> (8 * b));
}

// Sine-derived constants and per-round shifts of RFC 1321.
constexpr uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Clamps the count to 0..bytes.size() before hashing. On a 4-byte string, highestIndex 9 hashes
// all 4 bytes and -5 hashes none. N digest bytes select the N*8-bit variant.
template <size_t N>
void ShaOf(const std::string& bytes, int64_t highestIndex, std::array<uint8_t, N>& digest) {
  int64_t count = highestIndex + 1;
  if (count < 0) count = 0;
  if (count > static_cast<int64_t>(bytes.size())) count = static_cast<int64_t>(bytes.size());
  PlatformShaDigest(static_cast<int>(N * 8), bytes.data(), static_cast<size_t>(count), digest.data());
}

}  // namespace

// Standard MD5 starting words. A context needs this call before its first MD5Update, and again
// after MD5Final has wiped it.
void MD5Init(TMD5Context& context) {
  context.State[0] = 0x67452301;
  context.State[1] = 0xefcdab89;
  context.State[2] = 0x98badcfe;
  context.State[3] = 0x10325476;
  context.BitCount[0] = context.BitCount[1] = 0;
  std::memset(context.Buffer, 0, sizeof context.Buffer);
}

// One step of a round: a := b + ((a + f(b, c, d) + x[k] + t) <<< s), then the four
// words rotate. Each round has its own loop so that the compiler unrolls it with
// its function and shifts fixed.
template <uint32_t (*Fn)(uint32_t, uint32_t, uint32_t), int Round>
inline void MD5Round(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t x[16]) {
#pragma GCC unroll 16
  for (int j = 0; j < 16; ++j) {
    const int i = Round * 16 + j;
    // Message word order per round: j, (5j+1) mod 16, (3j+5) mod 16, 7j mod 16. For j = 3 these
    // give 3, 0, 14 and 5.
    const int k = Round == 0 ? j : Round == 1 ? (5 * j + 1) % 16 : Round == 2 ? (3 * j + 5) % 16 : (7 * j) % 16;
    const uint32_t next = b + RotateLeft(a + Fn(b, c, d) + x[k] + kT[i], kShift[Round][j % 4]);
    // Shifting the four words after each step has the same effect as renaming them from step to
    // step.
    a = d;
    d = c;
    c = b;
    b = next;
  }
}

void MD5Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t x[16];
  DecodeWords(x, block, 16);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  MD5Round<F, 0>(a, b, c, d, x);
  MD5Round<G, 1>(a, b, c, d, x);
  MD5Round<H, 2>(a, b, c, d, x);
  MD5Round<I, 3>(a, b, c, d, x);
  // Adds the round result to the incoming state, so the chaining value carries from block to
  // block.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void MD5Update(TMD5Context& context, const void* bytes, size_t count) {
  if (bytes == nullptr || count == 0) return;
  const auto* in = static_cast<const uint8_t*>(bytes);
  // The number of bytes already buffered: the bit count divided by 8, modulo 64.
  size_t index = (context.BitCount[0] >> 3) & 63;
  // The 64-bit bit count is advanced before any bytes are consumed and wraps modulo 2^64.
  const uint64_t bits = (uint64_t{context.BitCount[1]} << 32 | context.BitCount[0]) + uint64_t{count} * 8;
  context.BitCount[0] = static_cast<uint32_t>(bits);
  context.BitCount[1] = static_cast<uint32_t>(bits >> 32);
  const size_t room = 64 - index;
  size_t i = 0;
  // Example: with 10 bytes buffered and 100 added, room is 54. The buffer is filled and hashed,
  // the loop finds no further full block, and the remaining 46 bytes go to Buffer at 0.
  if (count >= room) {
    std::memcpy(context.Buffer + index, in, room);
    MD5Transform(context.State, context.Buffer);
    for (i = room; i + 63 < count; i += 64) MD5Transform(context.State, in + i);
    index = 0;
  }
  std::memcpy(context.Buffer + index, in + i, count - i);
}

TMD5Digest MD5Final(TMD5Context& context) {
  uint8_t bits[8];
  // The length is captured before padding, because padding through MD5Update advances BitCount.
  EncodeWords(bits, context.BitCount, 2);
  const size_t index = (context.BitCount[0] >> 3) & 63;
  // Pads so the 8 length bytes end a block. Index 10 gives 46 pad bytes; index 60 gives 60,
  // spilling into a second block.
  const size_t padLength = index < 56 ? 56 - index : 120 - index;
  // Only the first byte is 0x80; the rest are zero.
  static const uint8_t kPadding[64] = {0x80};
  MD5Update(context, kPadding, padLength);
  MD5Update(context, bits, 8);
  TMD5Digest digest;
  EncodeWords(digest.data(), context.State, 4);
  // After this wipe the context must go through MD5Init before reuse.
  std::memset(&context, 0, sizeof context);
  return digest;
}

TMD5Digest MD5OfBuffer(const std::string& text) {
  TMD5Context context;
  MD5Init(context);
  MD5Update(context, text.data(), text.size());
  return MD5Final(context);
}

TMD5Digest MD5OfText(const std::string& text) { return MD5OfBuffer(text); }

std::string MD5OfMemoryStream(TMemoryStream& stream) {
  // Leaves the stream positioned at its end.
  stream.Seek(0, TSeekOrigin::soEnd);
  return MD5DigestToBytes(MD5OfBuffer(stream.Bytes()));
}

std::string MD5DigestToHex(const TMD5Digest& digest) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : digest) {
    // High nibble first, so the byte 0xA5 becomes "a5".
    s.push_back(kHex[b >> 4]);
    s.push_back(kHex[b & 15]);
  }
  return s;
}

std::string MD5DigestToBytes(const TMD5Digest& digest) {
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

void SHA256OfBytes(const std::string& bytes, int64_t highestIndex, std::array<uint8_t, 32>& digest) {
  ShaOf(bytes, highestIndex, digest);
}

void SHA384OfBytes(const std::string& bytes, int64_t highestIndex, std::array<uint8_t, 48>& digest) {
  ShaOf(bytes, highestIndex, digest);
}

void SHA512OfBytes(const std::string& bytes, int64_t highestIndex, std::array<uint8_t, 64>& digest) {
  ShaOf(bytes, highestIndex, digest);
}
