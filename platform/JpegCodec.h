// SPDX-License-Identifier: Apache-2.0
// JPEG coding over libjpeg (the version 62 interface): header reading,
// decoding straight into bitmap rows and compressing a bitmap. Shared by the
// engine's JPEG graphic and the drawing library's image reader and encoder.
//
// Errors inside the library jump back here: a call either returns false with
// a message or keeps what it decoded. Warnings (corrupt or truncated entropy
// data) stay silent; the library fills what is missing and the rows decoded
// so far are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Bitmap.h"

struct TJpegHeader {
  int Width = 0;
  int Height = 0;
  int Components = 0;
  bool Grayscale = false;    // one-component data
  bool CMYK = false;         // four components (CMYK or YCCK); decoded as C, M, Y, K
  bool Progressive = false;  // more than one scan
  bool AdobeMarker = false;  // an APP14 marker was seen
};

// False (header untouched) when the bytes do not begin a readable JPEG.
bool ReadJpegHeader(const void* data, size_t size, TJpegHeader& header);

struct TJpegDecodeOptions {
  int Scale = 0;            // output 1 / 2^Scale of the size, 0 .. 3
  bool Smoothing = true;    // block smoothing of progressive data
  bool Grayscale = false;   // grey output for colour (not CMYK) data
  bool Quantize = false;    // colour output as 8 bits with at most 236 colours
  bool Fast = false;        // fast integer DCT, ordered dithering, one-pass quantising
  bool Rows32 = false;      // grey and colour output as 32 bits: blue, green, red, 255
};

// Decodes into bitmap, replacing it: grey output gives 8 bits with a grey
// palette, quantised output 8 bits with the library's colour map, CMYK data
// 32 bits with the stored C, M, Y, K in bytes 0 .. 3, anything else 24 bits
// blue, green, red (with Rows32, grey and colour give 32 bits, opaque). A picture over TBitmap::kMaxBytes, data the library
// refuses before the first row, or more than kMaxJpegScans scans give false
// with a message in error (the bitmap is then empty). A fatal error after some
// rows keeps the rows decoded (the rest stay black) and returns true.
bool DecodeJpeg(const void* data, size_t size, const TJpegDecodeOptions& options, TBitmap& bitmap,
                std::string& error, TJpegHeader* header = nullptr);

// Takes a band of decoded rows: rows first .. first + count - 1 of the
// picture are the band's rows 0 .. count - 1. The band is the sink's to
// change; the next rows overwrite it.
using TJpegBandSink = std::function<void(TBitmap& band, int first, int count)>;

// Decodes as DecodeJpeg does, without holding the picture: its rows go
// through a band of bandRows rows (the picture's width and pixel format),
// handed to sink each time it is full, top to bottom, every row once. True
// only when the whole picture was decoded: where DecodeJpeg gives false, or
// keeps a picture cut short by a fatal error, false (some bands may have
// been handed over by then). The sink may throw; the decoding then stops
// and the exception goes on to the caller.
bool DecodeJpegBands(const void* data, size_t size, const TJpegDecodeOptions& options, int bandRows,
                     const TJpegBandSink& sink, std::string& error, TJpegHeader* header = nullptr);

// Progressive files with more scans than this are refused: each scan costs a
// pass over the whole picture, and crafted files use thousands of them.
constexpr int kMaxJpegScans = 1000;

struct TJpegEncodeOptions {
  int Quality = 75;       // 0 .. 100 (clamped), baseline-compatible tables
  int32_t Dpi = 0;        // density in dots per inch; 0 or over 65535 leaves it unset
  bool Grayscale = false; // a one-component JPEG
};

// Appends a JFIF file of the bitmap (any pixel format; alpha is dropped).
// False for an empty bitmap or when the library fails; out keeps its old
// contents then.
bool EncodeJpeg(const TBitmap& bitmap, const TJpegEncodeOptions& options, std::string& out,
                std::string& error);
