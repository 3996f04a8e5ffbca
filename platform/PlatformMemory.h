// Large memory blocks for arenas that fill them front to back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// A block of size bytes, aligned so that the kernel may back it with huge
// pages (a growing arena then takes far fewer page faults). Throws
// std::bad_alloc when no memory is left.
void* PlatformAllocateArenaBlock(size_t size);
// Gives back a block of PlatformAllocateArenaBlock with the same size.
void PlatformFreeArenaBlock(void* block, size_t size);

// Blocks at least this large go to PlatformAllocateArenaBlock.
constexpr size_t kPlatformLargeBlock = size_t{2} << 20;

// An allocator for big pixel buffers: a page bitmap is written once over its
// whole size, and huge pages spare it most of its page faults. Small blocks
// come from the ordinary heap.
template <class T>
struct TLargeBlockAllocator {
  using value_type = T;
  TLargeBlockAllocator() = default;
  template <class U>
  TLargeBlockAllocator(const TLargeBlockAllocator<U>&) {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    const size_t bytes = n * sizeof(T);
    if (bytes >= kPlatformLargeBlock) return static_cast<T*>(PlatformAllocateArenaBlock(bytes));
    return static_cast<T*>(::operator new(bytes));
  }
  void deallocate(T* p, size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes >= kPlatformLargeBlock) PlatformFreeArenaBlock(p, bytes);
    else ::operator delete(p);
  }
  template <class U>
  bool operator==(const TLargeBlockAllocator<U>&) const { return true; }
};
