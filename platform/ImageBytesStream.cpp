// SPDX-License-Identifier: Apache-2.0
#include "platform/ImageBytesStream.h"

const uint8_t* TImageBytesStreamAdapter::LockBytes(size_t count, uint64_t offset) {
  // The block is added before the offset is checked, so an offset past INT64_MAX still lends an
  // empty block at a fixed address, which UnlockBytes can later find and free.
  std::string& block = FLent.emplace_back();
  if (offset <= uint64_t(INT64_MAX)) {
    FStream.Seek(int64_t(offset), TSeekOrigin::soBeginning);
    FStream.ReadString(block, count);
  }
  return reinterpret_cast<const uint8_t*>(block.data());
}

void TImageBytesStreamAdapter::UnlockBytes(const uint8_t* bytes) {
  // Blocks are matched by the address of their data, and the search stops at the first match.
  for (auto it = FLent.begin(); it != FLent.end(); ++it) {
    if (reinterpret_cast<const uint8_t*>(it->data()) == bytes) {
      FLent.erase(it);
      return;
    }
  }
}
