// SPDX-License-Identifier: Apache-2.0
// Decodes one embedded JBIG2 stream (and its globals) with the engine's
// JBIG2 decoder into a PBM file, for bench/jbig2_streams.py and the corpus
// checks: bench_jbig2_decode STREAM [--globals FILE] [--repeat N] [OUT.pbm]
// With --repeat, the stream is decoded N more times and the mean time of a
// decode is printed (without the program's start-up).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "images/Jbig2Decoder.h"

namespace {
TJBIG2ByteArray ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return TJBIG2ByteArray((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

int main(int argc, char** argv) {
  const char* stream = nullptr;
  const char* globals = nullptr;
  const char* out = nullptr;
  int repeat = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--globals") == 0 && i + 1 < argc) globals = argv[++i];
    else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) repeat = std::atoi(argv[++i]);
    else if (!stream) stream = argv[i];
    else out = argv[i];
  }
  if (!stream) {
    std::fprintf(stderr, "usage: bench_jbig2_decode STREAM [--globals FILE] [--repeat N] [OUT.pbm]\n");
    return 64;
  }
  const TJBIG2ByteArray data = ReadAll(stream), globalData = globals ? ReadAll(globals) : TJBIG2ByteArray();
  if (repeat > 0) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeat; ++i) {
      TJBIG2Decoder d;
      d.Decode(data, globalData);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("decode %.6f s\n", took.count() / repeat);
  }
  TJBIG2Decoder decoder;
  if (!decoder.Decode(data, globalData)) {
    std::fprintf(stderr, "no page\n");
    return 1;
  }
  if (out) {
    std::string pbm = "P4\n" + std::to_string(decoder.Width) + " " + std::to_string(decoder.Height) + "\n";
    TJBIG2ByteArray row;
    for (int32_t y = 0; y < decoder.Height; ++y) {
      decoder.GetRow(y, row);
      std::string packed((size_t(decoder.Width) + 7) / 8, '\0');
      for (int32_t x = 0; x < decoder.Width; ++x)
        if (row[size_t(x)]) packed[size_t(x >> 3)] |= char(0x80 >> (x & 7));
      pbm += packed;
    }
    std::ofstream(out, std::ios::binary).write(pbm.data(), std::streamsize(pbm.size()));
  }
  std::printf("%d x %d\n", decoder.Width, decoder.Height);
  return 0;
}
