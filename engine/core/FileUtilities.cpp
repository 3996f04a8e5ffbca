// SPDX-License-Identifier: Apache-2.0
// Files by UTF-16 name, stream helpers and the other system-facing routines.
#include <algorithm>

#include "core/Digests.h"
#include "core/Utilities.h"
#include "platform/PlatformRandom.h"
#include "platform/PlatformText.h"

namespace {

// Throws EFCreateError when opening fails, so a constructed stream always holds an open file.
void OpenOrThrow(TPlatformFile& file, const std::u16string& name, uint16_t mode) {
  if (!file.Open(name, mode)) throw EFCreateError("Error");
}

// Only '/' counts as a separator; the result is the index after the last one, or 0 when there is
// none.
size_t NamePartStart(const std::u16string& name) {
  const size_t slash = name.rfind(u'/');
  return slash == std::u16string::npos ? 0 : slash + 1;
}

}  // namespace

TKestrelWideFileStream::TKestrelWideFileStream(const std::u16string& name, uint32_t,
                                               uint16_t mode) {
  OpenOrThrow(Handle, name, mode);
}

TKestrelWideFileStream::TKestrelWideFileStream(const std::u16string& name, uint16_t mode) {
  OpenOrThrow(Handle, name, mode);
}

size_t TKestrelWideFileStream::Read(void* buffer, size_t count) { return Handle.Read(buffer, count); }

size_t TKestrelWideFileStream::Write(const void* buffer, size_t count) {
  return Handle.Write(buffer, count);
}

int64_t TKestrelWideFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  // Maps the stream origin onto 0, 1 and 2 for the platform handle: beginning, current position,
  // end.
  const int o = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? 1 : 2;
  return Handle.Seek(offset, o);
}

int64_t TKestrelWideFileStream::Size() { return Handle.Size(); }

bool TKestrelWideFileStream::SetSize(int64_t size) { return Handle.Truncate(size); }

std::unique_ptr<TKestrelWideFileStream> OpenWideFileStream(const std::u16string& name, uint16_t mode) {
  return std::make_unique<TKestrelWideFileStream>(name, mode);
}

// Unlike the stream constructors, these handle factories return nullptr on failure instead of
// throwing.
std::unique_ptr<TPlatformFile> OpenWideFileHandle(const std::u16string& name, uint16_t mode) {
  auto file = std::make_unique<TPlatformFile>();
  if (!file->Open(name, mode)) return nullptr;
  return file;
}

std::unique_ptr<TPlatformFile> CreateWideFileHandle(const std::u16string& name) {
  auto file = std::make_unique<TPlatformFile>();
  if (!file->Create(name)) return nullptr;
  return file;
}

std::unique_ptr<TPlatformFile> CreateWideFile(const std::u16string& name) {
  return CreateWideFileHandle(name);
}

bool FindWideFile(const std::u16string& name) { return PlatformFileExists(name); }
bool WideFileExists(const std::u16string& name) { return PlatformFileExists(name); }
bool DeleteWideFile(const std::u16string& name) { return PlatformDeleteFile(name); }

std::u16string ExtractWideFileName(const std::u16string& name) {
  return name.substr(NamePartStart(name));
}

std::u16string ExtractWideFilePath(const std::u16string& name) {
  return name.substr(0, NamePartStart(name));
}

std::u16string ExtractWideFileExt(const std::u16string& name) {
  // A dot before the name part belongs to a folder and is ignored: "a.b/c" gives an empty
  // extension, while "c.txt" gives ".txt", dot included.
  const size_t start = NamePartStart(name);
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos || dot < start) return {};
  return name.substr(dot);
}

std::u16string GetWideTempPath() { return PlatformTempFolder(); }

void TKestrelStringList::SaveToStream(TStream& stream) const { stream.WriteString(GetText()); }

void InsertTextIntoStream(TStream& stream, const std::string& bytes, int64_t offset) {
  if (bytes.empty()) return;
  const int64_t size = stream.Size();
  // An offset beyond the end, or a negative one, leaves the stream untouched.
  if (offset < 0 || size < 0 || offset > size) return;
  const int64_t position = stream.Position();
  const int64_t shift = static_cast<int64_t>(bytes.size());
  constexpr int64_t kBlock = 65536;
  std::string block;
  // From the end downwards, so that no byte is overwritten before it has moved.
  for (int64_t end = size; end > offset;) {
    // Blocks of at most 64 KiB: with size 100000 and offset 10, the block 34464..100000 moves
    // first, then 10..34464.
    const int64_t start = std::max(offset, end - kBlock);
    block.resize(static_cast<size_t>(end - start));
    stream.Seek(start, TSeekOrigin::soBeginning);
    // Shrinks to what was actually read, so only real bytes are written back.
    block.resize(stream.Read(block.data(), block.size()));
    stream.Seek(start + shift, TSeekOrigin::soBeginning);
    stream.WriteString(block);
    end = start;
  }
  stream.Seek(offset, TSeekOrigin::soBeginning);
  stream.WriteString(bytes);
  // The caller's position is restored, shifted by the insertion when it lay at or after the
  // offset.
  stream.Seek(position >= offset ? position + shift : position, TSeekOrigin::soBeginning);
}

int64_t MillisecondsSinceSystemTime(const TSystemTime& time, bool isUtc) {
  int64_t then;
  // A time that cannot be converted gives 0.
  if (!PlatformSystemTimeToUnixMilliseconds(time, isUtc, then)) return 0;
  return PlatformUnixMillisecondsNow() - then;
}

bool ProgIdRegistered(const std::u16string& progId) {
  std::string id = UpperCaseText(WideToAnsi(progId));
  // A ".6.0" or ".3.0" suffix is cut off, so "Msxml2.DOMDocument.6.0" matches the same name as
  // "Msxml2.DOMDocument".
  for (const char* version : {".6.0", ".3.0"})
    if (TextEndsWith(id, version)) id.resize(id.size() - 4);
  return id == "MSXML2.DOMDOCUMENT" || id == "MSXML2.SAXXMLREADER" || id == "MSXML2.MXXMLWRITER";
}

std::string MakeUniqueName8() {
  uint8_t guid[16];
  PlatformCreateGuid(guid);
  // Mixes the GUID bytes with the current time as text before hashing, and the first 8 hex
  // characters of the MD5 digest are kept.
  const std::string seed =
      std::string(reinterpret_cast<const char*>(guid), 16) + FloatToText(NowDateTime());
  return MD5DigestToHex(MD5OfText(seed)).substr(0, 8);
}
