// SPDX-License-Identifier: Apache-2.0
// Random bytes from the kernel's generator, and GUIDs made from them.
#pragma once

#include <cstddef>
#include <cstdint>

// Fills count bytes; false (the bytes then undefined) when the kernel gives none.
bool PlatformRandomBytes(void* out, size_t count);

// A random (version 4) GUID in its 16-byte form. False when no random bytes could
// be had; the bytes are then zero but for the version bits.
bool PlatformCreateGuid(uint8_t guid[16]);
