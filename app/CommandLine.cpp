// SPDX-License-Identifier: Apache-2.0
#include "app/CommandLine.h"

#include <climits>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace CommandLine {

// stat resolves the name against the current folder. If getcwd fails, for example on a path longer
// than PATH_MAX, the result is also empty. "a.pdf" in /tmp gives "/tmp/a.pdf".
std::string PathInCurrentFolder(const char* argument) {
  struct stat info;
  if (!argument || argument[0] == '-' || argument[0] == 0 || std::strchr(argument, '/') ||
      ::stat(argument, &info) != 0 || S_ISDIR(info.st_mode)) {
    return {};
  }
  char folder[PATH_MAX];
  if (!::getcwd(folder, sizeof folder)) return {};
  return std::string(folder) + '/' + argument;
}

}  // namespace CommandLine
