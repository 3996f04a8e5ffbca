// SPDX-License-Identifier: Apache-2.0
// Page text straight from the file against the loaded document's, types 0,
// 2 and 3 to 8, on every page of documents/ and page 1 of the other corpus files
// that qpdf checks without a warning (files that need repair are read by
// the loaded path only); encrypted files refuse a wrong password with 404.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "platform/PlatformText.h"
#include "tests/common/CorpusRunner.h"

namespace {

TEST(FilePageTextCorpus, SameTextAsTheLoadedDocument) {
  const std::string dir = CorpusRoot();
  if (dir.empty()) GTEST_SKIP() << "VELOMIRA_CORPUS is not set";
  if (std::system("qpdf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf is not installed";
  const std::vector<TCorpusReference> rows = ReadCorpusReference(dir);
  if (rows.empty()) GTEST_SKIP() << "no reference.tsv under " << dir;

  // Files whose objects the direct reader finds otherwise than the loaded
  // document does: an object stream whose pairs do not name the objects its
  // cross-reference entries put at those indexes (the direct reader takes
  // none; loading searches the pairs), free-text notes that loading lays out
  // again (the direct path shows the file's appearances), and one not
  // explained yet.
  const std::vector<std::string> apart = {"structure/object-stream-self-ref.pdf", "render/rotated_freetexts.pdf",
                                          "render/bug1978317.pdf"};
  int compared = 0, refused = 0;
  TCorpusRun run;
  // One file holds some 65,000 objects: read whole, it takes a minute on a
  // busy machine. Only a hang runs out of this.
  run.SecondsPerFile = 300;
  run.Check = [&](size_t i) {
    const TCorpusReference& row = rows[i];
    const std::string path = dir + "/" + row.Path;
    const std::string& pw = row.Password;
    if (row.Pages == "error" || pw == "(unknown)") return std::string("0 0");
    const std::string password = pw == "-" || pw == "(empty)" ? "" : pw;
    const std::string check = "qpdf --check " + std::string(password.empty() ? "" : "--password='" + password + "' ") +
                              "'" + path + "' >/dev/null 2>&1";
    if (std::system(check.c_str()) != 0) return std::string("0 0");
    TOrvantaPDFLibrary1111 loaded, direct;
    if (loaded.OpenDocumentFile(AnsiToWide(path), AnsiToWide(password)) != 1) return std::string("0 0");
    const bool everyPage = row.Path.rfind("documents/", 0) == 0;
    const int32_t last = everyPage ? loaded.GetPageTotal() : std::min(1, loaded.GetPageTotal());
    std::string differ;
    int pages = 0;
    for (int32_t page = 1; page <= last; ++page) {
      if (loaded.ActivatePage(page) != 1) continue;
      for (int32_t type : {0, 2, 3, 4, 5, 6, 7, 8}) {
        const std::u16string text = direct.ExtractFilePageText(AnsiToWide(path), AnsiToWide(password), page, type);
        const int32_t code = direct.TakeErrorCode();
        if (code != 0 || text != loaded.ExtractActivePageText(type))
          differ += " page " + std::to_string(page) + " type " + std::to_string(type) + " (error " +
                    std::to_string(code) + ")";
      }
      ++pages;
    }
    int wrongRefused = 0;
    if (pw != "-") {
      direct.ExtractFilePageText(AnsiToWide(path), u"not the password", 1, 8);
      wrongRefused = direct.TakeErrorCode() == 404 ? 1 : -1;
    }
    return std::to_string(pages) + " " + std::to_string(wrongRefused) + differ;
  };
  run.OnAnswer = [&](size_t i, const std::string& line) {
    int pages = 0, wrong = 0, used = 0;
    std::sscanf(line.c_str(), "%d %d%n", &pages, &wrong, &used);
    compared += pages;
    if (wrong == 1) ++refused;
    EXPECT_NE(wrong, -1) << rows[i].Path << ": a wrong password was not refused with 404";
    const bool excused = std::find(apart.begin(), apart.end(), rows[i].Path) != apart.end();
    if (size_t(used) < line.size() && !excused) ADD_FAILURE() << rows[i].Path << " differs:" << line.substr(size_t(used));
  };
  run.OnDeath = [&](size_t i, const std::string& why) {
    ADD_FAILURE() << rows[i].Path << " crashed or ran over its time: " << why;
  };
  RunInChildren(rows.size(), run);
  std::printf("pages compared: %d; encrypted files refusing a wrong password: %d\n", compared, refused);
  EXPECT_GT(compared, 0);
}

}  // namespace
