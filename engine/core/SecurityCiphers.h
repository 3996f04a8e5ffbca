// SPDX-License-Identifier: Apache-2.0
// RC4 and AES-CBC over byte strings, in the forms PDF security handlers use for strings
// and streams. Byte strings are std::string; every result is a new string of its own.
// Nothing here throws on bad data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// RC4; encryption and decryption are the same operation. The result has the data's
// length; an empty key has no key stream and gives the empty string.
std::string Rc4Crypt(const std::string& key, const std::string& data);

// CBC over length bytes (a multiple of 16) keyed with keyLength * 8 bits (16 or 32
// bytes). The initial vector is copied, not changed. False when the length or the key
// length is refused; the destination is then untouched.
bool AesCbcEncryptBuffer(const uint8_t* source, size_t length, const uint8_t* key,
                         uint8_t* destination, const uint8_t initialVector[16],
                         int keyLength);
bool AesCbcDecryptBuffer(const uint8_t* source, size_t length, const uint8_t* key,
                         uint8_t* destination, const uint8_t initialVector[16],
                         int keyLength);

// CBC without padding; the key's length picks AES-128 or AES-256. The result has the
// data's length; data that is not whole blocks, or a key of another length, gives the
// empty string. The initial vector must hold 16 bytes.
std::string AesCbcEncryptTextRaw(const std::string& key, const std::string& initialVector,
                                  const std::string& data);
std::string AesCbcDecryptTextRaw(const std::string& key, const std::string& initialVector,
                                 const std::string& data);
std::string AesCbcEncryptText(const std::string& key, const std::string& initialVector,
                              const std::string& data);

// The PDF form: a fresh random 16-byte initial vector, then the CBC ciphertext of the
// data padded with k bytes of value k (1 to 16). Empty only when no random bytes or no
// usable key could be had.
std::string AesEncryptForPDF(const std::string& key, const std::string& data);

// Reverses AesEncryptForPDF. Damaged data keeps what can be decrypted: a partial last
// block is dropped, and padding that does not check out is left in place rather than
// losing the whole string. Data of 16 bytes or less (the vector alone) gives the empty
// string, as does a key of the wrong length.
std::string AesDecryptForPDF(const std::string& key, const std::string& data);
