// SPDX-License-Identifier: Apache-2.0
#include "core/AesCipher.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Reads two hex digits per byte. An odd last digit is ignored, and a pair that is not hex makes
// std::stoi throw.
std::vector<uint8_t> Hex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The bytes 0, 1, ... n - 1, wrapping past 255; used as keys and IVs.
std::vector<uint8_t> Seq(int n) {
  std::vector<uint8_t> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i);
  return v;
}

// Adds one to the 16 bytes as a big-endian number, carrying left while a byte wraps to 0: ...00 FF
// becomes ...01 00, and all FF wraps to all zero.
void StepCounter(uint8_t c[16]) {
  for (int i = 15; i >= 0 && ++c[i] == 0; --i) {
  }
}

// Gives AesCtrCrypt the signature of the CFB and OFB functions, with StepCounter as its counter
// step, so the resume test can call every stream mode through one pointer type.
int CtrMode(const uint8_t* in, uint8_t* out, size_t n, uint8_t* counter, TAesContext& ctx) {
  return AesCtrCrypt(in, out, n, counter, StepCounter, ctx);
}

// NIST SP 800-38A, appendix F: the four plaintext blocks shared by every mode.
const std::vector<uint8_t> kSpPlain = Hex(
    "6bc1bee22e409f96e93d7e117393172a"
    "ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef"
    "f69f2445df4f9b17ad2b417be66c3710");
const std::vector<uint8_t> kSpKey128 = Hex("2b7e151628aed2a6abf7158809cf4f3c");
const std::vector<uint8_t> kSpKey256 =
    Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");

TEST(AesCipher, Fips197AppendixCVectors) {
  struct Case {
    int keyBytes;
    const char* cipher;
  } cases[] = {{16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
               {24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
               {32, "8ea2b7ca516745bfeafc49904b496089"}};
  const auto plain = Hex("00112233445566778899aabbccddeeff");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyBytes);
    // The encrypt key length is given in bytes and the decrypt key length in bits, so both ways of
    // stating a length are exercised.
    const auto key = Seq(c.keyBytes);
    TAesContext enc, dec;
    ASSERT_EQ(AesSetEncryptKey(key.data(), c.keyBytes, enc), 0);
    ASSERT_EQ(AesSetDecryptKey(key.data(), c.keyBytes * 8, dec), 0);
    uint8_t block[16];
    ASSERT_EQ(AesEncryptBlock(plain.data(), block, enc), 0);
    EXPECT_EQ(std::vector<uint8_t>(block, block + 16), Hex(c.cipher));
    // In place, back to the plaintext.
    ASSERT_EQ(AesDecryptBlock(block, block, dec), 0);
    EXPECT_EQ(std::vector<uint8_t>(block, block + 16), plain);
  }
}

TEST(AesCipher, Sp80038aBlockModes) {
  const auto iv0 = Seq(16);
  // run hands fn an output buffer the size of the four plaintext blocks (64 bytes) and returns
  // what fn wrote there.
  auto run = [&](auto fn) {
    std::vector<uint8_t> out(kSpPlain.size());
    fn(out);
    return out;
  };
  TAesContext enc128, dec128, enc256, dec256;
  // These contexts are set up once and shared by every mode below; the CFB, OFB and CTR runs only
  // use enc128.
  AesSetEncryptKey(kSpKey128.data(), 16, enc128);
  AesSetDecryptKey(kSpKey128.data(), 16, dec128);
  AesSetEncryptKey(kSpKey256.data(), 32, enc256);
  AesSetDecryptKey(kSpKey256.data(), 32, dec256);

  EXPECT_EQ(run([&](auto& o) {
              EXPECT_EQ(AesEcbEncrypt(kSpPlain.data(), o.data(), o.size(), enc128), 0);
            }),
            Hex("3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
                "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"));

  const auto cbc128 = Hex(
      "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
      "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
  const auto cbc256 = Hex(
      "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
      "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");
  for (auto [encKey, decKey, expectedText] : {std::tuple{&enc128, &dec128, &cbc128},
                                              std::tuple{&enc256, &dec256, &cbc256}}) {
    // Plain copies: lambdas may not capture structured bindings before clang 16.
    const auto enc = encKey;
    const auto dec = decKey;
    const auto expected = expectedText;
    // Each key starts from a fresh copy of the IV, because CBC encryption overwrites the IV
    // buffer.
    auto iv = iv0;
    EXPECT_EQ(run([&](auto& o) { AesCbcEncrypt(kSpPlain.data(), o.data(), o.size(), iv.data(), *enc); }),
              *expected);
    // The IV buffer ends holding the last ciphertext block.
    EXPECT_EQ(iv, std::vector<uint8_t>(expected->end() - 16, expected->end()));
    // Encryption left the last ciphertext block in iv, so decryption must start again from the
    // original IV.
    iv = iv0;
    EXPECT_EQ(run([&](auto& o) { AesCbcDecrypt(expected->data(), o.data(), o.size(), iv.data(), *dec); }),
              kSpPlain);
  }

  const auto cfb = Hex(
      "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
      "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6");
  auto iv = iv0;
  // The context is reset before each fresh stream-mode run, so within-block state from an earlier
  // call cannot carry into this one.
  AesModeReset(enc128);
  EXPECT_EQ(run([&](auto& o) { AesCfbEncrypt(kSpPlain.data(), o.data(), o.size(), iv.data(), enc128); }), cfb);
  iv = iv0;
  AesModeReset(enc128);
  // CFB decryption also uses the encrypt context, since both directions only use the forward
  // cipher.
  EXPECT_EQ(run([&](auto& o) { AesCfbDecrypt(cfb.data(), o.data(), o.size(), iv.data(), enc128); }), kSpPlain);

  // The first OFB block equals the first CFB block: both XOR the first plaintext block with the
  // encrypted IV.
  const auto ofb = Hex(
      "3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"
      "9740051e9c5fecf64344f7a82260edcc304c6528f659c77866a510d9c1d6ae5e");
  iv = iv0;
  AesModeReset(enc128);
  EXPECT_EQ(run([&](auto& o) { AesOfbCrypt(kSpPlain.data(), o.data(), o.size(), iv.data(), enc128); }), ofb);

  const auto ctr = Hex(
      "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
      "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee");
  // The counter holds the first counter block; StepCounter advances it after each of the four
  // blocks.
  auto counter = Hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
  AesModeReset(enc128);
  EXPECT_EQ(run([&](auto& o) { AesCtrCrypt(kSpPlain.data(), o.data(), o.size(), counter.data(), StepCounter, enc128); }),
            ctr);
}

TEST(AesCipher, StreamModesResumeInsideABlock) {
  // Odd-sized pieces must give the same bytes as one call.
  TAesContext ctx;
  // 128 is a bit length here, naming the same key as 16 bytes would.
  AesSetEncryptKey(kSpKey128.data(), 128, ctx);
  using Mode = int (*)(const uint8_t*, uint8_t*, size_t, uint8_t*, TAesContext&);
  for (Mode mode : {Mode(AesCfbEncrypt), Mode(AesCfbDecrypt), Mode(AesOfbCrypt), Mode(CtrMode)}) {
    std::vector<uint8_t> whole(kSpPlain.size()), pieces(kSpPlain.size());
    auto iv = Seq(16);
    AesModeReset(ctx);
    ASSERT_EQ(mode(kSpPlain.data(), whole.data(), whole.size(), iv.data(), ctx), 0);
    iv = Seq(16);
    AesModeReset(ctx);
    size_t at = 0;
    // The steps sum to 64, the plaintext length, and end at 5, 16, 17, 37 and 64. Most calls
    // therefore stop and resume mid-block, while one stops exactly on a block boundary; between
    // calls the state lives only in iv and ctx.
    for (size_t step : {5u, 11u, 1u, 20u, 27u}) {
      ASSERT_EQ(mode(kSpPlain.data() + at, pieces.data() + at, step, iv.data(), ctx), 0);
      at += step;
    }
    EXPECT_EQ(pieces, whole);
  }
}

TEST(AesCipher, FailuresLeaveOutputUntouched) {
  TAesContext ctx;
  const auto key = Seq(32);
  // 20 is none of the accepted lengths, so the key is refused with 1 and ctx holds no usable key.
  EXPECT_EQ(AesSetEncryptKey(key.data(), 20, ctx), 1);
  uint8_t in[32] = {}, out[32];
  // out is filled with 0xAB so that any write by a failing call shows.
  std::memset(out, 0xAB, sizeof out);
  uint8_t iv[16] = {};
  // A context without a key refuses every operation.
  EXPECT_EQ(AesEncryptBlock(in, out, ctx), 1);
  EXPECT_EQ(AesCbcEncrypt(in, out, 16, iv, ctx), 1);

  ASSERT_EQ(AesSetEncryptKey(key.data(), 16, ctx), 0);
  // 17 bytes for CBC and 31 for ECB are not multiples of 16, so both calls fail; the loops below
  // check that neither out nor the IV changed.
  EXPECT_EQ(AesCbcEncrypt(in, out, 17, iv, ctx), 1);
  EXPECT_EQ(AesEcbDecrypt(in, out, 31, ctx), 1);
  for (uint8_t b : out) EXPECT_EQ(b, 0xAB);
  for (uint8_t b : iv) EXPECT_EQ(b, 0);

  // 24 bytes and 192 bits are the same key.
  TAesContext a{}, b{};
  AesSetEncryptKey(key.data(), 24, a);
  AesSetEncryptKey(key.data(), 192, b);
  // RoundsX16 is the round count times 16: a 192-bit key has 12 rounds, giving 192.
  EXPECT_EQ(std::memcmp(a.KeySchedule, b.KeySchedule, sizeof a.KeySchedule), 0);
  EXPECT_EQ(a.RoundsX16, 192);
}

TEST(AesCipher, CbcChainsAcrossCallsAndUnalignedBuffers) {
  TAesContext ctx;
  AesSetEncryptKey(kSpKey128.data(), 16, ctx);
  std::vector<uint8_t> one(32), two(32);
  auto iv = Seq(16);
  // One 32-byte call must equal two 16-byte calls, because AesCbcEncrypt leaves the last
  // ciphertext block in iv and so chains the second call onto the first.
  AesCbcEncrypt(kSpPlain.data(), one.data(), 32, iv.data(), ctx);
  iv = Seq(16);
  AesCbcEncrypt(kSpPlain.data(), two.data(), 16, iv.data(), ctx);
  AesCbcEncrypt(kSpPlain.data() + 16, two.data() + 16, 16, iv.data(), ctx);
  EXPECT_EQ(one, two);

  // Buffers on odd addresses give the same bytes.
  std::vector<uint8_t> in(33), out(33), ivBuf(17);
  // Input, output and IV each start at offset 1 of their vectors, so code that depended on aligned
  // addresses would give different bytes.
  std::memcpy(in.data() + 1, kSpPlain.data(), 32);
  for (int i = 0; i < 16; ++i) ivBuf[1 + i] = static_cast<uint8_t>(i);
  AesCbcEncrypt(in.data() + 1, out.data() + 1, 32, ivBuf.data() + 1, ctx);
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 1, out.end()), one);
}

TEST(AesCipher, CbcAgreesWithLibcrypto) {
  // The fixed seed gives the same keys, IVs and data on every run.
  std::mt19937 rng(7);
  for (int keyBytes : {16, 24, 32}) {
    for (size_t len : {16u, 48u, 4096u}) {
      std::vector<uint8_t> key(keyBytes), iv(16), data(len);
      for (auto& b : key) b = static_cast<uint8_t>(rng());
      for (auto& b : iv) b = static_cast<uint8_t>(rng());
      for (auto& b : data) b = static_cast<uint8_t>(rng());

      const EVP_CIPHER* cipher = keyBytes == 16   ? EVP_aes_128_cbc()
                                 : keyBytes == 24 ? EVP_aes_192_cbc()
                                                  : EVP_aes_256_cbc();
      std::vector<uint8_t> ref(len);
      EVP_CIPHER_CTX* evp = EVP_CIPHER_CTX_new();
      int n = 0;
      ASSERT_EQ(EVP_EncryptInit_ex(evp, cipher, nullptr, key.data(), iv.data()), 1);
      // With padding off, libcrypto writes exactly len bytes and no extra block, matching the
      // unpadded CBC here; every len is a multiple of 16.
      EVP_CIPHER_CTX_set_padding(evp, 0);
      ASSERT_EQ(EVP_EncryptUpdate(evp, ref.data(), &n, data.data(), static_cast<int>(len)), 1);
      EVP_CIPHER_CTX_free(evp);
      ASSERT_EQ(static_cast<size_t>(n), len);

      TAesContext enc, dec;
      AesSetEncryptKey(key.data(), keyBytes, enc);
      AesSetDecryptKey(key.data(), keyBytes, dec);
      std::vector<uint8_t> ours(len), back(len);
      auto v = iv;
      ASSERT_EQ(AesCbcEncrypt(data.data(), ours.data(), len, v.data(), enc), 0);
      EXPECT_EQ(ours, ref) << keyBytes << " " << len;
      // Decrypting libcrypto's ciphertext, not ours, checks the decrypt side on its own.
      v = iv;
      ASSERT_EQ(AesCbcDecrypt(ref.data(), back.data(), len, v.data(), dec), 0);
      EXPECT_EQ(back, data);
    }
  }
}

}  // namespace
