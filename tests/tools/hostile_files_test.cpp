// SPDX-License-Identifier: Apache-2.0
// Hostile files: page 1 of each renders with bounded memory, and where a
// bound stopped the page its error text says which. The memory is the peak
// resident size of the kestrel process that renders the page, compared with
// that of a plain page (never the time it takes: that depends on the machine).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/tools/HostileFiles.h"

extern char** environ;

namespace {

struct TRendered {
  int Status = -1;    // exit status, -1 when killed by a signal
  long PeakKB = 0;    // peak resident size of the process
  std::string Error;  // what it wrote to standard error
};

// kestrel render FILE --page 1 --dpi 72, in a child process of its own so
// that its peak resident size is its own.
TRendered Render(const std::string& file, const std::string& dir) {
  const std::string kestrel = std::string(VELOMIRA_BINARY_DIR) + "/bin/kestrel";
  const std::string errFile = dir + "/stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string page = "1", dpi = "72", out = "/dev/null";
  std::vector<std::string> args = {kestrel, "render", file, "--page", page, "--dpi", dpi, "--out", out};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  TRendered r;
  pid_t pid;
  if (posix_spawn(&pid, kestrel.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid) {
      r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      r.PeakKB = usage.ru_maxrss;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(errFile);
  std::stringstream ss;
  ss << in.rdbuf();
  r.Error = ss.str();
  return r;
}

TEST(HostileFiles, PageOneRendersWithinBoundedMemoryAndNamesTheBound) {
  char pattern[] = "/tmp/velomira-hostile-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  auto write = [&](const std::string& name, const std::string& bytes) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  // A spawned process starts its peak at the size its parent had: the plain
  // page is measured after the files are built, under the same conditions.
  const std::vector<THostileFile> files = HostileFiles();
  const TRendered plain = Render(write("plain.pdf", PlainPageFile()), dir);
  ASSERT_EQ(plain.Status, 0) << plain.Error;
  // 256 MB beyond what a plain page of the same size takes (its bitmap included).
  const long allowedKB = plain.PeakKB + 256 * 1024;
  for (const THostileFile& f : files) {
    SCOPED_TRACE(f.Name);
    const TRendered r = Render(write(f.Name, f.Bytes), dir);
    EXPECT_LE(r.PeakKB, allowedKB);
    if (f.Bound.empty()) {
      EXPECT_EQ(r.Status, 0) << r.Error;
    } else {
      // Drawn in part: kestrel says so, naming the bound, and exits with 1.
      EXPECT_EQ(r.Status, 1) << r.Error;
      EXPECT_NE(r.Error.find(f.Bound), std::string::npos) << r.Error;
    }
    std::printf("%s: %zu bytes, peak %ld KB (plain page %ld KB)\n", f.Name.c_str(), f.Bytes.size(), r.PeakKB,
                plain.PeakKB);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
