// SPDX-License-Identifier: Apache-2.0
#include "images/ImageTransform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The depths that packed rows support; any other depth makes StrideFor return -1, so SizeAllowed
// refuses it.
bool DepthOk(int32_t bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16; }

// Shared limits read by every SizeAllowed check; SetImageSizeLimits replaces both for all later
// checks.
int64_t gLimitPixels = int64_t(1) << 28;
int64_t gLimitBytes = int64_t(1) << 30;

}  // namespace

int64_t ImageSizeLimitPixels() { return gLimitPixels; }
int64_t ImageSizeLimitBytes() { return gLimitBytes; }
void SetImageSizeLimits(int64_t pixels, int64_t bytes) {
  gLimitPixels = pixels;
  gLimitBytes = bytes;
}

// Bytes per row, rounded up to a whole byte, for example width 5, one component at 1 bit gives (5
// + 7) / 8 = 1, and width 10, three components at 4 bits gives 120 bits, so 15 bytes. The product
// is taken in 64 bits so that large widths cannot wrap.
int64_t TOvpImage::StrideFor(int32_t width, int32_t components, int32_t bits) {
  if (width <= 0 || components <= 0 || components > 64 || !DepthOk(bits)) return -1;
  return (int64_t(width) * components * bits + 7) / 8;
}

bool TOvpImage::SizeAllowed(int32_t width, int32_t height, int32_t components, int32_t bits) {
  const int64_t stride = StrideFor(width, components, bits);
  if (stride < 0 || height <= 0) return false;
  // Both the pixel count and the byte count must stay within the limits, each computed in 64 bits.
  if (int64_t(width) * height > ImageSizeLimitPixels()) return false;
  return stride * height <= ImageSizeLimitBytes();
}

// A refused size leaves the size members unassigned here, so ChangeDepth, ApplyPalette, AddAlpha
// and Resize call SizeAllowed before building a target.
TOvpImage::TOvpImage(int32_t width, int32_t height, int32_t components, int32_t bitsPerComponent) {
  if (SizeAllowed(width, height, components, bitsPerComponent)) {
    Width = width;
    Height = height;
    Components = components;
    BitsPerComponent = bitsPerComponent;
    Stride = int32_t(StrideFor(width, components, bitsPerComponent));
  }
  // The buffer starts zeroed, which ApplyPalette relies on to leave out-of-range indices black.
  ImageData.assign(size_t(GetDataSize()), 0);
}

uint8_t* TOvpImage::GetRowPointer(int32_t row) {
  if (row < 0 || row >= Height) return nullptr;
  return ImageData.data() + size_t(row) * Stride;
}

const uint8_t* TOvpImage::GetRowPointer(int32_t row) const {
  if (row < 0 || row >= Height) return nullptr;
  return ImageData.data() + size_t(row) * Stride;
}

// Exactly GetDataSize bytes are copied and any extra is ignored; a null or short buffer is refused
// and the data stays as it was.
bool TOvpImage::SetData(const uint8_t* bytes, size_t length) {
  const size_t n = size_t(GetDataSize());
  if (!bytes || length < n) return false;
  std::memcpy(ImageData.data(), bytes, n);
  return true;
}

// Unpacks one row into one integer per sample: 16-bit samples are high byte first, and smaller
// samples are packed from the most significant bit. A row outside the image leaves values empty.
void TOvpImage::ReadRow(int32_t row, TOvpImageIntegerArray& values) const {
  values.clear();
  const uint8_t* p = GetRowPointer(row);
  if (!p) return;
  const size_t count = size_t(Width) * Components;
  values.resize(count);
  switch (BitsPerComponent) {
    case 16:
      for (size_t i = 0; i < count; ++i) values[i] = p[2 * i] * 256 + p[2 * i + 1];
      break;
    case 8:
      for (size_t i = 0; i < count; ++i) values[i] = p[i];
      break;
    default: {
      const int bits = BitsPerComponent;
      const int mask = (1 << bits) - 1;
      for (size_t i = 0; i < count; ++i) {
        const size_t bit = i * bits;
        // For example, at 2 bits sample 5 starts at bit 10, so it is byte 1 shifted right by 8 - 2
        // - 2 = 4 and masked with 3.
        values[i] = (p[bit >> 3] >> (8 - bits - int(bit & 7))) & mask;
      }
    }
  }
}

void TOvpImage::WriteRow(int32_t row, const TOvpImageIntegerArray& values) {
  uint8_t* p = GetRowPointer(row);
  const size_t count = size_t(Width) * Components;
  // A row outside the image or a value count other than width times components writes nothing.
  if (!p || values.size() != count) return;
  switch (BitsPerComponent) {
    case 16:
      for (size_t i = 0; i < count; ++i) {
        p[2 * i] = uint8_t(values[i] >> 8);
        p[2 * i + 1] = uint8_t(values[i]);
      }
      break;
    case 8:
      for (size_t i = 0; i < count; ++i) p[i] = uint8_t(values[i]);
      break;
    default: {
      // The row is cleared first because samples are ORed in; this also zeroes the padding bits
      // after the last sample.
      std::memset(p, 0, size_t(Stride));
      const int bits = BitsPerComponent;
      const int mask = (1 << bits) - 1;
      for (size_t i = 0; i < count; ++i) {
        const size_t bit = i * bits;
        p[bit >> 3] |= uint8_t((values[i] & mask) << (8 - bits - int(bit & 7)));
      }
    }
  }
}

void TOvpImage::Invert() {
  if (BitsPerComponent == 1 || BitsPerComponent == 2 || BitsPerComponent == 4 ||
      BitsPerComponent == 8) {
    // Complementing every byte complements every packed sample alike.
    for (uint8_t& b : ImageData) b = uint8_t(~b);
    return;
  }
  // Sixteen-bit samples are complemented a byte pair at a time, giving 65535 - v for each.
  for (size_t i = 0; i + 1 < ImageData.size(); i += 2) {
    ImageData[i] = uint8_t(~ImageData[i]);
    ImageData[i + 1] = uint8_t(~ImageData[i + 1]);
  }
}

// other receives the old buffer while keeping its own size fields, so callers here pass a
// temporary target that they drop afterwards.
void TOvpImage::Become(TOvpImage& other) {
  ImageData.swap(other.ImageData);
  Width = other.Width;
  Height = other.Height;
  Stride = other.Stride;
  Components = other.Components;
  BitsPerComponent = other.BitsPerComponent;
}

// Nothing changes when the depth is the same, not supported, or over the limits.
void TOvpImage::ChangeDepth(int32_t bits, bool scale) {
  if (bits == BitsPerComponent || !DepthOk(bits)) return;
  if (!SizeAllowed(Width, Height, Components, bits)) return;
  TOvpImage target(Width, Height, Components, bits);
  const int32_t oldMax = (1 << BitsPerComponent) - 1, newMax = (1 << bits) - 1;
  // Every possible sample value maps through one table.
  std::vector<int32_t> map(size_t(oldMax) + 1);
  for (int32_t v = 0; v <= oldMax; ++v)
    map[size_t(v)] = scale ? int32_t(std::nearbyint(double(v) / oldMax * newMax))
                           : std::min(v, newMax);
  TOvpImageIntegerArray values;
  for (int32_t y = 0; y < Height; ++y) {
    ReadRow(y, values);
    for (int32_t& v : values) v = map[size_t(v)];
    target.WriteRow(y, values);
  }
  Become(target);
}

// The palette holds RGB triples, and a length that is not a multiple of 3 is refused; the result
// is always 8-bit RGB.
void TOvpImage::ApplyPalette(const TOvpImageByteArray& palette) {
  if (palette.size() % 3 != 0) return;
  if (!SizeAllowed(Width, Height, 3, 8)) return;
  const size_t entries = palette.size() / 3;
  TOvpImage target(Width, Height, 3, 8);
  TOvpImageIntegerArray values;
  for (int32_t y = 0; y < Height; ++y) {
    ReadRow(y, values);
    uint8_t* out = target.GetRowPointer(y);
    for (int32_t x = 0; x < Width; ++x) {
      // Only the first component of each pixel is used as the index.
      const size_t index = size_t(values[size_t(x) * Components]);
      if (index < entries) std::memcpy(out + 3 * size_t(x), palette.data() + 3 * index, 3);
    }
  }
  Become(target);
}

// The mask must match in width, height and depth and have one component; its samples become the
// last component of each pixel.
void TOvpImage::AddAlpha(const TOvpImage& mask) {
  if (mask.BitsPerComponent != BitsPerComponent || mask.Width != Width || mask.Height != Height ||
      mask.Components != 1)
    return;
  if (!SizeAllowed(Width, Height, Components + 1, BitsPerComponent)) return;
  TOvpImage target(Width, Height, Components + 1, BitsPerComponent);
  // At 8 bits the bytes are copied directly; other depths go through ReadRow and WriteRow.
  if (BitsPerComponent == 8) {
    for (int32_t y = 0; y < Height; ++y) {
      const uint8_t* s = GetRowPointer(y);
      const uint8_t* m = mask.GetRowPointer(y);
      uint8_t* d = target.GetRowPointer(y);
      for (int32_t x = 0; x < Width; ++x) {
        std::memcpy(d, s, size_t(Components));
        d += Components;
        s += Components;
        *d++ = m[x];
      }
    }
  } else {
    TOvpImageIntegerArray values, alpha, out(size_t(Width) * (Components + 1));
    for (int32_t y = 0; y < Height; ++y) {
      ReadRow(y, values);
      mask.ReadRow(y, alpha);
      size_t k = 0;
      for (int32_t x = 0; x < Width; ++x) {
        for (int32_t c = 0; c < Components; ++c) out[k++] = values[size_t(x) * Components + c];
        out[k++] = alpha[size_t(x)];
      }
      target.WriteRow(y, out);
    }
  }
  Become(target);
}

// Nearest-neighbour scaling; the third parameter is ignored.
void TOvpImage::Resize(int32_t width, int32_t height, bool) {
  if (width <= 0 || height <= 0) return;
  if (!SizeAllowed(width, height, Components, BitsPerComponent)) return;
  TOvpImage target(width, height, Components, BitsPerComponent);
  TOvpImageIntegerArray source, out(size_t(width) * Components);
  int32_t lastRow = -1;
  for (int32_t y = 0; y < height; ++y) {
    // Going from height 4 to height 8, rows 0 and 1 both take source row 0, and rows 2 and 3 take
    // source row 1.
    const int32_t sy = int32_t(int64_t(Height) * y / height);
    // When the source row repeats, out still holds its samples, so it is only rebuilt on a change.
    if (sy != lastRow) {
      ReadRow(sy, source);
      lastRow = sy;
      for (int32_t x = 0; x < width; ++x) {
        const int32_t sx = int32_t(int64_t(Width) * x / width);
        for (int32_t c = 0; c < Components; ++c)
          out[size_t(x) * Components + c] = source[size_t(sx) * Components + c];
      }
    }
    target.WriteRow(y, out);
  }
  Become(target);
}
