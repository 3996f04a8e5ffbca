// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

// The machine's cores that a piece of work may spread onto beside the thread
// that does it. The pool starts as the cores less one, the calling thread's
// own. A run of page workers holds one core of the pool for each worker
// beyond the first while it draws, so that a picture decoded inside a worker
// finds none spare and starts no threads on cores the other workers use.
// Work split this way gives the same result on any number of cores: only its
// speed depends on what was spare.
class TSpareCores {
 public:
  // Takes up to `wanted` cores from the pool and holds them until it goes.
  explicit TSpareCores(uint32_t wanted);
  ~TSpareCores();
  TSpareCores(const TSpareCores&) = delete;
  TSpareCores& operator=(const TSpareCores&) = delete;

  // How many cores were taken: 0 when none were spare.
  uint32_t Taken() const { return FTaken; }

 private:
  uint32_t FTaken = 0;
};
