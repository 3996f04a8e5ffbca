// Opens every corpus file through the API object and compares the page count and
// page 1's size with the peers' answers in reference.tsv. Each file is opened in a
// child process with a time limit, so a crash or hang shows as that file's failure.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Kestrel.h"
#include "platform/PlatformText.h"

namespace {

struct Row {
  std::string path, pages, size, password;
};

struct Answer {
  bool finished = false;  // the child ended normally within the limit
  int opened = 0;
  int pages = -1;
  double width = -1, height = -1;
};

std::string CorpusDir() {
  const char* dir = std::getenv("VELOMIRA_CORPUS");
  return dir != nullptr ? dir : "";
}

std::vector<Row> ReadReference(const std::string& dir) {
  std::vector<Row> rows;
  std::ifstream in(dir + "/reference.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Row r;
    std::getline(fields, r.path, '\t');
    std::getline(fields, r.pages, '\t');
    std::getline(fields, r.size, '\t');
    std::getline(fields, r.password, '\t');
    rows.push_back(r);
  }
  return rows;
}

// Runs the open in a child; the child answers through a pipe.
Answer AskChild(const std::string& file, const std::string& password) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    alarm(10);
    TOrvantaPDFLibrary1111 api;
    char text[128];
    int n;
    if (api.OpenDocumentFile(AnsiToWide(file), AnsiToWide(password)) == 1) {
      const int pages = api.GetPageTotal();
      double w = -1, h = -1;
      if (pages > 0 && api.ActivatePage(1) == 1) {
        w = api.GetActivePageWidth();
        h = api.GetActivePageHeight();
      }
      n = std::snprintf(text, sizeof text, "1 %d %.6f %.6f", pages, w, h);
    } else {
      n = std::snprintf(text, sizeof text, "0 %d -1 -1", api.TakeErrorCode());
    }
    if (write(fds[1], text, static_cast<size_t>(n)) != n) _exit(3);
    _exit(0);
  }
  close(fds[1]);
  std::string reply;
  char buffer[128];
  ssize_t got;
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0) reply.append(buffer, static_cast<size_t>(got));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  Answer a;
  a.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::sscanf(reply.c_str(), "%d %d %lf %lf", &a.opened, &a.pages, &a.width, &a.height);
  return a;
}

TEST(KestrelCorpus, PageCountAndFirstPageSize) {
  const std::string dir = CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "VELOMIRA_CORPUS is not set";
  const std::vector<Row> rows = ReadReference(dir);
  if (rows.empty()) GTEST_SKIP() << "no reference.tsv under " << dir;

  int considered = 0, pagesAgree = 0, sizeAgree = 0;
  for (const Row& r : rows) {
    const std::string password =
        r.password == "-" || r.password == "(empty)" || r.password == "(unknown)" ? "" : r.password;
    const Answer a = AskChild(dir + "/" + r.path, password);
    EXPECT_TRUE(a.finished) << r.path << " crashed or ran over its time";
    if (r.pages == "error") continue;
    ++considered;
    if (a.opened == 1 && std::to_string(a.pages) == r.pages) ++pagesAgree;
    double w = 0, h = 0;
    bool agrees;
    if (std::sscanf(r.size.c_str(), "%lfx%lf", &w, &h) == 2)
      agrees = std::fabs(a.width - w) <= 0.01 && std::fabs(a.height - h) <= 0.01;
    else
      agrees = a.width < 0;  // neither peer nor we have a first page
    if (agrees) ++sizeAgree;
  }
  ASSERT_GT(considered, 0);
  std::printf("files the peer opens: %d; page count agrees on %d (%.1f%%); page 1 size on %d (%.1f%%)\n",
              considered, pagesAgree, 100.0 * pagesAgree / considered, sizeAgree, 100.0 * sizeAgree / considered);
  // The peer's page size is the crop box; ours is the media box, so crop-boxed
  // pages differ by design. Encrypted files count against us until the security
  // handler can open them.
  EXPECT_GE(pagesAgree * 100, considered * 94);
  EXPECT_GE(sizeAgree * 100, considered * 88);
}

}  // namespace
