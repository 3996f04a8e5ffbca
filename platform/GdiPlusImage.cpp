// SPDX-License-Identifier: Apache-2.0
// The drawing library's images: reading BMP, PNG, JPEG and TIFF, drawing
// through three points with colour keys, bitmaps, frames and the encoders.
#include <cstddef>
#include <cstdio>
#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/Bitmap.h"
#include "platform/GdiPlusInternal.h"
#include "platform/ImageBytesStream.h"
#include "platform/JpegCodec.h"

// The class ids of the four encoders. GdipSaveImageToStream compares *encoder against them with
// GpGUID's memberwise ==, and Encoders lists the same ids, so the ids that callers find by
// enumerating are the ones a save accepts.
const GpGUID kBmpEncoderClsid{0x557cf400, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GpGUID kJpegEncoderClsid{0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GpGUID kTiffEncoderClsid{0x557cf405, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GpGUID kPngEncoderClsid{0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
// The only frame dimension there is. GdipImageGetFrameDimensionsList reports it, and frame
// counting and frame selection refuse any other id with InvalidParameter.
const GpGUID FrameDimensionPage{0x7462dc86, 0x6180, 0x4c7e, {0x8e, 0x3f, 0xee, 0x73, 0x33, 0xa7, 0xa4, 0x83}};
// The three encoder parameter ids that GdipSaveImageToStream understands; a parameter list holding
// any other id makes the whole save fail before anything is encoded.
const GpGUID EncoderCompression{0xe09d739d, 0xccd4, 0x44ee, {0x8e, 0xba, 0x3f, 0xbf, 0x8b, 0xe4, 0xfc, 0x58}};
const GpGUID EncoderColorDepth{0x66087055, 0xad66, 0x4c7c, {0x9a, 0x18, 0x38, 0xa2, 0x31, 0x0b, 0x83, 0x37}};
const GpGUID EncoderQuality{0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};

namespace {

// Images larger than this many pixels are refused.
constexpr int64_t kMaxPixels = int64_t(1) << 28;
// A load reads at most this much (1 GiB) of what remains of the stream; a longer remainder gives
// InvalidParameter before a byte is read.
constexpr size_t kMaxStreamBytes = size_t(1) << 30;
// A TIFF's directories after this many decoded frames are not read; the frames already made are
// kept.
constexpr uint32_t kMaxFrames = 1000;

// The PNG codec the engine installs. Every thread of a page run that starts
// the library installs it again (the same functions), so its two halves are
// atomics and a thread reading them never races with one writing them.
std::atomic<decltype(TGdipPNGCodec::Decode)> gPNGDecode{nullptr};
// SetGdipPNGCodec stores with release and the readers load with acquire, so a thread that sees a
// function pointer also sees whatever its installer wrote before it.
std::atomic<decltype(TGdipPNGCodec::Encode)> gPNGEncode{nullptr};

// Both sides must be positive and at most kGdipMaxImageSide, and the area at most kMaxPixels
// (2^28). 16384 x 16384 is exactly 2^28 and passes; 32767 x 32767 passes the side test but, at
// about 1.07e9 pixels, fails on area. The product is taken in int64_t, so it cannot overflow.
bool SizeOk(int64_t w, int64_t h) { return w > 0 && h > 0 && w <= kGdipMaxImageSide && h <= kGdipMaxImageSide && w * h <= kMaxPixels; }

// A premultiplied ARGB32 cairo image surface that the caller owns, or nullptr. On failure cairo
// returns an error surface, not null, so the status is checked and that surface destroyed.
cairo_surface_t* NewSurface(int w, int h) {
  if (!SizeOk(w, h)) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

// Scales each colour channel by a/255 with rounding. For a=128 and r=255: (32640+127)/255 = 128.
// The product c*a is at most 65025, so it fits in int.
uint32_t Premultiply(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  auto m = [a](uint8_t c) { return uint32_t((c * a + 127) / 255); };
  return (uint32_t(a) << 24) | (m(r) << 16) | (m(g) << 8) | m(b);
}

// Straight ARGB of one premultiplied pixel.
uint32_t Unpremultiply(uint32_t p) {
  // Fully transparent pixels lose their colour (0), and opaque ones pass unchanged. Otherwise each
  // channel is rounded c*255/a, clamped to 255. For 0x80400000: (64*255+64)/128 = 128, giving
  // 0x80800000.
  const uint32_t a = p >> 24;
  if (a == 0) return 0;
  if (a == 255) return p;
  auto u = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return (a << 24) | (u((p >> 16) & 0xFF) << 16) | (u((p >> 8) & 0xFF) << 8) | u(p & 0xFF);
}

// Fills a new surface from rows of straight BGRA.
cairo_surface_t* SurfaceFromBGRA(const uint8_t* bgra, int w, int h, size_t stride) {
  // The stride lets callers pass padded rows. Writing straight into cairo's pixel data has to sit
  // between cairo_surface_flush and cairo_surface_mark_dirty, or cairo may keep stale cached
  // contents.
  cairo_surface_t* s = NewSurface(w, h);
  if (!s) return nullptr;
  cairo_surface_flush(s);
  uint8_t* data = cairo_image_surface_get_data(s);
  const int ds = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = bgra + size_t(y) * stride;
    uint32_t* d = reinterpret_cast<uint32_t*>(data + size_t(y) * ds);
    // Source bytes run B, G, R, A, hence the reversed argument order.
    for (int x = 0; x < w; ++x, src += 4) d[x] = Premultiply(src[3], src[2], src[1], src[0]);
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// Every pixel comes out opaque; the fourth byte of a 32-bit bitmap is ignored. 24-bit and 32-bit
// rows are read directly as B, G, R. Other formats go through GetPixel's 0x00BBGGRR, whose red and
// blue bytes are swapped: 0x00112233 becomes 0xFF332211.
cairo_surface_t* SurfaceFromBitmap(const TBitmap& b) {
  cairo_surface_t* s = NewSurface(b.Width(), b.Height());
  if (!s) return nullptr;
  cairo_surface_flush(s);
  uint8_t* data = cairo_image_surface_get_data(s);
  const int ds = cairo_image_surface_get_stride(s);
  for (int y = 0; y < b.Height(); ++y) {
    uint32_t* d = reinterpret_cast<uint32_t*>(data + size_t(y) * ds);
    const uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x) {
      if (b.PixelFormat() == TPixelFormat::pf24bit || b.PixelFormat() == TPixelFormat::pf32bit) {
        const uint8_t* p = row + x * (b.PixelFormat() == TPixelFormat::pf24bit ? 3 : 4);
        d[x] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
      } else {
        const uint32_t c = b.GetPixel(x, y);  // 0x00BBGGRR
        d[x] = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
      }
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// Straight BGRA rows (stride 4 x width) of a surface; hasAlpha tells whether
// any pixel is not opaque.
std::vector<uint8_t> BGRAOf(cairo_surface_t* s, bool& hasAlpha) {
  // The flush makes pending cairo drawing visible in the data read here. The output rows are
  // packed (w x 4 bytes) and in straight alpha, so every fully transparent pixel becomes 0,0,0,0.
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int ss = cairo_image_surface_get_stride(s);
  const uint8_t* data = cairo_image_surface_get_data(s);
  std::vector<uint8_t> out(size_t(w) * h * 4);
  hasAlpha = false;
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = reinterpret_cast<const uint32_t*>(data + size_t(y) * ss);
    uint8_t* d = out.data() + size_t(y) * w * 4;
    for (int x = 0; x < w; ++x, d += 4) {
      const uint32_t p = Unpremultiply(src[x]);
      d[0] = p & 0xFF;
      d[1] = (p >> 8) & 0xFF;
      d[2] = (p >> 16) & 0xFF;
      d[3] = static_cast<uint8_t>(p >> 24);
      if (d[3] != 255) hasAlpha = true;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// JPEG.

// Decoded by the shared JPEG reader; CMYK data with an Adobe marker holds
// the complements of its inks.
cairo_surface_t* SurfaceFromJpeg(const std::string& bytes) {
  // A 32-bit result is taken to hold C, M, Y, K in bytes 0..3 and is turned into opaque B, G, R as
  // (255-v)*(255-k)/255. With C=0, M=255, Y=255, K=0 (not inverted) this gives B=0, G=0, R=255:
  // red. Any other pixel format goes to SurfaceFromBitmap as it is.
  TBitmap bitmap;
  std::string error;
  TJpegHeader header;
  if (!DecodeJpeg(bytes.data(), bytes.size(), TJpegDecodeOptions(), bitmap, error, &header)) return nullptr;
  if (bitmap.PixelFormat() == TPixelFormat::pf32bit) {
    const bool inverted = header.AdobeMarker;
    for (int y = 0; y < bitmap.Height(); ++y) {
      uint8_t* p = bitmap.ScanLine(y);
      for (int x = 0; x < bitmap.Width(); ++x, p += 4) {
        int c = p[0], m = p[1], yv = p[2], k = p[3];
        if (inverted) { c = 255 - c; m = 255 - m; yv = 255 - yv; k = 255 - k; }
        auto ch = [k](int v) { return uint8_t((255 - v) * (255 - k) / 255); };
        p[0] = ch(yv);
        p[1] = ch(m);
        p[2] = ch(c);
        p[3] = 255;
      }
    }
  }
  return SurfaceFromBitmap(bitmap);
}

// JPEG has no alpha. Translucent pixels keep their unpremultiplied colour and fully transparent
// ones become black. quality goes to the encoder options unchecked.
bool EncodeSurfaceJpeg(cairo_surface_t* s, int quality, std::string& out) {
  bool hasAlpha;
  const std::vector<uint8_t> bgra = BGRAOf(s, hasAlpha);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  TBitmap bitmap(w, h, TPixelFormat::pf24bit);
  if (bitmap.Empty()) return false;
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = bgra.data() + size_t(y) * w * 4;
    uint8_t* d = bitmap.ScanLine(y);
    for (int x = 0; x < w; ++x, d += 3, src += 4) {
      d[0] = src[0];
      d[1] = src[1];
      d[2] = src[2];
    }
  }
  TJpegEncodeOptions options;
  options.Quality = quality;
  std::string error;
  return EncodeJpeg(bitmap, options, out, error);
}

// ---------------------------------------------------------------------------
// TIFF in memory.

struct TTiffMemory {
  // data is the whole TIFF file, read or being written; pos is libtiff's current offset into it,
  // moved by reads, writes and seeks.
  std::string data;
  uint64_t pos = 0;
};

// Returns fewer bytes near the end and 0 at or past the end or for a non-positive size; libtiff
// treats a short read as the end of data.
tsize_t TiffRead(thandle_t h, tdata_t buf, tsize_t size) {
  auto* m = static_cast<TTiffMemory*>(h);
  if (m->pos >= m->data.size() || size <= 0) return 0;
  const size_t n = std::min<size_t>(size_t(size), m->data.size() - m->pos);
  std::memcpy(buf, m->data.data() + m->pos, n);
  m->pos += n;
  return tsize_t(n);
}

tsize_t TiffWrite(thandle_t h, tdata_t buf, tsize_t size) {
  auto* m = static_cast<TTiffMemory*>(h);
  if (size <= 0) return 0;
  // A write past the end grows the string. After a seek beyond the end, the gap is filled with
  // zero bytes by resize.
  if (m->pos + size_t(size) > m->data.size()) m->data.resize(m->pos + size_t(size));
  std::memcpy(m->data.data() + m->pos, buf, size_t(size));
  m->pos += size_t(size);
  return size;
}

// Any whence other than SEEK_CUR and SEEK_END counts from 0, as SEEK_SET does. A target beyond
// 2^40 returns -1 and leaves the position alone. Positions past the end are allowed, and reads
// there give 0.
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<TTiffMemory*>(h);
  uint64_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->data.size() : 0;
  const uint64_t target = base + off;
  if (target > (uint64_t(1) << 40)) return toff_t(-1);
  m->pos = target;
  return m->pos;
}

// Nothing to close, because the memory belongs to the caller's TTiffMemory. The map callback
// returns 0, so libtiff reads through TiffRead instead of a mapping.
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TTiffMemory*>(h)->data.size(); }
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

// Discards libtiff's messages. OpenTiff installs it process-wide before every open, and failures
// are judged from return values alone.
void TiffQuiet(const char*, const char*, va_list) {}

// m must stay alive until TIFFClose, since every callback reaches it through the handle. The "m"
// in the read mode also tells libtiff not to try mapping.
TIFF* OpenTiff(TTiffMemory& m, const char* mode) {
  TIFFSetErrorHandler(TiffQuiet);
  TIFFSetWarningHandler(TiffQuiet);
  return TIFFClientOpen("memory", mode, &m, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                        TiffMap, TiffUnmap);
}

// Appends one caller-owned surface per directory. Decoding stops at the first frame that is too
// large, would push the running total past kMaxPixels, fails to read, or gets no surface, and
// earlier frames stay. For example, two 16384 x 16384 pages keep only the first, because it
// already uses the whole 2^28. The result is true when at least one frame was made.
bool DecodeTiff(const std::string& bytes, std::vector<cairo_surface_t*>& frames) {
  TTiffMemory m{bytes, 0};
  TIFF* tif = OpenTiff(m, "rm");
  if (!tif) return false;
  int64_t total = 0;  // pixels of all frames together stay under the cap
  do {
    uint32_t w = 0, h = 0;
    // When a tag is missing, w or h stays 0, and SizeOk ends the loop.
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    if (!SizeOk(w, h) || total + int64_t(w) * h > kMaxPixels) break;
    total += int64_t(w) * h;
    std::vector<uint32_t> raster(size_t(w) * h);
    // ORIENTATION_TOPLEFT puts the top row first, as cairo stores rows; each raster word is
    // unpacked with the TIFFGet macros below.
    if (!TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) break;
    cairo_surface_t* s = NewSurface(int(w), int(h));
    if (!s) break;
    cairo_surface_flush(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    const int ds = cairo_image_surface_get_stride(s);
    for (uint32_t y = 0; y < h; ++y) {
      uint32_t* d = reinterpret_cast<uint32_t*>(data + size_t(y) * ds);
      const uint32_t* src = raster.data() + size_t(y) * w;
      for (uint32_t x = 0; x < w; ++x) {
        const uint32_t p = src[x];
        d[x] = Premultiply(uint8_t(TIFFGetA(p)), uint8_t(TIFFGetR(p)), uint8_t(TIFFGetG(p)),
                           uint8_t(TIFFGetB(p)));
      }
    }
    cairo_surface_mark_dirty(s);
    frames.push_back(s);
  } while (frames.size() < kMaxFrames && TIFFReadDirectory(tif));
  TIFFClose(tif);
  return !frames.empty();
}

// A resolution that came through a BMP header's whole pixels per metre: the
// whole dots per inch it stood for when it lies within that rounding.
float TiffResolution(float dpi) {
  // 96 dpi is saved in a BMP as lround(96/0.0254) = 3780 pixels per metre and read back as 3780 x
  // 0.0254 = 96.012. The difference 0.012 lies under the tolerance of 0.0128, which is just over
  // half a pixel per metre (0.0127 dpi), so 96 is written.
  const float whole = std::round(dpi);
  return std::fabs(dpi - whole) < 0.0128f ? whole : dpi;
}

// Black and white with CCITT group 4 when g4, else RGB(A) with LZW; the
// resolution in dots per inch.
bool EncodeTiff(cairo_surface_t* s, bool g4, float dpiX, float dpiY, std::string& out) {
  bool hasAlpha;
  const std::vector<uint8_t> bgra = BGRAOf(s, hasAlpha);
  const uint32_t w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  TTiffMemory m;
  TIFF* tif = OpenTiff(m, "w");
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
  if (dpiX > 0 && dpiY > 0) {
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, double(TiffResolution(dpiX)));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, double(TiffResolution(dpiY)));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
  }
  bool ok = true;
  if (g4) {
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    std::vector<uint8_t> row((w + 7) / 8);
    for (uint32_t y = 0; y < h && ok; ++y) {
      std::fill(row.begin(), row.end(), 0);
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t* p = bgra.data() + (size_t(y) * w + x) * 4;
        // Transparent pixels count as white paper.
        const int grey = p[3] == 0 ? 255 : (p[2] * 77 + p[1] * 150 + p[0] * 29) >> 8;
        if (grey < 128) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
      }
      // TIFFWriteScanline returns -1 on error; the first failing row stops the loop.
      ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
    }
  } else {
    // An alpha sample is written only when some pixel is not opaque. It is marked unassociated
    // because BGRAOf gives straight alpha.
    const int spp = hasAlpha ? 4 : 3;
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    if (hasAlpha) {
      const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    std::vector<uint8_t> row(size_t(w) * spp);
    for (uint32_t y = 0; y < h && ok; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t* p = bgra.data() + (size_t(y) * w + x) * 4;
        uint8_t* d = row.data() + size_t(x) * spp;
        d[0] = p[2];
        d[1] = p[1];
        d[2] = p[0];
        if (hasAlpha) d[3] = p[3];
      }
      ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
    }
  }
  // TIFFClose writes the directory into m.data, so the bytes are complete only after it.
  TIFFClose(tif);
  if (ok) out.append(m.data);
  return ok;
}

// ---------------------------------------------------------------------------

GpStatus Decode(const std::string& bytes, GpImage** image) {
  // The format is chosen by the leading bytes: "BM", the eight-byte PNG signature, 0xFF 0xD8, or
  // either TIFF byte order; anything else gives UnknownImageFormat. The image is handed to *image
  // only after a frame was decoded, and on every failure path the unique_ptr deletes it.
  auto img = std::make_unique<GpImage>();
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  if (n >= 2 && b[0] == 'B' && b[1] == 'M') {
    TBitmap bmp;
    if (!bmp.LoadFromString(bytes)) return UnknownImageFormat;
    cairo_surface_t* s = SurfaceFromBitmap(bmp);
    if (!s) return OutOfMemory;
    img->frames.push_back(s);
    // The BMP depth becomes the reported pixel format. The PNG and TIFF branches leave pixelFormat
    // as GpImage starts it.
    img->pixelFormat = bmp.PixelFormat() == TPixelFormat::pf1bit   ? PixelFormat1bppIndexed
                       : bmp.PixelFormat() == TPixelFormat::pf8bit ? PixelFormat8bppIndexed
                       : bmp.PixelFormat() == TPixelFormat::pf24bit ? PixelFormat24bppRGB
                                                                    : PixelFormat32bppRGB;
    // Pixels per metre times 0.0254 metres per inch: 3780 gives 96.012 dpi, which TiffResolution
    // rounds back to 96 when saving as TIFF.
    if (bmp.XPelsPerMeter > 0) img->dpiX = float(bmp.XPelsPerMeter * 0.0254);
    if (bmp.YPelsPerMeter > 0) img->dpiY = float(bmp.YPelsPerMeter * 0.0254);
  } else if (n >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) {
    const auto decodePNG = gPNGDecode.load(std::memory_order_acquire);
    // Fewer than 24 bytes cannot hold the width and height, which this branch reads at offsets 16
    // and 20 (big-endian) before decoding.
    if (!decodePNG || n < 24) return UnknownImageFormat;
    // A size that no surface can take is refused before anything is inflated.
    auto be32 = [b](size_t at) {
      return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
    };
    if (!SizeOk(be32(16), be32(20))) return UnknownImageFormat;
    std::vector<uint8_t> bgra;
    int w = 0, h = 0;
    // The decoder's own answer is checked again, and a pixel buffer shorter than w x h x 4 bytes
    // is refused, so SurfaceFromBGRA never reads past it.
    if (!decodePNG(bytes, bgra, w, h) || !SizeOk(w, h) || bgra.size() < size_t(w) * h * 4)
      return UnknownImageFormat;
    cairo_surface_t* s = SurfaceFromBGRA(bgra.data(), w, h, size_t(w) * 4);
    if (!s) return OutOfMemory;
    img->frames.push_back(s);
  } else if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8) {
    cairo_surface_t* s = SurfaceFromJpeg(bytes);
    if (!s) return UnknownImageFormat;
    img->frames.push_back(s);
    img->pixelFormat = PixelFormat24bppRGB;
  } else if (n >= 4 && (std::memcmp(b, "II*\0", 4) == 0 || std::memcmp(b, "MM\0*", 4) == 0)) {
    if (!DecodeTiff(bytes, img->frames)) return UnknownImageFormat;
  } else {
    return UnknownImageFormat;
  }
  *image = img.release();
  return Ok;
}

// Recording: the source block of the picture (keyed pixels transparent) and
// the matrix that places its pixels.
GpStatus RecordImage(GpGraphics* g, GpImage* image, const GpPointF* pts, double sx, double sy, double sw, double sh,
                     const GpImageAttributes* attributes) {
  // Copies the source block, widened to whole pixels and clamped to the image, applying colour
  // keys and alpha to each pixel. It then hands the recorder those premultiplied pixels with a
  // matrix that places the block's top-left pixel in device space.
  cairo_surface_t* src = image->Surface();
  cairo_surface_flush(src);
  const int iw = image->Width(), ih = image->Height();
  const int x0 = std::clamp(int(std::floor(sx)), 0, iw), y0 = std::clamp(int(std::floor(sy)), 0, ih);
  const int x1 = std::clamp(int(std::ceil(sx + sw)), 0, iw), y1 = std::clamp(int(std::ceil(sy + sh)), 0, ih);
  // A source rectangle lying wholly outside the image records nothing and still returns Ok.
  if (x1 <= x0 || y1 <= y0) return Ok;
  const int w = x1 - x0, h = y1 - y0;
  const uint8_t* data = cairo_image_surface_get_data(src);
  const int stride = cairo_image_surface_get_stride(src);
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y) {
    const uint32_t* s = reinterpret_cast<const uint32_t*>(data + size_t(y + y0) * stride) + x0;
    uint32_t* d = reinterpret_cast<uint32_t*>(pixels.data() + size_t(y) * size_t(w) * 4);
    for (int x = 0; x < w; ++x) {
      uint32_t p = s[x];
      if (attributes && attributes->keys) {
        const uint32_t u = Unpremultiply(p), lo = attributes->low, hi = attributes->high;
        auto between = [&](int shift) {
          const uint32_t v = (u >> shift) & 0xFF;
          return v >= ((lo >> shift) & 0xFF) && v <= ((hi >> shift) & 0xFF);
        };
        // The key test compares unpremultiplied colour with alpha ignored, and a keyed pixel
        // becomes fully transparent.
        if (between(16) && between(8) && between(0)) p = 0;
      }
      // All four premultiplied channels are scaled together, so colour never exceeds alpha.
      // 0xFF804020 at 0.5 gives 0x80402010 (lround(127.5) = 128).
      if (attributes && attributes->alpha < 1) {
        const double f = attributes->alpha;
        uint32_t scaled = 0;
        for (int shift = 0; shift < 32; shift += 8)
          scaled |= uint32_t(std::lround(((p >> shift) & 0xFF) * f)) << shift;
        p = scaled;
      }
      d[x] = p;
    }
  }
  // a and b are the device step per source pixel along x, c and d per source pixel along y. For
  // points (10,20), (110,20), (10,70) with sw=200 and sh=100: a=0.5, b=0, c=0, d=0.5.
  const double a = (pts[1].X - pts[0].X) / sw, b = (pts[1].Y - pts[0].Y) / sw;
  const double c = (pts[2].X - pts[0].X) / sh, d = (pts[2].Y - pts[0].Y) / sh;
  // The translation moves pts[0] by the block's offset from (sx, sy). With sx=0.5, x0 is 0, so the
  // block starts half a source pixel (0.25 device pixels in the example) left of pts[0].
  const double matrix[6] = {a, b, c, d, pts[0].X + a * (x0 - sx) + c * (y0 - sy),
                            pts[0].Y + b * (x0 - sx) + d * (y0 - sy)};
  g->recorder->DrawImage(pixels.data(), w, h, w * 4, matrix, g->RecordingClip());
  return Ok;
}

// The shared body of every image-drawing call. It maps the source rectangle (sx, sy, sw, sh), in
// image pixels, onto the parallelogram whose upper-left, upper-right and lower-left corners are
// pts[0], pts[1] and pts[2].
GpStatus DrawCore(GpGraphics* g, GpImage* image, const GpPointF* pts, double sx, double sy,
                  double sw, double sh, const GpImageAttributes* attributes) {
  if (!g || !image || !pts || !image->Surface()) return InvalidParameter;
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(pts[i].X) || !std::isfinite(pts[i].Y)) return InvalidParameter;
  // Written as !(x > 0) so that a NaN size is refused along with zero and negative ones.
  if (!(sw > 0) || !(sh > 0)) return InvalidParameter;
  const double a = (pts[1].X - pts[0].X) / sw, b = (pts[1].Y - pts[0].Y) / sw;
  const double c = (pts[2].X - pts[0].X) / sh, d = (pts[2].Y - pts[0].Y) / sh;
  // A zero determinant means the corners are collinear, so the picture would cover no area.
  if (std::fabs(a * d - b * c) < 1e-12) return Ok;  // a line at most: nothing to see
  // A recording graphics takes the record path before any cairo context is begun.
  if (g->recorder) return RecordImage(g, image, pts, sx, sy, sw, sh, attributes);
  cairo_t* cr = g->Begin();
  if (!cr) return GenericError;
  cairo_surface_t* src = image->Surface();
  cairo_surface_t* keyed = nullptr;
  if (attributes && attributes->keys) {
    // Keyed pixels become transparent in a copy.
    const int w = image->Width(), h = image->Height();
    // The copy covers the whole image, not just the source block, because cairo samples it through
    // the full transform.
    keyed = NewSurface(w, h);
    if (!keyed) return OutOfMemory;
    cairo_surface_flush(src);
    cairo_surface_flush(keyed);
    const uint8_t* sd = cairo_image_surface_get_data(src);
    uint8_t* kd = cairo_image_surface_get_data(keyed);
    const int ss = cairo_image_surface_get_stride(src), ks = cairo_image_surface_get_stride(keyed);
    const uint32_t lo = attributes->low, hi = attributes->high;
    auto between = [&](uint32_t p, int shift) {
      const uint32_t v = (p >> shift) & 0xFF;
      return v >= ((lo >> shift) & 0xFF) && v <= ((hi >> shift) & 0xFF);
    };
    for (int y = 0; y < h; ++y) {
      const uint32_t* s = reinterpret_cast<const uint32_t*>(sd + size_t(y) * ss);
      uint32_t* k = reinterpret_cast<uint32_t*>(kd + size_t(y) * ks);
      for (int x = 0; x < w; ++x) {
        const uint32_t p = Unpremultiply(s[x]);
        k[x] = (between(p, 16) && between(p, 8) && between(p, 0)) ? 0 : s[x];
      }
    }
    cairo_surface_mark_dirty(keyed);
    src = keyed;
  }
  // Constructed with the attributes' alpha, or 1 without attributes, before any drawing on cr.
  TGdipLayeredDraw layered(*g, cr, nullptr, attributes ? attributes->alpha : 1.0);
  cairo_save(cr);
  cairo_matrix_t m;
  // Maps image pixel (u, v) to device (a*u + c*v + e, b*u + d*v + f), with e and f chosen so that
  // (sx, sy) lands on pts[0]. In the example above, with sx=sy=0, e is 10 and f is 20.
  cairo_matrix_init(&m, a, b, c, d, pts[0].X - a * sx - c * sy, pts[0].Y - b * sx - d * sy);
  cairo_transform(cr, &m);
  cairo_new_path(cr);
  cairo_rectangle(cr, sx, sy, sw, sh);
  // Clipping to the source rectangle limits the output to that block, even though the pad extend
  // would otherwise paint beyond the image.
  cairo_clip(cr);
  cairo_set_source_surface(cr, src, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), GdipFilterFor(g->interpolation));
  // Padding keeps sampled edges from fading on pixels; a document surface
  // places the picture itself (and would write a padded copy instead).
  const bool pixels = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
  cairo_pattern_set_extend(cairo_get_source(cr), pixels ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
  // An alpha below 1 comes from a colour matrix that GdipSetImageAttributesColorMatrix accepted.
  if (attributes && attributes->alpha < 1) cairo_paint_with_alpha(cr, attributes->alpha);
  else cairo_paint(cr);
  cairo_restore(cr);
  // While the source is set, cairo holds its own reference to the keyed copy, and cairo_restore
  // has dropped that source, so the copy can be destroyed here.
  if (keyed) cairo_surface_destroy(keyed);
  return Ok;
}

// A static table, so the strings and records last as long as the process. The fields fill in
// order: class id, an empty format id, name, no DLL name, description, extensions, MIME type,
// flags 1 and version 1. count is always 4.
const ImageCodecInfo* Encoders(uint32_t& count) {
  static const ImageCodecInfo list[] = {
      {kBmpEncoderClsid, {}, u"Built-in BMP Codec", nullptr, u"BMP", u"*.BMP;*.DIB;*.RLE", u"image/bmp", 1, 1},
      {kJpegEncoderClsid, {}, u"Built-in JPEG Codec", nullptr, u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg", 1, 1},
      {kTiffEncoderClsid, {}, u"Built-in TIFF Codec", nullptr, u"TIFF", u"*.TIF;*.TIFF", u"image/tiff", 1, 1},
      {kPngEncoderClsid, {}, u"Built-in PNG Codec", nullptr, u"PNG", u"*.PNG", u"image/png", 1, 1},
  };
  count = uint32_t(std::size(list));
  return list;
}

}  // namespace

// The two halves are stored one after the other. The release stores pair with the acquire loads in
// Decode and GdipSaveImageToStream.
void SetGdipPNGCodec(const TGdipPNGCodec& codec) {
  gPNGDecode.store(codec.Decode, std::memory_order_release);
  gPNGEncode.store(codec.Encode, std::memory_order_release);
}

// Reads everything from the current position to the end and decodes it, returning Decode's status.
// A negative position, a size below the position, or a remainder over kMaxStreamBytes gives
// InvalidParameter before anything is read.
GpStatus GdipLoadImageFromStream(TImageBytesStreamAdapter* stream, GpImage** image) {
  if (!stream || !image) return InvalidParameter;
  if (!GdipIsStarted()) return GdiplusNotInitialized;
  const int64_t pos = stream->Position(), size = stream->Size();
  if (pos < 0 || size < pos || uint64_t(size - pos) > kMaxStreamBytes) return InvalidParameter;
  std::string bytes;
  stream->ReadString(bytes, size_t(size - pos));
  return Decode(bytes, image);
}

GpStatus GdipLoadImageFromStreamICM(TImageBytesStreamAdapter* stream, GpImage** image) {
  // Colour profiles in the image files are not applied.
  return GdipLoadImageFromStream(stream, image);
}

GpStatus GdipSaveImageToStream(GpImage* image, TImageBytesStreamAdapter* stream,
                               const CLSID* encoder, const EncoderParameters* params) {
  if (!image || !stream || !encoder || !image->Surface()) return InvalidParameter;
  if (!GdipIsStarted()) return GdiplusNotInitialized;
  // The defaults when no parameter sets them: compression -1 (none asked for), colour depth 0,
  // JPEG quality 75.
  int32_t compression = -1, depth = 0, quality = 75;
  if (params) {
    for (uint32_t i = 0; i < params->Count && params->Parameter; ++i) {
      const EncoderParameter& p = params->Parameter[i];
      // Each parameter must carry at least one LONG value, and only the first value is read.
      if (p.NumberOfValues < 1 || p.Type != EncoderParameterValueTypeLong || !p.Value)
        return InvalidParameter;
      const int32_t v = *static_cast<const int32_t*>(p.Value);
      if (p.Guid == EncoderCompression) compression = v;
      else if (p.Guid == EncoderColorDepth) depth = v;
      else if (p.Guid == EncoderQuality) quality = v;
      else return InvalidParameter;
    }
  }
  std::string out;
  cairo_surface_t* s = image->Surface();
  bool ok = false;
  // The BMP is 32-bit with alpha when some pixel is not opaque, else 24-bit; the bytes are copied
  // in the same B, G, R(, A) order.
  if (*encoder == kBmpEncoderClsid) {
    bool hasAlpha;
    const std::vector<uint8_t> bgra = BGRAOf(s, hasAlpha);
    const int w = image->Width(), h = image->Height();
    TBitmap bmp(w, h, hasAlpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
    for (int y = 0; y < h; ++y) {
      uint8_t* d = bmp.ScanLine(y);
      const uint8_t* p = bgra.data() + size_t(y) * w * 4;
      for (int x = 0; x < w; ++x, p += 4) {
        if (hasAlpha) {
          std::memcpy(d + x * 4, p, 4);
        } else {
          std::memcpy(d + x * 3, p, 3);
        }
      }
    }
    // dpi is turned back into pixels per metre: 96 / 0.0254 = 3779.53, rounded to 3780.
    bmp.XPelsPerMeter = int32_t(std::lround(image->dpiX / 0.0254));
    bmp.YPelsPerMeter = int32_t(std::lround(image->dpiY / 0.0254));
    ok = bmp.SaveToString(out);
  } else if (*encoder == kPngEncoderClsid) {
    const auto encodePNG = gPNGEncode.load(std::memory_order_acquire);
    // With no PNG writer installed, a PNG save gives NotImplemented.
    if (!encodePNG) return NotImplemented;
    bool hasAlpha;
    const std::vector<uint8_t> bgra = BGRAOf(s, hasAlpha);
    ok = encodePNG(bgra.data(), image->Width(), image->Height(), hasAlpha, out);
  } else if (*encoder == kJpegEncoderClsid) {
    ok = EncodeSurfaceJpeg(s, quality, out);
  } else if (*encoder == kTiffEncoderClsid) {
    // G4 is written only for the CCITT4 compression value; every other value, LZW and None
    // included, gives LZW RGB(A). The colour depth is checked only for G4, where 0 (unset) and 1
    // are allowed.
    const bool g4 = compression == EncoderValueCompressionCCITT4;
    if (g4 && depth != 0 && depth != 1) return InvalidParameter;
    ok = EncodeTiff(s, g4, image->dpiX, image->dpiY, out);
  } else {
    // An encoder id that is not in the table gives FileNotFound.
    return FileNotFound;
  }
  if (!ok) return GenericError;
  // An encoder that fails gives GenericError; a stream that refuses the bytes gives Win32Error.
  return stream->WriteString(out) ? Ok : Win32Error;
}

GpStatus GdipLoadImageFromFile(const char16_t* fileName, GpImage** image) {
  // Files are not read here: with valid arguments the result is NotImplemented.
  return (fileName && image) ? NotImplemented : InvalidParameter;
}

GpStatus GdipSaveImageToFile(GpImage* image, const char16_t* fileName, const CLSID* encoder,
                             const EncoderParameters* params) {
  // Files are not written either: valid arguments give NotImplemented.
  return (image && fileName && encoder) ? NotImplemented : InvalidParameter;
}

GpStatus GdipDisposeImage(GpImage* image) {
  // The image is deleted in every case, even when saving its recording fails; the failed save is
  // reported as Win32Error.
  if (!image) return InvalidParameter;
  // A recording ends here: the metafile goes to its stream.
  const bool written = !image->recording || !image->recordingOut ||
                       image->recording->SaveEMFPlusToStream(*image->recordingOut);
  delete image;
  return written ? Ok : Win32Error;
}

GpStatus GdipDrawImagePoints(GpGraphics* g, GpImage* image, const GpPointF* points,
                             int32_t count) {
  // The whole image is the source rectangle; the remaining checks are left to DrawCore.
  if (!image || count != 3) return InvalidParameter;
  return DrawCore(g, image, points, 0, 0, image->Width(), image->Height(), nullptr);
}

GpStatus GdipDrawImagePointsRect(GpGraphics* g, GpImage* image, const GpPointF* points,
                                 int32_t count, float srcx, float srcy, float srcwidth,
                                 float srcheight, int32_t srcUnit,
                                 const GpImageAttributes* attributes, void* callback,
                                 void* callbackData) {
  if (count != 3) return InvalidParameter;
  // Only pixel source units are handled. The attributes are passed on, and the callback and its
  // data are ignored.
  if (srcUnit != UnitPixel) return NotImplemented;
  return DrawCore(g, image, points, srcx, srcy, srcwidth, srcheight, attributes);
}

GpStatus GdipDrawImageRect(GpGraphics* g, GpImage* image, float x, float y, float width,
                           float height) {
  if (!image) return InvalidParameter;
  // A rectangle is the parallelogram whose corners are (x, y), (x+width, y) and (x, y+height).
  const GpPointF pts[3] = {{x, y}, {x + width, y}, {x, y + height}};
  return DrawCore(g, image, pts, 0, 0, image->Width(), image->Height(), nullptr);
}

GpStatus GdipDrawImageRectI(GpGraphics* g, GpImage* image, int32_t x, int32_t y, int32_t width,
                            int32_t height) {
  return GdipDrawImageRect(g, image, float(x), float(y), float(width), float(height));
}

GpStatus GdipDrawImageI(GpGraphics* g, GpImage* image, int32_t x, int32_t y) {
  if (!image) return InvalidParameter;
  // Draws at the image's own size in pixels, so no scaling happens.
  return GdipDrawImageRect(g, image, float(x), float(y), float(image->Width()),
                           float(image->Height()));
}

GpStatus GdipDrawImagePointRectI(GpGraphics* g, GpImage* image, int32_t x, int32_t y,
                                 int32_t srcx, int32_t srcy, int32_t srcwidth,
                                 int32_t srcheight, int32_t srcUnit) {
  if (srcUnit != UnitPixel) return NotImplemented;
  // The destination has the size of the source block, one device pixel per image pixel.
  const GpPointF pts[3] = {{float(x), float(y)},
                           {float(x + srcwidth), float(y)},
                           {float(x), float(y + srcheight)}};
  return DrawCore(g, image, pts, srcx, srcy, srcwidth, srcheight, nullptr);
}

GpStatus GdipGetImageDimension(GpImage* image, float* width, float* height) {
  if (!image || !width || !height) return InvalidParameter;
  *width = float(image->Width());
  *height = float(image->Height());
  return Ok;
}

GpStatus GdipGetImageWidth(GpImage* image, uint32_t* width) {
  if (!image || !width) return InvalidParameter;
  *width = uint32_t(image->Width());
  return Ok;
}

GpStatus GdipGetImageHeight(GpImage* image, uint32_t* height) {
  if (!image || !height) return InvalidParameter;
  *height = uint32_t(image->Height());
  return Ok;
}

GpStatus GdipGetImageHorizontalResolution(GpImage* image, float* resolution) {
  if (!image || !resolution) return InvalidParameter;
  *resolution = image->dpiX;
  return Ok;
}

GpStatus GdipGetImageVerticalResolution(GpImage* image, float* resolution) {
  if (!image || !resolution) return InvalidParameter;
  *resolution = image->dpiY;
  return Ok;
}

GpStatus GdipGetImagePixelFormat(GpImage* image, int32_t* format) {
  if (!image || !format) return InvalidParameter;
  *format = image->pixelFormat;
  return Ok;
}

GpStatus GdipImageGetFrameDimensionsCount(GpImage* image, uint32_t* count) {
  if (!image || !count) return InvalidParameter;
  *count = 1;
  return Ok;
}

GpStatus GdipImageGetFrameDimensionsList(GpImage* image, GpGUID* ids, uint32_t count) {
  if (!image || !ids || count != 1) return InvalidParameter;
  ids[0] = FrameDimensionPage;
  return Ok;
}

GpStatus GdipImageGetFrameCount(GpImage* image, const GpGUID* dimension, uint32_t* count) {
  if (!image || !dimension || !count || !(*dimension == FrameDimensionPage))
    return InvalidParameter;
  *count = uint32_t(image->frames.size());
  return Ok;
}

GpStatus GdipImageSelectActiveFrame(GpImage* image, const GpGUID* dimension, uint32_t index) {
  if (!image || !dimension || !(*dimension == FrameDimensionPage) ||
      index >= image->frames.size())
    return InvalidParameter;
  // index has been checked to be below the number of frames.
  image->active = index;
  return Ok;
}

GpStatus GdipCreateImageAttributes(GpImageAttributes** attributes) {
  if (!attributes) return InvalidParameter;
  *attributes = new GpImageAttributes;
  return Ok;
}

GpStatus GdipDisposeImageAttributes(GpImageAttributes* attributes) {
  if (!attributes) return InvalidParameter;
  delete attributes;
  return Ok;
}

GpStatus GdipSetImageAttributesColorKeys(GpImageAttributes* attributes, int32_t type,
                                         int32_t enableFlag, uint32_t low, uint32_t high) {
  if (!attributes) return InvalidParameter;
  if (type != ColorAdjustTypeBitmap && type != ColorAdjustTypeDefault) return NotImplemented;
  // A zero enableFlag turns the keys off but still stores the low and high colours.
  attributes->keys = enableFlag != 0;
  attributes->low = low;
  attributes->high = high;
  return Ok;
}

GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, int32_t type, int32_t enableFlag,
                                           const float* colorMatrix, const float*, int32_t) {
  if (!attributes) return InvalidParameter;
  if (type != ColorAdjustTypeBitmap && type != ColorAdjustTypeDefault) return NotImplemented;
  // A disabled matrix restores full opacity.
  if (!enableFlag) {
    attributes->alpha = 1;
    return Ok;
  }
  if (!colorMatrix) return InvalidParameter;
  // Only a matrix that scales alpha and leaves the rest alone is taken.
  for (int i = 0; i < 25; ++i)
    if (i != 18 && colorMatrix[i] != (i % 6 == 0 ? 1.0f : 0.0f)) return NotImplemented;
  // Written as a negated range test so that NaN is refused along with values outside 0..1.
  if (!(colorMatrix[18] >= 0 && colorMatrix[18] <= 1)) return NotImplemented;
  attributes->alpha = colorMatrix[18];
  return Ok;
}

GpStatus GdipGetImageEncodersSize(uint32_t* numEncoders, uint32_t* size) {
  if (!numEncoders || !size) return InvalidParameter;
  if (!GdipIsStarted()) return GdiplusNotInitialized;
  uint32_t count;
  Encoders(count);
  *numEncoders = count;
  *size = count * uint32_t(sizeof(ImageCodecInfo));
  return Ok;
}

GpStatus GdipGetImageEncoders(uint32_t numEncoders, uint32_t size, ImageCodecInfo* encoders) {
  if (!encoders) return InvalidParameter;
  if (!GdipIsStarted()) return GdiplusNotInitialized;
  uint32_t count;
  const ImageCodecInfo* list = Encoders(count);
  // numEncoders must equal the count that GdipGetImageEncodersSize reported, and the buffer must
  // be at least that size.
  if (numEncoders != count || size < count * sizeof(ImageCodecInfo)) return GenericError;
  std::copy(list, list + count, encoders);
  return Ok;
}

GpStatus GdipGetEncoderParameterListSize(GpImage* image, const CLSID* encoder, uint32_t* size) {
  // Parameter lists are not offered: valid arguments give NotImplemented.
  return (image && encoder && size) ? NotImplemented : InvalidParameter;
}

GpStatus GdipGetEncoderParameterList(GpImage* image, const CLSID* encoder, uint32_t size,
                                     EncoderParameters* buffer) {
  return (image && encoder && buffer) ? NotImplemented : InvalidParameter;
}

GpStatus GdipGetPropertyItem(GpImage* image, uint32_t, uint32_t, PropertyItem* buffer) {
  // Images carry no properties, so any lookup gives PropertyNotFound.
  return (image && buffer) ? PropertyNotFound : InvalidParameter;
}

GpStatus GdipSetPropertyItem(GpImage* image, const PropertyItem* item) {
  return (image && item) ? PropertyNotSupported : InvalidParameter;
}

GpStatus GdipGetPropertyCount(GpImage* image, uint32_t* count) {
  if (!image || !count) return InvalidParameter;
  *count = 0;
  return Ok;
}

GpStatus GdipGetAllPropertyItems(GpImage* image, uint32_t, uint32_t numProperties,
                                 PropertyItem*) {
  if (!image) return InvalidParameter;
  // With no properties, only a request for zero items succeeds.
  return numProperties == 0 ? Ok : InvalidParameter;
}

GpStatus GdipSetImageJPEGData(GpImage* image, const char* bytes, size_t length) {
  if (!image || !image->Surface() || !bytes || length == 0) return InvalidParameter;
  TJpegHeader header;
  // The JPEG header must describe the image's own width and height; a header that fails to read,
  // or that differs, gives InvalidParameter.
  if (!ReadJpegHeader(bytes, length, header) || header.Width != image->Width() || header.Height != image->Height())
    return InvalidParameter;
  return SetSurfaceJPEGData(image->Surface(), std::string(bytes, length)) ? Ok : OutOfMemory;
}

GpStatus GdipCreateBitmapFromScan0(int32_t width, int32_t height, int32_t stride, int32_t format,
                                   uint8_t* scan0, GpBitmap** bitmap) {
  // The size is checked before the format, so a bad size gives InvalidParameter even for an
  // unhandled format.
  if (!bitmap || !SizeOk(width, height)) return InvalidParameter;
  if (format != PixelFormat32bppARGB && format != PixelFormat32bppPARGB &&
      format != PixelFormat32bppRGB && format != PixelFormat24bppRGB)
    return NotImplemented;
  if (!GdipIsStarted()) return GdiplusNotInitialized;
  cairo_surface_t* s = nullptr;
  if (scan0) {
    // Caller rows are used in place only as 32-bit pixels with exactly cairo's stride for the
    // width (40 bytes for width 10); anything else gives NotImplemented.
    if (format == PixelFormat24bppRGB ||
        stride != cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width))
      return NotImplemented;
    // cairo draws into scan0 without owning it, which is why the rows must outlive the bitmap.
    s = cairo_image_surface_create_for_data(scan0, CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return OutOfMemory;
    }
  } else {
    s = NewSurface(width, height);
    if (!s) return OutOfMemory;
    // cairo starts a new image surface at zero, which is transparent. Formats without alpha are
    // painted opaque black instead, so they start as solid pixels.
    if (format != PixelFormat32bppARGB && format != PixelFormat32bppPARGB) {
      cairo_t* cr = cairo_create(s);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_paint(cr);
      cairo_destroy(cr);
    }
  }
  auto* img = new GpImage;
  img->frames.push_back(s);
  img->pixelFormat = format;
  *bitmap = img;
  return Ok;
}

GpStatus GdipCreateBitmapFromGraphics(int32_t width, int32_t height, GpGraphics* target,
                                      GpBitmap** bitmap) {
  if (!target) return InvalidParameter;
  // The target is only checked for null; the bitmap is always a transparent 32bppARGB one.
  return GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, bitmap);
}

GpStatus GdipCreateBitmapFromGdiDib(const void* info, void* bits, GpBitmap** bitmap) {
  return (info && bits && bitmap) ? NotImplemented : InvalidParameter;
}

GpStatus GdipCreateBitmapFromHBITMAP(void* hbitmap, void*, GpBitmap** bitmap) {
  return (hbitmap && bitmap) ? NotImplemented : InvalidParameter;
}

GpStatus GdipBitmapSetResolution(GpBitmap* bitmap, float xdpi, float ydpi) {
  // Written as negated comparisons so that zero, negative and NaN resolutions are all refused.
  if (!bitmap || !(xdpi > 0) || !(ydpi > 0)) return InvalidParameter;
  bitmap->dpiX = xdpi;
  bitmap->dpiY = ydpi;
  return Ok;
}

GpStatus GdipBitmapGetPixel(GpBitmap* bitmap, int32_t x, int32_t y, uint32_t* argb) {
  if (!bitmap || !argb || !bitmap->Surface() || x < 0 || y < 0 || x >= bitmap->Width() ||
      y >= bitmap->Height())
    return InvalidParameter;
  cairo_surface_t* s = bitmap->Surface();
  cairo_surface_flush(s);
  // The flush makes pending drawing visible before the pixel is read; the premultiplied value is
  // then turned back into straight ARGB.
  const uint8_t* row = cairo_image_surface_get_data(s) + size_t(y) * cairo_image_surface_get_stride(s);
  *argb = Unpremultiply(reinterpret_cast<const uint32_t*>(row)[x]);
  return Ok;
}
