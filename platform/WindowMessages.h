// SPDX-License-Identifier: Apache-2.0
// Window messages: the engine reports progress by sending a message to a
// window the caller names by a handle. Here a "window" is a handler the
// caller registers; the handle it gets back goes into the output options.
#pragma once

#include <cstdint>
#include <functional>

using TMessageHandler = std::function<intptr_t(uint32_t message, uintptr_t wparam, intptr_t lparam)>;

// A new handle (never 0) that routes messages to the handler.
uintptr_t RegisterMessageWindow(TMessageHandler handler);
void UnregisterMessageWindow(uintptr_t window);
// Calls the window's handler and returns its result; 0 for an unknown window.
intptr_t SendMessage(uintptr_t window, uint32_t message, uintptr_t wparam, intptr_t lparam);
