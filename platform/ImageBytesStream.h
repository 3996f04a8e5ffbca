// SPDX-License-Identifier: Apache-2.0
// The stream that the drawing library reads images from and writes them to:
// it works on a stream it borrows (never owns) and also lends blocks of that
// stream's bytes, which the borrower hands back by their address.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "platform/Stream.h"

class TImageBytesStreamAdapter : public TStream {
 public:
  explicit TImageBytesStreamAdapter(TStream& stream) : FStream(stream) {}

  size_t Read(void* buffer, size_t count) override { return FStream.Read(buffer, count); }
  size_t Write(const void* buffer, size_t count) override { return FStream.Write(buffer, count); }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FStream.Seek(offset, origin); }
  int64_t Size() override { return FStream.Size(); }
  TStream& Stream() { return FStream; }

  // The stream's size.
  uint64_t CountBytes() { return uint64_t(FStream.Size()); }
  // Lends count bytes read from offset (fewer at the end of the stream); the
  // block stays valid until UnlockBytes or the adapter's end.
  const uint8_t* LockBytes(size_t count, uint64_t offset);
  // Frees the first lent block that starts at bytes; nothing when none does.
  void UnlockBytes(const uint8_t* bytes);
  size_t LentBlocks() const { return FLent.size(); }

 private:
  TStream& FStream;
  std::list<std::string> FLent;  // a list keeps each block's address fixed
};
