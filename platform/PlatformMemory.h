// SPDX-License-Identifier: Apache-2.0
// Large memory blocks for arenas that fill them front to back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// A zeroed block of size bytes; from 2 MB on aligned so that the kernel may
// back it with huge pages (a growing arena then takes far fewer page
// faults). A few blocks given back are kept for the next block of the same
// size, cleared: clearing costs far less than a fault on each page of a
// fresh mapping, and a page often draws many same-sized layers or pattern
// cells one after another. Throws std::bad_alloc when no memory is left.
// Without hugePages the block is only aligned: an arena that may fill a
// little of its last block then holds the pages it touched, not 2 MB at a
// time.
void* PlatformAllocateArenaBlock(size_t size, bool hugePages = true);
// Gives back a block of PlatformAllocateArenaBlock with the same size.
void PlatformFreeArenaBlock(void* block, size_t size);
// The same, unmapping it at once instead of keeping it for reuse.
void PlatformUnmapArenaBlock(void* block, size_t size);
// Makes the pages of a block present in one call (a block of
// PlatformAllocateArenaBlock or the whole pages inside one from the heap),
// for a caller about to write all of it (a page it fills with its
// background, a file it reads): otherwise each page faults when it is first
// written, and on a virtual machine a fault costs 5-15 us, a page made
// present with the others about half of that, and a 2 MB huge page a
// fraction of either. A block that is not written in full should not be
// made present: it would hold pages that would otherwise never be touched.
// Only advice: a kernel older than 5.14 ignores it.
void PlatformPopulateBlock(void* block, size_t size);
// Unmaps the blocks kept for reuse: once a page is drawn, the pictures and
// layers it freed would only weigh on the memory while its bitmap is written.
void PlatformReleaseKeptArenaBlocks();

// Blocks at least this large go to PlatformAllocateArenaBlock.
constexpr size_t kPlatformLargeBlock = size_t{256} << 10;

// An allocator for big pixel buffers: a page bitmap is written once over its
// whole size, and huge pages spare it most of its page faults. Small blocks
// come from the ordinary heap. Every block comes zeroed (a fresh mapping is,
// calloc clears the rest only where its memory is not fresh), so elements
// made without a value are left as they are instead of being cleared a
// second time. A vector of it must therefore not grow again after it shrank:
// the bytes it takes back within its capacity would keep what they held.
// Without Keep a large block goes back to the system as soon as it is freed,
// for buffers that no other of their size follows soon.
template <class T, bool Keep = true>
struct TLargeBlockAllocator {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = TLargeBlockAllocator<U, Keep>;
  };
  TLargeBlockAllocator() = default;
  template <class U>
  TLargeBlockAllocator(const TLargeBlockAllocator<U, Keep>&) {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    const size_t bytes = n * sizeof(T);
    if (bytes >= kPlatformLargeBlock) return static_cast<T*>(PlatformAllocateArenaBlock(bytes));
    void* p = std::calloc(bytes ? bytes : 1, 1);
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes < kPlatformLargeBlock) std::free(p);
    else if (Keep) PlatformFreeArenaBlock(p, bytes);
    else PlatformUnmapArenaBlock(p, bytes);
  }
  // Value-initialised elements of a trivial type are the zero bytes already there.
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    if constexpr (!std::is_trivially_default_constructible_v<U>) ::new (static_cast<void*>(p)) U();
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const TLargeBlockAllocator<U, Keep>&) const { return true; }
};

// 32-bit pixels laid out in memory for a texture (a shading or a row of
// tiling cells over the visible part of a fill): a page may lay out several
// of a few megabytes each, which then reuse one another's blocks instead of
// each faulting in fresh pages. Size one with ZeroedPixels, never by growing
// it again (see TLargeBlockAllocator).
using TPixelBuffer = std::vector<uint32_t, TLargeBlockAllocator<uint32_t>>;

// count zero pixels in a block of their own, what pixels held before let go.
inline void ZeroedPixels(TPixelBuffer& pixels, size_t count) { TPixelBuffer(count).swap(pixels); }

// Bytes that their owner writes in full as soon as it has them, such as a
// file read into memory: large ones are mapped with huge pages where whole
// ones fit and made present at once (PlatformPopulateBlock), small ones come
// from the heap. The bytes start out unspecified.
class TFilledBuffer {
 public:
  TFilledBuffer() = default;
  // Throws std::bad_alloc when no memory is left.
  explicit TFilledBuffer(size_t size);
  ~TFilledBuffer() { Reset(); }
  TFilledBuffer(TFilledBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  TFilledBuffer& operator=(TFilledBuffer&& other) noexcept {
    if (this != &other) {
      Reset();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  TFilledBuffer(const TFilledBuffer&) = delete;
  TFilledBuffer& operator=(const TFilledBuffer&) = delete;

  char* Data() { return data_; }
  const char* Data() const { return data_; }
  size_t Size() const { return size_; }
  void Reset();

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
};
