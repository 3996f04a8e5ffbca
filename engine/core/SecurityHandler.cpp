// SPDX-License-Identifier: Apache-2.0
#include "core/SecurityHandler.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/Digests.h"
#include "core/Objects.h"
#include "core/SecurityCiphers.h"
#include "core/TextConversion.h"

namespace {

// The 32-byte padding string every revision 2 to 4 password is completed with.
constexpr unsigned char kPadding[32] = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// Object nesting deeper than this is damage; the rest is left as stored.
constexpr int kMaxCryptDepth = 200;

std::string PaddingString() { return std::string(reinterpret_cast<const char*>(kPadding), 32); }

std::string PadPassword(const std::string& password) {
  std::string out = password.substr(0, 32);
  out.append(reinterpret_cast<const char*>(kPadding), 32 - out.size());
  return out;
}

std::string MD5Bytes(const std::string& bytes) { return MD5DigestToBytes(MD5OfBuffer(bytes)); }

// Fifty further MD5 rounds over the first n bytes of the digest (revision 3 and later).
std::string Rehash50(std::string digest, size_t n) {
  for (int i = 0; i < 50; ++i) digest = MD5Bytes(digest.substr(0, n));
  return digest;
}

std::string XorKey(const std::string& key, int value) {
  std::string out = key;
  for (char& c : out) c = static_cast<char>(static_cast<uint8_t>(c) ^ value);
  return out;
}

std::string SHA256(const std::string& bytes) {
  std::array<uint8_t, 32> d{};
  SHA256OfBytes(bytes, static_cast<int64_t>(bytes.size()) - 1, d);
  return std::string(reinterpret_cast<const char*>(d.data()), d.size());
}

std::string ReadBytes(const TPDFDictionary& dict, std::string_view key) {
  const auto* s = PDFObjectAs<TPDFString>(dict.GetValue(key, true));
  return s != nullptr ? std::string(s->GetValue()) : std::string();
}

// An integer entry; absent or not a number gives def.
bool ReadNumber(const TPDFDictionary& dict, std::string_view key, double& out) {
  const auto* n = PDFObjectAs<TPDFNumeric>(dict.GetValue(key, true));
  if (n == nullptr) return false;
  out = n->GetValue();
  return std::isfinite(out);
}

int32_t ReadInt(const TPDFDictionary& dict, std::string_view key, int32_t def) {
  double v = 0;
  if (!ReadNumber(dict, key, v) || std::fabs(v) > 2147483647.0) return def;
  return static_cast<int32_t>(std::nearbyint(v));
}

std::string_view ReadName(const TPDFDictionary& dict, std::string_view key) {
  const auto* n = PDFObjectAs<TPDFName>(dict.GetValue(key, true));
  return n != nullptr ? n->GetValue() : std::string_view();
}

// The crypt filter's key length in bits. Files give it in bytes (16, 32); a value
// too large for bytes was written in bits and is taken as it stands.
int32_t CryptFilterBits(const TPDFDictionary& filter, int32_t defBits) {
  const int32_t length = ReadInt(filter, "Length", -1);
  if (length <= 0) return defBits;
  return length <= 32 ? length * 8 : length;
}

// What one crypt filter does: its cipher and its key length in bits (-1: the
// filter is unusable). /Identity, and a filter whose method is None, leave
// data as stored.
struct TCryptFilterUse {
  uint8_t Cipher = TPDFSecurityHandler::kCipherNone;
  int32_t Bits = 0;
};

// The crypt filter of that name in a V 4 or V 5 dictionary (named by StmF,
// StrF, EFF or a stream): no name is /Identity; a name that CF does not
// define, or a method the version does not have, is unusable. V 5 filters
// are AES-256 or none.
TCryptFilterUse NamedCryptFilter(const TPDFDictionary& dict, std::string_view name, int32_t version,
                                 int32_t dictBits) {
  TCryptFilterUse use;
  if (name.empty() || name == "Identity") return use;
  const auto* cf = PDFObjectAs<TPDFDictionary>(dict.GetValue("CF", true));
  const auto* filter = PDFEntry<TPDFDictionary>(cf, name);
  if (filter == nullptr) {
    use.Bits = -1;  // a name that nothing defines: the dictionary is not usable
    return use;
  }
  const std::string_view method = ReadName(*filter, "CFM");
  if (method == "None" || method.empty()) return use;
  if (version == 5) {
    if (method != "AESV3") use.Bits = -1;
    else use = {TPDFSecurityHandler::kCipherAES256, 256};
  } else if (method == "AESV2") {
    use = {TPDFSecurityHandler::kCipherAES128, CryptFilterBits(*filter, 128)};
  } else if (method == "V2") {
    // Without a Length of its own the filter uses the dictionary's (40 when that
    // is absent too); files that say 128 only there are common.
    use = {TPDFSecurityHandler::kCipherRC4, CryptFilterBits(*filter, dictBits)};
  } else {
    use.Bits = -1;
  }
  return use;
}

// Characters that SASLprep maps to nothing.
bool MapsToNothing(char16_t c) {
  return c == 0x00AD || c == 0x034F || c == 0x1806 || c == 0x180B || c == 0x180C || c == 0x180D ||
         c == 0x200B || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF ||
         (c >= 0xFE00 && c <= 0xFE0F);
}

// Spaces other than U+0020 that SASLprep maps to it.
bool IsNonAsciiSpace(char16_t c) {
  return c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::string PasswordToPDFDocBytes(const std::u16string& password) {
  std::string out;
  out.reserve(password.size());
  for (char16_t c : password) {
    const int code = UnicodeToPDFDoc(c);
    out += static_cast<char>(code >= 0 ? code : '?');
  }
  return out;
}

std::string PasswordToUTF8Bytes(const std::u16string& password) {
  std::u16string mapped;
  mapped.reserve(password.size());
  for (char16_t c : password) {
    if (MapsToNothing(c)) continue;
    mapped += IsNonAsciiSpace(c) && c != 0x200B ? u' ' : c;
  }
  std::string out = WideToUTF8(mapped);
  if (out.size() > 127) out.resize(127);
  return out;
}

// ---------------------------------------------------------------------------
// Reading the dictionary

void TPDFSecurityHandler::Reset() {
  *this = TPDFSecurityHandler();
}

void TPDFSecurityHandler::ReadEncryption(bool present, const TPDFDictionary* encrypt,
                                         int32_t encryptObjectNumber, std::string_view fileID) {
  Reset();
  EncryptRead = true;
  EncryptPresent = present;
  EncryptObjectNumber = encryptObjectNumber;
  FileID = std::string(fileID);
  if (encrypt == nullptr) return;
  const TPDFDictionary& d = *encrypt;

  // P: only the low 32 bits of a positive value count (4294967292 reads as -4).
  double p = 0;
  if (ReadNumber(d, "P", p)) {
    if (p >= 0) {
      const double rounded = std::nearbyint(std::min(p, 18446744073709549568.0));
      Permissions = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(rounded)));
    } else {
      Permissions = p < -2147483648.0 ? INT32_MIN : static_cast<int32_t>(std::nearbyint(p));
    }
  }

  if (ReadName(d, "Filter") != "Standard") return;
  const int32_t v = ReadInt(d, "V", 0);
  const int32_t r = ReadInt(d, "R", 0);
  const int32_t length = ReadInt(d, "Length", 40);
  const std::string o = ReadBytes(d, "O");
  const std::string u = ReadBytes(d, "U");
  auto store = [&](int32_t bits) {
    Revision = r;
    CryptVersion = v;
    OwnerValue = o;
    UserValue = u;
    KeyBits = bits;
  };

  if ((v == 1 || v == 2) && (r == 2 || r == 3)) {
    store(v > 1 || r == 3 ? length : 40);
    Cipher = StringCipher = StreamCipher = EmbeddedFileCipher = kCipherRC4;
  } else if ((v == 4 && r == 4) || (v == 5 && (r == 5 || r == 6))) {
    if (const auto* b = PDFObjectAs<TPDFBoolean>(d.GetValue("EncryptMetadata", true)))
      EncryptMetadata = b->GetValue();
    // Strings and streams each name their crypt filter; embedded files take
    // the streams' unless EFF names another.
    const std::string_view streamName = ReadName(d, "StmF");
    const TCryptFilterUse strings = NamedCryptFilter(d, ReadName(d, "StrF"), v, length);
    const TCryptFilterUse streams = NamedCryptFilter(d, streamName, v, length);
    const std::string_view effName = ReadName(d, "EFF");
    const TCryptFilterUse files = NamedCryptFilter(d, effName.empty() ? streamName : effName, v, length);
    if (strings.Bits < 0 || streams.Bits < 0 || files.Bits < 0) return;
    // The key comes from the filter that does the most: the streams', else the
    // strings', else the embedded files'; with none, the dictionary's Length.
    const TCryptFilterUse* keyed = &streams;
    if (keyed->Cipher == kCipherNone) keyed = &strings;
    if (keyed->Cipher == kCipherNone) keyed = &files;
    if (v == 5) {
      store(256);
      OwnerKeyValue = ReadBytes(d, "OE");
      UserKeyValue = ReadBytes(d, "UE");
      Cipher = kCipherAES256;
      KeyMode = r == 6 ? kKeyAES256R6 : kKeyAES256R5;
    } else {
      store(keyed->Cipher == kCipherNone ? length : keyed->Bits);
      Cipher = keyed->Cipher == kCipherAES128 ? kCipherAES128 : kCipherRC4;
      if (Cipher == kCipherAES128) KeyMode = kKeyAES128;
    }
    StringCipher = strings.Cipher;
    StreamCipher = streams.Cipher;
    EmbeddedFileCipher = files.Cipher;
    // A stream's own /Crypt filter names one of these.
    if (const auto* cf = PDFObjectAs<TPDFDictionary>(d.GetValue("CF", true)))
      for (int32_t i = 0; i < cf->GetCount(); ++i) {
        const TPDFName* key = cf->GetEntry(i).Key;
        if (key == nullptr) continue;
        const std::string name(key->GetValue());
        const TCryptFilterUse use = NamedCryptFilter(d, name, v, length);
        if (use.Bits >= 0) NamedFilterCiphers.emplace_back(name, use.Cipher);
      }
  }
}

int TPDFSecurityHandler::GetState() const {
  if (!EncryptPresent) return 0;
  return CryptVersion != 0 ? 1 : 2;
}

// ---------------------------------------------------------------------------
// Password tests

void TPDFSecurityHandler::TryPassword(const std::u16string& password) {
  // RC4 dictionaries of revision 3 and 4 may state a key length other than
  // the key's (a version 1 dictionary's Length, which only versions 2 and up
  // have): U confirms the key, so the usual lengths are tried after the one
  // stated.
  const int32_t stated = KeyBits;
  std::vector<int32_t> lengths{stated};
  if (Cipher == kCipherRC4 && Revision >= 3)
    for (int32_t bits : {40, 128})
      if (bits != stated) lengths.push_back(bits);
  for (int32_t bits : lengths) {
    KeyBits = bits;
    TryPasswordWithKeyBits(password);
    if (UserAccess || OwnerAccess) return;
  }
  KeyBits = stated;
}

void TPDFSecurityHandler::TryPasswordWithKeyBits(const std::u16string& password) {
  UserAccess = false;
  OwnerAccess = false;
  std::string key;
  std::string userPassword;
  if (CheckUserPassword(password)) {
    UserAccess = true;
    key = WorkKey;
    userPassword = WorkUserPassword;
  }
  if (CheckOwnerPassword(password)) {
    // An empty password that opens an AES-256 document as its user password
    // gives user access only; one that only the owner test accepts is the
    // owner password, and opens the document as such.
    if (!((KeyMode == kKeyAES256R5 || KeyMode == kKeyAES256R6) && password.empty() && UserAccess)) {
      OwnerAccess = true;
      key = WorkKey;
      userPassword = WorkUserPassword;
    }
  }
  if (UserAccess || OwnerAccess) {
    FileKey = key;
    AcceptedUserPassword = userPassword;
  } else {
    FileKey.clear();
    AcceptedUserPassword.clear();
  }
  WorkKey.clear();
  WorkUserPassword.clear();
  WorkOwnerPassword.clear();
}

void TPDFSecurityHandler::ChooseKeyMode() {
  if (Cipher == kCipherAES128) {
    KeyMode = kKeyAES128;
  } else if (KeyBits == 40) {
    KeyMode = kKeyRC440;
  } else if (KeyBits > 40 && KeyBits < 128) {
    KeyMode = kKeyRC4Middle;
  } else {
    KeyMode = kKeyRC4Long;
  }
}

int TPDFSecurityHandler::KeyLength() const {
  if (Revision == 2) return 5;  // revision 2 keys are always 40 bits
  switch (KeyMode) {
    case kKeyRC440: return 5;
    case kKeyRC4Middle: return std::clamp(KeyBits / 8, 5, 16);
    default: return 16;
  }
}

bool TPDFSecurityHandler::UserValueMatches() const {
  const size_t n = Revision < 3 ? 32 : 16;
  return UserValue.size() >= n && WorkUser.size() >= n && WorkUser.compare(0, n, UserValue, 0, n) == 0;
}

bool TPDFSecurityHandler::CheckUserPassword(const std::u16string& password) {
  WorkKey.clear();
  if (GetState() == 0) return password.empty();
  if (GetState() != 1) return false;
  if (Cipher == kCipherAES256) return CheckAES256(password, false);
  ChooseKeyMode();
  return TestUserPasswordBytes(PasswordToPDFDocBytes(password));
}

bool TPDFSecurityHandler::CheckOwnerPassword(const std::u16string& password) {
  WorkKey.clear();
  if (GetState() == 0) return password.empty();
  if (GetState() != 1) return false;
  if (Cipher == kCipherAES256) return CheckAES256(password, true);
  ChooseKeyMode();
  const std::string owner = PasswordToPDFDocBytes(password);

  // The RC4 key from the owner password, which decrypts O into the user password.
  std::string digest = MD5Bytes(PadPassword(owner));
  const size_t n = KeyLength();
  if (Revision >= 3) digest = Rehash50(digest, n);
  const std::string key = digest.substr(0, n);
  std::string user = OwnerValue.substr(0, 32);
  if (Revision == 2) {
    user = Rc4Crypt(key, user);
  } else {
    for (int i = 19; i >= 0; --i) user = Rc4Crypt(XorKey(key, i), user);
  }

  return TestUserPasswordBytes(user);
}

bool TPDFSecurityHandler::TestUserPasswordBytes(const std::string& userPassword) {
  WorkUserPassword = userPassword;
  WorkOwnerPassword.clear();
  WorkOwner = OwnerValue;
  WorkUser.clear();
  ComputeFileKey();
  if (UserValueMatches()) return true;
  WorkKey.clear();
  return false;
}

void TPDFSecurityHandler::ComputeFileKey() {
  const size_t n = KeyLength();
  std::string input = PadPassword(WorkUserPassword);
  input += WorkOwner;
  const uint32_t p = static_cast<uint32_t>(Permissions);
  for (int i = 0; i < 4; ++i) input += static_cast<char>((p >> (8 * i)) & 0xFF);
  input += FileID;
  if (Revision >= 4 && !EncryptMetadata) input.append(4, '\xFF');
  std::string digest = MD5Bytes(input);
  if (Revision >= 3) digest = Rehash50(digest, n);
  WorkKey = digest.substr(0, n);

  if (Revision < 3) {
    WorkUser = Rc4Crypt(WorkKey, PaddingString());
  } else {
    std::string x = Rc4Crypt(WorkKey, MD5Bytes(PaddingString() + FileID));
    for (int i = 1; i <= 19; ++i) x = Rc4Crypt(XorKey(WorkKey, i), x);
    x.append(16, '\0');
    WorkUser = x;
  }
}

bool TPDFSecurityHandler::CheckAES256(const std::u16string& password, bool owner) {
  KeyMode = Revision == 6 ? kKeyAES256R6 : kKeyAES256R5;
  const std::string pw = PasswordToUTF8Bytes(password);
  const std::string& value = owner ? OwnerValue : UserValue;
  if (value.size() < 48 || (owner && UserValue.size() < 48)) return false;
  const std::string extra = owner ? UserValue.substr(0, 48) : std::string();
  auto hash = [&](const std::string& salt) {
    const std::string input = pw + salt + extra;
    return Revision == 6 ? ComputeR6Hash(input, pw, extra) : SHA256(input);
  };
  if (hash(value.substr(32, 8)) != value.substr(0, 32)) return false;
  const std::string& wrapped = owner ? OwnerKeyValue : UserKeyValue;
  if (wrapped.size() < 32) return false;
  const std::string key = AesCbcDecryptTextRaw(hash(value.substr(40, 8)), std::string(16, '\0'),
                                               wrapped.substr(0, 32));
  if (key.size() != 32) return false;
  WorkKey = key;
  WorkUserPassword = pw;
  return true;
}

std::string TPDFSecurityHandler::ComputeR6Hash(const std::string& input, const std::string& password,
                                               const std::string& extra) {
  std::string k = SHA256(input);
  std::string k1;
  for (int round = 0;; ++round) {
    const std::string block = password + k + extra;
    k1.clear();
    k1.reserve(block.size() * 64);
    for (int i = 0; i < 64; ++i) k1 += block;
    const std::string e = AesCbcEncryptTextRaw(k.substr(0, 16), k.substr(16, 16), k1);
    if (e.size() < 16) return k.substr(0, 32);  // cannot happen: whole blocks, 16-byte key
    // The first 16 bytes as a big-endian number modulo 3 (256 is 1 modulo 3).
    unsigned sum = 0;
    for (int i = 0; i < 16; ++i) sum += static_cast<uint8_t>(e[i]);
    switch (sum % 3) {
      case 0: {
        std::array<uint8_t, 32> d{};
        SHA256OfBytes(e, static_cast<int64_t>(e.size()) - 1, d);
        k.assign(reinterpret_cast<const char*>(d.data()), d.size());
        break;
      }
      case 1: {
        std::array<uint8_t, 48> d{};
        SHA384OfBytes(e, static_cast<int64_t>(e.size()) - 1, d);
        k.assign(reinterpret_cast<const char*>(d.data()), d.size());
        break;
      }
      default: {
        std::array<uint8_t, 64> d{};
        SHA512OfBytes(e, static_cast<int64_t>(e.size()) - 1, d);
        k.assign(reinterpret_cast<const char*>(d.data()), d.size());
        break;
      }
    }
    // Rounds count from 0: the 64th round is round 63.
    if (round >= 63 && static_cast<uint8_t>(e.back()) <= round - 31) break;
  }
  return k.substr(0, 32);
}

// ---------------------------------------------------------------------------
// Object keys and object data

std::string TPDFSecurityHandler::ComputeObjectKey(int32_t number, int32_t generation) const {
  return ObjectKey(Cipher, number, generation);
}

std::string TPDFSecurityHandler::ObjectKey(uint8_t cipher, int32_t number, int32_t generation) const {
  if (number == EncryptObjectNumber && EncryptObjectNumber != 0) return {};
  if (FileKey.empty() || cipher == kCipherNone) return {};
  if (cipher == kCipherAES256) return FileKey;
  std::string input = FileKey;
  for (int i = 0; i < 3; ++i) input += static_cast<char>((static_cast<uint32_t>(number) >> (8 * i)) & 0xFF);
  for (int i = 0; i < 2; ++i) input += static_cast<char>((static_cast<uint32_t>(generation) >> (8 * i)) & 0xFF);
  if (cipher == kCipherAES128) input += "sAlT";
  return MD5Bytes(input).substr(0, std::min<size_t>(FileKey.size() + 5, 16));
}

// The keys of one object, made once for each cipher its data need.
struct TPDFSecurityHandler::TObjectKeys {
  int32_t Number = 0, Generation = 0;
  std::array<std::string, 3> Keys{};  // by cipher (kCipherRC4 .. kCipherAES256)
  std::array<bool, 3> Made{};
};

void TPDFSecurityHandler::DecryptObject(int32_t number, int32_t generation, TPDFObject* obj) const {
  if (!UserAccess && !OwnerAccess) return;
  TObjectKeys keys{number, generation};
  CryptObject(keys, obj, false, 0);
}

void TPDFSecurityHandler::EncryptObject(int32_t number, int32_t generation, TPDFObject* obj) const {
  TObjectKeys keys{number, generation};
  CryptObject(keys, obj, true, 0);
}

uint8_t TPDFSecurityHandler::StreamCipherOf(const TPDFStream& stream) const {
  // A /Crypt filter, first in the stream's list, names the filter of this
  // stream alone (/Identity when it names none).
  const TPDFObject* filter = stream.Dictionary->GetValue("Filter", true);
  const TPDFName* first = PDFObjectAs<TPDFName>(filter);
  if (const auto* list = PDFObjectAs<TPDFArray>(filter); list != nullptr && list->GetCount() > 0)
    first = PDFObjectAs<TPDFName>(list->GetItem(0));
  if (first != nullptr && first->GetValue() == "Crypt") {
    const TPDFObject* parms = stream.Dictionary->GetValue("DecodeParms", true);
    if (const auto* list = PDFObjectAs<TPDFArray>(parms)) parms = list->GetCount() > 0 ? list->GetItem(0) : nullptr;
    std::string_view name;
    if (const auto* dict = PDFObjectAs<TPDFDictionary>(parms)) name = ReadName(*dict, "Name");
    for (const auto& [filterName, cipher] : NamedFilterCiphers)
      if (filterName == name) return cipher;
    return kCipherNone;
  }
  return stream.Dictionary->GetTypeName() == "EmbeddedFile" ? EmbeddedFileCipher : StreamCipher;
}

void TPDFSecurityHandler::CryptObject(TObjectKeys& keys, TPDFObject* obj, bool encrypt, int depth) const {
  if (obj == nullptr || depth > kMaxCryptDepth) return;
  auto crypt = [&](uint8_t cipher, std::string_view bytes, std::string& out) {
    if (cipher == kCipherNone) return false;
    if (!keys.Made[cipher]) {
      keys.Keys[cipher] = ObjectKey(cipher, keys.Number, keys.Generation);
      keys.Made[cipher] = true;
    }
    const std::string& key = keys.Keys[cipher];
    if (key.empty()) return false;
    const std::string data(bytes);
    if (cipher == kCipherRC4) out = Rc4Crypt(key, data);
    else out = encrypt ? AesEncryptForPDF(key, data) : AesDecryptForPDF(key, data);
    return true;
  };
  std::string out;
  if (auto* s = PDFObjectAs<TPDFString>(obj)) {
    if (!s->Value.empty() && crypt(StringCipher, s->GetValue(), out)) s->SetValue(out);
  } else if (auto* stream = PDFObjectAs<TPDFStream>(obj)) {
    const std::string_view type = stream->Dictionary->GetTypeName();
    // Cross-reference streams are never encrypted, nor is metadata kept in the clear.
    if (type == "XRef" || (type == "Metadata" && !EncryptMetadata)) return;
    if (!stream->RawData().empty() && crypt(StreamCipherOf(*stream), stream->RawData(), out)) stream->SetRawData(out);
    CryptObject(keys, stream->Dictionary, encrypt, depth + 1);
  } else if (auto* dict = PDFObjectAs<TPDFDictionary>(obj)) {
    for (int32_t i = 0; i < dict->GetCount(); ++i) CryptObject(keys, dict->GetEntry(i).Value, encrypt, depth + 1);
  } else if (auto* array = PDFObjectAs<TPDFArray>(obj)) {
    for (int32_t i = 0; i < array->GetCount(); ++i) CryptObject(keys, array->GetItem(i), encrypt, depth + 1);
  }
}

std::string TPDFSecurityHandler::RekeyForFileID(std::string_view fileID) {
  if (!SecurityActive()) return {};
  FileID = std::string(fileID);
  if (Cipher == kCipherAES256) return UserValue;
  ChooseKeyMode();
  WorkUserPassword = AcceptedUserPassword;
  WorkOwner = OwnerValue;
  WorkUser.clear();
  ComputeFileKey();
  FileKey = WorkKey;
  // U as a file carries it: 32 bytes, the part after 16 arbitrary in revision 3 and later.
  UserValue = WorkUser.substr(0, 32);
  WorkKey.clear();
  WorkUserPassword.clear();
  return UserValue;
}
