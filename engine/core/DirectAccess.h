// SPDX-License-Identifier: Apache-2.0
// Direct access: single objects of a PDF file read straight from its open
// stream, without loading the document. The reader checks the header, takes
// the cross-reference chain into a table of entries, keeps the trailers and
// turns an object number into the object's text and then into an object
// (object-stream members and stream data included). The info reads the
// encryption and the catalog; its security handler tests passwords and
// decrypts what the reader parses once a password is accepted.
//
// For callers:
// - Lookups never throw for damaged input: a missing, free or unreadable
//   object is an empty text and a null object.
// - An object is only the one its header names; an entry at offset 0 or past
//   the end of the file is none. Numbers above 2^24 are dropped, as on load.
// - A Length that refers to its own stream, or an object stream that holds
//   itself, gives no object instead of recursing.
// - Objects are decrypted as they are parsed (copies of the file's bytes), so
//   nothing is ever encrypted again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/Objects.h"
#include "core/SecurityHandler.h"

class TStream;

// The Encrypt dictionary's values that the direct path works with.
struct TSmartPDFEncryption {
  int32_t KeyLength = 0;
  int32_t Revision = 0;
  uint32_t Version = 0;
  std::string Owner, User;
  uint32_t Permissions = 0;
  uint8_t Cipher = 0;  // 0 RC4, 1 AES
  std::string OwnerKey, UserKey, Perms;
  bool EncryptMetadata = true;
};

struct TSmartPDFEntry {
  int32_t Number = 0;  // 0 in a slot never filled
  int64_t Offset = 0;  // kind 'c': the object stream's number
  uint32_t Generation = 0;  // kind 'c': the index in the object stream
  char Kind = 0;  // 'n' in use, 'f' free, 'c' in an object stream
};

class TSmartPDFReader {
 public:
  static constexpr int32_t kCacheCapacity = 100;
  static constexpr int32_t kMaxObjectNumber = 1 << 24;

  // Reads the header and the cross-reference chain; look at Status afterwards.
  explicit TSmartPDFReader(TStream* stream);
  ~TSmartPDFReader();
  TSmartPDFReader(const TSmartPDFReader&) = delete;
  TSmartPDFReader& operator=(const TSmartPDFReader&) = delete;

  std::string Version;
  uint8_t Status = 0;  // 0 ready, 1 no PDF header, 2 no usable cross-reference or trailer
  TPDFDictionary* Trailer = nullptr;
  bool Encrypted = false;
  bool HasXRefStream = false;
  int32_t JunkLength = 0;  // bytes before "%PDF-"; -1 for a PostScript-style header only
  bool Shifted = false;    // the offsets count from the header
  // Called for every object parsed outside object streams (and for object
  // streams themselves) once set: the security handler's decryption.
  std::function<void(int32_t number, int32_t generation, TPDFObject* obj)> OnDecryptObject;

  // The text after "N G obj" up to the next object; empty for a free,
  // unknown or unreadable object.
  std::string GetObjectText(int32_t number);
  // Parsed afresh into structure, or through the cache into the reader's own
  // structure when structure is null.
  TPDFObject* LoadObject(int32_t number, TPDFStructure* structure);
  TPDFDictionary* GetTrailerDictionary(std::string_view key);
  TPDFIndRef* GetTrailerReference(std::string_view key);
  int32_t GetHighestObjectNumber() const { return int32_t(Entries.size()) - 1; }
  bool IsInObjectStream(int32_t number) const;
  // The entry's generation (0 for an object in an object stream or unknown).
  int32_t GenerationOf(int32_t number) const;
  // Forgets the parsed objects (after a password changed how they decrypt).
  void ClearCache();
  // Makes references of structure resolve through this reader's cache.
  void AttachStructure(TPDFStructure& structure);
  TPDFStructure& Structure() { return FStructure; }
  const std::vector<TSmartPDFEntry>& GetEntries() const { return Entries; }

  // Where the data of the stream whose object text is text start (0-based)
  // and how long they are; false when the text holds no stream.
  bool FindStreamData(std::string_view text, int64_t& start, int64_t& length);

 private:
  TStream* FStream;
  TPDFStructure FStructure;
  std::vector<TSmartPDFEntry> Entries;
  std::vector<int64_t> Offsets;
  std::vector<TPDFDictionary*> Trailers;
  // Object streams loaded so far: number, decoded data, First, and the
  // (object number, offset) pairs of their header.
  struct TObjectStream {
    int32_t Number = 0;
    std::string Data;
    size_t First = 0;
    std::vector<std::pair<double, double>> Pairs;
    bool Usable = false;
  };
  std::vector<TObjectStream> ObjectStreams;
  std::vector<std::pair<int32_t, TPDFObject*>> Cache;
  std::unordered_set<int32_t> Loading;  // objects being parsed (breaks self-reference)
  int64_t FileSize = 0;

  bool CheckHeader();
  bool ReadXRef();
  void OnXRefEntry(int32_t number, int32_t generation, char kind, int64_t offset);
  std::string ExtractFromObjectStream(int32_t streamNumber, int32_t number, uint32_t index);
  TPDFObject* ParseObject(int32_t number, TPDFStructure& structure);
  TPDFObject* GetCachedObject(int32_t number);
};

// The direct path's security handler: the standard handler's password tests,
// keys and decryption, with the direct path's own strength codes.
class TSmartPDFCrypt {
 public:
  TSmartPDFCrypt(const TSmartPDFEncryption& values, const TPDFDictionary* encrypt, std::string_view fileID,
                 uint8_t state);
  // Keeps the password when the user or else the owner check accepts it;
  // otherwise clears it and keeps the last accepted key.
  void SetPassword(const std::u16string& password);
  bool CheckUserPassword(const std::u16string& password);
  bool CheckOwnerPassword(const std::u16string& password);
  bool Accepted() const { return FAccepted; }
  // 0 RC4-40, 1 RC4 below 40 or from 128 bits, 2 AES-128, 3 AES-256 R5,
  // 4 RC4 of 41 to 127 bits, 5 AES-256 R6.
  uint8_t Strength() const;
  std::string ComputeObjectKey(int32_t number, int32_t generation) const;
  void DecryptObject(int32_t number, int32_t generation, TPDFObject* obj) const;
  uint8_t State() const { return FState; }

 private:
  TSmartPDFEncryption FValues;
  uint8_t FState;
  TPDFSecurityHandler FHandler;  // keys of the last accepted password
  bool FAccepted = false;
};

class TSmartPDFInfo {
 public:
  TSmartPDFInfo(TSmartPDFReader& reader, bool readCatalog, const std::u16string& password);
  ~TSmartPDFInfo();

  uint32_t PageCount = 0;
  TPDFDictionary* Root = nullptr;
  TPDFIndRef* RootRef = nullptr;
  TPDFDictionary* Info = nullptr;
  TPDFIndRef* InfoRef = nullptr;
  TPDFDictionary* Pages = nullptr;
  TPDFIndRef* PagesRef = nullptr;
  TPDFDictionary* Encrypt = nullptr;
  TPDFDictionary* AcroForm = nullptr;
  std::string Version;
  uint8_t EncryptionState = 0;  // 0 none, 1 V not 0, 2 V 0 or absent
  TSmartPDFEncryption Encryption;
  uint32_t FieldCount = 0;
  std::unique_ptr<TSmartPDFCrypt> Crypt;

  bool CheckPassword(const std::u16string& password);
  // Keeps the password, decrypts what is parsed from now on with its key and
  // reads the catalog again.
  void SetPassword(const std::u16string& password);
  void ReadAll();
  void ReadCatalog();
  void ReadAcroForm();

 private:
  TSmartPDFReader& FReader;
  std::u16string FPassword;
  void ReadEncryption();
};
