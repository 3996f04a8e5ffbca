// SPDX-License-Identifier: Apache-2.0
// Pictures that cairo's SVG surface embeds, written again in the smallest
// PNG form that holds the same pixels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A PNG of 8 bits a sample or fewer written again in a smaller lossless
// form: a palette of 1 to 8 bits where it has 256 colours or fewer, else
// grey (with alpha) or RGB(A) as its pixels need, each row with the filter
// that suits it, compressed at zlib's default level (the best level took
// several times as long on pictures of a whole area for a few per cent).
// The PNG as it is when that is no smaller, or when it is larger than 16
// million pixels, has samples of 16 bits, a colour profile or cannot be
// read. A budget, when given, holds the pixels that may still be looked at:
// a picture of more is left as it is, one looked at takes its pixels off.
std::string SmallestPNG(const std::string& png, int64_t* pixelBudget = nullptr);

// Base64 (RFC 4648) of bytes, and bytes of base64; false for text that is
// not base64.
std::string Base64Encode(const std::string& bytes);
bool Base64Decode(std::string_view text, std::string& bytes);

// A PNG that carries a mark saying its pixels are drawn sharp (each sample a
// square, no smoothing between them) where it is enlarged: an empty private
// chunk after the header. MarkSharpPixels returns the PNG as it is when it
// has no header in front; TakeSharpPixelsMark removes the mark and says
// whether there was one.
std::string MarkSharpPixels(const std::string& png);
bool TakeSharpPixelsMark(std::string& png);
