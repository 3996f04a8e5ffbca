// SPDX-License-Identifier: Apache-2.0
// The runner that keeps corpus checks alive: an item that crashes or hangs is
// reported by its index and the items after it are still checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/CorpusRunner.h"

namespace {

TEST(CorpusRunner, ReportsCrashesAndHangsAndGoesOn) {
  TCorpusRun run;
  run.SecondsPerFile = 1;
  run.Check = [](size_t i) -> std::string {
    if (i == 1) std::abort();
    if (i == 3)
      for (;;) pause();
    if (i == 5)
      for (volatile unsigned long spin = 0;;) spin = spin + 1;
    return "item " + std::to_string(i) + "\nwith a line break";
  };
  std::vector<std::string> answers, deaths;
  run.OnAnswer = [&](size_t i, const std::string& line) { answers.push_back(std::to_string(i) + ": " + line); };
  run.OnDeath = [&](size_t i, const std::string& why) { deaths.push_back(std::to_string(i) + ": " + why); };
  EXPECT_EQ(RunInChildren(7, run), 4u);
  EXPECT_EQ(answers, (std::vector<std::string>{"0: item 0 with a line break", "2: item 2 with a line break",
                                               "4: item 4 with a line break", "6: item 6 with a line break"}));
  // Item 3 waits without using the processor (the clock's backstop ends it);
  // item 5 spins (its processor time ends it).
  ASSERT_EQ(deaths.size(), 3u);
  EXPECT_TRUE(deaths[0].starts_with("1: the child died")) << deaths[0];
  EXPECT_EQ(deaths[1], "3: no answer within the time limit");
  EXPECT_EQ(deaths[2], "5: no answer within the time limit");
}

}  // namespace
