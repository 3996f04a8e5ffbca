/*
 * Looks up the embedded resource with this id and inflates it, leaving the result empty on any
 * failure.
 */
#include "core/EmbeddedResources.h"

#include "core/Flate.h"
#include "resources/VelomiraResources.h"

bool LoadInflatedResource(int id, std::string& out) {
  out.clear();
  std::string_view packed = FindRCData(id);
  if (packed.empty()) return false;
  if (!DecompressBuffer(packed.data(), packed.size(), out, packed.size() * 4)) {
    out.clear();
    return false;
  }
  return true;
}
