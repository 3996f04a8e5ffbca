// SPDX-License-Identifier: Apache-2.0
#include "platform/FontPackage.h"

#include <hb-subset.h>
#include <hb.h>

#include <memory>

#include "platform/OnDemandLibrary.h"

namespace {

// The subsetting library (and the shaping library, graphite and GLib under
// it) is loaded when a font is first subset, not with the program.
struct TSubsetLibrary {
  // Each pointer is looked up by its library name and stays null until that lookup succeeds.
  decltype(&::hb_blob_create) BlobCreate = nullptr;
  decltype(&::hb_blob_destroy) BlobDestroy = nullptr;
  decltype(&::hb_blob_get_data) BlobData = nullptr;
  decltype(&::hb_face_create) FaceCreate = nullptr;
  decltype(&::hb_face_destroy) FaceDestroy = nullptr;
  decltype(&::hb_face_get_glyph_count) GlyphCount = nullptr;
  decltype(&::hb_face_reference_blob) FaceBlob = nullptr;
  decltype(&::hb_set_add) SetAdd = nullptr;
  decltype(&::hb_tag_from_string) Tag = nullptr;
  decltype(&::hb_subset_input_create_or_fail) InputCreate = nullptr;
  decltype(&::hb_subset_input_destroy) InputDestroy = nullptr;
  decltype(&::hb_subset_input_unicode_set) InputUnicodes = nullptr;
  decltype(&::hb_subset_input_set) InputSet = nullptr;
  decltype(&::hb_subset_or_fail) Subset = nullptr;
  // Only true when every lookup below succeeded; the && chain stops at the first symbol that is
  // missing, and the pointers after it stay null.
  bool Loaded = false;

  TSubsetLibrary() {
    auto find = [](auto& function, const char* name) {
      return OnDemandFind(function, {"libharfbuzz-subset.so.0", "libharfbuzz-subset.so"}, name,
                          "fonts cannot be subset");
    };
    Loaded = find(BlobCreate, "hb_blob_create") && find(BlobDestroy, "hb_blob_destroy") &&
             find(BlobData, "hb_blob_get_data") && find(FaceCreate, "hb_face_create") &&
             find(FaceDestroy, "hb_face_destroy") && find(GlyphCount, "hb_face_get_glyph_count") &&
             find(FaceBlob, "hb_face_reference_blob") && find(SetAdd, "hb_set_add") &&
             find(Tag, "hb_tag_from_string") && find(InputCreate, "hb_subset_input_create_or_fail") &&
             find(InputDestroy, "hb_subset_input_destroy") && find(InputUnicodes, "hb_subset_input_unicode_set") &&
             find(InputSet, "hb_subset_input_set") && find(Subset, "hb_subset_or_fail");
  }
};

// A function-local static is built once, on the first call, and the language makes that first
// construction thread-safe, so the library is opened when a font is first subset and never again.
const TSubsetLibrary& Hb() {
  static const TSubsetLibrary library;
  return library;
}

// The deleter names a destroy function by member pointer and looks it up through Hb() at release
// time; unique_ptr never passes it a null pointer.
template <class T, auto TSubsetLibrary::*Free>
struct THbDeleter {
  void operator()(T* p) const { (Hb().*Free)(p); }
};
using TBlob = std::unique_ptr<hb_blob_t, THbDeleter<hb_blob_t, &TSubsetLibrary::BlobDestroy>>;
using TFace = std::unique_ptr<hb_face_t, THbDeleter<hb_face_t, &TSubsetLibrary::FaceDestroy>>;
using TInput = std::unique_ptr<hb_subset_input_t, THbDeleter<hb_subset_input_t, &TSubsetLibrary::InputDestroy>>;

// Reads four bytes big-endian, as font files store them; the caller must make sure at + 3 lies
// inside s.
uint32_t ReadU32(std::string_view s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
         (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

}  // namespace

uint32_t CreateFontPackage(std::string_view font, std::string& package, uint16_t usFlag, uint16_t usTTCIndex,
                           uint16_t usSubsetFormat, uint16_t usSubsetLanguage, uint16_t usSubsetPlatform,
                           uint16_t usSubsetEncoding, const uint16_t* keepList, uint16_t keepCount) {
  package.clear();
  // Only the subset mode with subset format 0 is served; any other combination fails before the
  // font is read.
  if (usFlag != TTFCFP_FLAGS_SUBSET || usSubsetFormat != 0) return ERR_PARAMETER0;
  // Twelve bytes is the size of a font's offset-table header; the upper bound keeps the size
  // within the unsigned cast further down.
  if (font.size() < 12 || font.size() > 0x7FFFFFFF) return ERR_READOUTOFBOUNDS;
  if (ReadU32(font, 0) == 0x74746366u) return ERR_NOT_TTC;  // "ttcf": one face only
  if (usTTCIndex != 0) return ERR_INVALID_TTC_INDEX;
  // A null list with a count of zero is accepted and yields a font holding only the missing glyph.
  if (keepList == nullptr && keepCount > 0) return ERR_PARAMETER0;
  const TSubsetLibrary& hb = Hb();
  // The checks above run even without the library, so parameter errors are reported the same way
  // whether or not it could be loaded.
  if (!hb.Loaded) return ERR_GENERIC;

  // Read-only mode makes the blob point into font without copying it; font outlives the blob,
  // which is destroyed when this function returns.
  TBlob blob(hb.BlobCreate(font.data(), static_cast<unsigned>(font.size()), HB_MEMORY_MODE_READONLY, nullptr,
                            nullptr));
  TFace face(hb.FaceCreate(blob.get(), 0));
  // Bytes that do not parse as a font give a face with no glyphs, so a count of zero stands for an
  // unreadable font.
  if (hb.GlyphCount(face.get()) == 0) return ERR_GENERIC;
  TInput input(hb.InputCreate());
  if (!input) return ERR_MEM;

  hb_set_t* unicodes = hb.InputUnicodes(input.get());
  const bool symbol = usSubsetPlatform == TTFCFP_MS_PLATFORMID && usSubsetEncoding == TTFCFP_SYMBOL_CHAR_SET;
  // With a symbol encoding, code 0x41 adds U+0041 and U+F041; codes of 0x100 and above are added
  // only as given. Duplicates are harmless because the set holds each code once.
  for (uint16_t i = 0; i < keepCount; ++i) {
    hb.SetAdd(unicodes, keepList[i]);
    // A symbol font lists its characters at U+F000 + code.
    if (symbol && keepList[i] < 0x100) hb.SetAdd(unicodes, 0xF000u + keepList[i]);
  }
  // A PDF reader shapes nothing: the layout tables would only pull in glyphs
  // that no character names.
  hb_set_t* drop = hb.InputSet(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "morx", "kerx", "DSIG"})
    hb.SetAdd(drop, hb.Tag(tag, 4));

  // Returns null when subsetting fails, which the next line turns into an error.
  TFace subset(hb.Subset(face.get(), input.get()));
  if (!subset) return ERR_GENERIC;
  // The blob holds the serialized subset; out keeps it alive until assign below copies the bytes.
  TBlob out(hb.FaceBlob(subset.get()));
  unsigned length = 0;
  const char* data = hb.BlobData(out.get(), &length);
  if (data == nullptr || length == 0) return ERR_GENERIC;
  package.assign(data, length);
  (void)usSubsetLanguage;
  // Success; package now holds the only copy of the new font.
  return 0;
}
