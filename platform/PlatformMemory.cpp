// SPDX-License-Identifier: Apache-2.0
#include "platform/PlatformMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

// Under AddressSanitizer (the fuzz and sanitizer builds) large blocks come
// from the heap like any other: the sanitizer then checks every access to
// them, and a fuzzer's -malloc_limit_mb sees them, so that a block sized by
// the input is reported as the memory finding it is instead of passing as a
// mapping nobody counts.
#if defined(__SANITIZE_ADDRESS__)
#define VELOMIRA_HEAP_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELOMIRA_HEAP_BLOCKS 1
#endif
#endif

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// Blocks given back and kept for reuse, oldest first, within these limits.
constexpr size_t kKeptBlocks = 2;
constexpr size_t kKeptBytes = size_t{32} << 20;

struct TKeptBlocks {
  std::mutex Lock;
  void* Block[kKeptBlocks] = {};
  size_t Size[kKeptBlocks] = {};
  size_t Count = 0;
  size_t Bytes = 0;

  void Remove(size_t i) {
    Bytes -= Size[i];
    for (size_t j = i + 1; j < Count; ++j) Block[j - 1] = Block[j], Size[j - 1] = Size[j];
    --Count;
  }
};

// Never destroyed: blocks can be given back while the program ends.
TKeptBlocks& Kept() {
  static TKeptBlocks* kept = new TKeptBlocks;
  return *kept;
}

void* Reused(size_t size) {
  TKeptBlocks& kept = Kept();
  void* block = nullptr;
  {
    std::lock_guard<std::mutex> hold(kept.Lock);
    for (size_t i = kept.Count; i-- > 0;)
      if (kept.Size[i] == size) {
        block = kept.Block[i];
        kept.Remove(i);
        break;
      }
  }
  if (block) std::memset(block, 0, size);
  return block;
}

#ifdef VELOMIRA_HEAP_BLOCKS
void* MapBlock(size_t size, bool) {
  void* p = std::calloc(size ? size : 1, 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void UnmapBlock(void* block, size_t) { std::free(block); }
#else
void UnmapBlock(void* block, size_t size) { munmap(block, size); }
// A fresh mapping of size bytes (zeroed, as every fresh mapping is).
void* MapBlock(size_t size, bool hugePages) {
  if (size < kHugePage) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
  }
  // Map a huge page more than asked, keep the aligned part and unmap the rest.
  const size_t mapped = size + kHugePage;
  void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  if (aligned > start) munmap(p, aligned - start);
  const uintptr_t end = start + mapped;
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t tail = (aligned + size + page - 1) & ~(page - 1);
  if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
  // Only advice: without huge pages the block works the same.
  if (hugePages) madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}
#endif

}  // namespace

void* PlatformAllocateArenaBlock(size_t size, bool hugePages) {
  if (void* block = Reused(size)) return block;
  return MapBlock(size, hugePages);
}

void PlatformPopulateBlock(void* block, size_t size) {
#ifdef VELOMIRA_HEAP_BLOCKS
  // Heap blocks are the sanitizer's to fault in.
  (void)block;
  (void)size;
#else
  // The whole pages inside the block: a small block from the heap may share
  // its first and last page with other blocks, which are present already.
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(block);
  if (block == nullptr || size < page || start > UINTPTR_MAX - size) return;
  const uintptr_t first = (start + page - 1) & ~(page - 1), end = (start + size) & ~(page - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#endif
}

void PlatformFreeArenaBlock(void* block, size_t size) {
  if (block == nullptr) return;
#ifdef VELOMIRA_HEAP_BLOCKS
  // Freed at once, so that a use after the free is found too.
  UnmapBlock(block, size);
  return;
#endif
  void* unmap[kKeptBlocks + 1] = {};
  size_t unmapSize[kKeptBlocks + 1] = {};
  size_t n = 0;
  if (size <= kKeptBytes / 2) {
    TKeptBlocks& kept = Kept();
    std::lock_guard<std::mutex> hold(kept.Lock);
    while (kept.Count > 0 && (kept.Count == kKeptBlocks || kept.Bytes + size > kKeptBytes)) {
      unmap[n] = kept.Block[0], unmapSize[n++] = kept.Size[0];
      kept.Remove(0);
    }
    kept.Block[kept.Count] = block, kept.Size[kept.Count++] = size;
    kept.Bytes += size;
  } else {
    unmap[n] = block, unmapSize[n++] = size;
  }
  for (size_t i = 0; i < n; ++i) UnmapBlock(unmap[i], unmapSize[i]);
}

void PlatformUnmapArenaBlock(void* block, size_t size) {
  if (block != nullptr) UnmapBlock(block, size);
}

void PlatformReleaseKeptArenaBlocks() {
  void* unmap[kKeptBlocks] = {};
  size_t unmapSize[kKeptBlocks] = {};
  size_t n = 0;
  {
    TKeptBlocks& kept = Kept();
    std::lock_guard<std::mutex> hold(kept.Lock);
    while (kept.Count > 0) {
      unmap[n] = kept.Block[0], unmapSize[n++] = kept.Size[0];
      kept.Remove(0);
    }
  }
  for (size_t i = 0; i < n; ++i) UnmapBlock(unmap[i], unmapSize[i]);
}

TFilledBuffer::TFilledBuffer(size_t size) : size_(size) {
  // Not from the blocks kept for reuse, nor given back to them: a file's
  // size seldom matches a page's, and it would push a page's block out.
  if (size >= kPlatformLargeBlock) {
    data_ = static_cast<char*>(MapBlock(size, true));
    PlatformPopulateBlock(data_, size);
    return;
  }
  data_ = static_cast<char*>(std::malloc(size ? size : 1));
  if (data_ == nullptr) {
    size_ = 0;
    throw std::bad_alloc();
  }
}

void TFilledBuffer::Reset() {
  if (size_ >= kPlatformLargeBlock) UnmapBlock(data_, size_);
  else std::free(data_);
  data_ = nullptr;
  size_ = 0;
}
