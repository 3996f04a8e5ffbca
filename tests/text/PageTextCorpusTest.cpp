// SPDX-License-Identifier: Apache-2.0
// Page text of page 1 of every corpus file in every type, each file in a
// child process with a time limit, so that a crash or a hang names its file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "platform/PlatformText.h"
#include "tests/common/CorpusRunner.h"

namespace {

TEST(PageTextCorpus, EveryTypeOfFirstPagesWithoutCrashOrHang) {
  const std::string dir = CorpusRoot();
  if (dir.empty()) GTEST_SKIP() << "VELOMIRA_CORPUS is not set";
  const std::vector<TCorpusReference> rows = ReadCorpusReference(dir);
  if (rows.empty()) GTEST_SKIP() << "no reference.tsv under " << dir;

  int opened = 0, withText = 0;
  TCorpusRun run;
  run.Check = [&](size_t i) {
    const std::string& pw = rows[i].Password;
    TOrvantaPDFLibrary1111 api;
    if (api.OpenDocumentFile(AnsiToWide(dir + "/" + rows[i].Path),
                             AnsiToWide(pw == "-" || pw == "(empty)" || pw == "(unknown)" ? "" : pw)) != 1 ||
        api.GetPageTotal() < 1 || api.ActivatePage(1) != 1)
      return std::string("0 0");
    size_t plain = 0;
    for (int32_t type = 0; type <= 8; ++type) {
      const size_t n = api.ExtractActivePageText(type).size();
      if (type == 8) plain = n;
    }
    return "1 " + std::to_string(plain);
  };
  run.OnAnswer = [&](size_t, const std::string& line) {
    int ok = 0;
    unsigned long plain = 0;
    std::sscanf(line.c_str(), "%d %lu", &ok, &plain);
    opened += ok;
    if (plain > 0) ++withText;
  };
  run.OnDeath = [&](size_t i, const std::string& why) {
    ADD_FAILURE() << rows[i].Path << " crashed or ran over its time: " << why;
  };
  RunInChildren(rows.size(), run);
  std::printf("first pages read: %d; with plain text: %d\n", opened, withText);
  EXPECT_GT(withText, 0);
}

}  // namespace
