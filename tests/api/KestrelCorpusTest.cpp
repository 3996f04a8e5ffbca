// SPDX-License-Identifier: Apache-2.0
// Opens every corpus file through the API object and compares the page count and
// page 1's size with the peers' answers in reference.tsv. Each file is opened in a
// child process with a time limit, so a crash or hang shows as that file's failure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "platform/PlatformText.h"
#include "tests/common/CorpusRunner.h"

namespace {

struct Answer {
  int opened = 0;
  int pages = -1;
  double width = -1, height = -1;
};

// Runs in the child: opens the file through the API and answers with the page
// count and page 1's size.
std::string AskAPI(const std::string& file, const std::string& password) {
  TOrvantaPDFLibrary1111 api;
  char text[128];
  if (api.OpenDocumentFile(AnsiToWide(file), AnsiToWide(password)) == 1) {
    const int pages = api.GetPageTotal();
    double w = -1, h = -1;
    if (pages > 0 && api.ActivatePage(1) == 1) {
      w = api.GetActivePageWidth();
      h = api.GetActivePageHeight();
    }
    std::snprintf(text, sizeof text, "1 %d %.6f %.6f", pages, w, h);
  } else {
    std::snprintf(text, sizeof text, "0 %d -1 -1", api.TakeErrorCode());
  }
  return text;
}

TEST(KestrelCorpus, PageCountAndFirstPageSize) {
  const std::string dir = CorpusRoot();
  if (dir.empty()) GTEST_SKIP() << "VELOMIRA_CORPUS is not set";
  const std::vector<TCorpusReference> rows = ReadCorpusReference(dir);
  if (rows.empty()) GTEST_SKIP() << "no reference.tsv under " << dir;

  int considered = 0, pagesAgree = 0, sizeAgree = 0;
  TCorpusRun run;
  run.Check = [&](size_t i) {
    const std::string& pw = rows[i].Password;
    return AskAPI(dir + "/" + rows[i].Path, pw == "-" || pw == "(empty)" || pw == "(unknown)" ? "" : pw);
  };
  run.OnAnswer = [&](size_t i, const std::string& line) {
    const TCorpusReference& r = rows[i];
    Answer a;
    std::sscanf(line.c_str(), "%d %d %lf %lf", &a.opened, &a.pages, &a.width, &a.height);
    if (r.Pages == "error") return;
    ++considered;
    if (a.opened == 1 && std::to_string(a.pages) == r.Pages) ++pagesAgree;
    double w = 0, h = 0;
    bool agrees;
    if (std::sscanf(r.PageSize.c_str(), "%lfx%lf", &w, &h) == 2)
      agrees = std::fabs(a.width - w) <= 0.01 && std::fabs(a.height - h) <= 0.01;
    else
      agrees = a.width < 0;  // neither peer nor we have a first page
    if (agrees) ++sizeAgree;
  };
  run.OnDeath = [&](size_t i, const std::string& why) {
    ADD_FAILURE() << rows[i].Path << " crashed or ran over its time: " << why;
  };
  RunInChildren(rows.size(), run);
  ASSERT_GT(considered, 0);
  std::printf("files the peer opens: %d; page count agrees on %d (%.1f%%); page 1 size on %d (%.1f%%)\n",
              considered, pagesAgree, 100.0 * pagesAgree / considered, sizeAgree, 100.0 * sizeAgree / considered);
  // The peer's page size is the crop box; ours is the media box, so crop-boxed
  // pages differ by design. Encrypted files count against us until the security
  // handler can open them.
  EXPECT_GE(pagesAgree * 100, considered * 94);
  EXPECT_GE(sizeAgree * 100, considered * 88);
}

}  // namespace
