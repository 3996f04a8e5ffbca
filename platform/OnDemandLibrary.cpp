// SPDX-License-Identifier: Apache-2.0
#include "platform/OnDemandLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

void* OnDemandSymbol(std::initializer_list<const char*> sonames, const char* name, const char* what) {
  if (sonames.size() == 0) return nullptr;
  static std::mutex lock;
  // Keyed by the first name asked for; a library that did not load stays null.
  static std::map<std::string, void*> loaded;
  void* handle = nullptr;
  {
    const std::lock_guard<std::mutex> guard(lock);
    // try_emplace under the lock lets only the first caller for a key try the loads; later
    // callers, even after a failure, take the stored handle, so the failure is reported once.
    const auto [it, first] = loaded.try_emplace(*sonames.begin(), nullptr);
    if (first) {
      std::string errors;
      for (const char* soname : sonames) {
        it->second = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (it->second) break;
        // dlerror gives the text of the dlopen that just failed; each name's text is joined with
        // semicolons.
        if (const char* error = dlerror()) errors += std::string(errors.empty() ? "" : "; ") + error;
      }
      if (!it->second) {
        std::fprintf(stderr, "%s could not be loaded (%s): %s\n", *sonames.begin(), errors.c_str(), what);
      }
    }
    handle = it->second;
  }
  // dlsym runs outside the lock; the handle stays usable because nothing here closes it.
  return handle ? dlsym(handle, name) : nullptr;
}
