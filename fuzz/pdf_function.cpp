// SPDX-License-Identifier: Apache-2.0
// Fuzzes the function factory and evaluation: the input's first line is the
// function dictionary (PDF syntax, any type, with references resolving to its
// own entries), the rest is the stream data (calculator text or samples).
// Every function built is evaluated at a few points, and used as the tint
// transform of Separation and DeviceN spaces.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Objects.h"
#include "images/ColorSpaces.h"
#include "images/Functions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t eol = input.find('\n');
  if (eol == std::string::npos) return 0;
  TPDFStructure store;
  TPDFDictionary* dict = PDFObjectAs<TPDFDictionary>(store.ParseObject(input.substr(0, eol)));
  if (dict == nullptr) return 0;
  TPDFStream* stream = store.NewStreamWith(input.substr(eol + 1), dict);
  TPDFLookupObjectEvent resolver = [&](TPDFIndRef* ref) -> TPDFObject* {
    if (ref->TargetNumber == 0) return stream;  // lets functions contain themselves
    return dict->GetEntry(ref->TargetNumber % 8).Value;
  };
  std::unique_ptr<TPDFFunction> f = TPDFFunction::CreateFromObject(stream, resolver);
  if (f) {
    TPDFDoubleArray out;
    for (double x : {-1.0, 0.0, 0.3, 0.5, 1.0, 2.5}) {
      TPDFDoubleArray in(static_cast<size_t>(f->InputCount < 0 ? 0 : f->InputCount % 40), x);
      try {
        f->Evaluate(in, out);
      } catch (const EPDFFunctionError&) {
      }
    }
  }
  TPDFSimpleColorManager cm;
  for (const char* alt : {"DeviceCMYK", "DeviceRGB", "DeviceGray", "Lab"}) {
    TPDFArray* arr = PDFObjectAs<TPDFArray>(store.ParseObject(std::string("[/DeviceN [/A] /") + alt + " 0 0 R]"));
    TPDFDeviceNColorSpace dn(&cm);
    dn.OnLookupObject = resolver;
    dn.LoadFromArray(arr, "/D");
    try {
      dn.SetTints({0.5}, false);
    } catch (const EPDFFunctionError&) {
    }
  }
  return 0;
}
