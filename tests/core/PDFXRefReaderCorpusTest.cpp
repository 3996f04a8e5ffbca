// Over the shared corpus the cross-reference reader and the damaged-file scan must
// never crash or hang. Each file is read in a child process with a time limit, so a
// crash or a hang names its file instead of taking the test run down.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PDFXRefReader.h"
#include "VrnRawAnalyser.h"
#include "platform/Stream.h"

namespace {

constexpr unsigned kSecondsPerFile = 20;

struct FileResult {
  int chainOk = 0;
  long long entries = 0, trailers = 0, headers = 0;
};

// Runs in the child: reads the chain and scans the file, writes one line of figures.
void ReadOne(const std::string& path, int fd) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  TMemoryStream stream(ss.str());
  FileResult r;
  {
    TPDFXRefReader reader(&stream);
    reader.OnEntryFound = [&](int32_t, int32_t, char, int64_t) { ++r.entries; };
    reader.OnTrailerFound = [&](const std::string&) { ++r.trailers; };
    const int64_t start = reader.FindStartXRef();
    r.chainOk = start > 0 && reader.ReadSection(start);
  }
  TVrnRawAnalyser scan;
  scan.Scan(stream);
  r.headers = scan.HeaderCount;
  char line[128];
  const int n = std::snprintf(line, sizeof line, "%d %lld %lld %lld\n", r.chainOk, r.entries,
                              r.trailers, r.headers);
  if (write(fd, line, static_cast<size_t>(n)) != n) _exit(3);
}

TEST(PDFXRefReaderCorpus, NeverCrashesOrHangs) {
  const char* root = std::getenv("VELOMIRA_CORPUS");
  if (root == nullptr || !std::filesystem::is_directory(root))
    GTEST_SKIP() << "corpus not found (set VELOMIRA_CORPUS)";
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file() && e.path().extension() == ".pdf") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());

  // One child reads the files in turn, one line of figures each, with a fresh time
  // limit per file. When it dies, the file it was on is named and a new child goes on
  // with the next one.
  int read = 0, chains = 0, withHeaders = 0;
  size_t next = 0;
  while (next < files.size()) {
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(pipefd[0]);
      for (size_t i = next; i < files.size(); ++i) {
        alarm(kSecondsPerFile);
        ReadOne(files[i], pipefd[1]);
      }
      _exit(0);
    }
    close(pipefd[1]);
    FILE* lines = fdopen(pipefd[0], "r");
    char buf[256];
    while (std::fgets(buf, sizeof buf, lines) != nullptr) {
      FileResult r;
      if (std::sscanf(buf, "%d %lld %lld %lld", &r.chainOk, &r.entries, &r.trailers, &r.headers) != 4)
        break;
      ++read;
      ++next;
      chains += r.chainOk;
      withHeaders += r.headers > 0;
    }
    std::fclose(lines);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status) || WEXITSTATUS(status) != 0) {
      ADD_FAILURE() << files[next] << ": "
                    << (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM
                            ? "no answer within the time limit"
                            : "the reader died (status " + std::to_string(status) + ")");
      ++next;
    }
  }
  std::printf("corpus: %zu files, %d read, %d with a whole cross-reference chain, %d with object headers\n",
              files.size(), read, chains, withHeaders);
  EXPECT_EQ(read, static_cast<int>(files.size()));
}

}  // namespace
