// SPDX-License-Identifier: Apache-2.0
// Over the shared corpus the cross-reference reader and the damaged-file scan must
// never crash or hang. The files are read in a child process with a time limit per
// file, so a crash or a hang names its file instead of taking the test run down.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/DamagedFileScan.h"
#include "core/XRefReader.h"
#include "platform/Stream.h"
#include "tests/common/CorpusRunner.h"

namespace {

struct FileResult {
  int chainOk = 0;
  long long entries = 0, trailers = 0, headers = 0;
};

// Runs in the child: reads the chain and scans the file, answers with its figures.
std::string ReadOne(const std::string& path) {
  TMemoryStream stream(ReadWholeFile(path));
  FileResult r;
  {
    TPDFXRefReader reader(&stream);
    reader.OnEntryFound = [&](int32_t, int32_t, char, int64_t) { ++r.entries; };
    reader.OnTrailerFound = [&](const std::string&) { ++r.trailers; };
    const int64_t start = reader.FindStartXRef();
    r.chainOk = start > 0 && reader.ReadSection(start);
  }
  TDamagedFileScan scan;
  scan.Scan(stream);
  r.headers = scan.HeaderCount;
  char line[128];
  std::snprintf(line, sizeof line, "%d %lld %lld %lld", r.chainOk, r.entries, r.trailers, r.headers);
  return line;
}

TEST(PDFXRefReaderCorpus, NeverCrashesOrHangs) {
  const std::string root = CorpusRoot();
  if (root.empty()) GTEST_SKIP() << "corpus not found (set VELOMIRA_CORPUS)";
  const std::vector<std::string> files = CorpusPdfFiles(root);
  ASSERT_FALSE(files.empty());

  int chains = 0, withHeaders = 0;
  TCorpusRun run;
  run.Check = [&](size_t i) { return ReadOne(files[i]); };
  run.OnAnswer = [&](size_t, const std::string& line) {
    FileResult r;
    std::sscanf(line.c_str(), "%d %lld %lld %lld", &r.chainOk, &r.entries, &r.trailers, &r.headers);
    chains += r.chainOk;
    withHeaders += r.headers > 0;
  };
  run.OnDeath = [&](size_t i, const std::string& why) { ADD_FAILURE() << files[i] << ": " << why; };
  const size_t read = RunInChildren(files.size(), run);
  std::printf("corpus: %zu files, %zu read, %d with a whole cross-reference chain, %d with object headers\n",
              files.size(), read, chains, withHeaders);
  EXPECT_EQ(read, files.size());
}

}  // namespace
