// SPDX-License-Identifier: Apache-2.0
// Letting go of long chains of shared records.
#include <gtest/gtest.h>

#include <memory>

#include "platform/SharedChain.h"

namespace {

struct TLink {
  std::shared_ptr<const TLink> outer;
  int value = 0;
  ~TLink() { ReleaseSharedChain(std::move(outer), &TLink::outer); }
};

}  // namespace

// A million records go without a million nested destructors (which would
// overflow the stack), and a record still held elsewhere keeps the records
// outside it.
TEST(SharedChain, LongChainsGoOneRecordAtATimeAndHeldRecordsStay) {
  std::shared_ptr<const TLink> kept;
  {
    std::shared_ptr<const TLink> chain;
    for (int i = 0; i < 1000000; ++i) {
      auto link = std::make_shared<TLink>();
      link->outer = std::move(chain);
      link->value = i;
      chain = std::move(link);
      if (i == 10) kept = chain;
    }
  }
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept.use_count(), 1);
  int count = 0, expected = 10;
  for (const TLink* l = kept.get(); l; l = l->outer.get(), --expected) {
    EXPECT_EQ(l->value, expected);
    ++count;
  }
  EXPECT_EQ(count, 11);
}
