// SPDX-License-Identifier: Apache-2.0
#include "platform/WindowMessages.h"

#include <map>
#include <utility>

namespace {

// Shared by all handles: Handlers maps each live handle to its handler, and Next is the next
// handle to give out, starting at 1 so 0 is never issued.
struct TWindows {
  std::map<uintptr_t, TMessageHandler> Handlers;
  uintptr_t Next = 1;
};

// A function-local static, built on first use.
TWindows& Windows() {
  static TWindows windows;
  return windows;
}

}  // namespace

uintptr_t RegisterMessageWindow(TMessageHandler handler) {
  TWindows& w = Windows();
  // Post-increment: the first call returns 1, the next 2; an erased handle is not issued again.
  const uintptr_t handle = w.Next++;
  w.Handlers[handle] = std::move(handler);
  return handle;
}

void UnregisterMessageWindow(uintptr_t window) { Windows().Handlers.erase(window); }

intptr_t SendMessage(uintptr_t window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  TWindows& w = Windows();
  auto it = w.Handlers.find(window);
  // An unknown handle, or one registered with an empty function, answers 0 rather than throwing.
  if (it == w.Handlers.end() || !it->second) return 0;
  // A copy, so a handler may unregister itself.
  TMessageHandler handler = it->second;
  return handler(message, wparam, lparam);
}
