// SPDX-License-Identifier: Apache-2.0
// Chains of shared records, each holding the one outside it.
#pragma once

#include <memory>
#include <utility>

// Lets go of the chain from `next` outward one record at a time, for the
// destructor of the record that held it: a chain of a million records would
// overflow the stack if each record freed the next. A record that someone
// else still holds stays, with the records outside it.
template <class TRecord>
void ReleaseSharedChain(std::shared_ptr<const TRecord> next, std::shared_ptr<const TRecord> TRecord::*link) {
  while (next && next.use_count() == 1) {
    // The last holder of the next record: take what it holds before it goes.
    std::shared_ptr<const TRecord> after = std::move(const_cast<TRecord&>(*next).*link);
    next = std::move(after);
  }
}
