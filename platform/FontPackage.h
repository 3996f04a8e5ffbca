// SPDX-License-Identifier: Apache-2.0
// Font subsetting: the stand-in for the font-package service of Windows,
// over HarfBuzz's subsetter. Only subsetting a whole TrueType font by a list
// of characters is offered.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// usFlag: subset (the only mode offered).
constexpr uint16_t TTFCFP_FLAGS_SUBSET = 0x0001;
// Platforms and encodings of the keep list's codes.
constexpr uint16_t TTFCFP_UNICODE_PLATFORMID = 0;
constexpr uint16_t TTFCFP_MS_PLATFORMID = 3;
constexpr uint16_t TTFCFP_DONT_CARE = 0xFFFF;
constexpr uint16_t TTFCFP_SYMBOL_CHAR_SET = 0;
constexpr uint16_t TTFCFP_UNICODE_CHAR_SET = 1;

// Results other than 0.
enum : uint32_t {
  ERR_GENERIC = 1000,
  ERR_READOUTOFBOUNDS = 1001,
  ERR_MEM = 1005,
  ERR_INVALID_TTC_INDEX = 1019,
  ERR_NOT_TTC = 1020,
  ERR_PARAMETER0 = 1100,
};

// Writes into package a font holding the glyphs of the keepCount characters
// of keepList (codes of the given platform and encoding; for a symbol
// encoding also the same codes in the U+F000 block), plus the missing glyph.
// The font keeps the tables a PDF reader needs (cmap, glyf, loca, head,
// hhea, hmtx, maxp, post, name, OS/2, hinting tables); layout tables are
// dropped. A collection is refused: the caller passes one face. 0 on
// success, else an error code with package left empty.
uint32_t CreateFontPackage(std::string_view font, std::string& package, uint16_t usFlag, uint16_t usTTCIndex,
                           uint16_t usSubsetFormat, uint16_t usSubsetLanguage, uint16_t usSubsetPlatform,
                           uint16_t usSubsetEncoding, const uint16_t* keepList, uint16_t keepCount);
