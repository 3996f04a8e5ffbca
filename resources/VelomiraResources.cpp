// SPDX-License-Identifier: Apache-2.0
#include "resources/VelomiraResources.h"

#include <algorithm>

std::string_view FindRCData(int id) {
  const TEmbeddedResource* end = kEmbeddedResources + kEmbeddedResourceCount;
  // Binary search, which needs kEmbeddedResources sorted by Id; it finds the first entry whose Id
  // is not below id.
  const TEmbeddedResource* it =
      std::lower_bound(kEmbeddedResources, end, id, [](const TEmbeddedResource& r, int v) { return r.Id < v; });
  // Past the end or a larger Id both mean absent.
  if (it == end || it->Id != id) return {};
  return {reinterpret_cast<const char*>(it->Data), it->Size};
}
