// SPDX-License-Identifier: Apache-2.0
// Byte streams: the seekable stream interface the engine's readers and writers
// take (BMP and PNG files, page output), and a stream held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A seekable byte stream. Reads past the end give fewer bytes (0 at the end);
// a write that cannot be done whole returns the bytes it wrote.
class TStream {
 public:
  virtual ~TStream() = default;

  virtual size_t Read(void* buffer, size_t count) = 0;
  virtual size_t Write(const void* buffer, size_t count) = 0;
  // Returns the new position, or -1 when the target lies outside 0..INT64_MAX.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size() = 0;

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }

  // Whole reads and writes: false when fewer bytes moved than asked.
  bool ReadBuffer(void* buffer, size_t count) { return Read(buffer, count) == count; }
  bool WriteBuffer(const void* buffer, size_t count) { return Write(buffer, count) == count; }
  bool WriteString(const std::string& bytes) { return WriteBuffer(bytes.data(), bytes.size()); }
  // Appends up to count bytes from the position to out; returns how many came.
  size_t ReadString(std::string& out, size_t count);
  // A hint that about count bytes are about to be written at the position.
  virtual void ExpectWrite(size_t count) { (void)count; }
};

// A stream over a growable byte string. Writing beyond the end extends it
// (a gap left by a seek past the end reads as zero bytes).
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string bytes) : data_(std::move(bytes)) {}

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  void ExpectWrite(size_t count) override;

  void Clear() { data_.clear(); pos_ = 0; }
  void SetSize(size_t size);
  // The bytes held; the position is not changed by reading them.
  const std::string& Bytes() const { return data_; }
  std::string& Bytes() { return data_; }
  const char* Memory() const { return data_.data(); }

 private:
  std::string data_;
  size_t pos_ = 0;
};
