// Page 1 of arbitrary bytes, loaded as a document and drawn at a small
// resolution through the API, as the viewer would, and written as one of
// the vector formats. Its seeds are the hostile
// files of the tests (fuzz_seed_files writes them; see CMakeLists.txt), so
// every run starts from files that reach the engine's bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Stream.h"
#include "render/Kestrel.h"

// fontconfig keeps its configuration until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
  if (api.OpenDocumentStream(in, u"") != 1 || api.GetPageTotal() < 1) return 0;
  TMemoryStream out;
  api.RenderPageToImageStream(1, 0, 36, out);
  // The vector outputs: WMF, EMF, EPS and EMF+ (one by the input's last
  // byte, so every run stays short).
  static const int32_t kVectorFormats[] = {2, 3, 4, 8};
  TMemoryStream vector;
  api.RenderPageToImageStream(1, kVectorFormats[data[size - 1] % 4], 36, vector);
  return 0;
}
