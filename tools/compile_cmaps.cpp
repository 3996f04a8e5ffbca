// SPDX-License-Identifier: Apache-2.0
// Build-time compiler of the predefined CMaps: reads their text as
// poppler-data installs it and writes the compact form the program keeps them
// in (WriteCompiledCMap), so that a page never parses CMap text it did not
// bring itself. The output is one file: for each name of
// resources/PredefinedCMapNames.inc in order, a 4-byte little-endian length
// and that many bytes. velomira_rcgen packs them into the resources.
//
// velomira_compile_cmaps CMAPDIR OUTFILE
//
// Any missing or unusable CMap stops the build.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/CMap.h"

namespace fs = std::filesystem;

namespace {

const char* const kCMapNames[] = {
#define VRN_CMAP_NAME(n) n,
#include "resources/PredefinedCMapNames.inc"
#undef VRN_CMAP_NAME
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "velomira_compile_cmaps: %s\n", message.c_str());
  std::exit(1);
}

// The predefined CMaps sit in one folder per character collection (and a few
// directly in the root).
fs::path FindCMap(const fs::path& root, const std::string& name) {
  if (fs::is_regular_file(root / name)) return root / name;
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.is_directory() && fs::is_regular_file(entry.path() / name)) return entry.path() / name;
  }
  Fail("predefined CMap " + name + " not found under " + root.string() +
       ": install the Debian package poppler-data (scripts/setup.sh)");
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path.string() + ": install the Debian package poppler-data (scripts/setup.sh)");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) Fail("usage: velomira_compile_cmaps CMAPDIR OUTFILE");
  const fs::path cmapDir = argv[1], outPath = argv[2];
  if (!fs::is_directory(cmapDir))
    Fail(cmapDir.string() + " is missing: install the Debian package poppler-data (scripts/setup.sh)");
  std::string out;
  for (const char* name : kCMapNames) {
    const auto cmap = ParseCMap(name, ReadFile(FindCMap(cmapDir, name)));
    std::string bytes;
    if (!cmap || (cmap->CidRangeList.empty() && cmap->ParentCMapName.empty()) || !WriteCompiledCMap(*cmap, bytes))
      Fail(std::string("predefined CMap ") + name + " is not a code-to-CID CMap this program can keep");
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>(bytes.size() >> (8 * k)));
    out += bytes;
  }
  // Only rewrite when the content changed, so that nothing downstream rebuilds.
  {
    std::ifstream in(outPath, std::ios::binary);
    std::ostringstream s;
    if (in) s << in.rdbuf();
    if (in && s.str() == out) return 0;
  }
  std::ofstream file(outPath, std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (!file) Fail("cannot write " + outPath.string());
  return 0;
}
