// Pictures that cairo's SVG surface embeds, written again in the smallest
// PNG form that holds the same pixels.
#pragma once

#include <string>
#include <string_view>

// A PNG of 8 bits a sample or fewer written again as the smallest of its
// lossless forms (a palette of 1 to 8 bits, grey, grey with alpha, RGB or
// RGBA; each row with the filter that suits it; best compression). The PNG
// as it is when that is no smaller, or when it has samples of 16 bits, a
// colour profile or cannot be read.
std::string SmallestPNG(const std::string& png);

// Base64 (RFC 4648) of bytes, and bytes of base64; false for text that is
// not base64.
std::string Base64Encode(const std::string& bytes);
bool Base64Decode(std::string_view text, std::string& bytes);
