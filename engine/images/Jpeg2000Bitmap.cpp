// SPDX-License-Identifier: Apache-2.0
#include "images/Jpeg2000Bitmap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include <openjpeg.h>

#include "core/SpareCores.h"
#include "platform/Stream.h"

namespace {

uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
void Put32(std::string& s, uint32_t v) {
  for (int shift : {24, 16, 8, 0}) s += char((v >> shift) & 0xFF);
}
void Put16(std::string& s, uint32_t v) {
  s += char((v >> 8) & 0xFF);
  s += char(v & 0xFF);
}

// One box of a run of boxes: its type, payload and the offset after it.
struct TBox {
  uint32_t Type = 0;
  size_t Payload = 0, PayloadSize = 0, Next = 0;
};

constexpr uint32_t BoxType(const char t[5]) {
  return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
         uint8_t(t[3]);
}

bool NextBox(const uint8_t* data, size_t size, size_t at, TBox& box) {
  if (at > size || size - at < 8) return false;
  uint64_t length = Get32(data + at);
  box.Type = Get32(data + at + 4);
  size_t header = 8;
  if (length == 1) {
    if (size - at < 16) return false;
    length = uint64_t(Get32(data + at + 8)) << 32 | Get32(data + at + 12);
    header = 16;
  } else if (length == 0) {
    length = size - at;  // the last box runs to the end
  }
  if (length < header || length > size - at) return false;
  box.Payload = at + header;
  box.PayloadSize = size_t(length) - header;
  box.Next = at + size_t(length);
  return true;
}

// The stream callbacks of openjpeg over bytes held in memory. Furthest is
// the end of the furthest read: the bytes the decoder consumed.
struct TSource {
  const uint8_t* Data = nullptr;
  size_t Size = 0, Pos = 0, Furthest = 0;
};

OPJ_SIZE_T SourceRead(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* s = static_cast<TSource*>(user);
  if (s->Pos >= s->Size) return OPJ_SIZE_T(-1);
  const size_t n = std::min<size_t>(count, s->Size - s->Pos);
  std::memcpy(buffer, s->Data + s->Pos, n);
  s->Pos += n;
  s->Furthest = std::max(s->Furthest, s->Pos);
  return n;
}

OPJ_OFF_T SourceSkip(OPJ_OFF_T count, void* user) {
  auto* s = static_cast<TSource*>(user);
  if (count < 0) {
    const size_t back = std::min<size_t>(size_t(-count), s->Pos);
    s->Pos -= back;
    return -OPJ_OFF_T(back);
  }
  const size_t n = std::min<size_t>(size_t(count), s->Size - std::min(s->Pos, s->Size));
  s->Pos += n;
  return OPJ_OFF_T(n);
}

OPJ_BOOL SourceSeek(OPJ_OFF_T pos, void* user) {
  auto* s = static_cast<TSource*>(user);
  if (pos < 0 || uint64_t(pos) > s->Size) return OPJ_FALSE;
  s->Pos = size_t(pos);
  return OPJ_TRUE;
}

// The encoder's output: appended bytes with a position it may move back to.
struct TSink {
  std::string Bytes;
  size_t Pos = 0;
};

OPJ_SIZE_T SinkWrite(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* s = static_cast<TSink*>(user);
  if (s->Pos + count > s->Bytes.size()) s->Bytes.resize(s->Pos + count);
  std::memcpy(s->Bytes.data() + s->Pos, buffer, count);
  s->Pos += count;
  return count;
}

OPJ_OFF_T SinkSkip(OPJ_OFF_T count, void* user) {
  auto* s = static_cast<TSink*>(user);
  if (count < 0 && size_t(-count) > s->Pos) return -1;
  s->Pos = size_t(OPJ_OFF_T(s->Pos) + count);
  if (s->Pos > s->Bytes.size()) s->Bytes.resize(s->Pos);
  return count;
}

OPJ_BOOL SinkSeek(OPJ_OFF_T pos, void* user) {
  auto* s = static_cast<TSink*>(user);
  if (pos < 0) return OPJ_FALSE;
  s->Pos = size_t(pos);
  if (s->Pos > s->Bytes.size()) s->Bytes.resize(s->Pos);
  return OPJ_TRUE;
}

void Quiet(const char*, void*) {}

void SilenceCodec(opj_codec_t* codec) {
  opj_set_info_handler(codec, Quiet, nullptr);
  opj_set_warning_handler(codec, Quiet, nullptr);
  opj_set_error_handler(codec, Quiet, nullptr);
}

struct TCodecDeleter {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct TStreamDeleter {
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct TImageDeleter {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using TCodec = std::unique_ptr<opj_codec_t, TCodecDeleter>;
using TOpjStream = std::unique_ptr<opj_stream_t, TStreamDeleter>;
using TImage = std::unique_ptr<opj_image_t, TImageDeleter>;

// Tiles are bookkept by the codec before any of them is read, at a few
// kilobytes per tile and component; the standard numbers tiles in 16 bits.
constexpr uint64_t kMaxTiles = 65535;
constexpr uint64_t kMaxTileComponents = uint64_t(1) << 17;

// What the codec allocates, measured on openjpeg 2.5: while it reads the
// header about 10 KB per tile and 1.1 KB per tile and component; while it
// decodes 4 bytes per sample of tile data and 4 of the picture, and about
// 480 bytes per code-block.
constexpr uint64_t kBytesPerTile = 10240, kBytesPerTileComponent = 1152;
constexpr uint64_t kBytesPerSample = 8, kBytesPerCodeBlock = 512;
// A decode may cost this much, plus kCodecBytesPerPixel for each sample of
// the picture made (its width x height x components used): ordinary
// codestreams take about 8 bytes per sample, 40 with the smallest
// code-blocks; tiny tiles or thousands of components take far more.
constexpr uint64_t kCodecBytesFloor = uint64_t(64) << 20, kCodecBytesPerPixel = 48;

// Where the codestream lies in data: [at, end), the payload of the JP2
// file's codestream box, or all of data; false when a JP2 file has none. A
// codestream box whose length runs past the end (a cut file) runs to the
// end, as the codec reads it.
bool CodestreamRange(const uint8_t* data, size_t size, TJpeg2000Kind kind, size_t& at, size_t& end) {
  at = 0;
  end = size;
  if (kind != TJpeg2000Kind::JP2) return true;
  TBox box;
  size_t pos = 0;
  for (; NextBox(data, size, pos, box); pos = box.Next)
    if (box.Type == BoxType("jp2c")) {
      at = box.Payload;
      end = box.Payload + box.PayloadSize;
      return true;
    }
  if (pos > size || size - pos < 8 || Get32(data + pos + 4) != BoxType("jp2c")) return false;
  at = pos + (Get32(data + pos) == 1 ? 16 : 8);
  return at <= size;
}

// The facts of a codestream's main header that its cost follows from.
struct TCodestreamFacts {
  uint64_t Width = 0, Height = 0, Components = 0, Tiles = 0;
  uint64_t CodeBlockArea = 64 * 64;  // of the default coding style
  std::vector<uint64_t> ComponentSamples;  // each component's samples (its subsampling applied)
};

// The pictures's components that the bitmap is made of (see LoadFromStream).
uint32_t ComponentsUsed(uint64_t components) { return components == 3 ? 3 : components == 4 ? 4 : 1; }

// Reads SIZ (and the default COD) of the codestream or of the JP2 file's
// codestream box. False when there is no SIZ to read: the codec then
// refuses the data itself. valid is false for sizes no codestream may have.
bool ReadCodestreamFacts(const uint8_t* data, size_t size, TJpeg2000Kind kind, TCodestreamFacts& facts,
                         bool& valid) {
  valid = true;
  size_t at = 0, end = size;
  if (!CodestreamRange(data, size, kind, at, end)) return false;
  if (end - at < 4 + 38 || Get16(data + at) != 0xFF4F || Get16(data + at + 2) != 0xFF51) return false;
  const uint8_t* siz = data + at + 4;
  const size_t sizLength = Get16(siz);
  const uint64_t x1 = Get32(siz + 4), y1 = Get32(siz + 8), x0 = Get32(siz + 12), y0 = Get32(siz + 16);
  const uint64_t tw = Get32(siz + 20), th = Get32(siz + 24), tx0 = Get32(siz + 28), ty0 = Get32(siz + 32);
  const uint64_t components = Get16(siz + 36);
  if (x1 <= x0 || y1 <= y0 || tw == 0 || th == 0 || components == 0 || tx0 > x0 || ty0 > y0) {
    valid = false;
    return true;
  }
  facts.Width = x1 - x0;
  facts.Height = y1 - y0;
  facts.Components = components;
  facts.Tiles = ((x1 - tx0 + tw - 1) / tw) * ((y1 - ty0 + th - 1) / th);
  // Each component's subsampling, where the marker holds it (else 1 x 1).
  for (uint64_t c = 0; c < components; ++c) {
    uint64_t dx = 1, dy = 1;
    if (38 + 3 * (c + 1) <= sizLength && at + 4 + 2 + 38 + 3 * (c + 1) <= end) {
      dx = std::max<uint64_t>(siz[38 + 3 * c + 1], 1);
      dy = std::max<uint64_t>(siz[38 + 3 * c + 2], 1);
    }
    facts.ComponentSamples.push_back(((x1 + dx - 1) / dx - (x0 + dx - 1) / dx) *
                                     ((y1 + dy - 1) / dy - (y0 + dy - 1) / dy));
  }
  // The markers after SIZ up to the first tile: the default COD gives the
  // code-block size.
  for (size_t m = at + 4 + sizLength; m + 4 <= end;) {
    const uint16_t marker = Get16(data + m), length = Get16(data + m + 2);
    if (marker == 0xFF90 || length < 2) break;
    if (marker == 0xFF52 && length >= 12 && m + 2 + length <= end) {
      const uint8_t* spcod = data + m + 9;  // after the length, Scod and SGcod
      facts.CodeBlockArea = uint64_t(1) << (std::min(spcod[1] & 0x0F, 8) + 2 + std::min(spcod[2] & 0x0F, 8) + 2);
      break;
    }
    m += 2 + size_t(length);
  }
  return true;
}

// Cuts each tile-part length that runs past the end of the data to the bytes
// that remain. The codec sets aside a tile-part's announced length for its
// data before it reads it, so that a damaged length would ask for up to 4 GB
// whatever the data holds; cut, the tile-part's data is read as far as it
// goes, as the codec does with a short one. Every SOT marker (FF90 with its
// fixed length 10) is taken: the codec looks for the next tile-part past
// damaged data, and packet data never holds FF followed by a byte over 8F.
// Bytes that owned does not hold are copied into it at the first cut, and
// then refer to the copy.
void CutTileParts(std::string_view& bytes, std::string& owned, TJpeg2000Kind kind) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  size_t at = 0, end = size;
  if (!CodestreamRange(data, size, kind, at, end)) return;
  for (; at + 12 <= size; ++at) {
    // Marker bytes are rare in coded data: the search goes from one FF to the next.
    const void* mark = std::memchr(data + at, 0xFF, size - 11 - at);
    if (!mark) break;
    at = size_t(static_cast<const uint8_t*>(mark) - data);
    if (data[at + 1] != 0x90 || Get16(data + at + 2) != 10) continue;
    const uint64_t length = Get32(data + at + 6), left = size - at;
    if (length <= left) continue;
    if (bytes.data() != owned.data()) {
      owned.assign(bytes);
      bytes = owned;
      data = reinterpret_cast<const uint8_t*>(owned.data());
    }
    auto* writable = reinterpret_cast<uint8_t*>(owned.data());
    const uint32_t cut = uint32_t(std::min<uint64_t>(left, 0xFFFFFFFFu));
    for (int i = 0; i < 4; ++i) writable[at + 6 + size_t(i)] = uint8_t(cut >> (24 - 8 * i));
  }
}

// What decoding the first `components` components costs, bookkeeping of
// every component included.
uint64_t DecodeCost(const TCodestreamFacts& facts, uint64_t components) {
  uint64_t samples = 0;
  for (uint64_t c = 0; c < components && c < facts.ComponentSamples.size(); ++c) samples += facts.ComponentSamples[c];
  return facts.Tiles * (kBytesPerTile + facts.Components * kBytesPerTileComponent) +
         samples * kBytesPerSample + (samples / facts.CodeBlockArea + 1) * kBytesPerCodeBlock;
}

// How the codestream may be decoded, decided before the codec reads it:
// refused, whole, tile by tile (a whole decode of a picture of several
// tiles, made one tile at a time where the picture allows it), or only the
// components the picture uses.
enum class TDecodePlan { Refuse, Whole, Tiles, UsedComponents };

TDecodePlan PlanDecode(const uint8_t* data, size_t size, TJpeg2000Kind kind, uint64_t& tiles, uint64_t& samples) {
  TCodestreamFacts facts;
  bool valid = true;
  if (!ReadCodestreamFacts(data, size, kind, facts, valid)) return TDecodePlan::Whole;
  if (!valid || facts.Width * facts.Height * facts.Components > TJpeg2000Bitmap::kMaxSamples) return TDecodePlan::Refuse;
  tiles = facts.Tiles;
  samples = facts.Width * facts.Height * facts.Components;
  if (facts.Tiles > kMaxTiles || facts.Tiles * facts.Components > kMaxTileComponents) return TDecodePlan::Refuse;
  const uint64_t used = ComponentsUsed(facts.Components);
  const uint64_t limit = kCodecBytesFloor + kCodecBytesPerPixel * facts.Width * facts.Height * used;
  if (DecodeCost(facts, facts.Components) <= limit) return facts.Tiles > 1 ? TDecodePlan::Tiles : TDecodePlan::Whole;
  if (DecodeCost(facts, used) <= limit) return TDecodePlan::UsedComponents;
  return TDecodePlan::Refuse;
}

// The codec over source with its main header read: the picture's size and
// components, no samples yet.
struct TOpenCodec {
  TCodec Codec;
  TOpjStream Stream;
  TImage Image;
  // Set by the codec's error and warning messages, from whichever of its
  // threads meets the trouble.
  std::atomic<bool> TroubleReported{false};
};

void NoteTrouble(const char*, void* seen) { static_cast<std::atomic<bool>*>(seen)->store(true); }

// The codec's read buffer. Its default (1 MB) is filled whole whenever the
// codec reads a marker, and stays held over the decode; the bytes are in
// memory already, and larger reads (tile parts) go past the buffer anyway.
constexpr OPJ_SIZE_T kSourceChunk = OPJ_SIZE_T(64) << 10;

// A picture whose tiles hold this many samples or more is decoded on the
// spare cores, up to kMostDecodeThreads threads in all: the codec decodes a
// tile's code blocks and runs its transforms on threads of its own, with the
// same samples as one thread makes. Smaller tiles are decoded sooner than
// the threads are woken for each: a page of nine pictures of four 256 x 256
// tiles took 0.16 s on eight threads and 0.07 s on one.
// Damaged data is the exception: once a code block fails, the codec's
// threads skip the blocks they have not started yet, so which blocks a
// damaged picture keeps depends on their timing (a block that fails may say
// so only in a warning). A decode on threads that reports an error or a
// warning is therefore made again on one thread, whose result is always the
// same; sound pictures report neither.
constexpr uint64_t kSamplesForThreads = uint64_t(1) << 18;
constexpr uint32_t kMostDecodeThreads = 8;

// False when the codec refuses the header, or the picture is empty or over
// the sample cap. With threads above 1 the codec decodes on that many
// threads of its own while the caller waits.
bool OpenCodec(TSource& source, TJpeg2000Kind kind, bool keepIndices, uint32_t threads, TOpenCodec& open) {
  open.Codec.reset(opj_create_decompress(kind == TJpeg2000Kind::JP2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  if (!open.Codec) return false;
  opj_codec_t* codec = open.Codec.get();
  SilenceCodec(codec);
  opj_set_error_handler(codec, NoteTrouble, &open.TroubleReported);
  opj_set_warning_handler(codec, NoteTrouble, &open.TroubleReported);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (keepIndices) parameters.flags |= OPJ_DPARAMETERS_IGNORE_PCLR_CMAP_CDEF_FLAG;
  if (!opj_setup_decoder(codec, &parameters)) return false;
  // A library built without threads says no, and decodes on this one.
  if (threads > 1) opj_codec_set_threads(codec, int(threads));
  opj_decoder_set_strict_mode(codec, OPJ_FALSE);
  open.Stream.reset(opj_stream_create(kSourceChunk, OPJ_TRUE));
  opj_stream_t* stream = open.Stream.get();
  if (!stream) return false;
  opj_stream_set_user_data(stream, &source, nullptr);
  opj_stream_set_user_data_length(stream, source.Size);
  opj_stream_set_read_function(stream, SourceRead);
  opj_stream_set_skip_function(stream, SourceSkip);
  opj_stream_set_seek_function(stream, SourceSeek);
  opj_image_t* raw = nullptr;
  if (!opj_read_header(stream, codec, &raw)) {
    opj_image_destroy(raw);
    return false;
  }
  open.Image.reset(raw);
  const opj_image_t& image = *open.Image;
  if (image.x1 <= image.x0 || image.y1 <= image.y0 || image.numcomps == 0) return false;
  const uint64_t samples = uint64_t(image.x1 - image.x0) * (image.y1 - image.y0) * image.numcomps;
  return samples <= TJpeg2000Bitmap::kMaxSamples;
}

// Reads the header and decodes what it can (with plan UsedComponents only
// the components the picture uses); a cut codestream keeps the parts that
// decoded.
TImage DecodeImageOnce(TSource& source, TJpeg2000Kind kind, bool keepIndices, TDecodePlan plan, uint32_t threads,
                       TOpenCodec& open) {
  if (plan == TDecodePlan::Refuse) return nullptr;
  if (!OpenCodec(source, kind, keepIndices, threads, open)) return nullptr;
  if (plan == TDecodePlan::UsedComponents) {
    const uint32_t used = ComponentsUsed(open.Image->numcomps);
    const OPJ_UINT32 indices[4] = {0, 1, 2, 3};
    if (!opj_set_decoded_components(open.Codec.get(), used, indices, OPJ_FALSE)) return nullptr;
  }
  if (!opj_decode(open.Codec.get(), open.Stream.get(), open.Image.get())) return nullptr;
  opj_end_decompress(open.Codec.get(), open.Stream.get());
  return std::move(open.Image);
}

// What decode(threads, open) gives, made again on one thread from the
// source's start where the codec's threads met trouble. The codec on
// threads goes before the second one is made.
template <class TDecode>
auto DecodeRetriedOnOneThread(TSource& source, uint32_t threads, TDecode decode) {
  {
    TOpenCodec open;
    auto result = decode(threads, open);
    if (threads <= 1 || !open.TroubleReported) return result;
  }
  source.Pos = source.Furthest = 0;
  TOpenCodec open;
  return decode(1u, open);
}

TImage DecodeImage(TSource& source, TJpeg2000Kind kind, bool keepIndices, TDecodePlan plan, uint32_t threads) {
  return DecodeRetriedOnOneThread(source, threads, [&](uint32_t n, TOpenCodec& open) {
    return DecodeImageOnce(source, kind, keepIndices, plan, n, open);
  });
}

// A component is usable when its sizes and precision make sense.
bool ComponentUsable(const opj_image_comp_t& c) {
  return c.data && c.prec >= 1 && c.prec <= 31 && c.dx > 0 && c.dy > 0 && c.w > 0 && c.h > 0;
}

// Channel types after openjpeg has applied the channel definitions itself:
// colour channels already stand in association order and opacity is marked
// on the component, so the types are read off the order.
std::vector<int32_t> ChannelTypesOf(const opj_image_t& image, const TJp2HeaderFacts& facts) {
  std::vector<int32_t> types(image.numcomps, kChannelUnspecified);
  if (!facts.HasCdef) return types;
  auto defined = [&](uint16_t type, uint16_t association) {
    for (const TJp2HeaderFacts::TChannel& c : facts.Channels)
      if (c.Type == type && c.Association == association) return true;
    return false;
  };
  for (uint32_t i = 0; i < image.numcomps; ++i) {
    const opj_image_comp_t& c = image.comps[i];
    if (c.alpha == 1) {
      if (defined(1, 0)) types[i] = kChannelOpacity;
      continue;
    }
    if (c.alpha != 0 || i >= 3 || !defined(0, uint16_t(i + 1))) continue;
    switch (facts.EnumeratedSpace) {
      case 16: types[i] = int32_t(kChannelRed + i); break;
      case 17: types[i] = i == 0 ? kChannelGrey : kChannelUnspecified; break;
      case 18: types[i] = int32_t(kChannelGrey + i); break;
      default: break;
    }
  }
  return types;
}

int BytePosition(int32_t type, int used, int i, OPJ_COLOR_SPACE space) {
  // A picture of one used component has only byte 0, whatever the
  // component's colour says.
  if (used == 1) return 0;
  switch (type) {
    case kChannelRed: return 2;
    case kChannelGreen:
    case kChannelCb: return 1;
    case kChannelBlue:
    case kChannelCr: return 0;
    case kChannelGrey: return space == OPJ_CLRSPC_SYCC ? 2 : 0;
    case kChannelOpacity: return used == 4 ? 3 : 0;
    default: return used - 1 - i;
  }
}

// One component's samples as bytes of the picture: signed samples are moved
// up by half their range, then 8-bit samples (and indices of up to 8 bits
// kept as numbers) stand as they are and others are scaled to 0 .. 255.
struct TSampleToByte {
  int64_t Offset, Maximum;
  bool AsIs;
  // Unsigned samples that stand as they are: each is its byte, clamped.
  bool Plain;
  TSampleToByte(const opj_image_comp_t& c, bool keepIndices)
      : Offset(c.sgnd ? int64_t(1) << (c.prec - 1) : 0),
        Maximum((int64_t(1) << c.prec) - 1),
        AsIs(c.prec == 8 || (keepIndices && c.prec < 8)),
        Plain(AsIs && Offset == 0) {}
  uint8_t operator()(int64_t sample) const {
    const int64_t v = sample + Offset;
    return uint8_t(std::clamp<int64_t>(AsIs ? v : v * 255 / Maximum, 0, 255));
  }
};

// Copies one component into its byte of every pixel. Each component is read
// by its own size and subsampling: pixel x of the image maps to sample
// x / dx of the component's grid, clamped to the samples it has.
// The rows are width x height pixels from first, stride bytes apart.
void CopyComponentToBytes(const opj_image_t& image, const opj_image_comp_t& c, uint8_t* first, size_t stride,
                          int width, int height, int position, int step, bool keepIndices) {
  const TSampleToByte toByte(c, keepIndices);
  std::vector<uint32_t> column{};
  column.resize(size_t(width));
  bool identity = true;
  for (int x = 0; x < width; ++x) {
    const int64_t at = (int64_t(image.x0) + x) / c.dx - int64_t(c.x0);
    column[size_t(x)] = uint32_t(std::clamp<int64_t>(at, 0, int64_t(c.w) - 1));
    identity = identity && column[size_t(x)] == uint32_t(x);
  }
  for (int y = 0; y < height; ++y) {
    const int64_t at = (int64_t(image.y0) + y) / c.dy - int64_t(c.y0);
    const OPJ_INT32* row = c.data + size_t(std::clamp<int64_t>(at, 0, int64_t(c.h) - 1)) * c.w;
    uint8_t* out = first + size_t(y) * stride + size_t(position);
    if (identity && toByte.Plain) {
      for (int x = 0; x < width; ++x, out += step) *out = uint8_t(std::clamp<OPJ_INT32>(row[x], 0, 255));
    } else if (identity) {
      for (int x = 0; x < width; ++x, out += step) *out = toByte(row[x]);
    } else {
      for (int x = 0; x < width; ++x, out += step) *out = toByte(row[column[size_t(x)]]);
    }
  }
}

void CopyComponentToBitmap(const opj_image_t& image, const opj_image_comp_t& c, TBitmap& bitmap, int position,
                           int step, bool keepIndices) {
  CopyComponentToBytes(image, c, bitmap.ScanLine(0), bitmap.Stride(), bitmap.Width(), bitmap.Height(), position, step,
                       keepIndices);
}

// The component the picture's opacity is read from: the one marked as
// opacity, else the second of two or the fourth of four when the data is not
// CMYK; -1 for none.
int OpacityComponent(const opj_image_t& image, bool useCmyk) {
  const uint32_t n = image.numcomps;
  for (uint32_t i = 0; i < n; ++i)
    if (image.comps[i].alpha != 0) return int(i);
  return n == 2 || (n == 4 && !useCmyk) ? int(n) - 1 : -1;
}

// The bytes a decoded tile holds for each sample of a component of this
// precision, as the codec packs them: 1, 2 or 4.
uint32_t TileSampleBytes(uint32_t precision) {
  const uint32_t bytes = (precision + 7) / 8;
  return bytes == 3 ? 4 : bytes;
}

// Copies one component of a decoded tile (rows of width samples of type
// TSample) into its byte of every pixel of the bitmap from (left, top).
template <typename TSample>
void CopyTileSamples(const uint8_t* samples, int width, int height, const TSampleToByte& toByte, TBitmap& bitmap,
                     int left, int top, int position, int step) {
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = samples + size_t(y) * size_t(width) * sizeof(TSample);
    uint8_t* out = bitmap.ScanLine(top + y) + size_t(left) * size_t(step) + size_t(position);
    TSample v;
    if (toByte.Plain) {
      for (int x = 0; x < width; ++x, in += sizeof(TSample), out += step) {
        std::memcpy(&v, in, sizeof v);
        *out = uint8_t(std::clamp<int64_t>(v, 0, 255));
      }
    } else {
      for (int x = 0; x < width; ++x, in += sizeof(TSample), out += step) {
        std::memcpy(&v, in, sizeof v);
        *out = toByte(v);
      }
    }
  }
}

void CopyTileComponent(const uint8_t* samples, const opj_image_comp_t& c, int width, int height,
                       const TSampleToByte& toByte, TBitmap& bitmap, int left, int top, int position, int step) {
  switch (TileSampleBytes(c.prec)) {
    case 1:
      if (c.sgnd) CopyTileSamples<int8_t>(samples, width, height, toByte, bitmap, left, top, position, step);
      else CopyTileSamples<uint8_t>(samples, width, height, toByte, bitmap, left, top, position, step);
      break;
    case 2:
      if (c.sgnd) CopyTileSamples<int16_t>(samples, width, height, toByte, bitmap, left, top, position, step);
      else CopyTileSamples<uint16_t>(samples, width, height, toByte, bitmap, left, top, position, step);
      break;
    default: CopyTileSamples<int32_t>(samples, width, height, toByte, bitmap, left, top, position, step); break;
  }
}

// The picture's pixels for the components it uses: grey (or indices), blue
// green red, or four bytes; opaque colour makes blue green red in 32 bits.
TPixelFormat PictureFormat(int used, bool opaqueColour) {
  if (used == 4 || (used == 3 && opaqueColour)) return TPixelFormat::pf32bit;
  return used == 3 ? TPixelFormat::pf24bit : TPixelFormat::pf8bit;
}

// Sets one byte of every pixel to value.
void FillByte(TBitmap& bitmap, int position, int step, uint8_t value) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* out = bitmap.ScanLine(y) + position;
    for (int x = 0; x < bitmap.Width(); ++x, out += step) *out = value;
  }
}

// From this many bytes of the codec's samples on, a picture is made through
// planes (see LoadBytes); below, the planes cost more than they save.
constexpr uint64_t kPlanesFromBytes = uint64_t(1) << 20;

// Planes of a picture's bytes, one a component, rows without padding.
using TPlanes = std::vector<std::unique_ptr<uint8_t[]>>;

// Puts the bytes of count planes into their places of each pixel of the
// picture: plane i at positions[i]; a fourth byte no plane fills is 255.
template <int kCount, int kStep>
void InterleaveRows(const TPlanes& planes, const int* positions, TBitmap& picture) {
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* in[kCount];
    for (int i = 0; i < kCount; ++i) in[i] = planes[size_t(i)].get() + size_t(y) * size_t(picture.Width());
    uint8_t* out = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x, out += kStep) {
      for (int i = 0; i < kCount; ++i) out[positions[i]] = in[i][x];
      if constexpr (kStep > kCount) out[kCount] = 255;
    }
  }
}

void InterleavePlanes(const TPlanes& planes, const int* positions, TBitmap& picture) {
  const int step = picture.BitsPerPixel() / 8;
  if (planes.size() == 4) InterleaveRows<4, 4>(planes, positions, picture);
  else if (step == 4) InterleaveRows<3, 4>(planes, positions, picture);
  else InterleaveRows<3, 3>(planes, positions, picture);
}

// A picture decoded tile by tile, with what LoadFromStream keeps of it.
struct TTiledPicture {
  TBitmap Picture, Opacity;
  std::vector<int32_t> ChannelTypes;
  OPJ_COLOR_SPACE ColourSpace = OPJ_CLRSPC_UNKNOWN;
};

// Decodes a codestream of several tiles one tile at a time, each tile
// converted straight into the picture's bytes, so that the codec holds one
// tile's samples instead of the whole picture's at 4 bytes a sample. Only
// pictures whose pixels come out as the whole decode makes them: every
// component at full size, and no palette, component mapping or channel
// definitions for the codec to apply afterwards. Tiles are read as the
// whole decode reads them, until as many as the picture has are decoded.
// False where any of that does not hold or a step fails: the whole decode
// then decides (a damaged tile fails there as it does here).
bool DecodeTilesOnce(TSource& source, TJpeg2000Kind kind, bool keepIndices, bool readOpacity, bool useCmyk,
                     bool opaqueColour, const TJp2HeaderFacts& facts, uint64_t tiles, uint32_t threads,
                     TOpenCodec& open, TTiledPicture& out) {
  if (kind == TJpeg2000Kind::JP2 && !keepIndices && facts.Remaps) return false;
  if (!OpenCodec(source, kind, keepIndices, threads, open)) return false;
  opj_image_t& image = *open.Image;
  const uint32_t n = image.numcomps;
  for (uint32_t i = 0; i < n; ++i) {
    const opj_image_comp_t& c = image.comps[i];
    if (c.dx != 1 || c.dy != 1 || c.prec < 1 || c.prec > 31 || c.factor != 0) return false;
  }
  // The colour space the whole decode leaves: a JP2 file's own, as the codec
  // reads it, unless the codec skips the file's colour boxes.
  if (kind == TJpeg2000Kind::JP2 && !keepIndices)
    image.color_space = facts.CodecColourSpace == 18 ? OPJ_CLRSPC_SYCC : OPJ_CLRSPC_UNKNOWN;
  out.ColourSpace = image.color_space;
  out.ChannelTypes = ChannelTypesOf(image, facts);
  const int used = int(ComponentsUsed(n));
  const int opacity = readOpacity && !keepIndices ? OpacityComponent(image, useCmyk) : -1;
  const TPixelFormat format = PictureFormat(used, opaqueColour);
  const int step = TBitmap::BitsPerPixelOf(format) / 8;
  const int width = int(image.x1 - image.x0), height = int(image.y1 - image.y0);
  out.Picture = TBitmap(width, height, format);
  if (out.Picture.Empty()) return false;
  if (step > used) FillByte(out.Picture, used, step, 255);
  if (opacity >= 0) out.Opacity = TBitmap(width, height, TPixelFormat::pf8bit);
  // What each component becomes, and where: the picture's bytes, then the
  // opacity's. Parts of the picture that no tile reaches hold sample 0, as
  // the whole decode leaves them.
  struct TTarget {
    uint32_t Component;
    TSampleToByte ToByte;
    TBitmap* Bitmap;
    int Position, Step;
  };
  std::vector<TTarget> targets;
  for (int i = 0; i < used; ++i)
    targets.push_back({uint32_t(i), TSampleToByte(image.comps[i], keepIndices), &out.Picture,
                       BytePosition(out.ChannelTypes[size_t(i)], used, i, image.color_space), step});
  if (!out.Opacity.Empty()) targets.push_back({uint32_t(opacity), TSampleToByte(image.comps[opacity], false), &out.Opacity, 0, 1});
  for (const TTarget& t : targets)
    if (const uint8_t zero = t.ToByte(0); zero != 0) FillByte(*t.Bitmap, t.Position, t.Step, zero);

  std::vector<uint8_t> buffer;
  uint64_t decoded = 0;
  for (; decoded < tiles; ++decoded) {
    OPJ_UINT32 index = 0, size = 0, components = 0;
    OPJ_INT32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    OPJ_BOOL more = OPJ_FALSE;
    if (!opj_read_tile_header(open.Codec.get(), open.Stream.get(), &index, &size, &x0, &y0, &x1, &y1, &components,
                              &more))
      return false;
    if (!more) break;
    if (components != n || x0 < OPJ_INT32(image.x0) || y0 < OPJ_INT32(image.y0) || x1 > OPJ_INT32(image.x1) ||
        y1 > OPJ_INT32(image.y1) || x1 <= x0 || y1 <= y0)
      return false;
    // The tile holds each component's samples in turn, at full size.
    const uint64_t area = uint64_t(x1 - x0) * uint64_t(y1 - y0);
    uint64_t expected = 0;
    for (uint32_t i = 0; i < n; ++i) expected += area * TileSampleBytes(image.comps[i].prec);
    if (expected != size) return false;
    buffer.resize(size);
    if (!opj_decode_tile_data(open.Codec.get(), index, buffer.data(), size, open.Stream.get())) return false;
    std::vector<size_t> starts(n, 0);
    for (uint32_t i = 1; i < n; ++i) starts[i] = starts[i - 1] + area * TileSampleBytes(image.comps[i - 1].prec);
    for (const TTarget& t : targets)
      CopyTileComponent(buffer.data() + starts[t.Component], image.comps[t.Component], x1 - x0, y1 - y0, t.ToByte,
                        *t.Bitmap, x0 - OPJ_INT32(image.x0), y0 - OPJ_INT32(image.y0), t.Position, t.Step);
  }
  if (decoded == 0) return false;
  opj_end_decompress(open.Codec.get(), open.Stream.get());
  return true;
}

bool DecodeTiles(TSource& source, TJpeg2000Kind kind, bool keepIndices, bool readOpacity, bool useCmyk,
                 bool opaqueColour, const TJp2HeaderFacts& facts, uint64_t tiles, uint32_t threads,
                 TTiledPicture& out) {
  return DecodeRetriedOnOneThread(source, threads, [&](uint32_t n, TOpenCodec& open) {
    out = TTiledPicture();
    return DecodeTilesOnce(source, kind, keepIndices, readOpacity, useCmyk, opaqueColour, facts, tiles, n, open, out);
  });
}

uint8_t RoundByte(double v) {
  const double r = std::nearbyint(v);
  return uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
}

void YCbCrToRGB(TBitmap& bitmap, int step) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, p += step) {
      const double Y = p[2], cb = p[1] - 128.0, cr = p[0] - 128.0;
      p[2] = RoundByte(Y + 1.402 * cr);
      p[1] = RoundByte(Y - 0.34414 * cb - 0.71414 * cr);
      p[0] = RoundByte(Y + 1.772 * cb);
    }
  }
}

// The kind of data whose first n (up to 8) bytes these are.
TJpeg2000Kind KindOfHead(const uint8_t* head, size_t n) {
  static const uint8_t kSignature[8] = {0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20};
  if (n == 8 && std::memcmp(head, kSignature, 8) == 0) return TJpeg2000Kind::JP2;
  if (n >= 4 && head[0] == 0xFF && head[1] == 0x4F && head[2] == 0xFF && head[3] == 0x51)
    return TJpeg2000Kind::Codestream;
  return TJpeg2000Kind::Unknown;
}

}  // namespace

TJpeg2000Kind DetectJpeg2000Kind(TStream& stream) {
  uint8_t head[8];
  const size_t n = stream.Read(head, 8);
  stream.Seek(-int64_t(n), TSeekOrigin::soCurrent);
  return KindOfHead(head, n);
}

bool ReadJp2HeaderFacts(const void* bytes, size_t size, TJp2HeaderFacts& facts) {
  const auto* data = static_cast<const uint8_t*>(bytes);
  facts = TJp2HeaderFacts();
  TBox box;
  for (size_t at = 0; NextBox(data, size, at, box); at = box.Next) {
    if (box.Type == BoxType("jp2c")) break;  // the header comes before the codestream
    if (box.Type != BoxType("jp2h")) continue;
    facts.HasHeader = true;
    const uint8_t* header = data + box.Payload;
    TBox sub;
    bool colourTaken = false;
    for (size_t in = 0; NextBox(header, box.PayloadSize, in, sub); in = sub.Next) {
      const uint8_t* p = header + sub.Payload;
      if (sub.Type == BoxType("pclr") || sub.Type == BoxType("cmap") || sub.Type == BoxType("cdef")) facts.Remaps = true;
      // The codec takes the first colour box of method 1 (enumerated) or 2
      // (a profile) and passes over the others.
      if (sub.Type == BoxType("colr") && sub.PayloadSize >= 1 && !colourTaken && (p[0] == 1 || p[0] == 2)) {
        colourTaken = true;
        if (p[0] == 1 && sub.PayloadSize >= 7) facts.CodecColourSpace = int(Get32(p + 3));
      }
      if (sub.Type == BoxType("colr") && sub.PayloadSize >= 7 && p[0] == 1 && facts.EnumeratedSpace < 0) {
        facts.EnumeratedSpace = int(Get32(p + 3));
      } else if (sub.Type == BoxType("cdef") && sub.PayloadSize >= 2 && !facts.HasCdef) {
        const size_t n = Get16(p);
        if (sub.PayloadSize != 2 + n * 6) continue;  // a box whose length does not fit is ignored
        facts.HasCdef = true;
        for (size_t i = 0; i < n; ++i)
          facts.Channels.push_back({Get16(p + 2 + i * 6), Get16(p + 4 + i * 6), Get16(p + 6 + i * 6)});
      }
    }
    return true;
  }
  return false;
}

std::string Jp2Box(const char type[4], const std::string& payload) {
  std::string box;
  Put32(box, uint32_t(payload.size() + 8));
  box.append(type, 4);
  return box + payload;
}

std::string WriteCdefBox(const std::vector<int32_t>& types) {
  if (types.empty()) return {};
  std::string payload;
  Put16(payload, uint32_t(types.size()));
  for (size_t j = 0; j < types.size(); ++j) {
    const int32_t t = types[j];
    if (t < 1 || t > 7) return {};
    Put16(payload, uint32_t(j));
    Put16(payload, t == kChannelOpacity ? 1 : 0);
    Put16(payload, t == kChannelOpacity ? 0 : uint32_t((t - 1) % 3 + 1));
  }
  return Jp2Box("cdef", payload);
}

float Jpeg2000Rate(int width, int height, int components, int quality) {
  const float x = float(int64_t(width) * height * components);
  const float q = float(std::clamp(quality, 0, 114));
  return x / (x * 100.0f / ((115.0f - q) * (115.0f - q)) + 550.0f + 142.0f * float(components - 1));
}

bool TJpeg2000Bitmap::LoadFromStream(TStream& stream) {
  if (DetectJpeg2000Kind(stream) == TJpeg2000Kind::Unknown) {
    last_error_ = "Unknown JPEG 2000 file type";
    return false;
  }
  std::string bytes;
  const int64_t start = stream.Position(), size = stream.Size();
  stream.ReadString(bytes, size_t(size > start ? size - start : 0));
  size_t consumed = 0;
  const bool loaded = LoadBytes({}, std::move(bytes), consumed);
  stream.Seek(start + int64_t(consumed), TSeekOrigin::soBeginning);
  return loaded;
}

bool TJpeg2000Bitmap::LoadFromBytes(std::string bytes) {
  size_t consumed = 0;
  return LoadBytes({}, std::move(bytes), consumed);
}

bool TJpeg2000Bitmap::LoadFromView(std::string_view bytes) {
  size_t consumed = 0;
  return LoadBytes(bytes, std::string(), consumed);
}

bool TJpeg2000Bitmap::LoadBytes(std::string_view bytes, std::string owned, size_t& consumed) {
  if (!owned.empty()) bytes = owned;
  const TJpeg2000Kind kind = KindOfHead(reinterpret_cast<const uint8_t*>(bytes.data()), std::min<size_t>(bytes.size(), 8));
  if (kind == TJpeg2000Kind::Unknown) {
    last_error_ = "Unknown JPEG 2000 file type";
    return false;
  }
  last_error_.clear();
  channel_types_.clear();
  Opacity = TBitmap();
  CutTileParts(bytes, owned, kind);
  TJp2HeaderFacts facts;
  if (kind == TJpeg2000Kind::JP2 && !KeepIndices) ReadJp2HeaderFacts(bytes.data(), bytes.size(), facts);
  uint64_t tiles = 0, samples = 0;
  const TDecodePlan plan =
      PlanDecode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kind, tiles, samples);
  const uint64_t tileSamples = tiles > 1 ? samples / tiles : samples;
  const TSpareCores cores(plan != TDecodePlan::Refuse && tileSamples >= kSamplesForThreads ? kMostDecodeThreads - 1 : 0);
  const uint32_t threads = cores.Taken() ? cores.Taken() + 1 : 1;
  auto grey1x1 = [this] {
    static_cast<TBitmap&>(*this) = TBitmap(1, 1, TPixelFormat::pf8bit);
    channel_types_.clear();
    Opacity = TBitmap();
    last_error_ = "JPEG 2000 data cannot be decoded";
    return true;
  };

  if (plan == TDecodePlan::Tiles) {
    TSource source{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    TTiledPicture tiled;
    if (DecodeTiles(source, kind, KeepIndices, ReadOpacity, use_cmyk_, OpaqueColour, facts, tiles, threads, tiled)) {
      consumed = std::min(source.Furthest, bytes.size());
      std::string().swap(owned);
      const int step = tiled.Picture.BitsPerPixel() / 8;
      if (tiled.ColourSpace == OPJ_CLRSPC_SYCC && step >= 3) YCbCrToRGB(tiled.Picture, step);
      channel_types_ = std::move(tiled.ChannelTypes);
      Opacity = std::move(tiled.Opacity);
      static_cast<TBitmap&>(*this) = std::move(tiled.Picture);
      return true;
    }
  }
  TSource source{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  TImage image = DecodeImage(source, kind, KeepIndices, plan, threads);
  consumed = std::min(source.Furthest, bytes.size());
  if (!image) return grey1x1();
  const uint32_t n = image->numcomps;
  const int used = int(ComponentsUsed(n));
  for (int i = 0; i < used; ++i)
    if (!ComponentUsable(image->comps[i])) return grey1x1();
  channel_types_ = ChannelTypesOf(*image, facts);
  // The coded bytes are not read again: those held here go before the
  // picture is made.
  std::string().swap(owned);

  // Each colour component of a large picture becomes a plane of bytes, and
  // its samples (4 bytes each) are let go of at once: the picture is
  // allocated only when the codec's samples are gone. A small picture, or
  // one of one byte a pixel (its own plane), is made straight.
  const int width = int(image->x1 - image->x0), height = int(image->y1 - image->y0);
  const bool inPlanes = used > 1 && uint64_t(width) * uint64_t(height) * uint64_t(used) * 4 >= kPlanesFromBytes;
  const int opacity = ReadOpacity && !KeepIndices ? OpacityComponent(*image, use_cmyk_) : -1;
  TBitmap alpha;
  if (opacity >= 0 && ComponentUsable(image->comps[opacity])) {
    alpha = TBitmap(width, height, TPixelFormat::pf8bit);
    if (!alpha.Empty()) CopyComponentToBitmap(*image, image->comps[opacity], alpha, 0, 1, false);
  }
  const OPJ_COLOR_SPACE space = image->color_space;
  int positions[4] = {0, 0, 0, 0};
  for (int i = 0; i < used; ++i) positions[i] = BytePosition(channel_types_[size_t(i)], used, i, space);
  TBitmap picture;
  if (!inPlanes) {
    picture = TBitmap(width, height, PictureFormat(used, OpaqueColour));
    if (picture.Empty()) return grey1x1();
    const int step = picture.BitsPerPixel() / 8;
    for (int i = 0; i < used; ++i)
      CopyComponentToBitmap(*image, image->comps[i], picture, positions[i], step, KeepIndices);
    if (step > used) FillByte(picture, used, step, 255);
  }
  TPlanes planes;
  for (int i = 0; i < used && inPlanes; ++i) {
    planes.emplace_back(new (std::nothrow) uint8_t[size_t(width) * size_t(height)]);
    if (!planes.back()) return grey1x1();
    opj_image_comp_t& c = image->comps[i];
    CopyComponentToBytes(*image, c, planes.back().get(), size_t(width), width, height, 0, 1, KeepIndices);
    opj_image_data_free(c.data);
    c.data = nullptr;
  }
  image.reset();
  if (inPlanes) {
    picture = TBitmap(width, height, PictureFormat(used, OpaqueColour));
    if (picture.Empty()) return grey1x1();
    InterleavePlanes(planes, positions, picture);
    planes.clear();
  }
  const int step = picture.BitsPerPixel() / 8;
  if (space == OPJ_CLRSPC_SYCC && used >= 3) YCbCrToRGB(picture, step);
  Opacity = std::move(alpha);
  static_cast<TBitmap&>(*this) = std::move(picture);
  return true;
}

bool TJpeg2000Bitmap::SaveToStream(TStream& stream) const {
  last_error_.clear();
  TBitmap converted;
  const TBitmap* source = this;
  if (PixelFormat() != TPixelFormat::pf24bit && PixelFormat() != TPixelFormat::pf32bit) {
    converted = *this;
    converted.SetPixelFormat(TPixelFormat::pf24bit);
    source = &converted;
  }
  const int width = source->Width(), height = source->Height();
  const int count = source->PixelFormat() == TPixelFormat::pf32bit ? 4 : 3;
  static const int kPosition[4] = {2, 1, 0, 3};
  static const int32_t kType[4] = {kChannelRed, kChannelGreen, kChannelBlue, kChannelOpacity};
  opj_image_cmptparm_t parameters[4];
  std::memset(parameters, 0, sizeof parameters);
  for (int i = 0; i < count; ++i) {
    parameters[i].dx = parameters[i].dy = 1;
    parameters[i].w = OPJ_UINT32(width);
    parameters[i].h = OPJ_UINT32(height);
    parameters[i].prec = 8;
    parameters[i].sgnd = 0;
  }
  TImage image(width > 0 && height > 0
                   ? opj_image_create(OPJ_UINT32(count), parameters, OPJ_CLRSPC_SRGB)
                   : nullptr);
  if (!image) {
    last_error_ = "Failed to create JPEG 2000 image struct for saving";
    return false;
  }
  image->x0 = image->y0 = 0;
  image->x1 = OPJ_UINT32(width);
  image->y1 = OPJ_UINT32(height);
  std::vector<int32_t> types;
  types.resize(size_t(count));
  for (int i = 0; i < count; ++i) {
    types[size_t(i)] = kType[i];
    const int step = count;
    OPJ_INT32* out = image->comps[i].data;
    for (int y = 0; y < height; ++y) {
      const uint8_t* p = source->ScanLine(y) + kPosition[i];
      for (int x = 0; x < width; ++x, p += step) *out++ = *p;
    }
  }

  opj_cparameters_t encoder;
  opj_set_default_encoder_parameters(&encoder);
  encoder.cp_disto_alloc = 1;
  encoder.tcp_numlayers = 1;
  encoder.tcp_rates[0] = Lossless ? 0 : Jpeg2000Rate(width, height, count, Quality);
  // Each resolution level halves the picture; the library refuses more
  // levels than the smaller side allows.
  int levels = 1;
  while (levels < 6 && (std::min(width, height) >> levels) > 0) ++levels;
  encoder.numresolution = levels;
  TCodec codec(opj_create_compress(OPJ_CODEC_J2K));
  TSink sink;
  TOpjStream out(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
  bool ok = codec && out;
  if (ok) {
    SilenceCodec(codec.get());
    opj_stream_set_user_data(out.get(), &sink, nullptr);
    opj_stream_set_write_function(out.get(), SinkWrite);
    opj_stream_set_skip_function(out.get(), SinkSkip);
    opj_stream_set_seek_function(out.get(), SinkSeek);
    ok = opj_setup_encoder(codec.get(), &encoder, image.get()) &&
         opj_start_compress(codec.get(), image.get(), out.get()) && opj_encode(codec.get(), out.get()) &&
         opj_end_compress(codec.get(), out.get());
  }
  if (!ok || sink.Bytes.empty()) {
    last_error_ = "JPEG 2000 image encoding failed";
    return false;
  }
  // The file around the codestream: signature, file type, the header with
  // image size, sRGB and the channel definitions, then the codestream.
  std::string ihdr;
  Put32(ihdr, uint32_t(height));
  Put32(ihdr, uint32_t(width));
  Put16(ihdr, uint32_t(count));
  ihdr += char(7);  // 8 bits, unsigned
  ihdr += char(7);  // compressed with JPEG 2000
  ihdr += char(0);  // colour space known
  ihdr += char(0);  // no intellectual property box
  std::string colr("\x01\x00\x00", 3);
  Put32(colr, 16);  // sRGB
  std::string ftyp("jp2 ", 4);
  Put32(ftyp, 0);
  ftyp += "jp2 ";
  std::string file("\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A", 12);
  file += Jp2Box("ftyp", ftyp);
  file += Jp2Box("jp2h", Jp2Box("ihdr", ihdr) + Jp2Box("colr", colr) + WriteCdefBox(types));
  file += Jp2Box("jp2c", sink.Bytes);
  if (!stream.WriteString(file)) {
    last_error_ = "JPEG 2000 image encoding failed";
    return false;
  }
  return true;
}
