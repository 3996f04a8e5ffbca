// SPDX-License-Identifier: Apache-2.0
#include "core/AesCipher.h"

#include <array>
#include <cstring>

namespace {

// The state is four column words; byte r of a column (row r) sits in bits 8r..8r+7,
// so a column is read from the input low byte first.

constexpr uint8_t GfMul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
    b >>= 1;
  }
  return r;
}

constexpr uint8_t Rotl8(uint8_t x, int n) {
  return static_cast<uint8_t>((x << n) | (x >> (8 - n)));
}

constexpr std::array<uint8_t, 256> MakeSBox() {
  std::array<uint8_t, 256> s{};
  for (int x = 0; x < 256; ++x) {
    // Multiplicative inverse as x^254; 0 maps to 0.
    uint8_t inv = 1, base = static_cast<uint8_t>(x);
    for (int e = 254; e; e >>= 1) {
      if (e & 1) inv = GfMul(inv, base);
      base = GfMul(base, base);
    }
    if (x == 0) inv = 0;
    s[x] = static_cast<uint8_t>(inv ^ Rotl8(inv, 1) ^ Rotl8(inv, 2) ^ Rotl8(inv, 3) ^
                                Rotl8(inv, 4) ^ 0x63);
  }
  return s;
}

constexpr std::array<uint8_t, 256> kSBox = MakeSBox();

constexpr std::array<uint8_t, 256> MakeInvSBox() {
  std::array<uint8_t, 256> inv{};
  for (int x = 0; x < 256; ++x) inv[kSBox[x]] = static_cast<uint8_t>(x);
  return inv;
}

constexpr std::array<uint8_t, 256> kInvSBox = MakeInvSBox();

constexpr uint32_t Word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  return uint32_t(b0) | uint32_t(b1) << 8 | uint32_t(b2) << 16 | uint32_t(b3) << 24;
}

constexpr uint32_t Rotl32(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Round tables: SubBytes and the MixColumns column of one state byte in one lookup;
// table k is table 0 rotated by k bytes (the byte came from row k).
using Table = std::array<std::array<uint32_t, 256>, 4>;

constexpr Table MakeEncTables() {
  Table t{};
  for (int x = 0; x < 256; ++x) {
    const uint8_t s = kSBox[x];
    const uint32_t w = Word(GfMul(s, 2), s, s, GfMul(s, 3));
    for (int k = 0; k < 4; ++k) t[k][x] = k ? Rotl32(w, 8 * k) : w;
  }
  return t;
}

constexpr Table MakeDecTables() {
  Table t{};
  for (int x = 0; x < 256; ++x) {
    const uint8_t s = kInvSBox[x];
    const uint32_t w = Word(GfMul(s, 14), GfMul(s, 9), GfMul(s, 13), GfMul(s, 11));
    for (int k = 0; k < 4; ++k) t[k][x] = k ? Rotl32(w, 8 * k) : w;
  }
  return t;
}

constexpr Table kTe = MakeEncTables();
constexpr Table kTd = MakeDecTables();

inline uint8_t B(uint32_t w, int n) { return static_cast<uint8_t>(w >> (8 * n)); }

inline uint32_t LoadWord(const uint8_t* p) { return Word(p[0], p[1], p[2], p[3]); }

inline void StoreWord(uint8_t* p, uint32_t w) {
  p[0] = B(w, 0);
  p[1] = B(w, 1);
  p[2] = B(w, 2);
  p[3] = B(w, 3);
}

inline uint32_t SubWord(uint32_t w) {
  return Word(kSBox[B(w, 0)], kSBox[B(w, 1)], kSBox[B(w, 2)], kSBox[B(w, 3)]);
}

inline bool HasKey(const TAesContext& ctx) {
  return ctx.RoundsX16 == 160 || ctx.RoundsX16 == 192 || ctx.RoundsX16 == 224;
}

// FIPS-197 key expansion for Nk key words and Nr rounds.
void ExpandKey(const uint8_t* key, int nk, int nr, TAesContext& ctx) {
  uint32_t* w = ctx.KeySchedule;
  const int total = 4 * (nr + 1);
  for (int i = 0; i < nk; ++i) w[i] = LoadWord(key + 4 * i);
  uint8_t rcon = 1;
  for (int i = nk; i < total; ++i) {
    uint32_t temp = w[i - 1];
    if (i % nk == 0) {
      // RotWord moves byte 1 to byte 0, which in column-word order is a right rotation.
      temp = SubWord((temp >> 8) | (temp << 24)) ^ rcon;
      rcon = GfMul(rcon, 2);
    } else if (nk > 6 && i % nk == 4) {
      temp = SubWord(temp);
    }
    w[i] = w[i - nk] ^ temp;
  }
  ctx.RoundsX16 = static_cast<uint8_t>(nr * 16);
  ctx.BlockPos = 0;
}

// The equivalent inverse cipher: round keys in reverse order, the inner ones passed
// through InvMixColumns, so decryption runs the same round shape as encryption.
void MakeDecryptSchedule(TAesContext& ctx) {
  const int nr = ctx.RoundsX16 / 16;
  uint32_t* w = ctx.KeySchedule;
  for (int i = 0, j = 4 * nr; i < j; i += 4, j -= 4) {
    for (int c = 0; c < 4; ++c) {
      const uint32_t t = w[i + c];
      w[i + c] = w[j + c];
      w[j + c] = t;
    }
  }
  for (int i = 4; i < 4 * nr; ++i) {
    const uint32_t v = w[i];
    // kTd holds InvSubBytes; undo it with SubBytes to keep only InvMixColumns.
    w[i] = kTd[0][kSBox[B(v, 0)]] ^ kTd[1][kSBox[B(v, 1)]] ^ kTd[2][kSBox[B(v, 2)]] ^
           kTd[3][kSBox[B(v, 3)]];
  }
}

int SetKey(const uint8_t* key, int keyLength, TAesContext& ctx, bool decrypt) {
  switch (keyLength) {
    case 16:
    case 128:
      return decrypt ? AesDecryptKey128(key, ctx) : AesEncryptKey128(key, ctx);
    case 24:
    case 192:
      return decrypt ? AesDecryptKey192(key, ctx) : AesEncryptKey192(key, ctx);
    case 32:
    case 256:
      return decrypt ? AesDecryptKey256(key, ctx) : AesEncryptKey256(key, ctx);
    default:
      ctx.RoundsX16 = 0;
      return 1;
  }
}

inline void XorBlock(uint8_t* dst, const uint8_t* a, const uint8_t* b) {
  for (int i = 0; i < 16; ++i) dst[i] = static_cast<uint8_t>(a[i] ^ b[i]);
}

}  // namespace

int AesInit() { return 0; }

int AesEncryptKey128(const uint8_t* key, TAesContext& ctx) {
  ExpandKey(key, 4, 10, ctx);
  return 0;
}
int AesEncryptKey192(const uint8_t* key, TAesContext& ctx) {
  ExpandKey(key, 6, 12, ctx);
  return 0;
}
int AesEncryptKey256(const uint8_t* key, TAesContext& ctx) {
  ExpandKey(key, 8, 14, ctx);
  return 0;
}
int AesDecryptKey128(const uint8_t* key, TAesContext& ctx) {
  ExpandKey(key, 4, 10, ctx);
  MakeDecryptSchedule(ctx);
  return 0;
}
int AesDecryptKey192(const uint8_t* key, TAesContext& ctx) {
  ExpandKey(key, 6, 12, ctx);
  MakeDecryptSchedule(ctx);
  return 0;
}
int AesDecryptKey256(const uint8_t* key, TAesContext& ctx) {
  ExpandKey(key, 8, 14, ctx);
  MakeDecryptSchedule(ctx);
  return 0;
}

int AesSetEncryptKey(const uint8_t* key, int keyLength, TAesContext& ctx) {
  return SetKey(key, keyLength, ctx, false);
}

int AesSetDecryptKey(const uint8_t* key, int keyLength, TAesContext& ctx) {
  return SetKey(key, keyLength, ctx, true);
}

namespace {

// The rounds of a block with the tables of one direction: column j of a
// round takes its row-k byte from column j + k (encryption's ShiftRows) or
// j - k (decryption's), mod 4.
template <bool Inverse>
int CryptBlock(const uint8_t in[16], uint8_t out[16], const TAesContext& ctx, const Table& T,
               const std::array<uint8_t, 256>& S) {
  if (!HasKey(ctx)) return 1;
  constexpr auto col = [](int j, int k) { return Inverse ? (j - k + 4) & 3 : (j + k) & 3; };
  const int nr = ctx.RoundsX16 / 16;
  const uint32_t* rk = ctx.KeySchedule;
  uint32_t s[4];
  for (int j = 0; j < 4; ++j) s[j] = LoadWord(in + 4 * j) ^ rk[j];
  // Column by column, written out so that the state stays in registers.
  const auto round = [&](int j) {
    return T[0][B(s[col(j, 0)], 0)] ^ T[1][B(s[col(j, 1)], 1)] ^ T[2][B(s[col(j, 2)], 2)] ^
           T[3][B(s[col(j, 3)], 3)] ^ rk[j];
  };
  for (int r = 1; r < nr; ++r) {
    rk += 4;
    const uint32_t t0 = round(0), t1 = round(1), t2 = round(2), t3 = round(3);
    s[0] = t0, s[1] = t1, s[2] = t2, s[3] = t3;
  }
  rk += 4;
  const auto last = [&](int j) {
    return Word(S[B(s[col(j, 0)], 0)], S[B(s[col(j, 1)], 1)], S[B(s[col(j, 2)], 2)], S[B(s[col(j, 3)], 3)]) ^ rk[j];
  };
  StoreWord(out, last(0));
  StoreWord(out + 4, last(1));
  StoreWord(out + 8, last(2));
  StoreWord(out + 12, last(3));
  return 0;
}

}  // namespace

int AesEncryptBlock(const uint8_t in[16], uint8_t out[16], const TAesContext& ctx) {
  return CryptBlock<false>(in, out, ctx, kTe, kSBox);
}

int AesDecryptBlock(const uint8_t in[16], uint8_t out[16], const TAesContext& ctx) {
  return CryptBlock<true>(in, out, ctx, kTd, kInvSBox);
}

int AesEcbEncrypt(const uint8_t* in, uint8_t* out, size_t length, const TAesContext& ctx) {
  if (length % 16 != 0 || !HasKey(ctx)) return 1;
  for (size_t i = 0; i < length; i += 16)
    if (AesEncryptBlock(in + i, out + i, ctx)) return 1;
  return 0;
}

int AesEcbDecrypt(const uint8_t* in, uint8_t* out, size_t length, const TAesContext& ctx) {
  if (length % 16 != 0 || !HasKey(ctx)) return 1;
  for (size_t i = 0; i < length; i += 16)
    if (AesDecryptBlock(in + i, out + i, ctx)) return 1;
  return 0;
}

int AesCbcEncrypt(const uint8_t* in, uint8_t* out, size_t length, uint8_t iv[16],
                  const TAesContext& ctx) {
  if (length % 16 != 0 || !HasKey(ctx)) return 1;
  for (size_t i = 0; i < length; i += 16) {
    XorBlock(iv, iv, in + i);
    if (AesEncryptBlock(iv, iv, ctx)) return 1;
    std::memcpy(out + i, iv, 16);
  }
  return 0;
}

int AesCbcDecrypt(const uint8_t* in, uint8_t* out, size_t length, uint8_t iv[16],
                  const TAesContext& ctx) {
  if (length % 16 != 0 || !HasKey(ctx)) return 1;
  uint8_t kept[16], plain[16];
  for (size_t i = 0; i < length; i += 16) {
    // Keep the ciphertext block first: out may be the same buffer as in.
    std::memcpy(kept, in + i, 16);
    if (AesDecryptBlock(kept, plain, ctx)) return 1;
    XorBlock(out + i, plain, iv);
    std::memcpy(iv, kept, 16);
  }
  return 0;
}

int AesCfbEncrypt(const uint8_t* in, uint8_t* out, size_t length, uint8_t iv[16],
                  TAesContext& ctx) {
  if (!HasKey(ctx)) return 1;
  unsigned pos = ctx.BlockPos & 15;
  for (size_t i = 0; i < length; ++i) {
    if (pos == 0 && AesEncryptBlock(iv, iv, ctx)) return 1;
    iv[pos] = static_cast<uint8_t>(in[i] ^ iv[pos]);
    out[i] = iv[pos];
    pos = (pos + 1) & 15;
  }
  ctx.BlockPos = static_cast<uint8_t>(pos);
  return 0;
}

int AesCfbDecrypt(const uint8_t* in, uint8_t* out, size_t length, uint8_t iv[16],
                  TAesContext& ctx) {
  if (!HasKey(ctx)) return 1;
  unsigned pos = ctx.BlockPos & 15;
  for (size_t i = 0; i < length; ++i) {
    if (pos == 0 && AesEncryptBlock(iv, iv, ctx)) return 1;
    const uint8_t c = in[i];
    out[i] = static_cast<uint8_t>(c ^ iv[pos]);
    iv[pos] = c;
    pos = (pos + 1) & 15;
  }
  ctx.BlockPos = static_cast<uint8_t>(pos);
  return 0;
}

int AesOfbCrypt(const uint8_t* in, uint8_t* out, size_t length, uint8_t iv[16],
                TAesContext& ctx) {
  if (!HasKey(ctx)) return 1;
  unsigned pos = ctx.BlockPos & 15;
  for (size_t i = 0; i < length; ++i) {
    if (pos == 0 && AesEncryptBlock(iv, iv, ctx)) return 1;
    out[i] = static_cast<uint8_t>(in[i] ^ iv[pos]);
    pos = (pos + 1) & 15;
  }
  ctx.BlockPos = static_cast<uint8_t>(pos);
  return 0;
}

int AesCtrCrypt(const uint8_t* in, uint8_t* out, size_t length, uint8_t counter[16],
                TAesCounterIncrement increment, TAesContext& ctx) {
  if (!HasKey(ctx) || increment == nullptr) return 1;
  // The counter block always names the block in use; its key stream is recomputed
  // when a call starts inside it, and the counter steps once the block is used up.
  unsigned pos = ctx.BlockPos & 15;
  uint8_t stream[16];
  if (length > 0 && AesEncryptBlock(counter, stream, ctx)) return 1;
  for (size_t i = 0; i < length; ++i) {
    out[i] = static_cast<uint8_t>(in[i] ^ stream[pos]);
    pos = (pos + 1) & 15;
    if (pos == 0) {
      increment(counter);
      if (i + 1 < length && AesEncryptBlock(counter, stream, ctx)) return 1;
    }
  }
  ctx.BlockPos = static_cast<uint8_t>(pos);
  return 0;
}

int AesModeReset(TAesContext& ctx) {
  ctx.BlockPos = 0;
  return 0;
}
