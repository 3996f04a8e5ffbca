// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cmath>

#include "platform/OnDemandLibrary.h"

namespace {

// A library that loads hands out its functions; the second name of the list is
// tried when the first does not load; a missing library gives no function and
// says so once on standard error, naming what cannot be done.
TEST(OnDemandLibrary, LoadsOnceFallsBackAndReportsAMissingLibrary) {
  using TCos = double (*)(double);
  const auto cosine = OnDemandFunction<TCos>({"libm.so.6"}, "cos", "no cosines");
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(OnDemandSymbol({"libm.so.6"}, "velomira_no_such_function", "no cosines"), nullptr);

  const auto fallback = OnDemandFunction<TCos>({"libvelomira-missing-a.so.9", "libm.so.6"}, "cos", "no cosines");
  ASSERT_NE(fallback, nullptr);
  EXPECT_DOUBLE_EQ(fallback(0.0), 1.0);

  testing::internal::CaptureStderr();
  EXPECT_EQ(OnDemandSymbol({"libvelomira-missing-b.so.9"}, "cos", "pictures cannot be read"), nullptr);
  EXPECT_EQ(OnDemandSymbol({"libvelomira-missing-b.so.9"}, "sin", "pictures cannot be read"), nullptr);
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("libvelomira-missing-b.so.9 could not be loaded"), std::string::npos) << report;
  EXPECT_NE(report.find("pictures cannot be read"), std::string::npos) << report;
  EXPECT_EQ(report.find("could not be loaded"), report.rfind("could not be loaded")) << "reported twice: " << report;
}

}  // namespace
