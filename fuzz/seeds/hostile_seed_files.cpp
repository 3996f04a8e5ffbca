// SPDX-License-Identifier: Apache-2.0
// Writes the tests' hostile inputs into a folder as seeds of a fuzz target:
//   fuzz_seed_files page_render FOLDER     the hostile files
//   fuzz_seed_files jbig2_decoder FOLDER   the hostile JBIG2 streams, in the
//                                          target's form (their picture's
//                                          size, no globals)
//   fuzz_seed_files TARGET FOLDER          the small seeds of a document
//                                          reader's target (ReaderSeeds.h)
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/seeds/ReaderSeeds.h"
#include "tests/images/Jbig2StreamWriter.h"
#include "tests/tools/HostileFiles.h"

namespace {

bool Write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return bool(out);
}

// The JBIG2 target's input: the picture's width and height less one (two
// bytes each), two bytes of globals length, then the stream.
std::string JBIG2Seed(const TJBIG2Bytes& stream, int32_t width, int32_t height) {
  const std::string size{char((width - 1) >> 8), char(width - 1), char((height - 1) >> 8), char(height - 1)};
  return size + std::string(2, '\0') + std::string(stream.begin(), stream.end());
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::pair<std::string, std::string>> readerSeeds =
      argc == 3 ? ReaderSeeds(argv[1]) : std::vector<std::pair<std::string, std::string>>();
  if (argc != 3 || (std::strcmp(argv[1], "page_render") != 0 && std::strcmp(argv[1], "jbig2_decoder") != 0 &&
                    readerSeeds.empty())) {
    std::fprintf(stderr,
                 "usage: fuzz_seed_files page_render|jbig2_decoder|outline_links|damaged_files|compact_rewrite|"
                 "svg_compaction FOLDER\n");
    return 64;
  }
  const std::filesystem::path folder = argv[2];
  std::filesystem::create_directories(folder);
  if (!readerSeeds.empty()) {
    for (const auto& [name, bytes] : readerSeeds)
      if (bytes.empty() || !Write(folder / name, bytes)) return 1;
    return 0;
  }
  if (std::strcmp(argv[1], "page_render") == 0) {
    for (const THostileFile& f : HostileFiles())
      if (!Write(folder / f.Name, f.Bytes)) return 1;
    return 0;
  }
  for (const THostileJBIG2Stream& s : HostileJBIG2Streams())
    if (!Write(folder / std::filesystem::path(s.Name).replace_extension(".jb2"), JBIG2Seed(s.Stream, s.Width, s.Height)))
      return 1;
  return Write(folder / "jbig2-refinement-offsets-past-32-bits.jb2", JBIG2Seed(RefinementOffsetsPast32Bits(), 16, 16)) &&
                 Write(folder / "jbig2-tall-page-for-a-small-picture.jb2", JBIG2Seed(TallPageForASmallPicture(), 16, 16))
             ? 0
             : 1;
}
