// SPDX-License-Identifier: Apache-2.0
// Large blocks in sanitizer builds: they come from the sanitizer's heap, so
// that it checks their accesses and a fuzzer's malloc limit counts them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "platform/PlatformMemory.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELOMIRA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELOMIRA_TEST_ASAN 1
#endif
#endif

#ifdef VELOMIRA_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

TEST(PlatformMemory, LargeBlocksAreTheSanitizersInSanitizerBuilds) {
#ifndef VELOMIRA_TEST_ASAN
  GTEST_SKIP() << "not an AddressSanitizer build";
#else
  for (const size_t size : {kPlatformLargeBlock, size_t{3} << 20, size_t{8} << 20}) {
    SCOPED_TRACE(size);
    auto* block = static_cast<uint8_t*>(PlatformAllocateArenaBlock(size));
    EXPECT_TRUE(__sanitizer_get_ownership(block));
    EXPECT_EQ(__sanitizer_get_allocated_size(block), size);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[size - 1], 0);
    PlatformFreeArenaBlock(block, size);
  }
  TFilledBuffer file(size_t{4} << 20);
  EXPECT_TRUE(__sanitizer_get_ownership(file.Data()));
  TPixelBuffer pixels;
  ZeroedPixels(pixels, size_t{1} << 20);
  EXPECT_TRUE(__sanitizer_get_ownership(pixels.data()));
#endif
}

}  // namespace
