// Security entry points of a document. Until a security handler is in place, an
// encrypted file is one whose Encrypt dictionary we cannot use: every password is
// refused and nothing is decrypted.
#include "OrvantaPDFLibraryDocument.h"

int TPDFDocument::GetEncryptionState() {
  EncryptPresent = Trailer != nullptr && Trailer->GetValue("Encrypt") != nullptr;
  return EncryptPresent ? 2 : 0;
}

void TPDFDocument::TryPassword(const std::u16string&) {
  UserAccess = false;
  OwnerAccess = false;
}

bool TPDFDocument::RemoveEncryption() {
  if (Trailer == nullptr) return false;
  Trailer->RemoveKey("Encrypt");
  return true;
}

void TPDFIndObj::Decrypt() {
  if (Document->GetEncryptionState() != 1) return;
}

void TPDFIndObj::Encrypt() {
  if (Document->GetEncryptionState() != 1) return;
}
