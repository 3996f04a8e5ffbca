// SPDX-License-Identifier: Apache-2.0
// Files by UTF-16 name, and the program's private temporary folder.
//
// Names are converted to UTF-8 for the system; a name holding a NUL character is
// refused rather than cut short. Sharing is not enforced on this system: the share
// bits of a mode are checked for validity and otherwise ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Open modes: fmCreate, or an access code (low 2 bits) with a share code (bits 4-7).
enum : uint16_t {
  fmCreate = 0xFFFF,
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
};

// The UTF-8 name the system sees; empty for an empty name or one holding a NUL.
std::string PlatformFileName(const std::u16string& name);

// An open file; the descriptor is closed with the object.
class TPlatformFile {
 public:
  TPlatformFile() = default;
  ~TPlatformFile();
  TPlatformFile(const TPlatformFile&) = delete;
  TPlatformFile& operator=(const TPlatformFile&) = delete;

  // An existing file (not a folder) with an open mode; false for a mode outside the
  // table (access 3, share code above 4), a file that is missing or not allowed.
  bool Open(const std::u16string& name, uint16_t mode);
  // A new file for reading and writing; an existing one is truncated.
  bool Create(const std::u16string& name);
  // A new file that must not exist yet (owner-only rights); false when it does.
  bool CreateExclusive(const std::u16string& name);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Bytes moved; a failure counts as 0.
  size_t Read(void* buffer, size_t count);
  size_t Write(const void* buffer, size_t count);
  // origin 0 = start, 1 = current, 2 = end. -1 on failure (the position unchanged).
  int64_t Seek(int64_t offset, int origin);
  // -1 when closed.
  int64_t Size() const;
  bool Truncate(int64_t size);

 private:
  bool OpenFlags(const std::u16string& name, int flags, unsigned rights);
  int fd_ = -1;
};

// A file that takes the place of another only once it is whole: written under a
// new name in the target's folder (created exclusively) and renamed over the
// target by Commit. Until then, and whenever anything fails, the target stays as
// it was; the temporary file is removed unless Commit succeeded. A target that
// is a symbolic link has the file it names replaced. The new file gets the
// rights of the file it replaces, or the usual ones (0666 less the umask).
class TPlatformReplacementFile {
 public:
  TPlatformReplacementFile() = default;
  ~TPlatformReplacementFile();
  TPlatformReplacementFile(const TPlatformReplacementFile&) = delete;
  TPlatformReplacementFile& operator=(const TPlatformReplacementFile&) = delete;

  // False when the name is unusable or no file can be made in its folder.
  bool Begin(const std::u16string& name);
  // Writes it all, or returns false (the file is then spoiled: Commit fails).
  bool Write(const void* buffer, size_t count);
  // Moves the write position as lseek does (SEEK_SET, SEEK_CUR, SEEK_END) and
  // returns it, or -1 (the file is then spoiled). Writers that go back to fill
  // in a length or an offset need it.
  int64_t Seek(int64_t offset, int whence);
  // The bytes written so far, or -1 when it cannot be told.
  int64_t Size() const;
  // Flushes to the disk and renames over the target; false when any step fails.
  bool Commit();
  // Drops the temporary file; the target stays.
  void Abandon();

 private:
  int fd_ = -1;
  bool failed_ = false;
  std::string target_, temporary_;
};

// True for an existing file that is not a folder.
bool PlatformFileExists(const std::u16string& name);
bool PlatformDeleteFile(const std::u16string& name);
// Removes the name only when it is a regular file: a link, a device or a pipe stays.
bool PlatformDeleteRegularFile(const std::u16string& name);

// The program's own temporary folder, ending in "/": made on first use with owner-
// only rights under $TMPDIR (when absolute) or /tmp, and removed at exit with
// the files in it, but for those kept (PlatformKeepTempFile): a folder that
// holds them stays. Empty when it cannot be made.
std::u16string PlatformTempFolder();
// Keeps a file of the temporary folder (a full name in it) after the program
// ends, for another program that may read it later. False for a name
// elsewhere.
bool PlatformKeepTempFile(const std::u16string& name);
