// SPDX-License-Identifier: Apache-2.0
#include "platform/PlatformDigest.h"

// The library's own SHA-2 functions (Init, Update, Final) are used where it
// has them: they hash directly, while the EVP interface first sets up the
// library's provider and algorithm tables (about 2 MB, for the three digests
// of a password check). The library's headers call them deprecated.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstring>

#include "platform/OnDemandLibrary.h"

// A program linked with the library's archive (kestrel) has the digests in
// itself; others find these null and load the shared library.
#pragma weak SHA256_Init
#pragma weak SHA256_Update
#pragma weak SHA256_Final
#pragma weak SHA384_Init
#pragma weak SHA384_Update
#pragma weak SHA384_Final
#pragma weak SHA512_Init
#pragma weak SHA512_Update
#pragma weak SHA512_Final

namespace {

constexpr const char* kWithoutDigests = "SHA-256, SHA-384 and SHA-512 digests are not available";

template <class Function>
bool FindCrypto(Function& function, const char* name) {
  return OnDemandFind(function, {"libcrypto.so.3"}, name, kWithoutDigests);
}

// Init, Update and Final of one digest, over its context type.
template <class Context>
struct TDirectDigest {
  int (*Init)(Context*) = nullptr;
  int (*Update)(Context*, const void*, size_t) = nullptr;
  int (*Final)(unsigned char*, Context*) = nullptr;

  bool Take(decltype(Init) init, decltype(Update) update, decltype(Final) final) {
    Init = init;
    Update = update;
    Final = final;
    return Init && Update && Final;
  }
  bool Find(const char* init, const char* update, const char* final) {
    return FindCrypto(Init, init) && FindCrypto(Update, update) && FindCrypto(Final, final);
  }
  bool Run(const void* data, size_t size, uint8_t* out) const {
    Context context;
    const bool ok = Init(&context) == 1 && (size == 0 || Update(&context, data, size) == 1) && Final(out, &context) == 1;
    std::memset(&context, 0, sizeof context);
    return ok;
  }
};

// The cryptography library is loaded when a digest is first asked for (an
// encrypted document being opened), not with the program: it is large and
// its relocation would be paid by every start.
struct TCryptoLibrary {
  TDirectDigest<SHA256_CTX> Direct256;
  TDirectDigest<SHA512_CTX> Direct384, Direct512;
  bool DirectLoaded = false;

  decltype(&::EVP_sha256) Sha256 = nullptr;
  decltype(&::EVP_sha384) Sha384 = nullptr;
  decltype(&::EVP_sha512) Sha512 = nullptr;
  decltype(&::EVP_MD_CTX_new) NewContext = nullptr;
  decltype(&::EVP_MD_CTX_free) FreeContext = nullptr;
  decltype(&::EVP_DigestInit_ex) Init = nullptr;
  decltype(&::EVP_DigestUpdate) Update = nullptr;
  decltype(&::EVP_DigestFinal_ex) Final = nullptr;
  bool Loaded = false;

  TCryptoLibrary() {
    DirectLoaded = Direct256.Take(&::SHA256_Init, &::SHA256_Update, &::SHA256_Final) &&
                   Direct384.Take(&::SHA384_Init, &::SHA384_Update, &::SHA384_Final) &&
                   Direct512.Take(&::SHA512_Init, &::SHA512_Update, &::SHA512_Final);
    if (DirectLoaded) return;
    DirectLoaded = Direct256.Find("SHA256_Init", "SHA256_Update", "SHA256_Final") &&
                   Direct384.Find("SHA384_Init", "SHA384_Update", "SHA384_Final") &&
                   Direct512.Find("SHA512_Init", "SHA512_Update", "SHA512_Final");
    if (DirectLoaded) return;
    // A library built without them: the EVP interface.
    Loaded = FindCrypto(Sha256, "EVP_sha256") && FindCrypto(Sha384, "EVP_sha384") && FindCrypto(Sha512, "EVP_sha512") &&
             FindCrypto(NewContext, "EVP_MD_CTX_new") && FindCrypto(FreeContext, "EVP_MD_CTX_free") &&
             FindCrypto(Init, "EVP_DigestInit_ex") && FindCrypto(Update, "EVP_DigestUpdate") &&
             FindCrypto(Final, "EVP_DigestFinal_ex");
  }
};

const TCryptoLibrary& Crypto() {
  static const TCryptoLibrary library;
  return library;
}

}  // namespace

bool PlatformShaDigest(int bits, const void* data, size_t size, uint8_t* out) {
  if (bits != 256 && bits != 384 && bits != 512) return false;
  const size_t length = static_cast<size_t>(bits / 8);
  const TCryptoLibrary& c = Crypto();
  bool ok = false;
  if (c.DirectLoaded) {
    ok = bits == 256 ? c.Direct256.Run(data, size, out)
         : bits == 384 ? c.Direct384.Run(data, size, out)
                       : c.Direct512.Run(data, size, out);
  } else if (c.Loaded) {
    const EVP_MD* md = bits == 256 ? c.Sha256() : bits == 384 ? c.Sha384() : c.Sha512();
    EVP_MD_CTX* ctx = c.NewContext();
    unsigned int written = 0;
    ok = ctx && md && c.Init(ctx, md, nullptr) == 1 && (size == 0 || c.Update(ctx, data, size) == 1) &&
         c.Final(ctx, out, &written) == 1 && written == length;
    if (ctx) c.FreeContext(ctx);
  }
  if (!ok) std::memset(out, 0, length);
  return ok;
}
