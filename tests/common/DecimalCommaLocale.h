// SPDX-License-Identifier: Apache-2.0
// A locale whose decimal separator is a comma, as on a German desktop, for
// the tests that check that the engine reads and writes numbers the same
// under it as under C. scripts/setup.sh generates it.
#pragma once

#include <clocale>
#include <cstring>
#include <string>

inline constexpr const char* kDecimalCommaLocale = "de_DE.UTF-8";
inline constexpr const char* kDecimalCommaLocaleMissing =
    "the locale de_DE.UTF-8 is not installed (scripts/setup.sh generates it)";

// Whether the process's C library now writes a decimal comma.
inline bool DecimalCommaInEffect() {
  const std::lconv* conventions = std::localeconv();
  return conventions && std::strcmp(conventions->decimal_point, ",") == 0;
}

// The whole process under the decimal-comma locale while this lives, then the
// locale it had before. Active() is false when the locale is not installed.
class TDecimalCommaLocale {
 public:
  TDecimalCommaLocale() {
    const char* current = std::setlocale(LC_ALL, nullptr);
    Previous = current ? current : "C";
    Switched = std::setlocale(LC_ALL, kDecimalCommaLocale) != nullptr;
  }
  ~TDecimalCommaLocale() { std::setlocale(LC_ALL, Previous.c_str()); }
  TDecimalCommaLocale(const TDecimalCommaLocale&) = delete;
  TDecimalCommaLocale& operator=(const TDecimalCommaLocale&) = delete;
  bool Active() const { return Switched && DecimalCommaInEffect(); }

 private:
  std::string Previous;
  bool Switched = false;
};
