// SPDX-License-Identifier: Apache-2.0
// Every corpus file we open is saved to memory and loaded again: the copy opens
// with the same password and has the same page count. Saving is a fixed point
// for files that are not AES-encrypted: the copy, saved again, gives its own
// bytes once more (the save writes what it read, nothing is lost or renumbered
// on the way). A copy that saves differently from the file itself is only
// listed: loading a damaged file repairs it (an object dropped, a page given its
// content stream), and the copy holds the repair.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/Document.h"
#include "platform/Stream.h"
#include "tests/common/CorpusRunner.h"

namespace {

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// "load pages saved reloaded pagesAgain stable": load 0 loaded, else refused.
std::string SaveOne(const std::string& path, const std::string& password) {
  TPDFDocument doc;
  TMemoryStream in(ReadWholeFile(path));
  const int load = doc.LoadFromStream(in, Wide(password));
  if (load != 0 || !doc.PageTree) return std::to_string(load == 0 ? 2 : load) + " 0 0 0 0 0 0";
  const int pages = doc.PageTree->GetPageCount();
  const bool aes = doc.GetEncryptionState() == 1 && doc.GetCipher() >= 2;
  TMemoryStream first;
  if (!doc.WriteToStream(first)) return "0 " + std::to_string(pages) + " 0 0 0 0 0";
  TPDFDocument copy;
  first.SetPosition(0);
  const int reload = copy.LoadFromStream(first, Wide(password));
  const int pagesAgain = reload == 0 && copy.PageTree ? copy.PageTree->GetPageCount() : -1;
  int stable = 1, same = 1;
  if (!aes && reload == 0) {
    TMemoryStream second;
    stable = copy.WriteToStream(second) ? 1 : 0;
    same = second.Bytes() == first.Bytes() ? 1 : 0;
    if (stable && !same) {
      TPDFDocument copy2;
      second.SetPosition(0);
      TMemoryStream third;
      stable = copy2.LoadFromStream(second, Wide(password)) == 0 && copy2.WriteToStream(third) &&
               third.Bytes() == second.Bytes();
    }
  }
  char line[128];
  std::snprintf(line, sizeof line, "0 %d 1 %d %d %d %d", pages, reload, pagesAgain, stable, same);
  return line;
}

TEST(DocumentSaveCorpus, CopiesReloadWithTheirPages) {
  const std::string root = CorpusRoot();
  if (root.empty()) GTEST_SKIP() << "corpus not found (set VELOMIRA_CORPUS)";
  std::vector<TCorpusReference> files;
  for (const TCorpusReference& row : ReadCorpusReference(root))
    if (row.Password != "(unknown)") files.push_back(row);
  ASSERT_FALSE(files.empty());

  int saved = 0, unstable = 0;
  std::vector<std::string> unstableFiles, repaired;
  TCorpusRun run;
  run.Check = [&](size_t i) {
    const std::string& pw = files[i].Password;
    return SaveOne(root + "/" + files[i].Path, pw == "-" || pw == "(empty)" ? std::string() : pw);
  };
  run.OnAnswer = [&](size_t i, const std::string& line) {
    int load = 0, pages = 0, written = 0, reload = 0, pagesAgain = 0, stable = 0, same = 0;
    std::sscanf(line.c_str(), "%d %d %d %d %d %d %d", &load, &pages, &written, &reload, &pagesAgain, &stable, &same);
    if (load != 0) return;
    const std::string& rel = files[i].Path;
    EXPECT_EQ(written, 1) << rel << ": not written";
    if (written != 1) return;
    ++saved;
    EXPECT_EQ(reload, 0) << rel << ": the copy does not open";
    EXPECT_EQ(pagesAgain, pages) << rel << ": page count";
    if (!stable) {
      ++unstable;
      unstableFiles.push_back(rel);
    } else if (!same) {
      repaired.push_back(rel);
    }
  };
  run.OnDeath = [&](size_t i, const std::string& why) { ADD_FAILURE() << files[i].Path << ": " << why; };
  const size_t done = RunInChildren(files.size(), run);
  std::printf("corpus: %zu files, %d saved, %d whose copy saves differently from the copy itself, %zu whose "
              "copy saves differently from the file\n",
              files.size(), saved, unstable, repaired.size());
  for (const std::string& f : unstableFiles) std::printf("  copy saved again differently: %s\n", f.c_str());
  for (const std::string& f : repaired) std::printf("  copy differs from the file's save: %s\n", f.c_str());
  EXPECT_EQ(done, files.size());
  EXPECT_EQ(unstable, 0);
}

}  // namespace
