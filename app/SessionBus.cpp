// SPDX-License-Identifier: Apache-2.0
#include "app/SessionBus.h"

#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace SessionBus {
namespace {

bool IsSocket(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool IsProgram(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// dbus-launch in one of PATH's folders; an empty entry is the current folder.
bool OnPath(std::string_view path) {
  while (true) {
    const size_t end = path.find(':');
    const std::string_view folder = path.substr(0, end);
    if (IsProgram(std::string(folder.empty() ? "." : folder) + "/dbus-launch")) return true;
    if (end == std::string_view::npos) return false;
    path.remove_prefix(end + 1);
  }
}

}  // namespace

bool Unreachable(const TEnvironment& environment) {
  if (environment.address) return false;  // an empty one too: the bus library decides what it means
  if (environment.runtimeDir && *environment.runtimeDir &&
      IsSocket(std::string(environment.runtimeDir) + "/bus")) {
    return false;
  }
  if (IsProgram(environment.launcher)) return false;
  // Without PATH the library's search takes the C library's default folders.
  return !OnPath(environment.path ? environment.path : "/bin:/usr/bin");
}

void SkipHopelessLaunch() {
  TEnvironment environment;
  environment.address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  environment.runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  environment.path = std::getenv("PATH");
  if (Unreachable(environment)) ::setenv("DBUS_SESSION_BUS_ADDRESS", kUnreachableAddress, 0);
}

}  // namespace SessionBus
