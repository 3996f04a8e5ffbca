// SPDX-License-Identifier: Apache-2.0
#include "tests/common/ChildMemoryGrowth.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

// The line reads like "VmHWM:   2048 kB": stoll skips the blanks and stops at " kB", so 2048 ×
// 1024 gives 2097152 bytes; no line with the key gives -1.
int64_t PeakBytes(TMemoryMeasure measure) {
  const std::string key = measure == TMemoryMeasure::AddressSpace ? "VmPeak:" : "VmHWM:";
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(key)) return std::stoll(line.substr(key.size())) * 1024;
  return -1;
}

}  // namespace

int64_t ChildMemoryGrowth(TMemoryMeasure measure, const std::function<void()>& work) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  // Both peaks are taken in the child, so its baseline is the parent's state at the fork and only
  // what work adds counts.
  if (pid == 0) {
    close(fds[0]);
    const int64_t before = PeakBytes(measure);
    work();
    const int64_t after = PeakBytes(measure);
    const int64_t growth = before < 0 || after < 0 ? -1 : after - before;
    const bool written = write(fds[1], &growth, sizeof growth) == ssize_t(sizeof growth);
    _exit(written ? 0 : 1);
  }
  close(fds[1]);
  int64_t growth = -1;
  // A failed fork, or a child that died before writing all eight bytes, leaves -1.
  if (pid <= 0 || read(fds[0], &growth, sizeof growth) != ssize_t(sizeof growth)) growth = -1;
  close(fds[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  return growth;
}
