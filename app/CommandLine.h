// SPDX-License-Identifier: Apache-2.0
// What the viewer makes of its command line before the window reads it.
#pragma once

#include <string>

namespace CommandLine {

// A bare name typed in a terminal names a file in the current folder, while
// the window looks a bare name up in the program's own folder (/usr/bin once
// installed). So a bare name of a file here is handed on as its whole path:
// the current folder, a slash and the name. Empty when argument is a path
// (it holds a slash), an option (it starts with a dash), a folder, or names
// nothing here.
std::string PathInCurrentFolder(const char* argument);

}  // namespace CommandLine
