// SPDX-License-Identifier: Apache-2.0
// Runs one program and prints "SECONDS KILOBYTES": its wall time from fork to
// exit, with nanosecond resolution, and its peak resident memory. The scripts
// that time peers use it in place of a chain of date, timeout and
// /usr/bin/time, whose own start-up (about 20 ms on a small machine) was added
// to every program alike and pulled every ratio towards 1.
// With --cpu the seconds are the processor time the program and the children
// it waited for spent (user and system), which other work on a busy machine
// leaves nearly alone where it can stretch the wall time several times over.
// Usage: run_measured [--cpu] TIMEOUT_SECONDS PROGRAM [ARGUMENTS...]
// The program's output goes to /dev/null. Exit status: 0 when the program
// exited with 0 (the line is printed), 1 when it failed, 124 when it ran past
// the time-out and was killed.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
volatile sig_atomic_t child = 0;
volatile sig_atomic_t timedOut = 0;

void OnAlarm(int) {
  timedOut = 1;
  if (child > 0) kill(child, SIGKILL);
}

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
}  // namespace

int main(int argc, char** argv) {
  const bool processorTime = argc > 1 && std::strcmp(argv[1], "--cpu") == 0;
  if (processorTime) {
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: run_measured [--cpu] TIMEOUT_SECONDS PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  const unsigned timeout = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
  struct sigaction action = {};
  action.sa_handler = OnAlarm;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);

  const double start = Now();
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  child = pid;
  if (timeout > 0) alarm(timeout);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 1;
  }
  const double elapsed = Now() - start;
  alarm(0);
  if (timedOut) return 124;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  const double seconds = processorTime ? Seconds(usage.ru_utime) + Seconds(usage.ru_stime) : elapsed;
  std::printf("%.5f %ld\n", seconds, usage.ru_maxrss);
  return 0;
}
