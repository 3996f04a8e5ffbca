// SPDX-License-Identifier: Apache-2.0
// Fuzzes the stream filters: the first byte picks the codec (and, for the
// predictors, the next bytes give the parameters); the rest is the data.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ByteFilters.h"
#include "core/Flate.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Keep decompression bombs inside the fuzzer's memory budget.
  SetDecodedStreamLimit(size_t(16) << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const uint8_t pick = data[0];
  TPDFFlateParms parms;
  parms.Predictor = data[1] % 16;
  parms.Colors = int8_t(data[2]);
  parms.BitsPerComponent = data[3] % 20;
  parms.Columns = int16_t(data[4] << 8 | data[5]);
  const std::string bytes(reinterpret_cast<const char*>(data) + 6, size - 6);
  std::string out;
  switch (pick % 8) {
    case 0: DecompressBuffer(bytes.data(), bytes.size(), out); break;
    case 1: DecodeFlatePredictor(bytes, parms, out); break;
    case 2: out = bytes; UndoPredictor(out, parms); break;
    case 3: {
      TPDFLZWDecompressor lzw;
      lzw.EarlyChangeOn = pick & 8;
      lzw.BitOrder = (pick >> 4) & 1;
      lzw.DecodeWithParms(bytes, parms, out);
      break;
    }
    case 4: DecodeASCII85(bytes, out); break;
    case 5: DecodeRunLength(bytes, out); break;
    case 6: {
      // Round trips must give the input back.
      std::string z;
      if (CompressBuffer(bytes.data(), bytes.size(), z, pick >> 6) &&
          (!DecompressBuffer(z.data(), z.size(), out) || out != bytes))
        __builtin_trap();
      std::string a85 = EncodeASCII85(bytes), back;
      if (!DecodeASCII85(a85, back) || back != bytes) __builtin_trap();
      break;
    }
    default: {
      std::string copy = bytes;
      UndoPredictor(copy, parms);
      break;
    }
  }
  return 0;
}
