// SPDX-License-Identifier: Apache-2.0
#include "core/SecurityCiphers.h"

#include <cstring>

#include "core/AesCipher.h"
#include "platform/PlatformRandom.h"

namespace {

// Gives the cipher routines an unsigned view of a string's bytes; the non-const form lets results
// be written straight into a string sized beforehand.
const uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

uint8_t* Bytes(std::string& s) { return reinterpret_cast<uint8_t*>(s.data()); }

// Only AES-128 and AES-256 key sizes, in bytes, get past this check.
bool KeyLengthUsable(size_t n) { return n == 16 || n == 32; }

}  // namespace

// An empty key is refused here, since the key schedule below takes the key index modulo its
// length.
std::string Rc4Crypt(const std::string& key, const std::string& data) {
  if (key.empty()) return {};
  uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
  const uint8_t* k = Bytes(key);
  const size_t klen = key.size();
  uint8_t j = 0;
  // Key schedule: each byte of s is swapped with one chosen by the running sum of s and the key,
  // with the key repeated. For example, a 5-byte key uses bytes 0 to 4, then byte 0 again at i =
  // 5. The uint8_t casts keep j within 0 to 255.
  for (int i = 0; i < 256; ++i) {
    j = static_cast<uint8_t>(j + s[i] + k[i % klen]);
    std::swap(s[i], s[j]);
  }
  std::string out(data.size(), '\0');
  const uint8_t* in = Bytes(data);
  uint8_t* o = Bytes(out);
  uint8_t x = 0;
  j = 0;
  // Key stream: x and j restart at 0, so the first output byte uses s[1]. Each data byte is XORed
  // with one stream byte, so running the function again undoes it.
  for (size_t n = 0; n < data.size(); ++n) {
    x = static_cast<uint8_t>(x + 1);
    j = static_cast<uint8_t>(j + s[x]);
    std::swap(s[x], s[j]);
    o[n] = static_cast<uint8_t>(in[n] ^ s[static_cast<uint8_t>(s[x] + s[j])]);
  }
  return out;
}

bool AesCbcEncryptBuffer(const uint8_t* source, size_t length, const uint8_t* key,
                         uint8_t* destination, const uint8_t initialVector[16],
                         int keyLength) {
  TAesContext ctx;
  // keyLength is in bytes and is converted to bits. Any nonzero result means the key was refused,
  // and nothing has been written by then.
  if (AesSetEncryptKey(key, keyLength * 8, ctx) != 0) return false;
  uint8_t iv[16];
  // The CBC call gets a copy, so the caller's vector is left as it was.
  std::memcpy(iv, initialVector, 16);
  return AesCbcEncrypt(source, destination, length, iv, ctx) == 0;
}

bool AesCbcDecryptBuffer(const uint8_t* source, size_t length, const uint8_t* key,
                         uint8_t* destination, const uint8_t initialVector[16],
                         int keyLength) {
  TAesContext ctx;
  if (AesSetDecryptKey(key, keyLength * 8, ctx) != 0) return false;
  uint8_t iv[16];
  std::memcpy(iv, initialVector, 16);
  return AesCbcDecrypt(source, destination, length, iv, ctx) == 0;
}

namespace {

using CbcBuffer = bool (*)(const uint8_t*, size_t, const uint8_t*, uint8_t*, const uint8_t*,
                           int);

std::string CbcText(CbcBuffer run, const std::string& key, const std::string& initialVector,
                    const std::string& data) {
  // These checks come first, so run never sees empty data, a bad key length or a short vector. Any
  // refusal from run also gives the empty string.
  if (data.empty() || !KeyLengthUsable(key.size()) || initialVector.size() < 16) return {};
  std::string out(data.size(), '\0');
  if (!run(Bytes(data), data.size(), Bytes(key), Bytes(out), Bytes(initialVector),
           static_cast<int>(key.size())))
    return {};
  return out;
}

}  // namespace

std::string AesCbcEncryptTextRaw(const std::string& key, const std::string& initialVector,
                                  const std::string& data) {
  return CbcText(AesCbcEncryptBuffer, key, initialVector, data);
}

std::string AesCbcDecryptTextRaw(const std::string& key, const std::string& initialVector,
                                 const std::string& data) {
  return CbcText(AesCbcDecryptBuffer, key, initialVector, data);
}

std::string AesCbcEncryptText(const std::string& key, const std::string& initialVector,
                              const std::string& data) {
  return AesCbcEncryptTextRaw(key, initialVector, data);
}

std::string AesEncryptForPDF(const std::string& key, const std::string& data) {
  if (!KeyLengthUsable(key.size())) return {};
  std::string iv(16, '\0');
  // Initial vectors come from the kernel's generator, never from a clock-seeded one.
  if (!PlatformRandomBytes(Bytes(iv), iv.size())) return {};
  // Padding is always 1 to 16 bytes: 5 bytes of data get 11 bytes of value 11, and 32 bytes get a
  // whole block of 16s.
  const size_t pad = 16 - data.size() % 16;
  std::string padded;
  padded.reserve(data.size() + pad);
  padded.append(data);
  padded.append(pad, static_cast<char>(pad));
  std::string cipher = AesCbcEncryptTextRaw(key, iv, padded);
  if (cipher.empty()) return {};
  return iv + cipher;
}

std::string AesDecryptForPDF(const std::string& key, const std::string& data) {
  if (data.size() <= 16) return {};
  const std::string iv = data.substr(0, 16);
  // A cut-off last block cannot be decrypted; keep the whole blocks before it.
  const size_t whole = (data.size() - 16) / 16 * 16;
  if (whole == 0) return {};
  std::string plain = AesCbcDecryptTextRaw(key, iv, data.substr(16, whole));
  if (plain.empty()) return {};
  const size_t k = static_cast<uint8_t>(plain.back());
  // Padding is only stripped when no block was cut off and each of the last k bytes equals k.
  if (k < 1 || k > 16 || whole != data.size() - 16) return plain;
  for (size_t i = plain.size() - k; i < plain.size(); ++i)
    if (static_cast<uint8_t>(plain[i]) != k) return plain;
  plain.resize(plain.size() - k);
  return plain;
}
