// SPDX-License-Identifier: Apache-2.0
// The AES block cipher (128-, 192- and 256-bit keys) and its block modes: ECB, CBC,
// CFB (128-bit segments), OFB and CTR.
//
// Every routine returns 0 on success and 1 on failure and never throws. Nothing here
// allocates. Input and output may be the same buffer. The IV / counter buffers are 16
// bytes owned by the caller; CBC, CFB and OFB update them in place so that a following
// call continues the chain.
#pragma once

#include <cstddef>
#include <cstdint>

// One layout serves for encryption and decryption. RoundsX16 is the round count times
// 16 (160, 192 or 224); any other value marks a context without a key. BlockPos is the
// byte position inside the current block for the stream modes (CFB, OFB, CTR).
struct TAesContext {
  uint32_t KeySchedule[60];
  uint8_t RoundsX16;
  uint8_t BlockPos;
};

// Steps the 16-byte counter block of CTR mode between blocks.
using TAesCounterIncrement = void (*)(uint8_t counter[16]);

// The round tables are built at compile time; kept for callers that expect to
// initialise the cipher first. Always 0.
int AesInit();

// Key length is 16, 24 or 32 (bytes) or 128, 192 or 256 (bits); anything else fails and
// leaves the context without a key.
int AesSetEncryptKey(const uint8_t* key, int keyLength, TAesContext& ctx);
int AesSetDecryptKey(const uint8_t* key, int keyLength, TAesContext& ctx);
int AesEncryptKey128(const uint8_t* key, TAesContext& ctx);
int AesEncryptKey192(const uint8_t* key, TAesContext& ctx);
int AesEncryptKey256(const uint8_t* key, TAesContext& ctx);
int AesDecryptKey128(const uint8_t* key, TAesContext& ctx);
int AesDecryptKey192(const uint8_t* key, TAesContext& ctx);
int AesDecryptKey256(const uint8_t* key, TAesContext& ctx);

// One 16-byte block. Fails for a context without a key.
int AesEncryptBlock(const uint8_t in[16], uint8_t out[16], const TAesContext& ctx);
int AesDecryptBlock(const uint8_t in[16], uint8_t out[16], const TAesContext& ctx);

// ECB and CBC need a length that is a multiple of 16; otherwise they fail before
// writing anything.
int AesEcbEncrypt(const uint8_t* in, uint8_t* out, size_t length, const TAesContext& ctx);
int AesEcbDecrypt(const uint8_t* in, uint8_t* out, size_t length, const TAesContext& ctx);
int AesCbcEncrypt(const uint8_t* in, uint8_t* out, size_t length, uint8_t iv[16],
                  const TAesContext& ctx);
int AesCbcDecrypt(const uint8_t* in, uint8_t* out, size_t length, uint8_t iv[16],
                  const TAesContext& ctx);

// Stream modes: any length; a call may end inside a block and the next one continues
// there (the position lives in the context). AesModeReset starts a new block.
int AesCfbEncrypt(const uint8_t* in, uint8_t* out, size_t length, uint8_t iv[16],
                  TAesContext& ctx);
int AesCfbDecrypt(const uint8_t* in, uint8_t* out, size_t length, uint8_t iv[16],
                  TAesContext& ctx);
int AesOfbCrypt(const uint8_t* in, uint8_t* out, size_t length, uint8_t iv[16],
                TAesContext& ctx);
int AesCtrCrypt(const uint8_t* in, uint8_t* out, size_t length, uint8_t counter[16],
                TAesCounterIncrement increment, TAesContext& ctx);
int AesModeReset(TAesContext& ctx);
