#include "platform/PlatformDigest.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

bool PlatformShaDigest(int bits, const void* data, size_t size, uint8_t* out) {
  const EVP_MD* md = bits == 256 ? EVP_sha256() : bits == 384 ? EVP_sha384()
                   : bits == 512 ? EVP_sha512() : nullptr;
  if (md == nullptr) return false;
  const size_t length = static_cast<size_t>(bits / 8);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned int written = 0;
  const bool ok = ctx && EVP_DigestInit_ex(ctx.get(), md, nullptr) == 1 &&
                  (size == 0 || EVP_DigestUpdate(ctx.get(), data, size) == 1) &&
                  EVP_DigestFinal_ex(ctx.get(), out, &written) == 1 && written == length;
  if (!ok) std::memset(out, 0, length);
  return ok;
}
