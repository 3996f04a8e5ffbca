// SPDX-License-Identifier: Apache-2.0
// SHA-2 digests through the system's crypto library.
#pragma once

#include <cstddef>
#include <cstdint>

// The SHA-256, SHA-384 or SHA-512 digest (bits = 256, 384, 512) of size bytes into
// out (32, 48 or 64 bytes). False for another bit count or when the library fails;
// out is then zeroed as far as the bit count says (nothing for an unknown count).
bool PlatformShaDigest(int bits, const void* data, size_t size, uint8_t* out);
