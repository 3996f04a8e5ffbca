// SPDX-License-Identifier: Apache-2.0
// The table and joined forms of the first two pages of every corpus file,
// the whole page and its upper half, each file in a child process with a
// time limit, so that a crash or a hang names its file. A table has as many
// cells in every row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "platform/PlatformText.h"
#include "tests/common/CorpusRunner.h"
#include "text/TextForms.h"

namespace {

TEST(TextFormsCorpus, TablesAndParagraphsOfFirstPagesWithoutCrashOrHang) {
  const std::string dir = CorpusRoot();
  if (dir.empty()) GTEST_SKIP() << "VELOMIRA_CORPUS is not set";
  const std::vector<TCorpusReference> rows = ReadCorpusReference(dir);
  if (rows.empty()) GTEST_SKIP() << "no reference.tsv under " << dir;

  size_t tables = 0, numbers = 0;
  TCorpusRun run;
  run.Check = [&](size_t i) {
    const std::string& pw = rows[i].Password;
    TOrvantaPDFLibrary1111 api;
    if (api.OpenDocumentFile(AnsiToWide(dir + "/" + rows[i].Path),
                             AnsiToWide(pw == "-" || pw == "(empty)" || pw == "(unknown)" ? "" : pw)) != 1)
      return std::string("0 0");
    size_t columned = 0, numeric = 0;
    for (int32_t page = 1; page <= std::min<int32_t>(2, api.GetPageTotal()); ++page) {
      if (api.ActivatePage(page) != 1) continue;
      for (int32_t pass = 0; pass < 2; ++pass) {
        const TTextTable table = api.ExtractActivePageTable();
        for (const auto& row : table) {
          if (row.size() != table.front().size()) return std::string("ragged ") + std::to_string(page);
          for (const std::u16string& cell : row) {
            TCellNumber number;
            numeric += ReadCellNumber(cell, number);
          }
        }
        if (!table.empty() && table.front().size() > 1) ++columned;
        api.TextForm = TKestrel::kTextJoined;
        api.ExtractActivePageText(8);
        api.TextForm = TKestrel::kTextLayout;
        // The upper half of the page, in points from its top-left corner.
        api.ChooseOriginCorner(1);
        api.LimitTextToArea(0, 0, 612, 396);
      }
      api.LimitTextToArea(0, 0, 0, 0);
    }
    return std::to_string(columned) + " " + std::to_string(numeric);
  };
  run.OnAnswer = [&](size_t i, const std::string& line) {
    if (line.rfind("ragged", 0) == 0) ADD_FAILURE() << rows[i].Path << ": rows of unequal length on page " << line.substr(7);
    unsigned long columned = 0, numeric = 0;
    std::sscanf(line.c_str(), "%lu %lu", &columned, &numeric);
    tables += columned;
    numbers += numeric;
  };
  run.OnDeath = [&](size_t i, const std::string& why) {
    ADD_FAILURE() << rows[i].Path << " crashed or ran over its time: " << why;
  };
  RunInChildren(rows.size(), run);
  std::printf("tables of more than one column: %zu; cells read as numbers: %zu\n", tables, numbers);
  EXPECT_GT(tables, 0u);
}

}  // namespace
