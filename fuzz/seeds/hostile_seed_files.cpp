// Writes the tests' hostile files into a folder, as seeds of the page
// rendering fuzz target: fuzz_seed_files FOLDER.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/tools/HostileFiles.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seed_files FOLDER\n");
    return 64;
  }
  std::filesystem::create_directories(argv[1]);
  for (const THostileFile& f : HostileFiles()) {
    std::ofstream out(std::filesystem::path(argv[1]) / f.Name, std::ios::binary);
    out << f.Bytes;
    if (!out) return 1;
  }
  return 0;
}
