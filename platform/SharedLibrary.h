// SPDX-License-Identifier: Apache-2.0
// Optional libraries loaded at run time: by absolute path only, every symbol
// resolved at once, nothing made visible to libraries loaded later.
#pragma once

#include <string>

class TSharedLibrary {
 public:
  TSharedLibrary() = default;
  ~TSharedLibrary() { Close(); }
  TSharedLibrary(const TSharedLibrary&) = delete;
  TSharedLibrary& operator=(const TSharedLibrary&) = delete;

  // False for an empty or relative path (which the loader would look up in
  // its search folders) and for a file that does not load.
  bool Open(const std::string& path);
  void Close();
  bool Loaded() const { return FHandle != nullptr; }
  // The exported symbol, or nullptr.
  void* Symbol(const char* name) const;

 private:
  void* FHandle = nullptr;
};
