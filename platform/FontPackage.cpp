#include "platform/FontPackage.h"

#include <hb-subset.h>
#include <hb.h>

#include <memory>

namespace {

template <class T, void (*Free)(T*)>
struct THbDeleter {
  void operator()(T* p) const { Free(p); }
};
using TBlob = std::unique_ptr<hb_blob_t, THbDeleter<hb_blob_t, hb_blob_destroy>>;
using TFace = std::unique_ptr<hb_face_t, THbDeleter<hb_face_t, hb_face_destroy>>;
using TInput = std::unique_ptr<hb_subset_input_t, THbDeleter<hb_subset_input_t, hb_subset_input_destroy>>;

uint32_t ReadU32(std::string_view s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
         (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

}  // namespace

uint32_t CreateFontPackage(std::string_view font, std::string& package, uint16_t usFlag, uint16_t usTTCIndex,
                           uint16_t usSubsetFormat, uint16_t usSubsetLanguage, uint16_t usSubsetPlatform,
                           uint16_t usSubsetEncoding, const uint16_t* keepList, uint16_t keepCount) {
  package.clear();
  if (usFlag != TTFCFP_FLAGS_SUBSET || usSubsetFormat != 0) return ERR_PARAMETER0;
  if (font.size() < 12 || font.size() > 0x7FFFFFFF) return ERR_READOUTOFBOUNDS;
  if (ReadU32(font, 0) == 0x74746366u) return ERR_NOT_TTC;  // "ttcf": one face only
  if (usTTCIndex != 0) return ERR_INVALID_TTC_INDEX;
  if (keepList == nullptr && keepCount > 0) return ERR_PARAMETER0;

  TBlob blob(hb_blob_create(font.data(), static_cast<unsigned>(font.size()), HB_MEMORY_MODE_READONLY, nullptr,
                            nullptr));
  TFace face(hb_face_create(blob.get(), 0));
  if (hb_face_get_glyph_count(face.get()) == 0) return ERR_GENERIC;
  TInput input(hb_subset_input_create_or_fail());
  if (!input) return ERR_MEM;

  hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
  const bool symbol = usSubsetPlatform == TTFCFP_MS_PLATFORMID && usSubsetEncoding == TTFCFP_SYMBOL_CHAR_SET;
  for (uint16_t i = 0; i < keepCount; ++i) {
    hb_set_add(unicodes, keepList[i]);
    // A symbol font lists its characters at U+F000 + code.
    if (symbol && keepList[i] < 0x100) hb_set_add(unicodes, 0xF000u + keepList[i]);
  }
  // A PDF reader shapes nothing: the layout tables would only pull in glyphs
  // that no character names.
  hb_set_t* drop = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "morx", "kerx", "DSIG"})
    hb_set_add(drop, hb_tag_from_string(tag, 4));

  TFace subset(hb_subset_or_fail(face.get(), input.get()));
  if (!subset) return ERR_GENERIC;
  TBlob out(hb_face_reference_blob(subset.get()));
  unsigned length = 0;
  const char* data = hb_blob_get_data(out.get(), &length);
  if (data == nullptr || length == 0) return ERR_GENERIC;
  package.assign(data, length);
  (void)usSubsetLanguage;
  return 0;
}
