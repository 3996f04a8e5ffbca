// SPDX-License-Identifier: Apache-2.0
// System libraries that only some documents or commands need (TIFF pictures,
// font subsetting, printing, sounds, digests) are loaded the first time one
// of their functions is called, not with the program: each brings libraries
// of its own whose loading and relocation every start of the viewer and of
// kestrel would otherwise pay for.
#pragma once

#include <initializer_list>

// The exported symbol `name` of the first library in `sonames` that loads
// (looked up by the loader's usual search, every symbol resolved at once,
// nothing made visible to libraries loaded later). Each library is loaded
// once per process. nullptr when no library loads or the symbol is missing;
// the first failure to load a library is reported once on standard error,
// with `what` saying what cannot be done without it.
void* OnDemandSymbol(std::initializer_list<const char*> sonames, const char* name, const char* what);

// The function a stand-in forwards to: `Function` is the type of the
// library's own function of the same name.
template <class Function>
Function OnDemandFunction(std::initializer_list<const char*> sonames, const char* name, const char* what) {
  return reinterpret_cast<Function>(OnDemandSymbol(sonames, name, what));
}

// Sets `function` to the library's function `name`; false when it is missing.
template <class Function>
bool OnDemandFind(Function& function, std::initializer_list<const char*> sonames, const char* name,
                  const char* what) {
  function = OnDemandFunction<Function>(sonames, name, what);
  return function != nullptr;
}

// What a stand-in returns when its library is missing: a value-initialised
// result (null, zero, false), unless a library's stand-ins say otherwise.
template <class R>
R OnDemandUnavailable() {
  return R();
}
template <>
inline void OnDemandUnavailable<void>() {}

// The body of a stand-in whose library `symbol(name)` looks up: the library's
// function of the stand-in's name, found once, called with the stand-in's
// arguments; OnDemandUnavailable's value when it is missing.
#define VELOMIRA_ON_DEMAND_FORWARD(symbol, name, ...) \
  VELOMIRA_ON_DEMAND_FORWARD_AS(symbol, decltype(&::name), name, __VA_ARGS__)
// The same with the type of the library's function given, for a stand-in that
// is declared with default arguments (its own type would not be the library's).
#define VELOMIRA_ON_DEMAND_FORWARD_AS(symbol, type, name, ...)       \
  static const auto real = reinterpret_cast<type>(symbol(#name));     \
  if (!real) return OnDemandUnavailable<decltype(real(__VA_ARGS__))>(); \
  return real(__VA_ARGS__)
