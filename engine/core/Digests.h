// SPDX-License-Identifier: Apache-2.0
// Digests: MD5 (our own) for the security handlers, document IDs and unique names,
// and SHA-256/384/512 for the AES-256 handlers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class TMemoryStream;

using TMD5Digest = std::array<uint8_t, 16>;

// The running state of one MD5 computation.
struct TMD5Context {
  uint32_t State[4];
  uint32_t BitCount[2];  // low word first
  uint8_t Buffer[64];
};

void MD5Init(TMD5Context& context);
// Adds count bytes; a null pointer with a count adds nothing.
void MD5Update(TMD5Context& context, const void* bytes, size_t count);
// Pads, gives the digest and zeroes the context.
TMD5Digest MD5Final(TMD5Context& context);
// One 64-byte block into the state.
void MD5Transform(uint32_t state[4], const uint8_t block[64]);

TMD5Digest MD5OfBuffer(const std::string& text);
TMD5Digest MD5OfText(const std::string& text);
// The whole stream from its start (its position is left at the end); 16 bytes.
std::string MD5OfMemoryStream(TMemoryStream& stream);
// 32 lower-case hex digits, first byte first.
std::string MD5DigestToHex(const TMD5Digest& digest);
std::string MD5DigestToBytes(const TMD5Digest& digest);

// The digest of bytes[0..highestIndex]; highestIndex beyond the data counts as its
// last byte, a negative one hashes nothing. Should the crypto library fail, the
// digest is all zero.
void SHA256OfBytes(const std::string& bytes, int64_t highestIndex, std::array<uint8_t, 32>& digest);
void SHA384OfBytes(const std::string& bytes, int64_t highestIndex, std::array<uint8_t, 48>& digest);
void SHA512OfBytes(const std::string& bytes, int64_t highestIndex, std::array<uint8_t, 64>& digest);
