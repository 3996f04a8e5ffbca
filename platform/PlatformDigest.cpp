#include "platform/PlatformDigest.h"

#include <openssl/evp.h>

#include <cstring>

#include "platform/OnDemandLibrary.h"

namespace {

// The cryptography library is loaded when a digest is first asked for (an
// encrypted document being opened), not with the program: it is large and
// its relocation would be paid by every start.
struct TCryptoLibrary {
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
    auto find = [](auto& function, const char* name) {
      return OnDemandFind(function, {"libcrypto.so.3"}, name, "SHA-256, SHA-384 and SHA-512 digests are not available");
    };
    Loaded = find(Sha256, "EVP_sha256") && find(Sha384, "EVP_sha384") && find(Sha512, "EVP_sha512") &&
             find(NewContext, "EVP_MD_CTX_new") && find(FreeContext, "EVP_MD_CTX_free") &&
             find(Init, "EVP_DigestInit_ex") && find(Update, "EVP_DigestUpdate") &&
             find(Final, "EVP_DigestFinal_ex");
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
  if (c.Loaded) {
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
