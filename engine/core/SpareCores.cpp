// SPDX-License-Identifier: Apache-2.0
#include "core/SpareCores.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

std::atomic<int64_t>& Pool() {
  static std::atomic<int64_t> pool{std::max<int64_t>(int64_t(std::thread::hardware_concurrency()) - 1, 0)};
  return pool;
}

}  // namespace

TSpareCores::TSpareCores(uint32_t wanted) {
  std::atomic<int64_t>& pool = Pool();
  int64_t spare = pool.load(std::memory_order_relaxed);
  while (spare > 0 && wanted > 0) {
    const int64_t take = std::min<int64_t>(spare, wanted);
    if (pool.compare_exchange_weak(spare, spare - take, std::memory_order_relaxed)) {
      FTaken = uint32_t(take);
      break;
    }
  }
}

TSpareCores::~TSpareCores() {
  if (FTaken) Pool().fetch_add(FTaken, std::memory_order_relaxed);
}
