// SPDX-License-Identifier: Apache-2.0
// Reads the cross-reference chain of a PDF file from its end: the last startxref,
// classic tables, cross-reference streams, hybrid files (XRefStm) and the Prev chain.
// It keeps no table of its own: entries, trailers and section offsets go out through
// events and the owner decides which entries win. Every read goes through
// ReadBytesAt, so any seekable stream will do.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TStream;

class TPDFXRefReader {
 public:
  // kind 'n': in use, offset is the byte offset, generation the generation;
  // kind 'f': free, offset is the next free number (reported once the section
  //           and its XRefStm are read, before any older section's entries);
  // kind 'c': compressed, offset is the object stream's number, generation the index
  //           inside it;
  // kind ' ': any other entry type of a cross-reference stream (both values 0).
  using TEntryFoundEvent =
      std::function<void(int32_t number, int32_t generation, char kind, int64_t offset)>;
  // The trailer dictionary written in object syntax.
  using TTrailerFoundEvent = std::function<void(const std::string& trailer)>;
  // The offset of each section read; its negation when that section failed.
  using TXRefSectionEvent = std::function<void(int64_t offset)>;

  explicit TPDFXRefReader(TStream* stream) : Stream(stream) {}

  TStream* Stream;  // not owned
  TEntryFoundEvent OnEntryFound;
  TTrailerFoundEvent OnTrailerFound;
  TXRefSectionEvent OnXRefSection;
  bool StreamSectionSeen = false;  // a cross-reference stream was read
  bool IsHybrid = false;           // a classic trailer carried a numeric XRefStm
  int64_t LastPrev = -1;           // the last Prev followed from a classic trailer
  int64_t BaseOffset = 0;          // added to every offset before reading

  // The number after the last "startxref" before the last "%%EOF"; 0 when none.
  int64_t FindStartXRef();
  // Reads the section at offset and every section it links to. False when any part
  // of the chain failed; a chain that comes back to a section it has read ends as a
  // failure. Never throws for damaged input.
  bool ReadSection(int64_t offset);
  // Up to count bytes from offset + BaseOffset; a negative position reads from 0, a
  // read past the end is shortened; nothing to read gives the empty string.
  std::string ReadBytesAt(int64_t count, int64_t offset);

  // True when a cross-reference stream's dictionary text is complete enough to parse:
  // "<<" and "stream" without "/Index", or "<<" (if present), "/Index", "[", "]" and
  // "stream" in this order.
  static bool ValidateXRefStreamHeader(std::string_view text);

  // Deepest Prev / XRefStm nesting followed; deeper chains end as failures.
  static constexpr int kMaxChainDepth = 1000;

 private:
  int64_t LogicalSize();
  bool ReadXRefTable(int64_t position);
  bool ReadXRefStream(int64_t position);
  // Bytes from Position (a comment's "%") to the end of its line.
  int64_t CommentLength(int64_t Position);
  // Moves Position past white space and comment lines (not "%%EOF").
  void SkipCommentLines(int64_t& Position);
  bool ParseSubsectionHeader(int64_t& position, int32_t& first, int32_t& count);
  int64_t FindTrailerKeyword(int64_t position);
  bool ReadClassicTrailer(int64_t position);
  int32_t OwnObjectNumber(int64_t position);
  void FireEntry(int32_t number, int32_t generation, char kind, int64_t offset);
  // Free entries go out when their section is done, just before the chain
  // goes on to older sections: a hybrid file's table marks free the objects
  // that its XRefStm (read after the table) holds compressed, and those
  // must not be shadowed by the table.
  void FireDeferredFreeEntries();

  // How often each section offset was entered in this chain, and the nesting depth.
  std::unordered_map<int64_t, int> visits_;
  int depth_ = 0;
  struct TFreeEntry {
    int32_t Number, Generation;
    int64_t NextFree;
  };
  std::vector<TFreeEntry> deferredFree_;
};
