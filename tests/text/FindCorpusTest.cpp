// SPDX-License-Identifier: Apache-2.0
// Find over the corpus: every word of a page's plain text, as copying gives
// it, is found on that page. Up to three pages of every file, each file in a
// child process with a time limit, so that a crash or a hang names its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "core/Document.h"
#include "core/PageTree.h"
#include "platform/PlatformText.h"
#include "tests/common/CorpusRunner.h"
#include "text/PageWords.h"
#include "text/TextSearch.h"

namespace {

// The words of a text: runs between white space.
std::vector<std::u16string> WordsOf(const std::u16string& text) {
  // Runs of white space close at most one word, so leading, trailing or repeated spaces never give
  // empty words.
  std::vector<std::u16string> words;
  std::u16string word;
  for (char16_t c : text) {
    if (IsTextSpace(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      // After the move the string's contents are unspecified, so clear() is needed before the next
      // word is built.
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  // The last word has no space after it to close it.
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

TEST(FindCorpus, EveryWordOfAPageIsFoundOnIt) {
  const std::string dir = CorpusRoot();
  if (dir.empty()) GTEST_SKIP() << "VELOMIRA_CORPUS is not set";
  const std::vector<TCorpusReference> rows = ReadCorpusReference(dir);
  if (rows.empty()) GTEST_SKIP() << "no reference.tsv under " << dir;

  unsigned long pages = 0, words = 0, missed = 0;
  std::vector<std::string> misses;
  TCorpusRun run;
  // Each call returns "read tried lost", followed by the first missed word as " page N: word" when
  // one exists; OnAnswer parses exactly this layout.
  run.Check = [&](size_t i) {
    const std::string& pw = rows[i].Password;
    TOrvantaPDFLibrary1111 api;
    // The passwords "-", "(empty)" and "(unknown)" are all opened as an empty password; a file
    // that fails to open reports zero pages, words and misses.
    if (api.OpenDocumentFile(AnsiToWide(dir + "/" + rows[i].Path),
                             AnsiToWide(pw == "-" || pw == "(empty)" || pw == "(unknown)" ? "" : pw)) != 1)
      return std::string("0 0 0");
    unsigned long read = 0, tried = 0, lost = 0;
    std::string example;
    TPDFPageTree& tree = *api.SelectedDocument->PageTree;
    // Caps the pages at three: a ten-page file checks pages 1 to 3, and a file with no pages
    // checks none.
    const int32_t last = std::min(api.GetPageTotal(), 3);
    for (int32_t page = 1; page <= last; ++page) {
      if (api.ActivatePage(page) != 1) continue;
      const std::u16string text = api.ExtractActivePageText(8);
      TPDFPageLines lines;
      // Only pages whose lines could be read count as read, so failed pages add no words.
      if (!ReadPageLines(tree, page, api.PageBoxCode, lines)) continue;
      ++read;
      for (const std::u16string& word : WordsOf(text)) {
        ++tried;
        // Each word is searched on its own; an empty result counts as lost.
        if (FindInLines(lines.Lines, PrepareSearchText(word), {}).empty()) {
          ++lost;
          if (example.empty()) example = " page " + std::to_string(page) + ": " + WideToAnsi(word);
        }
      }
    }
    return std::to_string(read) + " " + std::to_string(tried) + " " + std::to_string(lost) + example;
  };
  run.OnAnswer = [&](size_t i, const std::string& line) {
    unsigned long read = 0, tried = 0, lost = 0;
    // Fields that fail to parse stay zero.
    std::sscanf(line.c_str(), "%lu %lu %lu", &read, &tried, &lost);
    pages += read;
    words += tried;
    missed += lost;
    // Skips past the third space, so "1 40 2 page 3: foo" adds the path followed by " page 3:
    // foo".
    if (lost > 0) misses.push_back(rows[i].Path + line.substr(line.find(' ', line.find(' ', line.find(' ') + 1) + 1)));
  };
  run.OnDeath = [&](size_t i, const std::string& why) {
    ADD_FAILURE() << rows[i].Path << " crashed or ran over its time: " << why;
  };
  RunInChildren(rows.size(), run);
  std::printf("pages searched: %lu; words: %lu; not found: %lu\n", pages, words, missed);
  for (const std::string& m : misses) ADD_FAILURE() << "not found on its page: " << m;
  // Fails a corpus whose checks tried no word at all.
  EXPECT_GT(words, 0u);
}

}  // namespace
