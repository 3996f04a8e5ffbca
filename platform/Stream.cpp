// SPDX-License-Identifier: Apache-2.0
#include "platform/Stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

size_t TStream::ReadString(std::string& out, size_t count) {
  const size_t old = out.size();
  // Never trust count for the allocation: read in blocks.
  constexpr size_t kBlock = 1 << 16;
  size_t total = 0;
  while (total < count) {
    size_t want = std::min(kBlock, count - total);
    out.resize(old + total + want);
    size_t got = Read(out.data() + old + total, want);
    total += got;
    if (got < want) break;
  }
  out.resize(old + total);
  return total;
}

size_t TMemoryStream::Read(void* buffer, size_t count) {
  if (pos_ >= data_.size()) return 0;
  size_t n = std::min(count, data_.size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  if (pos_ > data_.max_size() - count) return 0;
  const char* bytes = static_cast<const char*>(buffer);
  if (pos_ >= data_.size()) {
    // At or past the end: the gap (if any) is zeros and the bytes are appended,
    // without clearing them first.
    data_.resize(pos_);
    data_.append(bytes, count);
  } else {
    const size_t overlap = std::min(count, data_.size() - pos_);
    std::memcpy(data_.data() + pos_, bytes, overlap);
    data_.append(bytes + overlap, count - overlap);
  }
  pos_ += count;
  return count;
}

void TMemoryStream::ExpectWrite(size_t count) {
  // Room for it all at once, instead of growing (and copying) step by step.
  if (pos_ <= data_.max_size() - count && pos_ + count > data_.capacity())
    data_.reserve(pos_ + count);
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  switch (origin) {
    case TSeekOrigin::soBeginning: base = 0; break;
    case TSeekOrigin::soCurrent: base = static_cast<int64_t>(pos_); break;
    case TSeekOrigin::soEnd: base = static_cast<int64_t>(data_.size()); break;
  }
  if ((offset > 0 && base > std::numeric_limits<int64_t>::max() - offset) || base + offset < 0)
    return -1;
  pos_ = static_cast<size_t>(base + offset);
  return static_cast<int64_t>(pos_);
}

void TMemoryStream::SetSize(size_t size) {
  data_.resize(size);
  if (pos_ > size) pos_ = size;
}
