// SPDX-License-Identifier: Apache-2.0
#include "tests/common/CorpusRunner.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

std::string CorpusRoot() {
  const char* root = std::getenv("VELOMIRA_CORPUS");
  // An unset variable, or one naming anything but an existing folder, gives the empty string.
  if (root == nullptr || !std::filesystem::is_directory(root)) return {};
  return root;
}

std::vector<std::string> CorpusPdfFiles(const std::string& root) {
  std::vector<std::string> files;
  // Only regular files whose extension is exactly .pdf are kept, so .PDF is left out; the iterator
  // throws when root cannot be opened.
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file() && e.path().extension() == ".pdf") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> CorpusPdfFiles(const std::string& root,
                                        std::initializer_list<const char*> folders) {
  std::vector<std::string> files;
  for (const char* folder : folders) {
    const std::string dir = root + "/" + folder;
    // Missing folders are skipped before the other overload's iterator can throw on them, and the
    // sort merges the folders' lists into one order.
    if (!std::filesystem::is_directory(dir)) continue;
    std::vector<std::string> more = CorpusPdfFiles(dir);
    files.insert(files.end(), more.begin(), more.end());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<TCorpusReference> ReadCorpusReference(const std::string& root) {
  std::vector<TCorpusReference> rows;
  std::ifstream tsv(root + "/reference.tsv");
  for (std::string line; std::getline(tsv, line);) {
    // Fields are split at tabs; a row with fewer than four leaves the rest empty, and a missing
    // reference.tsv gives no rows.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    TCorpusReference r;
    std::getline(fields, r.Path, '\t');
    std::getline(fields, r.Pages, '\t');
    std::getline(fields, r.PageSize, '\t');
    std::getline(fields, r.Password, '\t');
    rows.push_back(r);
  }
  return rows;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

double ProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  // For example, 2 s and 500000000 ns give 2.5.
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

TCorpusTimeLimit::TCorpusTimeLimit(unsigned Seconds) : FStart(ProcessorSeconds()), FSeconds(Seconds) {}

std::string TCorpusTimeLimit::Expired(size_t Done, size_t Total) const {
  if (ProcessorSeconds() - FStart < FSeconds) return {};
  return "out of time: " + std::to_string(Done) + " of " + std::to_string(Total) +
         " items checked in " + std::to_string(FSeconds) +
         " s of processor time; the check covers every item, so make it faster rather than cover less";
}

namespace {

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    // A partial write goes on from where it stopped; an error or a zero write gives false.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

size_t RunInChildren(size_t count, const TCorpusRun& run) {
  size_t answers = 0, next = 0;
  // Each turn starts a child at item next that checks on to the end unless it dies; the parent
  // then reports the item it died on and starts the next child after it. A failed pipe or fork
  // ends the loop.
  while (next < count) {
    int fds[2];
    if (pipe(fds) != 0) break;
    std::fflush(nullptr);  // nothing buffered is written twice by the child
    const pid_t pid = fork();
    if (pid < 0) {
      close(fds[0]);
      close(fds[1]);
      break;
    }
    if (pid == 0) {
      close(fds[0]);
      for (size_t i = next; i < count; ++i) {
        // The item's own processor time, from what the child has used so far.
        rlimit cpu{};
        getrlimit(RLIMIT_CPU, &cpu);
        // The soft limit becomes the whole seconds already used plus SecondsPerFile plus one:
        // after 130.7 s used with 60 per file it is 130 + 60 + 1 = 191, and passing it raises
        // SIGXCPU.
        cpu.rlim_cur = static_cast<rlim_t>(ProcessorSeconds()) + run.SecondsPerFile + 1;
        if (cpu.rlim_max != RLIM_INFINITY && cpu.rlim_cur > cpu.rlim_max) cpu.rlim_cur = cpu.rlim_max;
        setrlimit(RLIMIT_CPU, &cpu);
        // Each alarm replaces the last, so the clock limit of ten times SecondsPerFile restarts
        // per item and ends a child that waits without using the processor.
        alarm(run.SecondsPerFile * 10);
        std::string line = run.Check(i);
        std::replace(line.begin(), line.end(), '\n', ' ');
        // The parent reads the answer as text: a NUL byte would cut it short.
        std::replace(line.begin(), line.end(), '\0', ' ');
        if (!WriteAll(fds[1], line + "\n")) _exit(3);
      }
      _exit(0);
    }
    close(fds[1]);
    FILE* lines = fdopen(fds[0], "r");
    char* buffer = nullptr;
    size_t capacity = 0;
    // Answers come in item order, so each line belongs to item next; end of file comes when the
    // child exits or dies.
    while (next < count && getline(&buffer, &capacity, lines) > 0) {
      std::string line(buffer);
      if (line.empty() || line.back() != '\n') break;  // cut off by the child's death
      line.pop_back();
      if (run.OnAnswer) run.OnAnswer(next, line);
      ++answers;
      ++next;
    }
    std::free(buffer);
    std::fclose(lines);
    int status = 0;
    waitpid(pid, &status, 0);
    // Items left mean the child ended before answering item next: SIGALRM or SIGXCPU count as a
    // time-out, anything else is reported with the raw wait status, and the item is passed over.
    if (next < count) {
      if (run.OnDeath)
        run.OnDeath(next, WIFSIGNALED(status) && (WTERMSIG(status) == SIGALRM || WTERMSIG(status) == SIGXCPU)
                              ? "no answer within the time limit"
                              : "the child died (status " + std::to_string(status) + ")");
      ++next;
    }
  }
  return answers;
}
