// Runs the built kestrel driver as a user would and checks its exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

int RunKestrel(const std::string& args) {
  std::string cmd = std::string(VELOMIRA_BINARY_DIR) + "/bin/kestrel " + args + " >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(KestrelCli, UsageErrors) {
  EXPECT_EQ(RunKestrel(""), 64);
  EXPECT_EQ(RunKestrel("frobnicate x.pdf"), 64);
  EXPECT_EQ(RunKestrel("render"), 64);
}

TEST(KestrelCli, EverySubcommandAnswers) {
  const std::string sample = std::string(VELOMIRA_SOURCE_DIR) + "/resources/sample.pdf";
  for (const char* cmd : {"pages", "info", "render", "text", "save"}) {
    int rc = RunKestrel(std::string(cmd) + " " + sample);
    EXPECT_TRUE(rc == 0 || rc == 1 || rc == 2) << cmd << " exited " << rc;
  }
}

}  // namespace
