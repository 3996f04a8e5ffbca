// SPDX-License-Identifier: Apache-2.0
// The standard security handler: reads an Encrypt dictionary, tests passwords as user
// and as owner password (revisions 2 to 6), derives the file key and the per-object
// keys, and decrypts or encrypts strings and streams of an object in place.
//
// For callers:
// - ReadEncryption never fails: a dictionary it cannot use leaves GetState() at 2
//   (present but not usable), and every password test then fails.
// - Passwords and keys stay inside this object; nothing here logs or shows them.
// - DecryptObject / EncryptObject walk dictionaries, arrays and streams without
//   following references; damaged ciphertext keeps what can be decrypted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TPDFObject;
class TPDFDictionary;
class TPDFStream;

class TPDFSecurityHandler {
 public:
  // Key variants picked by a password test.
  enum : uint8_t {
    kKeyRC440 = 0,      // RC4, 40-bit key (5 bytes)
    kKeyRC4Long = 1,    // RC4, 128-bit key (16 bytes), or a length below 40 bits
    kKeyAES128 = 2,     // AES-128
    kKeyAES256R5 = 3,   // AES-256, revision 5
    kKeyRC4Middle = 5,  // RC4, 41 to 127 bits (KeyBits / 8 bytes)
    kKeyAES256R6 = 6,   // AES-256, revision 6
  };
  // Ciphers of a recognised dictionary; kCipherNone for data a crypt filter
  // leaves as stored (/Identity, or the method None).
  enum : uint8_t { kCipherRC4 = 0, kCipherAES128 = 1, kCipherAES256 = 2, kCipherNone = 3 };

  bool EncryptPresent = false;
  bool EncryptRead = false;
  int32_t KeyBits = 0;
  int32_t Revision = 0;
  int32_t CryptVersion = 0;  // 0: the dictionary was not recognised
  std::string OwnerValue, UserValue, OwnerKeyValue, UserKeyValue;  // O, U, OE, UE
  uint8_t Cipher = kCipherRC4;  // the one the file key is made for
  // What the crypt filters named by StrF, StmF and EFF do (all Cipher below
  // version 4), and every filter of CF by its name.
  uint8_t StringCipher = kCipherRC4, StreamCipher = kCipherRC4, EmbeddedFileCipher = kCipherRC4;
  std::vector<std::pair<std::string, uint8_t>> NamedFilterCiphers;
  int32_t EncryptObjectNumber = 0;  // the Encrypt dictionary's object, else 0
  bool EncryptMetadata = true;
  int32_t Permissions = 0;  // P
  uint8_t KeyMode = kKeyRC440;
  bool UserAccess = false;
  bool OwnerAccess = false;

  // Forgets everything (no Encrypt).
  void Reset();
  // Reads encrypt (nullptr: no dictionary, though the trailer may name one; present
  // says whether it does). fileID is the first string of the trailer's ID, empty
  // when there is none.
  void ReadEncryption(bool present, const TPDFDictionary* encrypt, int32_t encryptObjectNumber,
                      std::string_view fileID);
  // 0 no Encrypt, 1 a dictionary we can use, 2 present but not usable.
  int GetState() const;
  // 0 not recognised, 1 RC4, 2 AES-128, 3 AES-256.
  int GetCipherCode() const { return CryptVersion == 0 ? 0 : Cipher + 1; }
  bool IsAES256R6() const { return CryptVersion == 5 && Revision == 6; }
  // Strings and streams are stored as they are; only embedded files may be
  // encrypted.
  bool OnlyEmbeddedFilesEncrypted() const {
    return GetState() == 1 && StringCipher == kCipherNone && StreamCipher == kCipherNone;
  }

  // Tests the password as user and as owner password; sets UserAccess, OwnerAccess
  // and, when either passed, the file key.
  void TryPassword(const std::u16string& password);
  bool CheckUserPassword(const std::u16string& password);
  bool CheckOwnerPassword(const std::u16string& password);
  // Both tests accepted something and the key is in place.
  bool SecurityActive() const { return GetState() == 1 && (UserAccess || OwnerAccess); }

  // The revision 6 hash of input (password + salt + extra) with its rounds keyed by
  // password and extra; 32 bytes.
  static std::string ComputeR6Hash(const std::string& input, const std::string& password,
                                   const std::string& extra);

  // The key for one object under Cipher; empty for the Encrypt dictionary's
  // own object.
  std::string ComputeObjectKey(int32_t number, int32_t generation) const;
  // Object number's strings and streams in place, recursively, each with the
  // crypt filter that applies to it; nothing happens without access, nor to
  // the Encrypt dictionary's own object.
  void DecryptObject(int32_t number, int32_t generation, TPDFObject* obj) const;
  void EncryptObject(int32_t number, int32_t generation, TPDFObject* obj) const;

  // A document given a new file ID (it had none): derives the file key again with
  // it and returns the U value that goes with it (revisions 2 to 4; later revisions
  // do not use the ID and give U unchanged). Empty without access.
  std::string RekeyForFileID(std::string_view fileID);

  const std::string& FileKeyForTests() const { return FileKey; }

 private:
  std::string FileID;
  std::string FileKey;
  std::string WorkKey;
  std::string WorkOwner, WorkUser;
  std::string WorkOwnerPassword, WorkUserPassword;
  std::string AcceptedUserPassword;  // the user password bytes behind FileKey

  void TryPasswordWithKeyBits(const std::u16string& password);
  int KeyLength() const;
  void ChooseKeyMode();
  void ComputeFileKey();
  // Derives the key from these user password bytes; true when U confirms it.
  bool TestUserPasswordBytes(const std::string& userPassword);
  bool UserValueMatches() const;
  bool CheckAES256(const std::u16string& password, bool owner);
  std::string ObjectKey(uint8_t cipher, int32_t number, int32_t generation) const;
  uint8_t StreamCipherOf(const TPDFStream& stream) const;
  struct TObjectKeys;
  void CryptObject(TObjectKeys& keys, TPDFObject* obj, bool encrypt, int depth) const;
};

// A password as the revision 2 to 4 key derivation takes it: PDFDocEncoding bytes.
std::string PasswordToPDFDocBytes(const std::u16string& password);
// A password as revisions 5 and 6 take it: UTF-8 after the SASLprep mappings of
// spaces and of characters mapped to nothing, cut to 127 bytes.
std::string PasswordToUTF8Bytes(const std::u16string& password);
