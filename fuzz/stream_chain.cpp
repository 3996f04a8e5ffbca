// SPDX-License-Identifier: Apache-2.0
// Fuzzes the stream decoding chain: the input's first line is the stream
// dictionary (PDF syntax, so Filter and DecodeParms vary freely), the rest is
// the stream data.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Flate.h"
#include "core/Objects.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetDecodedStreamLimit(size_t(16) << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t eol = input.find('\n');
  if (eol == std::string::npos) return 0;
  TPDFStructure store;
  // References resolve to the dictionary's own entries by number, cycles included.
  TPDFDictionary* dict = PDFObjectAs<TPDFDictionary>(store.ParseObject(input.substr(0, eol)));
  if (dict == nullptr) return 0;
  store.OnResolveIndirect = [&](TPDFIndRef*, int32_t number, int32_t, TPDFObject*& result) {
    TPDFDictionaryEntry e = dict->GetEntry(number % 8);
    result = e.Value;
  };
  TPDFStream* stream = store.NewStreamWith(input.substr(eol + 1), dict);
  std::string out;
  stream->Decode(out);
  return 0;
}
