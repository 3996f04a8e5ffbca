// SPDX-License-Identifier: Apache-2.0
// The JPEG 2000 graphic: a JP2 file or a raw codestream decoded by openjpeg
// into an ordinary bitmap, and a bitmap saved as JP2 with a channel
// definition box. Each decoded component carries its channel type, so that
// red, green and blue land in the bitmap's blue-green-red bytes and opacity
// in the fourth byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bitmap.h"

class TStream;

// Channel types of image components.
enum : int32_t {
  kChannelUnspecified = 0,
  kChannelRed = 1,
  kChannelGreen = 2,
  kChannelBlue = 3,
  kChannelGrey = 4,  // grey or luminance (Y)
  kChannelCb = 5,
  kChannelCr = 6,
  kChannelOpacity = 7,
};

enum class TJpeg2000Kind { Unknown, JP2, Codestream };

// Looks at the first 8 bytes from the stream's position and moves back.
TJpeg2000Kind DetectJpeg2000Kind(TStream& stream);

// What the JP2 header box says about channels: whether it holds a channel
// definition box (and its entries), and the colour space enumerated in its
// colour specification box (-1 when there is none or it is not enumerated).
struct TJp2HeaderFacts {
  struct TChannel {
    uint16_t Index = 0, Type = 0, Association = 0;
  };
  bool HasHeader = false;
  bool HasCdef = false;
  int EnumeratedSpace = -1;
  std::vector<TChannel> Channels;
  // Whether the header holds a palette, component mapping or channel
  // definition box (read or not), which the codec applies after decoding.
  bool Remaps = false;
  // The enumerated colour space of the colour specification box the codec
  // takes: the first of method 1 or 2 (-1 when that one holds a profile,
  // or there is none).
  int CodecColourSpace = -1;
};

// Walks the top-level boxes of a JP2 file to its header box. Damaged or cut
// boxes end the walk; false when no header box was read.
bool ReadJp2HeaderFacts(const void* data, size_t size, TJp2HeaderFacts& facts);

// A JP2 box: its 8-byte header (length, type) and the payload.
std::string Jp2Box(const char type[4], const std::string& payload);
// The channel definition box for these component types: entry j has
// channel j, type 1 for opacity else 0, association 1, 2, 3 by the colour
// (0 for opacity). Empty when a component has no type in 1..7.
std::string WriteCdefBox(const std::vector<int32_t>& channelTypes);

// The compression ratio a lossy save asks for: about x * 100 / (115 - q)^2
// bytes of data plus 550, and 142 bytes per extra component.
float Jpeg2000Rate(int width, int height, int components, int quality);

class TJpeg2000Bitmap : public TBitmap {
 public:
  bool Lossless = false;
  uint8_t Quality = 80;  // 0 .. 114
  // Leaves palette indices as they are, for pictures that the PDF colours
  // through its own lookup table: a file's palette, component mapping and
  // channel definitions are not applied, and samples of up to 8 bits are
  // kept as numbers instead of being scaled to 0 .. 255.
  bool KeepIndices = false;

  // Also keeps the picture's opacity as an 8-bit grey picture (Opacity):
  // the component that the channel definitions call opacity, else the
  // second of two components, or the fourth of four when the data is not
  // CMYK.
  bool ReadOpacity = false;
  TBitmap Opacity;

  // Makes a picture of three components as 32-bit pixels whose fourth byte
  // is 255, the form colour pictures are drawn in, instead of 24-bit ones.
  bool OpaqueColour = false;

  void SetUseCMYK(bool useCMYK) { use_cmyk_ = useCMYK; }
  bool UseCMYK() const { return use_cmyk_; }

  // Replaces the bitmap with the image at the stream's position; the stream
  // is left after the last byte the decoder read. Data that is neither JP2
  // nor a codestream gives false with "Unknown JPEG 2000 file type" (bitmap
  // unchanged). Data the codec cannot decode, or whose size is over the
  // sample cap, gives a 1 x 1 grey picture and true.
  bool LoadFromStream(TStream& stream) override;
  // The same for a whole JPEG 2000 file or codestream held in bytes, which
  // the picture takes (no copy is made) and lets go of before the picture
  // is made of the decoded samples.
  bool LoadFromBytes(std::string bytes);
  // The same for bytes the caller keeps until this returns: they are read
  // where they are, and copied only where a tile-part length needs mending.
  bool LoadFromView(std::string_view bytes);
  // Appends a JP2 file: 24-bit bitmaps as red, green, blue, 32-bit ones with
  // opacity, anything else through 24 bits. False with "Failed to create JPEG
  // 2000 image struct for saving" or "JPEG 2000 image encoding failed".
  bool SaveToStream(TStream& stream) const override;

  // The channel type of each decoded component.
  const std::vector<int32_t>& ChannelTypes() const { return channel_types_; }
  const std::string& LastError() const { return last_error_; }

  // Width x height x components above this is refused before decoding.
  static constexpr uint64_t kMaxSamples = uint64_t(1) << 28;

 private:
  // Loads bytes, telling how many of them the decoder read: owned, when not
  // empty (and let go of before the picture is made), else bytes.
  bool LoadBytes(std::string_view bytes, std::string owned, size_t& consumed);
  bool use_cmyk_ = false;
  std::vector<int32_t> channel_types_;
  mutable std::string last_error_;
};
