#include "images/Jpeg2000Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <openjpeg.h>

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
void CutTileParts(std::string& bytes, TJpeg2000Kind kind) {
  auto* data = reinterpret_cast<uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  size_t at = 0, end = size;
  if (!CodestreamRange(data, size, kind, at, end)) return;
  for (; at + 12 <= size; ++at) {
    if (data[at] != 0xFF || data[at + 1] != 0x90 || Get16(data + at + 2) != 10) continue;
    const uint64_t length = Get32(data + at + 6), left = size - at;
    if (length <= left) continue;
    const uint32_t cut = uint32_t(std::min<uint64_t>(left, 0xFFFFFFFFu));
    for (int i = 0; i < 4; ++i) data[at + 6 + size_t(i)] = uint8_t(cut >> (24 - 8 * i));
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

// How the codestream may be decoded, decided before the codec reads it.
enum class TDecodePlan { Refuse, Whole, UsedComponents };

TDecodePlan PlanDecode(const uint8_t* data, size_t size, TJpeg2000Kind kind) {
  TCodestreamFacts facts;
  bool valid = true;
  if (!ReadCodestreamFacts(data, size, kind, facts, valid)) return TDecodePlan::Whole;
  if (!valid || facts.Width * facts.Height * facts.Components > TJpeg2000Bitmap::kMaxSamples) return TDecodePlan::Refuse;
  if (facts.Tiles > kMaxTiles || facts.Tiles * facts.Components > kMaxTileComponents) return TDecodePlan::Refuse;
  const uint64_t used = ComponentsUsed(facts.Components);
  const uint64_t limit = kCodecBytesFloor + kCodecBytesPerPixel * facts.Width * facts.Height * used;
  if (DecodeCost(facts, facts.Components) <= limit) return TDecodePlan::Whole;
  if (DecodeCost(facts, used) <= limit) return TDecodePlan::UsedComponents;
  return TDecodePlan::Refuse;
}

// Reads the header, refuses costs over the limit and decodes what it can
// (past the limit only the components the picture uses, when that brings
// it within); a cut codestream keeps the parts that decoded.
TImage DecodeImage(TSource& source, TJpeg2000Kind kind, bool keepIndices) {
  const TDecodePlan plan = PlanDecode(source.Data, source.Size, kind);
  if (plan == TDecodePlan::Refuse) return nullptr;
  TCodec codec(opj_create_decompress(kind == TJpeg2000Kind::JP2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  if (!codec) return nullptr;
  SilenceCodec(codec.get());
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (keepIndices) parameters.flags |= OPJ_DPARAMETERS_IGNORE_PCLR_CMAP_CDEF_FLAG;
  if (!opj_setup_decoder(codec.get(), &parameters)) return nullptr;
  opj_decoder_set_strict_mode(codec.get(), OPJ_FALSE);
  TOpjStream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
  if (!stream) return nullptr;
  opj_stream_set_user_data(stream.get(), &source, nullptr);
  opj_stream_set_user_data_length(stream.get(), source.Size);
  opj_stream_set_read_function(stream.get(), SourceRead);
  opj_stream_set_skip_function(stream.get(), SourceSkip);
  opj_stream_set_seek_function(stream.get(), SourceSeek);
  opj_image_t* raw = nullptr;
  if (!opj_read_header(stream.get(), codec.get(), &raw)) {
    opj_image_destroy(raw);
    return nullptr;
  }
  TImage image(raw);
  if (image->x1 <= image->x0 || image->y1 <= image->y0 || image->numcomps == 0) return nullptr;
  const uint64_t samples = uint64_t(image->x1 - image->x0) * (image->y1 - image->y0) * image->numcomps;
  if (samples > TJpeg2000Bitmap::kMaxSamples) return nullptr;
  if (plan == TDecodePlan::UsedComponents) {
    const uint32_t used = ComponentsUsed(image->numcomps);
    const OPJ_UINT32 indices[4] = {0, 1, 2, 3};
    if (!opj_set_decoded_components(codec.get(), used, indices, OPJ_FALSE)) return nullptr;
  }
  if (!opj_decode(codec.get(), stream.get(), image.get())) return nullptr;
  opj_end_decompress(codec.get(), stream.get());
  return image;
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

// Copies one component into its byte of every pixel. Each component is read
// by its own size and subsampling: pixel x of the image maps to sample
// x / dx of the component's grid, clamped to the samples it has.
void CopyComponentToBitmap(const opj_image_t& image, const opj_image_comp_t& c, TBitmap& bitmap, int position,
                           int step, bool keepIndices) {
  const int width = bitmap.Width(), height = bitmap.Height();
  const int64_t maximum = (int64_t(1) << c.prec) - 1;
  const int64_t offset = c.sgnd ? int64_t(1) << (c.prec - 1) : 0;
  std::vector<uint32_t> column{};
  column.resize(size_t(width));
  for (int x = 0; x < width; ++x) {
    const int64_t at = (int64_t(image.x0) + x) / c.dx - int64_t(c.x0);
    column[size_t(x)] = uint32_t(std::clamp<int64_t>(at, 0, int64_t(c.w) - 1));
  }
  for (int y = 0; y < height; ++y) {
    const int64_t at = (int64_t(image.y0) + y) / c.dy - int64_t(c.y0);
    const OPJ_INT32* row = c.data + size_t(std::clamp<int64_t>(at, 0, int64_t(c.h) - 1)) * c.w;
    uint8_t* out = bitmap.ScanLine(y) + position;
    for (int x = 0; x < width; ++x, out += step) {
      const int64_t v = int64_t(row[column[size_t(x)]]) + offset;
      const int64_t scaled = (c.prec == 8 || (keepIndices && c.prec < 8)) ? v : v * 255 / maximum;
      *out = uint8_t(std::clamp<int64_t>(scaled, 0, 255));
    }
  }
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

}  // namespace

TJpeg2000Kind DetectJpeg2000Kind(TStream& stream) {
  uint8_t head[8];
  const size_t n = stream.Read(head, 8);
  stream.Seek(-int64_t(n), TSeekOrigin::soCurrent);
  static const uint8_t kSignature[8] = {0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20};
  if (n == 8 && std::memcmp(head, kSignature, 8) == 0) return TJpeg2000Kind::JP2;
  if (n >= 4 && head[0] == 0xFF && head[1] == 0x4F && head[2] == 0xFF && head[3] == 0x51)
    return TJpeg2000Kind::Codestream;
  return TJpeg2000Kind::Unknown;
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
    for (size_t in = 0; NextBox(header, box.PayloadSize, in, sub); in = sub.Next) {
      const uint8_t* p = header + sub.Payload;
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
  const bool loaded = LoadBytes(std::move(bytes), consumed);
  stream.Seek(start + int64_t(consumed), TSeekOrigin::soBeginning);
  return loaded;
}

bool TJpeg2000Bitmap::LoadFromBytes(std::string bytes) {
  size_t consumed = 0;
  return LoadBytes(std::move(bytes), consumed);
}

bool TJpeg2000Bitmap::LoadBytes(std::string bytes, size_t& consumed) {
  TMemoryStream head(bytes.substr(0, 8));
  const TJpeg2000Kind kind = DetectJpeg2000Kind(head);
  if (kind == TJpeg2000Kind::Unknown) {
    last_error_ = "Unknown JPEG 2000 file type";
    return false;
  }
  last_error_.clear();
  CutTileParts(bytes, kind);
  TSource source{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  TImage image = DecodeImage(source, kind, KeepIndices);
  consumed = std::min(source.Furthest, bytes.size());
  channel_types_.clear();

  auto grey1x1 = [this] {
    static_cast<TBitmap&>(*this) = TBitmap(1, 1, TPixelFormat::pf8bit);
    last_error_ = "JPEG 2000 data cannot be decoded";
    return true;
  };
  if (!image) return grey1x1();
  const uint32_t n = image->numcomps;
  const int used = n == 3 ? 3 : n == 4 ? 4 : 1;
  for (int i = 0; i < used; ++i)
    if (!ComponentUsable(image->comps[i])) return grey1x1();
  TJp2HeaderFacts facts;
  if (kind == TJpeg2000Kind::JP2 && !KeepIndices) ReadJp2HeaderFacts(bytes.data(), bytes.size(), facts);
  channel_types_ = ChannelTypesOf(*image, facts);
  // The coded bytes are not read again: they go before the picture is made.
  std::string().swap(bytes);

  const TPixelFormat format = used == 3 ? TPixelFormat::pf24bit : used == 4 ? TPixelFormat::pf32bit : TPixelFormat::pf8bit;
  TBitmap picture(int(image->x1 - image->x0), int(image->y1 - image->y0), format);
  if (picture.Empty()) return grey1x1();
  for (int i = 0; i < used; ++i)
    CopyComponentToBitmap(*image, image->comps[i], picture,
                          BytePosition(channel_types_[size_t(i)], used, i, image->color_space), used, KeepIndices);
  if (image->color_space == OPJ_CLRSPC_SYCC && used >= 3) YCbCrToRGB(picture, used);
  Opacity = TBitmap();
  if (ReadOpacity && !KeepIndices) {
    int opacity = -1;
    for (uint32_t i = 0; i < n && opacity < 0; ++i)
      if (image->comps[i].alpha != 0) opacity = int(i);
    if (opacity < 0 && (n == 2 || (n == 4 && !use_cmyk_))) opacity = int(n) - 1;
    if (opacity >= 0 && ComponentUsable(image->comps[opacity])) {
      TBitmap alpha(picture.Width(), picture.Height(), TPixelFormat::pf8bit);
      if (!alpha.Empty()) {
        CopyComponentToBitmap(*image, image->comps[opacity], alpha, 0, 1, false);
        Opacity = std::move(alpha);
      }
    }
  }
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
