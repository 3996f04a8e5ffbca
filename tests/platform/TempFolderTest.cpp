// SPDX-License-Identifier: Apache-2.0
// The program's private temporary folder at exit: it goes with what the
// program put in it, but for the files kept for other programs, which stay
// with it. Each case runs this test program again under a base folder of its
// own, so that its exit is a real one.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "platform/PlatformFile.h"
#include "platform/PlatformText.h"

namespace {

constexpr char kChildKeeps[] = "VELOMIRA_TEMP_CHILD_KEEPS";

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
  }
  return names;
}

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// Runs the child case under base with keep ("1": a file is kept).
void RunChild(const std::string& base, const char* keep) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("TMPDIR", base.c_str(), 1);
    setenv(kChildKeeps, keep, 1);
    execl("/proc/self/exe", "TempFolderTest", "--gtest_filter=TempFolderChild.MakesFilesAndEnds",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

// What each run of the program does: files and a link in the temporary
// folder, one file kept when asked.
TEST(TempFolderChild, MakesFilesAndEnds) {
  const char* keep = std::getenv(kChildKeeps);
  if (!keep) GTEST_SKIP() << "run by TempFolder's cases";
  const std::string folder = WideToAnsi(PlatformTempFolder());
  ASSERT_FALSE(folder.empty());
  Touch(folder + "PDF20260101120000.png");
  Touch(folder + "PDF20260101120000.fodt");
  Touch(folder + "PDF20260101120001.jpg");
  const std::string target = std::string(std::getenv("TMPDIR")) + "/target";
  ASSERT_EQ(symlink(target.c_str(), (folder + "link").c_str()), 0);
  if (std::string(keep) == "1") {
    EXPECT_TRUE(PlatformKeepTempFile(AnsiToWide(folder + "PDF20260101120001.jpg")));
    // Only names in the folder itself are kept.
    EXPECT_FALSE(PlatformKeepTempFile(AnsiToWide(folder + "sub/inner")));
    EXPECT_FALSE(PlatformKeepTempFile(AnsiToWide(target)));
  }
}

TEST(TempFolder, GoesAtExitWithItsFilesButTheKeptOnes) {
  char base[] = "/tmp/velomira-temp-test-XXXXXX";
  ASSERT_NE(mkdtemp(base), nullptr);
  const std::string target = std::string(base) + "/target";
  Touch(target);
  // Nothing kept: the folder goes with its files and the link (not what the
  // link points to).
  RunChild(base, "0");
  EXPECT_EQ(Entries(base), std::set<std::string>{"target"});
  // A kept file stays, and the folder with it.
  RunChild(base, "1");
  std::set<std::string> made = Entries(base);
  made.erase("target");
  ASSERT_EQ(made.size(), 1u);
  const std::string folder = std::string(base) + "/" + *made.begin();
  EXPECT_EQ(Entries(folder), std::set<std::string>{"PDF20260101120001.jpg"});
  unlink((folder + "/PDF20260101120001.jpg").c_str());
  rmdir(folder.c_str());
  unlink(target.c_str());
  rmdir(base);
}
