// SPDX-License-Identifier: Apache-2.0
// The desktop's message bus at start-up. With no bus address in the
// environment and no per-user bus, the bus library starts dbus-launch to make
// one: it forks the viewer and tries the program in every folder of PATH while
// the window waits for the answer (the toolkit asks the bus about a global
// menu bar and about accessibility before the first page is shown). Where no
// dbus-launch is installed that can only fail, and the fork of a process this
// size costs tens of milliseconds, so the viewer says so up front.
#pragma once

#include <string>

namespace SessionBus {

// What the bus library looks at before it starts dbus-launch: the
// DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR and PATH variables (null when
// unset) and the program's usual place.
struct TEnvironment {
  const char* address = nullptr;
  const char* runtimeDir = nullptr;
  const char* path = nullptr;
  std::string launcher = "/usr/bin/dbus-launch";
};

// Whether connecting to the session bus can only fail: no address is given,
// XDG_RUNTIME_DIR holds no bus socket, and no dbus-launch can be run from the
// usual place or from PATH (the C library's default folders when PATH is unset).
bool Unreachable(const TEnvironment& environment);

// The address given in the environment when the bus is unreachable: the bus
// library (and the programs the viewer starts) then fail at once, with the
// same outcome as the launch that cannot succeed.
inline constexpr const char* kUnreachableAddress = "disabled:";

// Called first in main, before any thread: sets DBUS_SESSION_BUS_ADDRESS to
// kUnreachableAddress when Unreachable() holds for this process.
void SkipHopelessLaunch();

}  // namespace SessionBus
