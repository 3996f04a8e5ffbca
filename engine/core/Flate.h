// SPDX-License-Identifier: Apache-2.0
// Flate compression and decompression over zlib, and the PNG and TIFF
// predictors that PDF streams and images put in front of Flate and LZW data.
//
// Decoders append to the caller's string and return false on damage, keeping
// what they decoded before it (truncated streams are common and peers show
// the partial data). Output is capped by DecodedStreamLimit().
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct z_stream_s;

// Predictor parameters of a stream's DecodeParms. The two last fields belong
// to the image decoder and are not read by the stream filters.
struct TPDFFlateParms {
  int32_t Predictor = 1;
  int32_t Colors = 1;
  int32_t BitsPerComponent = 8;
  int32_t Columns = 1;
  bool ImageFlag = false;
  std::string ImageData;
};
using TPDFLZWParms = TPDFFlateParms;

// The most bytes a single decoder produces (PDFLimits::kMaxDecodedStreamBytes
// unless changed). Output beyond it is dropped and the decoder reports damage.
size_t DecodedStreamLimit();
void SetDecodedStreamLimit(size_t bytes);

// Lowers DecodedStreamLimit() to bytes (never raises it) while it lives, on
// the thread that made it only, for a reader with a smaller bound of its own,
// such as a page's content.
class TDecodedStreamLimitScope {
 public:
  explicit TDecodedStreamLimitScope(size_t bytes);
  ~TDecodedStreamLimitScope();
  TDecodedStreamLimitScope(const TDecodedStreamLimitScope&) = delete;
  TDecodedStreamLimitScope& operator=(const TDecodedStreamLimitScope&) = delete;

 private:
  size_t FOld;
};

// Compression level codes: 0 store, 1 fastest, 2 zlib default, 3 best.
// Appends a zlib (RFC 1950) stream to out. False on failure (out unchanged).
bool CompressBuffer(const void* data, size_t length, std::string& out, int levelCode = 2);
// A zlib level (0 to 9, or -1 for zlib's default) given as it is, for a
// writer whose own trade of size against time lies between the level codes.
struct TZlibLevel {
  int value;
};

// The same for input that comes piece by piece: Write each piece, then Finish.
// Until Finish succeeds out may hold a partial stream; a writer destroyed
// without a successful Finish leaves out as it was. sizeHint, the input's
// length when known, presizes the output.
class TFlateWriter {
 public:
  explicit TFlateWriter(std::string& out, int levelCode = 2, size_t sizeHint = 0);
  TFlateWriter(std::string& out, TZlibLevel level, size_t sizeHint);
  ~TFlateWriter();
  TFlateWriter(const TFlateWriter&) = delete;
  TFlateWriter& operator=(const TFlateWriter&) = delete;
  bool Write(const void* data, size_t length);  // false once anything failed
  bool Finish();

 private:
  bool Run(const uint8_t* in, size_t length, bool finish);
  std::unique_ptr<z_stream_s> FStream;
  std::string& FOut;
  size_t FBase;
  size_t FProduced = 0;
  size_t FRoom = 0;  // reserved after FBase; out is sized (zero-filled) in steps within it
  bool FDone = false;
  bool FFailed = false;
};

// Inflates a zlib (RFC 1950) stream piece by piece: every inflating reader
// goes through it. The two-byte header is checked here and the deflate data
// inflated raw, since zlib would also sum every byte for the Adler-32 value
// of the trailer, which PDF readers commonly do not enforce: the stream ends
// once its last block and the four trailer bytes are in, whatever they say.
// A header that fails the check (not deflate, a window over 32 KB, a check
// value that is not a multiple of 31) or that asks for a preset dictionary
// gives nothing, as zlib refuses it.
class TZlibInflater {
 public:
  enum class TStep {
    Progress,  // input used or output made; more may come
    Stalled,   // nothing could be done: the input is used up
    Ended,     // the stream ended (later calls make nothing)
    Failed,    // damaged data or header, a dictionary, no memory
  };
  TZlibInflater();
  ~TZlibInflater();
  TZlibInflater(const TZlibInflater&) = delete;
  TZlibInflater& operator=(const TZlibInflater&) = delete;
  // The input to go on with, in place of what is left of the last; it must
  // stay until it is used or the inflater is done with.
  void SetInput(const void* data, size_t length);
  // Bytes of the input not yet used.
  size_t InputLeft() const;
  // Inflates into out, at most space bytes; written counts what came out
  // (before a failure too).
  TStep Inflate(uint8_t* out, size_t space, size_t& written);

 private:
  bool TakeInputByte(uint8_t& byte);
  std::unique_ptr<z_stream_s> FStream;
  const uint8_t* FIn = nullptr;  // input not yet handed to zlib
  size_t FInLeft = 0;
  enum class TPhase { Header, Data, Trailer, Ended, Failed } FPhase = TPhase::Header;
  uint8_t FHeader[2] = {};
  int FHeaderBytes = 0;
  int FTrailerBytes = 0;
};

// Inflates a zlib stream, appending to out. sizeHint (0 for none) presizes the
// output. True only when the stream ended properly; a cut or damaged stream
// appends what inflated before the fault, and output stops at maxOut.
bool DecompressBuffer(const void* data, size_t length, std::string& out, size_t sizeHint = 0,
                      size_t maxOut = DecodedStreamLimit());
// Gives back the room that a decoder reserved beyond what it wrote, for a
// decoded string that is kept: the estimate for a stream of unknown size can
// be far above a small stream's bytes (8 KB reserved for 120 bytes of mesh).
// Only spare room larger than the bytes themselves and than a memory page
// moves the string, so a kept string costs at most one copy of its bytes.
void ReleaseSpareRoom(std::string& decoded);

// Whole-string forms: empty input or failure give an empty result; a cut or
// damaged stream gives what inflated up to the fault.
std::string CompressString(const std::string& bytes);
std::string DecompressString(const std::string& bytes);

// Undoes a predictor in place over rows of Columns x Colors samples of
// BitsPerComponent bits: 2 is TIFF horizontal differencing, 10-15 are the PNG
// row filters (each row led by its filter tag), anything else leaves the data
// as it is. A short last row is completed with zeros. False, with data left
// unchanged, for parameters that no real stream has (Columns < 1, Colors
// outside 1..32, BitsPerComponent not 1/2/4/8/16, rows over the output limit).
bool UndoPredictor(std::string& data, const TPDFFlateParms& parms);
// Inflates, then undoes the predictor, appending to out. False when either
// step met damage; the bytes that were recovered are appended all the same.
bool DecodeFlatePredictor(std::string_view bytes, const TPDFFlateParms& parms, std::string& out);

// Reverses one PNG-filtered row in place: tag 1 Sub, 2 Up, 3 Average, 4 Paeth
// over pixels of bpp bytes; prev is the decoded row above (zeros for the first
// row). Any other tag leaves the row as it is.
void UnfilterPNGRow(uint8_t tag, uint8_t* row, const uint8_t* prev, size_t length, size_t bpp);

uint8_t PaethPredictor(uint8_t left, uint8_t above, uint8_t upperLeft);
