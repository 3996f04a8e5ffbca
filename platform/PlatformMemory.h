// Large memory blocks for arenas that fill them front to back.
#pragma once

#include <cstddef>

// A block of size bytes, aligned so that the kernel may back it with huge
// pages (a growing arena then takes far fewer page faults). Throws
// std::bad_alloc when no memory is left.
void* PlatformAllocateArenaBlock(size_t size);
// Gives back a block of PlatformAllocateArenaBlock with the same size.
void PlatformFreeArenaBlock(void* block, size_t size);
