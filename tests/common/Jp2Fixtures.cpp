// SPDX-License-Identifier: Apache-2.0
#include "tests/common/Jp2Fixtures.h"

#include <algorithm>
#include <cstring>

#include <openjpeg.h>

namespace {

// The JP2 writer goes back to fill in the codestream box's length.
struct TOut {
  // Bytes holds the file so far and At the write position, which Seek can move back into it.
  std::string Bytes;
  size_t At = 0;
};

OPJ_SIZE_T Write(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* o = static_cast<TOut*>(user);
  if (o->At + count > o->Bytes.size()) o->Bytes.resize(o->At + count);
  // Overwrites at At and grows Bytes when the write runs past its end, so a write after a seek
  // back replaces bytes instead of inserting them.
  o->Bytes.replace(o->At, count, static_cast<const char*>(buffer), count);
  o->At += count;
  return count;
}

OPJ_BOOL Seek(OPJ_OFF_T pos, void* user) {
  auto* o = static_cast<TOut*>(user);
  o->At = size_t(pos);
  // A seek beyond the end pads with zero bytes so the next write lands at the requested offset.
  if (o->At > o->Bytes.size()) o->Bytes.resize(o->At);
  return OPJ_TRUE;
}

OPJ_OFF_T Skip(OPJ_OFF_T n, void* user) {
  auto* o = static_cast<TOut*>(user);
  return Seek(OPJ_OFF_T(o->At) + n, user) ? n : -1;
}

}  // namespace

int Jp2FixtureSample(const TJp2Component& comp, int c, int x, int y, bool smooth) {
  const int range = 1 << comp.Prec;
  if (smooth) {
    // A gradient wrapped to the range: with Prec 8, c 0, x 10 and y 20 it gives (30 + 20) · 256 /
    // 400 = 32, or 32 − 128 = −96 for a signed component.
    const int v = (x * (3 - c) + y * (c + 1) + c * 50) * range / 400 % range;
    return comp.Signed ? v - range / 2 : v;
  }
  // A busier pattern: a per-pixel term plus a checkerboard of 5x4 cells that adds a third of the
  // range.
  const int v = ((x * 37 + y * 11 + c * 53) * (range / 64 + 1) + ((x / 5 + y / 4) % 2) * range / 3) % range;
  return comp.Signed ? v - range / 2 : v;
}

std::string WriteJp2Fixture(const TJp2Fixture& f) {
  const int n = int(f.Components.size());
  std::vector<opj_image_cmptparm_t> params(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const TJp2Component& c = f.Components[size_t(i)];
    std::memset(&params[size_t(i)], 0, sizeof(opj_image_cmptparm_t));
    params[size_t(i)].dx = OPJ_UINT32(c.Dx);
    params[size_t(i)].dy = OPJ_UINT32(c.Dy);
    // Subsampled sizes round up: a width of 5 with Dx 2 gives 3 samples.
    params[size_t(i)].w = OPJ_UINT32((f.Width + c.Dx - 1) / c.Dx);
    params[size_t(i)].h = OPJ_UINT32((f.Height + c.Dy - 1) / c.Dy);
    params[size_t(i)].prec = OPJ_UINT32(c.Prec);
    params[size_t(i)].sgnd = c.Signed;
  }
  opj_image_t* image = opj_image_create(OPJ_UINT32(n), params.data(), OPJ_COLOR_SPACE(f.ColorSpace));
  if (!image) return {};
  image->x1 = OPJ_UINT32(f.Width);
  image->y1 = OPJ_UINT32(f.Height);
  for (int i = 0; i < n; ++i) {
    opj_image_comp_t& comp = image->comps[i];
    comp.alpha = f.Components[size_t(i)].Alpha ? 1 : 0;
    // Per sample: Flat[i], when given, fills the whole component with one value; otherwise Samples
    // is read component after component (offset i · w · h + y · w + x) while it lasts, and the
    // generated pattern fills the rest.
    for (OPJ_UINT32 y = 0; y < comp.h; ++y)
      for (OPJ_UINT32 x = 0; x < comp.w; ++x)
        comp.data[y * comp.w + x] =
            f.Flat.size() > size_t(i) ? f.Flat[size_t(i)]
            : size_t(i) * comp.w * comp.h + y * comp.w + x < f.Samples.size()
                ? f.Samples[size_t(i) * comp.w * comp.h + y * comp.w + x]
                                                              : Jp2FixtureSample(f.Components[size_t(i)], i, int(x), int(y), f.Smooth);
  }
  opj_cparameters_t p;
  opj_set_default_encoder_parameters(&p);
  p.tcp_numlayers = 1;
  // Rate 0 with distortion-based allocation asks for the single layer to be coded without loss.
  p.tcp_rates[0] = 0;
  p.cp_disto_alloc = 1;
  p.numresolution = 1;
  while (p.numresolution < 3 && (std::min(f.Width, f.Height) >> p.numresolution) > 0) ++p.numresolution;
  bool subsampled = false;
  for (const TJp2Component& c : f.Components) subsampled |= c.Dx != 1 || c.Dy != 1;
  // The component transform needs at least three components of one size, hence the subsampling
  // check.
  p.tcp_mct = (n >= 3 && !subsampled) ? 1 : 0;
  if (f.Irreversible) {
    p.irreversible = 1;
    p.tcp_rates[0] = 20;
  }
  if (f.Tile > 0) {
    p.tile_size_on = OPJ_TRUE;
    p.cp_tdx = p.cp_tdy = f.Tile;
  }
  // Codestream selects a bare J2K codestream; otherwise a JP2 file made of boxes.
  opj_codec_t* codec = opj_create_compress(f.Codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
  TOut out;
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
  opj_stream_set_user_data(stream, &out, nullptr);
  opj_stream_set_write_function(stream, Write);
  opj_stream_set_seek_function(stream, Seek);
  opj_stream_set_skip_function(stream, Skip);
  // The && chain stops at the first failed step; the stream, codec and image are destroyed either
  // way.
  const bool ok = opj_setup_encoder(codec, &p, image) && opj_start_compress(codec, image, stream) &&
                  opj_encode(codec, stream) && opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  return ok ? out.Bytes : std::string();
}

std::string WrapJp2WithPalette(const std::string& codestream, int width, int height, int indexBits,
                               const std::vector<std::array<uint8_t, 3>>& palette) {
  // The n low bytes of v, most significant first.
  auto be = [](uint32_t v, int n) {
    std::string s;
    for (int i = n - 1; i >= 0; --i) s += char((v >> (8 * i)) & 0xFF);
    return s;
  };
  auto box = [&](const char* type, const std::string& payload) {
    // A box's length includes its own 8-byte header of length and type.
    return be(uint32_t(payload.size() + 8), 4) + std::string(type, 4) + payload;
  };
  // Palette header: the entry count in two bytes, three columns, each 8 bits deep (stored as bits
  // − 1); the entries follow as R, G, B bytes.
  std::string pclr = be(uint32_t(palette.size()), 2) + be(3, 1) + std::string(3, char(7));
  for (const auto& e : palette) pclr.append(reinterpret_cast<const char*>(e.data()), 3);
  std::string cmap;
  // Each of the three output channels takes component 0 through the palette (mapping type 1),
  // column i.
  for (int i = 0; i < 3; ++i) cmap += be(0, 2) + be(1, 1) + be(uint32_t(i), 1);
  // One component whose depth is indexBits, stored as indexBits − 1.
  const std::string ihdr = be(uint32_t(height), 4) + be(uint32_t(width), 4) + be(1, 2) +
                           std::string(1, char(indexBits - 1)) + std::string(1, char(7)) + std::string(2, '\0');
  // Enumerated colour space 16, which the JP2 standard defines as sRGB.
  const std::string colr = std::string("\x01\x00\x00", 3) + be(16, 4);
  return std::string("\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A", 12) +
         box("ftyp", "jp2 " + be(0, 4) + "jp2 ") +
         box("jp2h", box("ihdr", ihdr) + box("colr", colr) + box("pclr", pclr) + box("cmap", cmap)) +
         box("jp2c", codestream);
}
