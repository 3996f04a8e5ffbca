// SPDX-License-Identifier: Apache-2.0
// Security entry points of a document: the trailer's Encrypt dictionary goes to the
// standard security handler, which decrypts each object the first time it is read.
#include "core/Document.h"

namespace {

// The first string of the trailer's ID, empty when there is none.
std::string FirstFileID(const TPDFDictionary* trailer) {
  if (trailer == nullptr) return {};
  const auto* ids = PDFEntry<TPDFArray>(trailer, "ID");
  if (ids == nullptr || ids->GetCount() == 0) return {};
  const auto* first = PDFObjectAs<TPDFString>(ids->GetItem(0));
  return first != nullptr ? std::string(first->GetValue()) : std::string();
}

}  // namespace

void TPDFDocument::ReadEncryption() {
  // Objects read on the way (a Length given by reference) find the dictionary read
  // and no key yet, and stay as stored.
  Security.Reset();
  Security.EncryptRead = true;
  TPDFObject* entry = Trailer != nullptr ? Trailer->GetValue("Encrypt") : nullptr;
  int32_t number = 0;
  TPDFDictionary* dict = PDFObjectAs<TPDFDictionary>(entry);
  if (auto* ref = PDFObjectAs<TPDFIndRef>(entry)) {
    number = ref->TargetNumber;
    // The Encrypt dictionary itself is never encrypted: read it as stored.
    if (TPDFIndObj* ind = FindIndObj(number)) {
      if (!ind->Parsed) ind->Parse();
      ind->Plain = true;
      dict = PDFObjectAs<TPDFDictionary>(ind->Object);
    }
  }
  // An Encrypt entry that names no dictionary (a damaged or missing object),
  // still so once the table has been rebuilt from a scan of the file, makes
  // no encryption: nothing could be decrypted anyway, and the file is read
  // as it is stored.
  const bool present = entry != nullptr && (dict != nullptr || !ScannedTable);
  Security.ReadEncryption(present, dict, number, FirstFileID(Trailer));
  EncryptPresent = Security.EncryptPresent;
}

int TPDFDocument::GetEncryptionState() {
  if (!Security.EncryptRead) ReadEncryption();
  return Security.GetState();
}

int32_t TPDFDocument::GetKeyBits() {
  if (!Security.EncryptRead) ReadEncryption();
  return Security.KeyBits;
}

int TPDFDocument::GetCipher() {
  if (!Security.EncryptRead) ReadEncryption();
  return Security.GetCipherCode();
}

bool TPDFDocument::IsAES256R6() {
  if (!Security.EncryptRead) ReadEncryption();
  return Security.IsAES256R6();
}

void TPDFDocument::TryPassword(const std::u16string& password) {
  if (!Security.EncryptRead) ReadEncryption();
  Security.TryPassword(password);
  UserAccess = Security.UserAccess;
  OwnerAccess = Security.OwnerAccess;
}

bool TPDFDocument::SecurityActive() {
  return GetEncryptionState() == 1 && (UserAccess || OwnerAccess);
}

bool TPDFDocument::UserPasswordRequired() {
  return GetEncryptionState() == 1 && !EmptyPasswordOpened;
}

bool TPDFDocument::OwnerAccessMissing() {
  return GetEncryptionState() == 1 && !PassedBoth;
}

void TPDFDocument::LoadAllObjects() {
  for (size_t i = 0; i < IndirectObjects.size(); ++i) {
    TPDFIndObj& ind = *IndirectObjects[i];
    if (!ind.Compressed) {
      try {
        ind.GetObject();
      } catch (...) {
        // An object that cannot be read stays as it is.
      }
    }
  }
}

bool TPDFDocument::RemoveEncryption() {
  if (GetEncryptionState() != 1 || (!UserAccess && !OwnerAccess)) return false;
  // Every object read is now in clear text and stays so; the flag tells the
  // document not to decrypt it again should a key come back.
  LoadAllObjects();
  for (auto& ind : IndirectObjects)
    if (ind->Parsed && ind->Object != nullptr) ind->Plain = true;
  TPDFObject* entry = Trailer->GetValue("Encrypt");
  if (auto* ref = PDFObjectAs<TPDFIndRef>(entry)) {
    const int32_t number = ref->TargetNumber;
    Trailer->RemoveEntry("Encrypt");
    ref->Delete();
    for (auto it = IndirectObjects.begin(); it != IndirectObjects.end(); ++it) {
      if ((*it)->ObjectNumber == number && PDFObjectAs<TPDFDictionary>((*it)->Object) != nullptr) {
        IndirectObjects.erase(it);
        RebuildObjectIndex();
        break;
      }
    }
  } else {
    Trailer->RemoveEntry("Encrypt");
  }
  Security.Reset();
  return true;
}

void TPDFDocument::KeepEncryptionWithNewID() {
  if (!SecurityActive()) return;
  // Every object is decrypted with the key of the file as it stands (an empty ID)
  // before the key changes with the new ID.
  LoadAllObjects();
  MakeDocumentID();
  const std::string u = Security.RekeyForFileID(FirstFileID(Trailer));
  TPDFObject* entry = Trailer->GetValue("Encrypt");
  TPDFDictionary* dict = PDFObjectAs<TPDFDictionary>(entry);
  if (auto* ref = PDFObjectAs<TPDFIndRef>(entry)) {
    if (TPDFIndObj* ind = FindIndObj(ref->TargetNumber)) dict = PDFObjectAs<TPDFDictionary>(ind->Object);
  }
  if (dict != nullptr && !u.empty()) dict->SetValue("U", Store->NewString(u, 1));
}

void TPDFIndObj::Decrypt() {
  if (Object == nullptr || Plain || !Document->SecurityActive()) return;
  Plain = true;
  Document->Security.DecryptObject(ObjectNumber, Generation, Object);
}

void TPDFIndObj::Encrypt() {
  if (!Plain) return;
  if (Document->SecurityActive()) Document->Security.EncryptObject(ObjectNumber, Generation, Object);
  Plain = false;
}

// ---------------------------------------------------------------------------
// Security queries of the API

int32_t TPDFDocument::GetEncryptionKind() {
  const int state = GetEncryptionState();
  return state >= 0 && state <= 2 ? state : 2;
}

int32_t TPDFDocument::GetEncryptionKeyBits() { return GetEncryptionState() == 0 ? 0 : GetKeyBits(); }

int32_t TPDFDocument::GetSecurityItemCode(int32_t item) {
  // Status codes the viewer turns into words.
  enum : int32_t {
    kNone = 0, kStandard = 1, kNo = 2, kYes = 3, kFullyAllowed = 4, kNotAllowed = 5, kAllowed = 6,
    kRC440 = 7, kRC4128 = 8, kUnknown = 9, kLowResolution = 10, kNotAvailable = 11, kAES128 = 12,
    kAES256 = 13, kRC4Other = 14, kAES256R6 = 15,
  };
  if (item < 0 || item > 13) return kNotAvailable;
  const int state = GetEncryptionState();
  if (state == 0) {
    static constexpr int32_t kPlain[14] = {kNone, kNo, kNo, kFullyAllowed, kAllowed, kAllowed, kAllowed,
                                           kAllowed, kAllowed, kAllowed, kNotAvailable, kNo, kNo, 0};
    return kPlain[item];
  }
  if (state == 2) return kUnknown;
  if (state != 1) return kNotAvailable;

  const uint32_t p = static_cast<uint32_t>(Security.Permissions);
  const int32_t bits = Security.KeyBits;
  // Permission bits 9 to 12 only mean something from revision 3 on; in revision 2
  // the basic bits carry those rights (annotations carry form filling, copying
  // carries accessibility, changing carries assembly).
  const bool extended = Security.Revision >= 3;
  auto allowed = [&](uint32_t bit) { return (p & bit) != 0 ? kAllowed : kNotAllowed; };
  switch (item) {
    case 0: return kStandard;
    case 1: return EmptyPasswordOpened ? kNo : kYes;
    case 2: return PassedBoth ? kNo : kYes;
    case 3:
      if ((p & 0x4) == 0) return kNotAllowed;
      return !extended || (p & 0x800) != 0 ? kFullyAllowed : kLowResolution;
    case 4: return allowed(0x8);
    case 5: return allowed(0x10);
    case 6: return allowed(0x20);
    case 7: return allowed(extended ? 0x100 : 0x20);
    case 8: return allowed(extended ? 0x200 : 0x10);
    case 9: return allowed(extended ? 0x400 : 0x8);
    case 10:
      if (bits == 40) return kRC440;
      if (bits == 128) return Security.Cipher == TPDFSecurityHandler::kCipherAES128 ? kAES128 : kRC4128;
      if (bits == 256) return Security.IsAES256R6() ? kAES256R6 : kAES256;
      return bits > 40 && bits < 128 ? kRC4Other : kNotAvailable;
    case 11: return UserAccess ? kYes : kNo;
    case 12: return OwnerAccess ? kYes : kNo;
    case 13: return bits > 40 && bits < 128 ? bits : 0;
  }
  return kNotAvailable;
}
