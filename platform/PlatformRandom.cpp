// SPDX-License-Identifier: Apache-2.0
#include "platform/PlatformRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

bool PlatformRandomBytes(void* out, size_t count) {
  auto* p = static_cast<uint8_t*>(out);
  size_t got = 0;
  while (got < count) {
    const ssize_t n = getrandom(p + got, count - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

bool PlatformCreateGuid(uint8_t guid[16]) {
  const bool ok = PlatformRandomBytes(guid, 16);
  if (!ok) std::memset(guid, 0, 16);
  // Version 4, variant 1 (RFC 4122), in the byte order of the 16-byte form where the
  // first three fields are little-endian.
  guid[7] = static_cast<uint8_t>((guid[7] & 0x0F) | 0x40);
  guid[8] = static_cast<uint8_t>((guid[8] & 0x3F) | 0x80);
  return ok;
}
