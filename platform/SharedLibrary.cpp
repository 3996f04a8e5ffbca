// SPDX-License-Identifier: Apache-2.0
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

bool TSharedLibrary::Open(const std::string& path) {
  // Any library opened before is released first, even when the new path is then refused.
  Close();
  // A zero byte would end the path early in c_str(), so such a path is refused.
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return false;
  FHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return FHandle != nullptr;
}

void TSharedLibrary::Close() {
  if (FHandle) dlclose(FHandle);
  FHandle = nullptr;
}

void* TSharedLibrary::Symbol(const char* name) const {
  return FHandle ? dlsym(FHandle, name) : nullptr;
}
