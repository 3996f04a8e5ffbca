// The engine's access to the data built into the program (resources/).
#pragma once

#include <string>

// The inflated content of the embedded resource with this id; false (and an
// empty result) when there is no such resource or its data is damaged.
bool LoadInflatedResource(int id, std::string& out);
