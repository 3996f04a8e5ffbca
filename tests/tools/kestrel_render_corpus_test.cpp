// SPDX-License-Identifier: Apache-2.0
// kestrel render of page 1 at 72 dpi over the corpus: no file may crash or
// hang the driver, and a file it cannot render must end with exit status 1
// and a message, never a silent failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/common/CorpusRunner.h"

namespace {

TEST(KestrelRenderCorpus, NoCrashNoHangAndFailuresSaySo) {
  const char* corpus = std::getenv("VELOMIRA_CORPUS");
  if (!corpus || access(corpus, R_OK) != 0) GTEST_SKIP() << "VELOMIRA_CORPUS is not set or absent";
  char dir[] = "/tmp/kestrel-corpus-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string results = std::string(dir) + "/results.txt";
  const std::string kestrel = std::string(VELOMIRA_BINARY_DIR) + "/bin/kestrel";
  // A file that takes over 60 seconds of processor time counts as a hang (the
  // clock only ends one that waits, after ten minutes), so a busy machine
  // gives the same verdict. Every file is rendered, however long the whole
  // takes on a slow machine.
  const std::string script =
      "cd '" + std::string(dir) + "' && find '" + corpus +
      "' -name '*.pdf' -print0 | sort -z | xargs -0 -P \"$(nproc)\" -I{} sh -c '"
      "ulimit -t 60; timeout 600 \"$0\" render \"$1\" --page 1 --dpi 72 --out /dev/null >/dev/null 2>err.$$; "
      "rc=$?; n=$(wc -c < err.$$); rm -f err.$$; echo \"$rc $n $1\"' '" + kestrel + "' {} > '" +
      results + "'";
  const std::string scriptFile = std::string(dir) + "/run.sh";
  std::ofstream(scriptFile) << script << "\n";
  std::system(("bash '" + scriptFile + "'").c_str());
  std::remove(scriptFile.c_str());
  std::ifstream in(results);
  std::string line;
  int files = 0, rendered = 0, refused = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int rc = -1;
    long errBytes = 0;
    std::string path;
    fields >> rc >> errBytes;
    std::getline(fields, path);
    ++files;
    EXPECT_TRUE(rc == 0 || rc == 1) << "exit " << rc << ":" << path;
    if (rc == 1) {
      ++refused;
      EXPECT_GT(errBytes, 0) << "no message:" << path;
    }
    if (rc == 0) ++rendered;
  }
  std::printf("corpus render: %d files, %d rendered, %d refused with a message\n", files, rendered,
              refused);
  EXPECT_GT(files, 0);
  EXPECT_EQ(static_cast<size_t>(files), CorpusPdfFiles(corpus).size()) << "every file of the corpus gets an answer";
  std::remove(results.c_str());
  rmdir(dir);
}

}  // namespace
