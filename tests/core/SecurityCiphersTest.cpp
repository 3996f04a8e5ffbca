// SPDX-License-Identifier: Apache-2.0
#include "core/SecurityCiphers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Hex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(Rc4, KnownVectorsAndRoundTrip) {
  struct Case {
    std::string key, plain, cipher;
  } cases[] = {
      {"Key", "Plaintext", Hex("bbf316e8d940af0ad3")},
      {"Wiki", "pedia", Hex("1021bf0420")},
      {"Secret", "Attack at dawn", Hex("45a01f645fc35b383552544b9bf5")},
      // First key-stream bytes for the 40-bit key 0102030405.
      {Hex("0102030405"), std::string(16, '\0'), Hex("b2396305f03dc027ccc3524a0a1118a8")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Rc4Crypt(c.key, c.plain), c.cipher) << c.key;
    EXPECT_EQ(Rc4Crypt(c.key, c.cipher), c.plain) << c.key;
  }
  EXPECT_EQ(Rc4Crypt("k", ""), "");
  // No key, no key stream: nothing comes out (and nothing crashes).
  EXPECT_EQ(Rc4Crypt("", "data"), "");
}

const std::string kKey128 = Hex("2b7e151628aed2a6abf7158809cf4f3c");
const std::string kKey256 = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");

TEST(AesCbcText, RawFormsHaveNoPadding) {
  const std::string iv = Hex("000102030405060708090a0b0c0d0e0f");
  const std::string plain = Hex("6bc1bee22e409f96e93d7e117393172a");
  const std::string c = AesCbcEncryptTextRaw(kKey128, iv, plain);
  EXPECT_EQ(c, Hex("7649abac8119b246cee98e9b12e9197d"));
  EXPECT_EQ(AesCbcEncryptText(kKey128, iv, plain), c);
  EXPECT_EQ(AesCbcDecryptTextRaw(kKey128, iv, c), plain);
  EXPECT_EQ(AesCbcEncryptTextRaw(kKey128, iv, ""), "");
  EXPECT_EQ(AesCbcEncryptTextRaw(kKey128, iv, plain + "x"), "");  // not whole blocks
  EXPECT_EQ(AesCbcDecryptTextRaw(kKey128.substr(0, 5), iv, c), "");  // key length

  // The buffer form copies the vector and leaves the caller's alone.
  uint8_t ivBytes[16];
  for (int i = 0; i < 16; ++i) ivBytes[i] = static_cast<uint8_t>(i);
  uint8_t out[16];
  ASSERT_TRUE(AesCbcEncryptBuffer(reinterpret_cast<const uint8_t*>(plain.data()), 16,
                                  reinterpret_cast<const uint8_t*>(kKey128.data()), out,
                                  ivBytes, 16));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 16), c);
  EXPECT_EQ(ivBytes[15], 15);
  EXPECT_FALSE(AesCbcDecryptBuffer(out, 16, reinterpret_cast<const uint8_t*>(kKey128.data()),
                                   out, ivBytes, 20));
}

TEST(AesForPDF, RoundTripAndSizes) {
  for (const std::string& key : {kKey128, kKey256}) {
    for (size_t n : {0u, 1u, 15u, 16u, 17u, 1000u}) {
      std::string data(n, 'a');
      for (size_t i = 0; i < n; ++i) data[i] = static_cast<char>(i * 7);
      const std::string enc = AesEncryptForPDF(key, data);
      // Vector, then the data padded to the next whole block (a full block when even).
      EXPECT_EQ(enc.size(), 16 + (n / 16 + 1) * 16) << n;
      EXPECT_EQ(AesDecryptForPDF(key, enc), data) << n;
    }
  }
  // The empty string pads to one block of sixteen 0x10 bytes behind the vector.
  const std::string enc = AesEncryptForPDF(kKey128, "");
  EXPECT_EQ(AesCbcDecryptTextRaw(kKey128, enc.substr(0, 16), enc.substr(16)),
            std::string(16, '\x10'));
  // A new vector every time.
  EXPECT_NE(AesEncryptForPDF(kKey128, "same"), AesEncryptForPDF(kKey128, "same"));
  EXPECT_EQ(AesEncryptForPDF("short", "x"), "");
}

TEST(AesForPDF, DamagedDataKeepsWhatDecrypts) {
  const std::string iv(16, '\x01');
  auto encryptRaw = [&](const std::string& plain) {
    return iv + AesCbcEncryptTextRaw(kKey128, iv, plain);
  };
  EXPECT_EQ(AesDecryptForPDF(kKey128, iv), "");            // vector only
  EXPECT_EQ(AesDecryptForPDF(kKey128, "abc"), "");         // not even a vector

  struct Case {
    const char* what;
    std::string plain;
  } cases[] = {
      {"last byte 0", std::string(15, 'x') + '\0'},
      {"last byte 17", std::string(15, 'x') + '\x11'},
      {"mismatched padding", std::string(13, 'x') + "\x02\x01\x03"},
  };
  for (const auto& c : cases) {
    // Padding that does not check out is left in place instead of losing the string.
    EXPECT_EQ(AesDecryptForPDF(kKey128, encryptRaw(c.plain)), c.plain) << c.what;
  }
  // A cut-off last block: the whole blocks before it survive.
  const std::string two = std::string(16, 'y') + std::string(16, '\x10');
  EXPECT_EQ(AesDecryptForPDF(kKey128, encryptRaw(two).substr(0, 16 + 16 + 5)),
            std::string(16, 'y'));
}

}  // namespace
