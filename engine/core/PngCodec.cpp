// SPDX-License-Identifier: Apache-2.0
#include "core/PngCodec.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/Flate.h"
#include "platform/Stream.h"

namespace {

// Pages are compressed at zlib's level 3 (its quickest that still searches
// for longer matches): on pages at 150 dpi it takes half the time of its
// default level 6 for files 2 to 11% larger.
constexpr TZlibLevel kPageLevel{3};

const char kSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1A', '\n'};
// PNG chunk lengths are at most 2^31 - 1.
constexpr uint32_t kMaxChunk = 0x7FFFFFFF;

void PutBE32(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v >> 24));
  s.push_back(static_cast<char>(v >> 16));
  s.push_back(static_cast<char>(v >> 8));
  s.push_back(static_cast<char>(v));
}

uint32_t GetBE32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

struct TColorLayout {
  int channels = 0, colour = 0, alpha = 0;
};

TColorLayout LayoutOf(uint8_t colorType) {
  switch (colorType) {
    case 0: return {1, 1, 0};
    case 2: return {3, 3, 0};
    case 3: return {1, 1, 0};
    case 4: return {2, 1, 1};
    case 6: return {4, 3, 1};
    default: return {};
  }
}

bool ValidDepth(uint8_t colorType, uint32_t depth) {
  switch (colorType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
  }
}

struct TPass {
  uint32_t x0, y0, dx, dy;
};
const TPass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
const TPass kWhole = {0, 0, 1, 1};

// The reader keeps its sample planes deflated; the fastest level serves, as
// they are only inflated again by this process.
std::string DeflatePlane(const std::string& plane) {
  std::string out;
  if (!plane.empty()) CompressBuffer(plane.data(), plane.size(), out, 1);
  return out;
}

uint32_t PassExtent(uint32_t size, uint32_t start, uint32_t step) {
  return size < start + 1 ? 0 : (size - start - 1) / step + 1;
}

// Sample x of a row packed at depth bits (1, 2, 4, 8; 16 gives the full value).
uint32_t Sample(const uint8_t* row, size_t x, uint32_t depth) {
  switch (depth) {
    case 16: return uint32_t(row[2 * x]) << 8 | row[2 * x + 1];
    case 8: return row[x];
    default: {
      size_t bit = x * depth;
      return (row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1u << depth) - 1);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Writer

TPNGWriter::TPNGWriter(const TBitmap& bitmap) {
  // 24- and 32-bit bitmaps are only pointed to, so the caller's bitmap must outlive the writer.
  // Any other format is converted in a copy the writer owns.
  if (bitmap.PixelFormat() == TPixelFormat::pf24bit || bitmap.PixelFormat() == TPixelFormat::pf32bit) {
    bitmap_ = &bitmap;
  } else {
    owned_ = std::make_unique<TBitmap>(bitmap);
    // A failed conversion leaves an empty bitmap, which SaveToStream then refuses.
    if (!owned_->SetPixelFormat(TPixelFormat::pf24bit)) *owned_ = TBitmap();
    bitmap_ = owned_.get();
  }
  width_ = bitmap_->Width();
  height_ = bitmap_->Height();
}

// Band mode holds no bitmap: the page arrives through AddRows. A non-positive side gives 0 by 0
// and no compressor, so AddRows and SaveToStream both fail.
TPNGWriter::TPNGWriter(int width, int height)
    : width_(width > 0 && height > 0 ? width : 0), height_(width > 0 && height > 0 ? height : 0) {
  // The size hint is the unfiltered RGB data: for each row, one filter byte plus three bytes per
  // pixel.
  if (width_ > 0)
    bandWriter_ = std::make_unique<TFlateWriter>(bandData_, kPageLevel, (1 + size_t(width_) * 3) * size_t(height_));
}

TPNGWriter::~TPNGWriter() = default;

bool TPNGWriter::AddRows(const TBitmap& band, int rows) {
  // Bands must be 32-bit and as wide as the page, and may hold no more rows than are still
  // missing. After one write failure every later call fails.
  if (!bandWriter_ || bandFailed_ || band.PixelFormat() != TPixelFormat::pf32bit || band.Width() != width_ ||
      rows < 0 || rows > band.Height() || rows > height_ - bandRows_)
    return false;
  std::vector<uint8_t> row(1 + size_t(width_) * 3, 0);  // filter tag 0 (none) in front
  for (int y = 0; y < rows; ++y) {
    // Each pixel is packed to RGB behind the filter byte. That byte stays 0 because the vector is
    // only written from index 1.
    TBitmap::PackRowRGB(band.ScanLine(y), row.data() + 1, width_);
    if (!bandWriter_->Write(row.data(), row.size())) {
      bandFailed_ = true;
      return false;
    }
  }
  bandRows_ += rows;
  // The compressor is finished exactly when the last page row arrives; SaveToStream checks for
  // that.
  if (bandRows_ == height_ && !bandWriter_->Finish()) bandFailed_ = true;
  return !bandFailed_;
}

// Keeps the mask as 8-bit rows so that BuildImageData can add an alpha channel. A null, empty or
// unconvertible mask returns early and leaves any earlier mask in place.
void TPNGWriter::SetMask(const TBitmap* mask, bool invert) {
  if (mask == nullptr || mask->Width() <= 0 || mask->Height() <= 0) return;
  TBitmap copy(*mask);
  if (!copy.SetPixelFormat(TPixelFormat::pf24bit)) return;
  mask_.assign(size_t(copy.Height()), std::vector<uint8_t>(size_t(copy.Width())));
  for (int y = 0; y < copy.Height(); ++y) {
    const uint8_t* row = copy.ScanLine(y);
    for (int x = 0; x < copy.Width(); ++x) {
      // The first byte of each 24-bit pixel serves as the opacity; invert takes its complement, so
      // 0 becomes 255.
      uint8_t v = row[size_t(x) * 3];
      mask_[size_t(y)][size_t(x)] = invert ? static_cast<uint8_t>(~v) : v;
    }
  }
  hasMask_ = true;
}

// WriteFile turns this into a tRNS chunk.
void TPNGWriter::SetTransparentColor(uint32_t color) {
  transparentColor_ = color;
  hasTransparentColor_ = true;
}

// Returns false only when a non-empty profile compressed to nothing. An empty profile clears the
// stored one, so no iCCP chunk is written.
bool TPNGWriter::SetColorProfile(const std::string& profile) {
  compressedProfile_ = CompressString(profile);
  return profile.empty() || !compressedProfile_.empty();
}

// IHDR data: width and height, then bit depth 8. Colour type 6 (RGBA) is used when a mask was set,
// 2 (RGB) otherwise. Compression, filter and interlace methods are all zero.
std::string TPNGWriter::BuildHeader() const {
  std::string d;
  PutBE32(d, uint32_t(width_));
  PutBE32(d, uint32_t(height_));
  d.push_back(8);
  d.push_back(hasMask_ ? 6 : 2);
  d.append(3, '\0');  // compression, filter, interlace
  return d;
}

std::string TPNGWriter::BuildPhysicalDimensions() const {
  // Zero resolution falls back to 96 dpi. For 96 dpi, 960000 / 254 is 3779, and adding 1 gives
  // 3780 pixels per metre. The reader turns that back into 3780 * 254 / 10000 = 96.
  int64_t dpi = Resolution == 0 ? 96 : Resolution;
  // Pixels per metre, rounded up from dots per inch as 32-bit arithmetic gives.
  uint32_t p = static_cast<uint32_t>(dpi * 10000 / 254 + 1);
  std::string d;
  PutBE32(d, p);
  PutBE32(d, p);
  // Unit byte 1 marks both values as per metre.
  d.push_back(1);
  return d;
}

// tRNS for an RGB image holds three 16-bit samples with zero high bytes. Red comes from the
// colour's lowest byte, then green, then blue.
std::string TPNGWriter::BuildTransparency() const {
  const uint32_t c = transparentColor_;
  return std::string{'\0', char(c & 0xFF), '\0', char((c >> 8) & 0xFF), '\0', char((c >> 16) & 0xFF)};
}

std::string TPNGWriter::BuildColorProfile() const {
  // iCCP data: a ten-byte profile name, a NUL ending it, compression method 0, then the deflated
  // profile.
  return std::string("VrnProfile", 10) + std::string(2, '\0') + compressedProfile_;
}

bool TPNGWriter::BuildImageData(std::string& out) const {
  // One unfiltered row goes out per bitmap row: a 0 filter byte followed by RGB, or RGBA when a
  // mask is set.
  const int w = bitmap_->Width(), h = bitmap_->Height();
  const size_t px = hasMask_ ? 4 : 3;
  // A 32-bit bitmap is read as it is, its alpha left out.
  const bool wide = bitmap_->PixelFormat() == TPixelFormat::pf32bit;
  const size_t rowBytes = 1 + size_t(w) * px;
  // Rows go to the compressor one at a time: a page never exists a second
  // time in memory in its filtered form.
  TFlateWriter writer(out, kPageLevel, rowBytes * size_t(h));
  std::vector<uint8_t> row(rowBytes, 0);  // filter tag 0 (none) in front
  const size_t maskH = mask_.size(), maskW = maskH ? mask_[0].size() : 0;
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = bitmap_->ScanLine(y);
    uint8_t* dst = row.data() + 1;
    const std::vector<uint8_t>* maskRow = nullptr;
    if (hasMask_) {
      // The mask is stretched over the bitmap by nearest row, first to first and last to last.
      // With h = 100 and 50 mask rows, y = 50 reads mask row 50 * 49 / 99 = 24, and y = 99 reads
      // row 49.
      size_t my = h > 1 ? size_t(y) * (maskH - 1) / size_t(h - 1) : 0;
      maskRow = &mask_[my];
    }
    // Without a mask, a 32-bit row is packed in one call. Every other case copies pixel by pixel,
    // turning the bitmap's blue-first byte order into PNG's red-first order.
    if (wide && !maskRow) {
      TBitmap::PackRowRGB(src, dst, w);
    } else {
      const size_t step = wide ? 4 : 3;
      for (int x = 0; x < w; ++x, src += step, dst += px) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        if (maskRow) {
          // Columns scale the same way as rows. A mask row shorter than the first one yields
          // indices past its end, which read 255.
          size_t mx = w > 1 ? size_t(x) * (maskW - 1) / size_t(w - 1) : 0;
          dst[3] = mx < maskRow->size() ? (*maskRow)[mx] : 255;  // rows of other lengths read as opaque
        }
      }
    }
    // A failed write or finish fails the whole build, and SaveToStream then writes nothing.
    if (!writer.Write(row.data(), rowBytes)) return false;
  }
  return writer.Finish();
}

namespace {

// A chunk's length and type (padded with blanks to 4 bytes), and its CRC.
struct TChunkFrame {
  std::string head;
  char crc[4];
};

// Returns a chunk's length and type plus its CRC. As PNG requires, the CRC covers type and data
// but not the length, and its four bytes are stored most significant first.
TChunkFrame FrameChunk(const std::string& type, std::string_view data) {
  TChunkFrame frame;
  // Types are cut or padded to exactly four bytes, so every head is 8 bytes long.
  std::string t = type.substr(0, 4);
  t.resize(4, ' ');
  PutBE32(frame.head, static_cast<uint32_t>(data.size()));
  frame.head += t;
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(t.data()), 4);
  // crc32 takes 32-bit lengths: feed large data in pieces.
  for (size_t at = 0; at < data.size(); at += kMaxChunk) {
    size_t n = std::min<size_t>(kMaxChunk, data.size() - at);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + at), static_cast<uInt>(n));
  }
  for (int i = 0; i < 4; ++i) frame.crc[i] = static_cast<char>(crc >> (24 - 8 * i));
  return frame;
}

}  // namespace

void TPNGWriter::WriteChunk(const std::string& type, const std::string& data, std::string& out) {
  const TChunkFrame frame = FrameChunk(type, data);
  out += frame.head;
  out += data;
  out.append(frame.crc, 4);
}

// A band-mode writer writes the data it already streamed; a bitmap writer compresses its bitmap
// now. Either way WriteFile lays out the chunks.
bool TPNGWriter::SaveToStream(TStream& stream) const {
  if (bandWriter_) {
    // The data ended with the page's last row.
    if (bandFailed_ || bandRows_ != height_ || bandData_.empty()) return false;
    return WriteFile(stream, bandData_);
  }
  if (bitmap_ == nullptr || bitmap_->Empty()) return false;
  std::string idat;
  if (!BuildImageData(idat) || idat.empty()) return false;
  return WriteFile(stream, idat);
}

bool TPNGWriter::WriteFile(TStream& stream, const std::string& idat) const {
  // Chunk order is signature, IHDR, pHYs, optional tRNS and iCCP, the IDAT pieces, then IEND.
  // Everything except the IDAT data is small and is assembled in strings first.
  std::string head(kSignature, 8);
  WriteChunk("IHDR", BuildHeader(), head);
  WriteChunk("pHYs", BuildPhysicalDimensions(), head);
  if (hasTransparentColor_) WriteChunk("tRNS", BuildTransparency(), head);
  if (!compressedProfile_.empty()) WriteChunk("iCCP", BuildColorProfile(), head);
  std::string tail;
  WriteChunk("IEND", std::string(), tail);
  // The image data goes to the stream from where it was compressed, not
  // through a copy of the whole file: a page's copy costs as much fresh
  // memory again. IDAT chunks have a size limit that only images far beyond
  // any page reach.
  const size_t pieces = (idat.size() + kMaxChunk - 1) / kMaxChunk;
  // Each IDAT piece adds 12 bytes of framing (length, type, CRC), so the stream is told the exact
  // file size in advance. Data of 5 MB forms a single piece and adds 12 bytes.
  stream.ExpectWrite(head.size() + idat.size() + pieces * 12 + tail.size());
  if (!stream.WriteString(head)) return false;
  // Data longer than kMaxChunk is split over consecutive IDAT chunks. Readers join these back
  // together, as LoadFromStream does.
  for (size_t at = 0; at < idat.size(); at += kMaxChunk) {
    const std::string_view piece(idat.data() + at, std::min<size_t>(kMaxChunk, idat.size() - at));
    const TChunkFrame frame = FrameChunk("IDAT", piece);
    if (!stream.WriteString(frame.head) || !stream.WriteBuffer(piece.data(), piece.size()) ||
        !stream.WriteBuffer(frame.crc, 4))
      return false;
  }
  return stream.WriteString(tail);
}

// ---------------------------------------------------------------------------
// Reader

bool TPNGReader::LoadFromStream(TStream& stream) {
  // Resets every field to its default except SkipImageData, which the caller sets before loading.
  const bool skip = SkipImageData;
  *this = TPNGReader();
  SkipImageData = skip;

  char sig[8];
  if (!stream.ReadBuffer(sig, 8) || std::memcmp(sig, kSignature, 8) != 0) return false;
  bool first = true;
  // Reads chunk after chunk until IEND, a failed read or a malformed chunk. Loading stops there,
  // and Usable decides whether what was read is enough.
  while (true) {
    const int64_t chunkStart = stream.Position();
    uint8_t head[8];
    if (!stream.ReadBuffer(head, 8)) break;
    const uint32_t length = GetBE32(head);
    const std::string type(reinterpret_cast<const char*>(head + 4), 4);
    // If the first chunk is not IHDR, the scan stops before any header field is read, so Usable
    // sees no size.
    if (first && type != "IHDR") break;
    first = false;
    if (type == "IEND") break;
    const int64_t dataStart = stream.Position();
    // Lengths above 2^31 - 1 lie outside the PNG standard and end the scan.
    if (length > kMaxChunk) break;
    // Nothing is allocated for data that is not there. A cut file keeps the
    // image data it still has, so that its first rows show.
    if (int64_t(length) > stream.Size() - dataStart) {
      if (type == "IDAT" && !SkipImageData) {
        // FirstDataPosition is the start of the first IDAT chunk, its length field included. 0
        // means none was met yet, which works because every chunk starts after the 8-byte
        // signature.
        if (FirstDataPosition == 0) FirstDataPosition = static_cast<uint32_t>(chunkStart);
        stream.ReadString(SourceData, static_cast<size_t>(stream.Size() - dataStart));
      }
      break;
    }
    std::string data;
    // ReadString's returned count, compared with length, reveals a short read.
    auto readData = [&]() { return stream.ReadString(data, length) == length; };
    if (type == "IHDR") {
      if (length < 13 || !readData()) break;
      const uint8_t* d = reinterpret_cast<const uint8_t*>(data.data());
      Width = GetBE32(d);
      Height = GetBE32(d + 4);
      SourceBitDepth = d[8];
      ColorType = d[9];
      CompressionMethod = d[10];
      FilterMethod = d[11];
      InterlaceMethod = d[12];
    } else if (type == "PLTE") {
      // PalettePosition points at the palette's data, past its length and type.
      // TransparencyPosition, set below, points at the start of the tRNS chunk itself.
      PalettePosition = static_cast<int32_t>(dataStart);
      if (!readData()) break;
      PaletteBytes = std::move(data);
      // A length that is not a multiple of 3 drops the partial last entry.
      PaletteEntryCount = static_cast<int32_t>(length / 3);
    } else if (type == "tRNS" && length <= 256) {
      TransparencyPosition = static_cast<int32_t>(dataStart - 8);
      if (!readData()) break;
      // trnsLength_ keeps the chunk's real size, which lets GetBitmap recognise a grey key (2
      // bytes) or an RGB key (6 bytes).
      trnsLength_ = length;
      TransparencyBytes = std::move(data);
      TransparencyBytes.resize(256, '\xFF');  // entries the chunk leaves out are opaque
    } else if (type == "IDAT") {
      // IDAT contents are appended to SourceData in file order, rebuilding the single deflate
      // stream that PNG splits across them.
      if (FirstDataPosition == 0) FirstDataPosition = static_cast<uint32_t>(chunkStart);
      if (SkipImageData) {
        // With SkipImageData, only header fields and positions are gathered; no image bytes are
        // read.
        stream.Seek(length, TSeekOrigin::soCurrent);
      } else if (stream.ReadString(SourceData, length) != length) {
        break;
      }
    } else if (type == "pHYs" && length >= 9) {
      if (!readData()) break;
      const uint8_t* d = reinterpret_cast<const uint8_t*>(data.data());
      uint64_t x = GetBE32(d), y = GetBE32(d + 4);
      // Zero values fall back to 96 in both directions. Unit 1 (metre) is converted to dpi, so
      // 3780 gives 96. For any other unit only the ratio is known: x becomes 96 and y keeps the
      // proportion, so 2 by 3 gives 96 by 144.
      if (x == 0 || y == 0) x = y = 96;
      if (d[8] == 1) {
        x = x * 254 / 10000;
        y = y * 254 / 10000;
      } else {
        y = y * 96 / x;
        x = 96;
      }
      HorizontalResolution = static_cast<uint32_t>(x);
      VerticalResolution = static_cast<uint32_t>(y);
    } else if (type == "iCCP") {
      if (!readData()) break;
      // The profile name runs to the first NUL. A name under 80 bytes is stripped, then the NUL
      // and the compression-method byte must both be zero. If they are not, no profile is kept.
      const size_t nul = data.find('\0');
      const size_t nameLength = nul == std::string::npos ? data.size() : nul;
      if (nameLength < 80) {
        data.erase(0, nameLength);
        if (data.size() >= 2 && data[0] == '\0' && data[1] == '\0')
          data.erase(0, 2);
        else
          data.clear();
      }
      ICCData = std::move(data);
    } else {
      // Chunks of other types, or of sizes the branches above refuse, are stepped over.
      stream.Seek(length, TSeekOrigin::soCurrent);
    }
    uint8_t crc[4];
    // The CRC is read only to reach the next chunk; its value is not compared.
    if (!stream.ReadBuffer(crc, 4)) break;
  }
  usable_ = Usable();
  // BitmapOnly leaves the data deflated, and GetBitmap then inflates it itself.
  if (usable_ && !SkipImageData && !BitmapOnly) Unfilter();
  return usable_;
}

bool TPNGReader::Usable() const {
  // PNG defines only compression and filter method 0 and interlace methods 0 and 1.
  if (CompressionMethod != 0 || FilterMethod != 0 || InterlaceMethod > 1) return false;
  if (Width == 0 || Height == 0 || Width > kMaxChunk || Height > kMaxChunk) return false;
  if (!ValidDepth(ColorType, SourceBitDepth)) return false;
  if (!SkipImageData && SourceData.empty()) return false;
  // The sample planes must fit in memory before anything is made for them.
  const size_t limit = std::min(DecodedStreamLimit(), TBitmap::kMaxBytes);
  const uint64_t pixels = uint64_t(Width) * Height;
  // Eight bytes per pixel (RGBA at 16 bits) is the most any colour type needs, so the pixel count
  // is checked against that.
  if (pixels > limit / 8 || ExpectedInflatedSize() > limit) return false;
  // Deflate makes at most about 1032 bytes of one. Image data that could not
  // fill a sixteenth of the picture even so (a file cut that short, or a size
  // its data never had) would cost far more than the file that holds it.
  constexpr uint64_t kMostInflatedPerByte = 1032;
  // For 4000 by 4000 8-bit RGB, the inflated size is 4000 * 12001 = 48,004,000 bytes, a sixteenth
  // of which is 3,000,250. That passes with 2000 bytes of data (3,112,576) but fails with 1000
  // (2,080,576).
  return SkipImageData ||
         ExpectedInflatedSize() / 16 <= kMostInflatedPerByte * SourceData.size() + (uint64_t(1) << 20);
}

size_t TPNGReader::ImageRowBytes() const {
  // Colour channels only, rounded up to whole bytes below depth 8: width 10 at depth 2 gives (20 +
  // 7) / 8 = 3.
  return static_cast<size_t>((uint64_t(Width) * LayoutOf(ColorType).colour * SourceBitDepth + 7) / 8);
}

size_t TPNGReader::AlphaRowBytes() const {
  // Alpha occurs only at depths 8 and 16, so no rounding is needed; types without alpha give 0.
  return static_cast<size_t>(uint64_t(Width) * LayoutOf(ColorType).alpha * SourceBitDepth / 8);
}

// Size the inflated data must have: each pass row holds its packed samples plus one filter byte. A
// 10-pixel-wide, non-interlaced 8-bit RGB row takes 31 bytes.
size_t TPNGReader::ExpectedInflatedSize() const {
  const int channels = LayoutOf(ColorType).channels;
  uint64_t total = 0;
  auto add = [&](const TPass& p) {
    uint64_t w = PassExtent(Width, p.x0, p.dx), h = PassExtent(Height, p.y0, p.dy);
    if (w && h) total += h * ((w * uint64_t(channels) * SourceBitDepth + 7) / 8 + 1);
  };
  if (InterlaceMethod == 1)
    for (const TPass& p : kAdam7) add(p);
  else
    add(kWhole);
  // Clamped so that a 32-bit size_t reports an oversized image as its maximum, which Usable then
  // rejects.
  return total > std::numeric_limits<size_t>::max() ? std::numeric_limits<size_t>::max()
                                                    : static_cast<size_t>(total);
}

// Unfilters the inflated rows pass by pass. Colour samples go to image and alpha samples to alpha,
// each at its final pixel position. Returns false when the data ran short.
bool TPNGReader::DecodePlanes(const std::string& inflated, std::string& image,
                              std::string& alpha) const {
  const TColorLayout lay = LayoutOf(ColorType);
  const uint32_t depth = SourceBitDepth;
  const size_t imageRow = ImageRowBytes(), alphaRow = AlphaRowBytes();
  // The planes start zeroed, which the sub-byte path relies on as it ORs bits in.
  image.assign(imageRow * Height, '\0');
  alpha.assign(alphaRow * Height, '\0');
  // bpp is the filter's byte distance to the left neighbour; for depths below 8, PNG uses 1.
  const size_t bpp = std::max<size_t>(1, size_t(lay.channels) * depth / 8);
  const size_t colourBytes = size_t(lay.colour) * depth / 8, alphaBytes = depth / 8;
  const size_t pixelBytes = colourBytes + (lay.alpha ? alphaBytes : 0);
  const uint8_t* src = reinterpret_cast<const uint8_t*>(inflated.data());
  uint8_t* img = reinterpret_cast<uint8_t*>(image.data());
  uint8_t* alp = reinterpret_cast<uint8_t*>(alpha.data());
  size_t pos = 0;
  bool complete = true;

  const TPass* passes = InterlaceMethod == 1 ? kAdam7 : &kWhole;
  const int passCount = InterlaceMethod == 1 ? 7 : 1;
  std::string prevRow, curRow;
  for (int pi = 0; pi < passCount; ++pi) {
    const TPass& p = passes[pi];
    const uint32_t pw = PassExtent(Width, p.x0, p.dx), ph = PassExtent(Height, p.y0, p.dy);
    if (pw == 0 || ph == 0) continue;
    const size_t rowSize = static_cast<size_t>((uint64_t(pw) * lay.channels * depth + 7) / 8);
    // Each pass begins with an all-zero row above it, as PNG's filters require for a pass's first
    // row.
    prevRow.assign(rowSize, '\0');
    curRow.resize(rowSize);
    uint8_t* cur = reinterpret_cast<uint8_t*>(curRow.data());
    for (uint32_t r = 0; r < ph; ++r) {
      if (pos >= inflated.size() || inflated.size() - pos < rowSize + 1) {
        // The data ran out: the rest of the image shows as white.
        std::memset(cur, 0xFF, rowSize);
        complete = false;
      } else {
        std::memcpy(cur, src + pos + 1, rowSize);
        UnfilterPNGRow(src[pos], cur, reinterpret_cast<const uint8_t*>(prevRow.data()), rowSize, bpp);
      }
      // pos advances even over missing rows, so the shortage check stays true for all later rows.
      pos += rowSize + 1;
      const size_t y = p.y0 + size_t(r) * p.dy;
      uint8_t* imgRow = img + y * imageRow;
      if (depth >= 8) {
        // A full-width row without alpha has the same layout as the plane row, so it is copied
        // whole.
        if (p.dx == 1 && !lay.alpha) {
          std::memcpy(imgRow, cur, rowSize);
        } else {
          uint8_t* alpRow = alp + y * alphaRow;
          for (size_t k = 0; k < pw; ++k) {
            const size_t x = p.x0 + k * p.dx;
            std::memcpy(imgRow + x * colourBytes, cur + k * pixelBytes, colourBytes);
            if (lay.alpha) std::memcpy(alpRow + x * alphaBytes, cur + k * pixelBytes + colourBytes, alphaBytes);
          }
        }
      } else if (p.dx == 1) {
        std::memcpy(imgRow, cur, rowSize);
      } else {
        for (size_t k = 0; k < pw; ++k) {
          const size_t x = p.x0 + k * p.dx;
          const size_t bit = x * depth;
          // The sample lands at image column x's bit position; different passes fill different
          // bits of the same byte.
          imgRow[bit >> 3] |= static_cast<uint8_t>(Sample(cur, k, depth) << (8 - depth - (bit & 7)));
        }
      }
      // The unfiltered row becomes the previous row used by the Up, Average and Paeth filters of
      // the next row.
      prevRow.swap(curRow);
      cur = reinterpret_cast<uint8_t*>(curRow.data());
      curRow.resize(rowSize);
    }
  }
  return complete;
}

void TPNGReader::Unfilter() {
  if (!Usable() || SkipImageData) return;
  const size_t expected = ExpectedInflatedSize();
  std::string image, alpha;
  // Grey, RGB and palette images that are not interlaced keep their deflated, still-filtered
  // stream as the image plane. Every other image is inflated, split into planes and deflated
  // again.
  PassThrough = ColorType != 4 && ColorType != 6 && InterlaceMethod != 1;
  if (PassThrough) {
    ImageBitDepth = SourceBitDepth;
    ImagePlane = SourceData;
  } else {
    std::string inflated;
    DecompressBuffer(SourceData.data(), SourceData.size(), inflated, expected, expected);
    // The inflated data replaces SourceData, and sourceInflated_ lets GetBitmap use it without
    // inflating again.
    SourceData.swap(inflated);
    sourceInflated_ = true;
    DecodePlanes(SourceData, image, alpha);
    ImageBitDepth = AlphaBitDepth = SourceBitDepth;
    ImagePlane = DeflatePlane(image);
    AlphaPlane = DeflatePlane(alpha);
  }
  // A palette image with transparency gets an 8-bit alpha plane from the
  // palette index of every pixel.
  if (ColorType == 3 && AlphaPlane.empty() && trnsLength_ > 0) {
    if (PassThrough) {
      std::string inflated;
      DecompressBuffer(SourceData.data(), SourceData.size(), inflated, expected, expected);
      DecodePlanes(inflated, image, alpha);
    }
    AlphaBitDepth = 8;
    // Alpha is looked up in TransparencyBytes, padded to 256 entries, so indices past the chunk's
    // length read 255.
    std::string a(size_t(Width) * Height, '\0');
    const size_t imageRow = ImageRowBytes();
    for (uint32_t y = 0; y < Height; ++y) {
      const uint8_t* row = reinterpret_cast<const uint8_t*>(image.data()) + size_t(y) * imageRow;
      for (uint32_t x = 0; x < Width; ++x)
        a[size_t(y) * Width + x] = TransparencyBytes[Sample(row, x, SourceBitDepth)];
    }
    AlphaPlane = DeflatePlane(a);
  }
}

std::unique_ptr<TBitmap> TPNGReader::GetBitmap() const {
  // Every call decodes the whole image again from SourceData.
  if (!usable_ || SkipImageData) return nullptr;
  std::string inflated;
  const std::string* data = &SourceData;
  if (!sourceInflated_) {
    const size_t expected = ExpectedInflatedSize();
    DecompressBuffer(SourceData.data(), SourceData.size(), inflated, expected, expected);
    data = &inflated;
  }
  std::string image, alpha;
  DecodePlanes(*data, image, alpha);

  const uint32_t depth = SourceBitDepth;
  // keyed means a tRNS of the size grey or RGB needs, which marks one colour fully transparent.
  const bool keyed = (ColorType == 0 && trnsLength_ >= 2) || (ColorType == 2 && trnsLength_ >= 6);
  const bool hasAlpha = ColorType == 4 || ColorType == 6 || keyed || (ColorType == 3 && trnsLength_ > 0);
  auto bmp = std::make_unique<TBitmap>(int(Width), int(Height),
                                       hasAlpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
  if (bmp->Empty()) return nullptr;
  const size_t px = hasAlpha ? 4 : 3;
  const size_t imageRow = ImageRowBytes(), alphaRow = AlphaRowBytes();
  const uint8_t* trns = reinterpret_cast<const uint8_t*>(TransparencyBytes.data());
  auto key16 = [&](int i) { return uint32_t(trns[2 * i]) << 8 | trns[2 * i + 1]; };
  // to8 maps samples to 8 bits. 16-bit samples keep their high byte, and sub-byte values are
  // stretched to 0..255, so a 4-bit 7 becomes 7 * 255 / 15 = 119.
  const uint32_t maxSample = depth == 16 ? 65535 : (1u << depth) - 1;
  auto to8 = [&](uint32_t v) -> uint8_t {
    return depth == 16 ? uint8_t(v >> 8) : depth == 8 ? uint8_t(v) : uint8_t(v * 255 / maxSample);
  };
  const uint8_t* pal = reinterpret_cast<const uint8_t*>(PaletteBytes.data());

  for (uint32_t y = 0; y < Height; ++y) {
    const uint8_t* row = reinterpret_cast<const uint8_t*>(image.data()) + size_t(y) * imageRow;
    const uint8_t* arow = reinterpret_cast<const uint8_t*>(alpha.data()) + size_t(y) * alphaRow;
    uint8_t* dst = bmp->ScanLine(int(y));
    for (uint32_t x = 0; x < Width; ++x, dst += px) {
      uint8_t r, g, b, a = 255;
      switch (ColorType) {
        case 0:
        case 4: {
          uint32_t v = Sample(row, x, depth);
          r = g = b = to8(v);
          if (ColorType == 4) a = to8(Sample(arow, x, depth));
          else if (keyed && v == (key16(0) & maxSample)) a = 0;
          break;
        }
        case 3: {
          uint32_t i = Sample(row, x, depth);
          // Indices beyond the palette show black.
          if (int64_t(i) < PaletteEntryCount) {
            r = pal[3 * i];
            g = pal[3 * i + 1];
            b = pal[3 * i + 2];
          } else {
            r = g = b = 0;
          }
          // After padding, trns covers 256 entries, so any index up to 8 bits can be looked up.
          if (trnsLength_ > 0) a = trns[i];
          break;
        }
        default: {  // 2 and 6
          uint32_t rv = Sample(row, 3 * size_t(x), depth), gv = Sample(row, 3 * size_t(x) + 1, depth),
                   bv = Sample(row, 3 * size_t(x) + 2, depth);
          r = to8(rv);
          g = to8(gv);
          b = to8(bv);
          if (ColorType == 6) a = to8(Sample(arow, x, depth));
          else if (keyed && rv == key16(0) && gv == key16(1) && bv == key16(2)) a = 0;
          break;
        }
      }
      // Pixels are stored blue first, the order BuildImageData swaps back when writing.
      dst[0] = b;
      dst[1] = g;
      dst[2] = r;
      if (hasAlpha) dst[3] = a;
    }
  }
  return bmp;
}
