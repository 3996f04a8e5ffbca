// SPDX-License-Identifier: Apache-2.0
#include "tests/common/JpegFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

// Every component is masked to 0..255. For example, component 0 at x 66, y 9 gives 255 + 60 = 315,
// which wraps to 59. Components above 2 all use the last pattern.
int FixtureSample(int c, int x, int y) {
  switch (c) {
    case 0: return (x * 255 / 66 + (y / 9 % 2) * 60) & 255;
    case 1: return (y * 5 + ((x / 7 + y / 7) % 2) * 120) & 255;
    case 2: return ((x + y) * 3) & 255;
    default: return (x * y / 4) & 255;
  }
}

std::string WriteJpegFixture(const TJpegFixture& f) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);  // the fixtures are valid; errors end the test program
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates the output buffer and sets size by the time jpeg_finish_compress
  // returns. The buffer is freed with std::free once it has been copied out.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(f.Width);
  cinfo.image_height = JDIMENSION(f.Height);
  cinfo.input_components = f.Components;
  cinfo.in_color_space = f.Components == 1 ? JCS_GRAYSCALE : f.Components == 3 ? JCS_RGB : JCS_CMYK;
  // The input colour space must be set before jpeg_set_defaults, which chooses the stored colour
  // space from it. The calls after it then override those defaults.
  jpeg_set_defaults(&cinfo);
  if (f.Components == 4) {
    jpeg_set_colorspace(&cinfo, f.YCCK ? JCS_YCCK : JCS_CMYK);
    cinfo.write_Adobe_marker = f.AdobeMarker;
  }
  if (f.Components == 3 && f.StoreRGB) jpeg_set_colorspace(&cinfo, JCS_RGB);
  jpeg_set_quality(&cinfo, f.Quality, TRUE);
  // With HalfChroma, component 0 gets factor 2 and the others 1, so chroma has half the resolution
  // both ways (4:2:0). With every factor at 1 the result is 4:4:4.
  if (f.Components > 1) {
    const int s = f.HalfChroma ? 2 : 1;
    cinfo.comp_info[0].h_samp_factor = s;
    cinfo.comp_info[0].v_samp_factor = s;
    for (int c = 1; c < cinfo.num_components; ++c)
      cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  }
  cinfo.restart_in_rows = f.RestartRows;
  if (f.Progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(size_t(f.Width) * f.Components);
  for (int y = 0; y < f.Height; ++y) {
    for (int x = 0; x < f.Width; ++x)
      for (int c = 0; c < f.Components; ++c) row[size_t(x) * f.Components + c] = (unsigned char)(f.Flat.size() > size_t(c) ? f.Flat[size_t(c)] : FixtureSample(c, x, y));
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}
