// SPDX-License-Identifier: Apache-2.0
// The kestrel driver run under a locale that writes a decimal comma gives
// the same pages, crops and text as under C, on a document whose fonts and
// pictures hold decimal numbers that the engine reads itself.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/common/CorpusRunner.h"
#include "tests/common/DecimalCommaLocale.h"

namespace {

int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(KestrelDecimalComma, SameOutputsAsUnderC) {
  {
    TDecimalCommaLocale probe;
    if (!probe.Active()) GTEST_SKIP() << kDecimalCommaLocaleMissing;
  }
  char dir[] = "/tmp/kestrel-decimal-comma-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string folder = dir, pdf = folder + "/decimals.pdf";
  if (RunShell("/usr/bin/python3 " VELOMIRA_SOURCE_DIR "/tests/common/decimal_numbers_pdf.py " + pdf) != 0)
    GTEST_SKIP() << "the test document needs python3-fonttools";
  const std::string kestrel = std::string(VELOMIRA_BINARY_DIR) + "/bin/kestrel";
  struct Output {
    const char* name;
    std::string arguments;  // the output file's name is appended
  } outputs[] = {
      {"png", "render " + pdf + " --page 1 --dpi 72 --format png --out"},
      {"eps", "render " + pdf + " --page 1 --dpi 72 --format eps --out"},
      {"html", "render " + pdf + " --page 1 --dpi 72 --format html --out"},
      {"svg", "crop " + pdf + " --page 1 --area 10,10,290,190 --format svg --out"},
      {"pdf", "crop " + pdf + " --page 1 --area 10,10,290,190 --format pdf --out"},
      {"txt", "text " + pdf + " --page 1 >"},
  };
  for (const Output& o : outputs) {
    std::string bytes[2];
    int codes[2];
    const char* locales[2] = {"C", kDecimalCommaLocale};
    for (int k = 0; k < 2; ++k) {
      const std::string out = folder + "/" + locales[k] + "." + o.name;
      codes[k] = RunShell("LANG=" + std::string(locales[k]) + " LC_ALL=" + locales[k] + " " + kestrel + " " + o.arguments +
                     " " + out + " 2>/dev/null");
      bytes[k] = ReadWholeFile(out);
    }
    EXPECT_EQ(codes[0], 0) << o.name;
    EXPECT_EQ(codes[1], codes[0]) << o.name;
    EXPECT_FALSE(bytes[0].empty()) << o.name;
    EXPECT_TRUE(bytes[1] == bytes[0]) << o.name << " differs under " << kDecimalCommaLocale;
  }
  EXPECT_NE(ReadWholeFile(folder + "/C.txt").find("ABBA"), std::string::npos);
  RunShell("rm -rf " + folder);
}

}  // namespace
