// SPDX-License-Identifier: Apache-2.0
// How much memory a piece of work adds, measured in a child process so that
// nothing the test process holds counts and a failure there cannot harm it.
#pragma once

#include <cstdint>
#include <functional>

enum class TMemoryMeasure {
  AddressSpace,  // the peak virtual size (VmPeak): memory asked for, touched or not
  Resident,      // the peak resident size (VmHWM): memory touched
};

// The growth of the measure while a forked child runs work; -1 when it
// cannot be read or the child did not come back.
int64_t ChildMemoryGrowth(TMemoryMeasure measure, const std::function<void()>& work);
