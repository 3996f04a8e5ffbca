// SPDX-License-Identifier: Apache-2.0
// Image samples, filters and one-page PDF files for the image tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TTestImage {
  int Width = 40, Height = 30;
  int Bits = 8;
  int Components = 3;
  std::vector<int> Samples;  // Width x Height x Components values, row by row
};

// A gradient in every component (blocks for 1 bit), values up to maxValue.
TTestImage GradientImage(int width, int height, int components, int bits, int maxValue = -1);
// An image of the given samples (Width x Height x Components values).
TTestImage Pixels(int width, int height, int components, int bits, std::vector<int> samples);
// Samples packed most significant bit first, rows on byte boundaries.
std::string PackSamples(const TTestImage& image);

// The data through a filter written as in a dictionary: "" (none),
// "/FlateDecode", "/LZWDecode", "/RunLengthDecode", "/ASCIIHexDecode",
// "/ASCII85Decode", "[ /ASCII85Decode /FlateDecode ]".
std::string EncodeForFilter(const std::string& data, const std::string& filter);

// A one-page file with the image drawn 1:1 at 72 dpi at (10, 10) on a page
// 20 points larger than the image. dictionaryExtra goes into the image
// dictionary (ColorSpace, Decode ...); objects are appended as 6 0 obj on.
std::string ImagePagePDF(const TTestImage& image, const std::string& filter,
                         const std::string& dictionaryExtra,
                         const std::vector<std::string>& moreObjects = {},
                         const std::string& content = "");

struct TRGBImage;
// Renders page 1 of the PDF bytes through the API at the resolution (with
// the password, for encrypted files); the renderer's error text goes to
// error. False when the file does not open or the page cannot be rendered.
bool RenderPDFBytes(const std::string& pdf, double dpi, TRGBImage& image, std::string* error = nullptr,
                    const std::string& password = "");
