// SPDX-License-Identifier: Apache-2.0
#include "platform/JpegCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// The library's error manager with a way back. The fatal-error routine never
// returns to the library: it notes the message and jumps to the frame that
// set Jump. The frames between setjmp and the jump hold no object with a
// destructor (the bitmap and the strings live in the callers' frames).
struct TJpegFailure {
  // Manager must stay the first member: the library keeps only the address of Manager in
  // cinfo->err, and FailureOf casts that address back to the whole TJpegFailure.
  jpeg_error_mgr Manager;
  // Only Decode installs this monitor, so the scan limit applies to decoding and not to header
  // reading or compression.
  jpeg_progress_mgr Progress;
  std::jmp_buf Jump;
  // Message stays empty (first byte 0) until a failure writes into it; DecodeTo and EncodeJpeg
  // then use a generic message instead.
  char Message[JMSG_LENGTH_MAX];
};

TJpegFailure& FailureOf(j_common_ptr cinfo) { return *reinterpret_cast<TJpegFailure*>(cinfo->err); }

// The library's text for the error is formatted into Message before the jump, because the
// library's state is destroyed at the setjmp that receives it, in HeaderOf, Decode or Encode.
[[noreturn]] void OnFatal(j_common_ptr cinfo) {
  TJpegFailure& failure = FailureOf(cinfo);
  (*cinfo->err->format_message)(cinfo, failure.Message);
  std::longjmp(failure.Jump, 1);
}

// Warnings and trace output are dropped, so corrupt entropy data neither prints anything nor stops
// decoding.
void OnMessage(j_common_ptr, int) {}
void OnOutput(j_common_ptr) {}

// The library calls this as it works. With kMaxJpegScans at 1000, reaching scan 1001 of a
// progressive file jumps back as a fatal error, with its own message.
void OnProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans) {
    TJpegFailure& failure = FailureOf(cinfo);
    std::snprintf(failure.Message, sizeof failure.Message, "More than %d scans", kMaxJpegScans);
    std::longjmp(failure.Jump, 1);
  }
}

// This must run before each coding call: jpeg_std_error fills in the default routines, and three
// of them are then replaced. The progress struct is zeroed so that only its monitor is set.
void InitFailure(TJpegFailure& failure) {
  jpeg_std_error(&failure.Manager);
  failure.Manager.error_exit = OnFatal;
  failure.Manager.emit_message = OnMessage;
  failure.Manager.output_message = OnOutput;
  failure.Progress = {};
  failure.Progress.progress_monitor = OnProgress;
  failure.Message[0] = 0;
}

// jpeg_mem_src takes an unsigned long, so the size is clamped to 0xFFFFFFFF and bytes beyond that
// are not read.
void SetSource(jpeg_decompress_struct& cinfo, const void* data, size_t size) {
  jpeg_mem_src(&cinfo, static_cast<const unsigned char*>(data),
               static_cast<unsigned long>(std::min<size_t>(size, 0xFFFFFFFFu)));
}

// This is only valid after jpeg_read_header. Progressive is what the library reports for multiple
// scans.
void FillHeader(jpeg_decompress_struct& cinfo, TJpegHeader& header) {
  header.Width = int(cinfo.image_width);
  header.Height = int(cinfo.image_height);
  header.Components = cinfo.num_components;
  header.Grayscale = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  header.CMYK = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  header.Progressive = jpeg_has_multiple_scans(&cinfo);
  header.AdobeMarker = cinfo.saw_Adobe_marker;
}

// On success, jpeg_destroy_decompress runs at the end; a fatal error in any of the steps lands at
// the setjmp branch, which destroys the struct and returns false.
bool HeaderOf(jpeg_decompress_struct& cinfo, TJpegFailure& failure, const void* data, size_t size,
              TJpegHeader& header) {
  cinfo.err = &failure.Manager;
  // setjmp must sit in this frame, which stays live for as long as the library runs; a jump into a
  // frame that has already returned would be undefined.
  if (setjmp(failure.Jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  SetSource(cinfo, data, size);
  jpeg_read_header(&cinfo, TRUE);
  FillHeader(cinfo, header);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Where the decoded rows go: the whole picture, or a band of rows that the
// sink takes each time it is full.
struct TDecodeTarget {
  // This holds the whole picture, or the band that is reused for every group of rows.
  TBitmap& Picture;                      // the whole picture, or the band
  const TJpegBandSink* Sink = nullptr;  // set: Picture is a band
  // The height of a band. DecodeJpegBands makes it at least 1.
  int BandRows = 0;
};

// Progress of one decode, kept in the caller's frame so that it survives the
// jump back.
struct TDecodeState {
  // It is updated after every batch, so that after a jump Decode can tell whether any row was
  // decoded.
  int Rows = 0;       // rows decoded, from the top
  // Rows are placed at picture row minus BandFirst, which is how the band is reused from the top
  // for each new group.
  int BandFirst = 0;  // the picture row of the band's first row
};

bool Decode(jpeg_decompress_struct& cinfo, TJpegFailure& failure, const void* data, size_t size,
            const TJpegDecodeOptions& options, const TDecodeTarget& target, TDecodeState& state,
            TJpegHeader* header) {
  cinfo.err = &failure.Manager;
  // After a fatal error, a whole-picture decode with at least one row keeps its bitmap and
  // succeeds. In band mode any fatal error fails, because the rows of the unfinished band never
  // reach the sink.
  if (setjmp(failure.Jump)) {
    jpeg_destroy_decompress(&cinfo);
    // Bands hand over whole pictures only.
    return state.Rows > 0 && !target.Sink;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &failure.Progress;
  // Progressive data keeps every coefficient of the picture; its memory is
  // held to what a bitmap may take.
  cinfo.mem->max_memory_to_use = long(TBitmap::kMaxBytes);
  SetSource(cinfo, data, size);
  jpeg_read_header(&cinfo, TRUE);
  if (header) FillHeader(cinfo, *header);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // Scale 2 gives scale_denom 4, so a 1600x1200 picture comes out at 400x300. Values outside 0 ..
  // 3 are clamped.
  const int scale = std::clamp(options.Scale, 0, 3);
  cinfo.scale_num = 1;
  cinfo.scale_denom = 1u << scale;
  cinfo.do_block_smoothing = options.Smoothing;
  bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE || (options.Grayscale && !cmyk);
  bool quantize = false;
  // CMYK data always comes out as four components, whatever Rows32, Grayscale or Quantize ask for.
  if (cmyk) {
    cinfo.out_color_space = JCS_CMYK;
  } else if (options.Rows32) {
    // This branch sets grey to false so that grey data also gets a 32-bit bitmap with its level in
    // all three colours.
    cinfo.out_color_space = JCS_EXT_BGRA;  // grey data too: its level in all three
    grey = false;
  } else if (grey) {
    cinfo.out_color_space = JCS_GRAYSCALE;
  } else if (options.Quantize) {
    cinfo.out_color_space = JCS_RGB;
    cinfo.quantize_colors = TRUE;
    cinfo.desired_number_of_colors = 236;
    quantize = true;
  } else {
    cinfo.out_color_space = JCS_EXT_BGR;
  }
  // Fast changes only how colour output is computed; it leaves the picture's size and format as
  // they are.
  if (options.Fast) {
    cinfo.dct_method = JDCT_IFAST;
    cinfo.dither_mode = JDITHER_ORDERED;
    cinfo.two_pass_quantize = FALSE;
  }
  // This fixes output_width and output_height for the chosen scale, so the size check and the
  // bitmap can use them before decompression starts.
  jpeg_calc_output_dimensions(&cinfo);
  const TPixelFormat format = (grey || quantize)          ? TPixelFormat::pf8bit
                              : (cmyk || options.Rows32) ? TPixelFormat::pf32bit
                                                         : TPixelFormat::pf24bit;
  // The whole output picture is checked, even in band mode, so bands never decode a picture that
  // DecodeJpeg would refuse. The product is taken in 64 bits so that it cannot overflow.
  if (uint64_t(cinfo.output_width) * cinfo.output_height * (TBitmap::BitsPerPixelOf(format) / 8) >
      TBitmap::kMaxBytes) {
    std::snprintf(failure.Message, sizeof failure.Message, "Picture of %ux%u is too large",
                  cinfo.output_width, cinfo.output_height);
    // No jump happens on this path, so the struct must be destroyed here before returning.
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_start_decompress(&cinfo);
  TBitmap& bitmap = target.Picture;
  const int height = int(cinfo.output_height);
  // A band is no taller than the picture: a 100-row band for a 30-row picture is made 30 rows
  // tall.
  bitmap = TBitmap(int(cinfo.output_width), target.Sink ? std::min(target.BandRows, height) : height, format);
  // An empty bitmap here means it could not be made, and this is reported as a memory failure.
  if (bitmap.Empty()) {
    std::snprintf(failure.Message, sizeof failure.Message, "No memory for the picture");
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // The library's colour map keeps red, green and blue in rows 0, 1 and 2; they are copied in
  // reverse order, third row first, and only as many entries as both the map and the palette hold.
  if (quantize) {
    std::vector<TRGBQuad>& palette = bitmap.Palette();
    for (int i = 0; i < cinfo.actual_number_of_colors && i < int(palette.size()); ++i)
      palette[size_t(i)] = {cinfo.colormap[2][i], cinfo.colormap[1][i], cinfo.colormap[0][i], 0};
  }
  // The rows go straight into the bitmap, as many per call as the library
  // delivers at once (and as the band has room for).
  JSAMPROW rows[8];
  // This is the library's preferred number of rows per call, clamped to the eight row pointers
  // available.
  const int batch = std::clamp(cinfo.rec_outbuf_height, 1, 8);
  while (cinfo.output_scanline < cinfo.output_height) {
    const int first = int(cinfo.output_scanline);
    const int at = first - state.BandFirst;
    // The batch is limited three ways: by the batch size, by the rows left in the picture, and by
    // the room left in the band. With 100-row bands, a 250-row picture and a batch of 2, the sink
    // gets rows 0..99, then 100..199, then 50 rows starting at 200.
    const int count = std::min({batch, height - first, bitmap.Height() - at});
    for (int i = 0; i < count; ++i) rows[i] = bitmap.ScanLine(at + i);
    const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, JDIMENSION(count));
    // If no row is delivered, the loop stops rather than spinning.
    if (got == 0) break;
    state.Rows = first + int(got);
    // A band is handed over when it is full or when the picture's last row is in, so the final
    // band can be shorter than the band's height.
    if (target.Sink && (state.Rows - state.BandFirst == bitmap.Height() || state.Rows == height)) {
      // The sink may throw. The library's struct is destroyed before the exception goes on, so its
      // memory is not left behind.
      try {
        (*target.Sink)(bitmap, state.BandFirst, state.Rows - state.BandFirst);
      } catch (...) {
        jpeg_destroy_decompress(&cinfo);
        throw;
      }
      state.BandFirst = state.Rows;
    }
  }
  // The finish and destroy calls run only after every row has been read; an early break also
  // passes through them.
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  // In band mode, success means every row reached the sink.
  return !target.Sink || state.Rows == height;
}

// Decode with its error manager, and the message of a failure.
bool DecodeTo(const TDecodeTarget& target, const void* data, size_t size, const TJpegDecodeOptions& options,
              std::string& error, TJpegHeader* header) {
  // Null or empty data is refused before any library call, so no error manager is involved.
  if (!data || size == 0) {
    error = "No JPEG data";
    return false;
  }
  jpeg_decompress_struct cinfo;
  TJpegFailure failure;
  InitFailure(failure);
  TDecodeState state;
  const bool ok = Decode(cinfo, failure, data, size, options, target, state, header);
  // error is left untouched on success.
  if (!ok) error = failure.Message[0] ? failure.Message : "JPEG data cannot be decoded";
  return ok;
}

bool Encode(jpeg_compress_struct& cinfo, TJpegFailure& failure, const TBitmap& bitmap,
            const TJpegEncodeOptions& options, unsigned char*& buffer, unsigned long& size) {
  cinfo.err = &failure.Manager;
  if (setjmp(failure.Jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(bitmap.Width());
  cinfo.image_height = JDIMENSION(bitmap.Height());
  // Input is always three-byte BGR rows, because EncodeJpeg converts every other pixel format to
  // pf24bit first.
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  // jpeg_set_defaults resets every parameter, so density, quality and colour space have to be set
  // after it.
  jpeg_set_defaults(&cinfo);
  // The density is written only when it fits the 16-bit fields, so 0 or 70000 leaves the library's
  // default.
  if (options.Dpi > 0 && options.Dpi <= 65535) {
    cinfo.density_unit = 1;
    cinfo.X_density = cinfo.Y_density = UINT16(options.Dpi);
  }
  jpeg_set_quality(&cinfo, std::clamp(options.Quality, 0, 100), TRUE);
  if (options.Grayscale) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  jpeg_start_compress(&cinfo, TRUE);
  JSAMPROW rows[8];
  while (cinfo.next_scanline < cinfo.image_height) {
    const int first = int(cinfo.next_scanline);
    const int count = std::min(8, int(cinfo.image_height) - first);
    // The library takes non-const row pointers even though compression only reads them.
    for (int i = 0; i < count; ++i) rows[i] = const_cast<JSAMPROW>(bitmap.ScanLine(first + i));
    jpeg_write_scanlines(&cinfo, rows, JDIMENSION(count));
  }
  // This writes the end of the file into the memory buffer that jpeg_mem_dest allocated; the
  // buffer's address and size reach the caller through buffer and size.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

bool ReadJpegHeader(const void* data, size_t size, TJpegHeader& header) {
  if (!data || size == 0) return false;
  jpeg_decompress_struct cinfo;
  TJpegFailure failure;
  InitFailure(failure);
  TJpegHeader read;
  // The header is read into a local copy and copied out only on success, so the caller's header is
  // left unchanged on failure.
  if (!HeaderOf(cinfo, failure, data, size, read)) return false;
  header = read;
  return true;
}

bool DecodeJpeg(const void* data, size_t size, const TJpegDecodeOptions& options, TBitmap& bitmap,
                std::string& error, TJpegHeader* header) {
  // The old picture is dropped before decoding, and the result is cleared again on failure so that
  // a failed call never leaves rows behind.
  bitmap = TBitmap();
  const bool ok = DecodeTo(TDecodeTarget{bitmap}, data, size, options, error, header);
  if (!ok) bitmap = TBitmap();
  return ok;
}

bool DecodeJpegBands(const void* data, size_t size, const TJpegDecodeOptions& options, int bandRows,
                     const TJpegBandSink& sink, std::string& error, TJpegHeader* header) {
  TBitmap band;
  // A bandRows of 0 or less is treated as one-row bands.
  return DecodeTo(TDecodeTarget{band, &sink, std::max(bandRows, 1)}, data, size, options, error, header);
}

bool EncodeJpeg(const TBitmap& bitmap, const TJpegEncodeOptions& options, std::string& out,
                std::string& error) {
  // Pictures wider or taller than 65500 pixels are refused here, before the library is called.
  if (bitmap.Empty() || bitmap.Width() > 65500 || bitmap.Height() > 65500) {
    error = "No picture to compress";
    return false;
  }
  TBitmap converted;
  const TBitmap* rows = &bitmap;
  // Other pixel formats are converted on a copy, so the caller's bitmap is not changed.
  if (bitmap.PixelFormat() != TPixelFormat::pf24bit) {
    converted = bitmap;
    if (!converted.SetPixelFormat(TPixelFormat::pf24bit)) {
      error = "No memory for the picture";
      return false;
    }
    rows = &converted;
  }
  jpeg_compress_struct cinfo;
  TJpegFailure failure;
  InitFailure(failure);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool ok = Encode(cinfo, failure, *rows, options, buffer, size);
  // The library's buffer is allocated with malloc and is freed whether or not compression
  // succeeded; its bytes are appended to out only on success.
  if (ok && buffer) out.append(reinterpret_cast<const char*>(buffer), size);
  if (!ok) error = failure.Message[0] ? failure.Message : "JPEG compression failed";
  std::free(buffer);
  return ok && buffer;
}
