/*
 * Encodes a bitmap as baseline JFIF through libjpeg into a memory buffer, then copies that buffer
 * to a stream. Assign keeps a 24-bit copy, or an empty one if conversion fails. SaveToStream
 * checks the size, clamps the quality and calls Compress, which reverses each pixel's three bytes
 * into red, green, blue order one row at a time. A library error longjmps back into Compress,
 * which destroys the compressor and returns false.
 */
#include "images/PDFJPEGImage.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/Stream.h"

namespace {

struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
};

// libjpeg's error_exit must not return, so this jumps back to the setjmp in Compress.
void OnJpegError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<TJpegError*>(cinfo->err)->Jump, 1);
}

// Warnings are dropped instead of being printed.
void OnJpegMessage(j_common_ptr, int) {}

// Runs the compressor; kept apart so that no object with a destructor lives
// in the frame that longjmp leaves.
bool Compress(const TBitmap& bitmap, int quality, int32_t dpi, unsigned char*& buffer,
              unsigned long& size, std::vector<uint8_t>& row) {
  jpeg_compress_struct cinfo;
  TJpegError error;
  cinfo.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = OnJpegError;
  error.Manager.emit_message = OnJpegMessage;
  if (setjmp(error.Jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(bitmap.Width());
  cinfo.image_height = JDIMENSION(bitmap.Height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  // The JFIF density fields hold 16 bits, and unit 1 means dots per inch.
  if (dpi > 0 && dpi <= 65535) {
    cinfo.density_unit = 1;
    cinfo.X_density = cinfo.Y_density = UINT16(dpi);
  }
  jpeg_start_compress(&cinfo, TRUE);
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* src = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      row[size_t(x) * 3] = src[x * 3 + 2];
      row[size_t(x) * 3 + 1] = src[x * 3 + 1];
      row[size_t(x) * 3 + 2] = src[x * 3];
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

void TPDFJPEGImage::Assign(const TBitmap& bitmap) {
  FBitmap = bitmap;
  if (FBitmap.PixelFormat() != TPixelFormat::pf24bit && !FBitmap.SetPixelFormat(TPixelFormat::pf24bit))
    FBitmap = TBitmap();
}

bool TPDFJPEGImage::SaveToStream(TStream& stream) const {
  if (FBitmap.Empty() || FBitmap.Width() > 65500 || FBitmap.Height() > 65500) return false;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> row(size_t(FBitmap.Width()) * 3);
  // Quality is a uint8_t: 0 becomes 1 and 255 becomes 100.
  const bool ok = Compress(FBitmap, Quality == 0 ? 1 : (Quality > 100 ? 100 : Quality), Resolution,
                           buffer, size, row);
  bool written = false;
  if (ok && buffer) written = stream.WriteBuffer(buffer, size);
  // jpeg_mem_dest allocates the buffer with malloc, even after a failure, so it is freed on every
  // path.
  std::free(buffer);
  return ok && written;
}
