// SPDX-License-Identifier: Apache-2.0
// Optional-content visibility that a document hands to the renderer: one
// entry for each group of the catalog's group list, named by the text of its
// reference, which is how content refers to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TPDFObject;

struct TOptionalContentState {
  TPDFObject* Group = nullptr;  // the group's reference; owned by the document's store
  std::string Text;             // the reference in PDF syntax, "12 0 R"
  uint8_t State = 1;            // 0 off, anything else on
};

using TOptionalContentStates = std::vector<TOptionalContentState>;
