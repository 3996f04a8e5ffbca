// SPDX-License-Identifier: Apache-2.0
#include "platform/PlatformFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

#include "platform/PlatformRandom.h"
#include "platform/PlatformText.h"

std::string PlatformFileName(const std::u16string& name) {
  // An empty result is the refusal that every caller here checks; a NUL would otherwise end the C
  // string early and open a shorter, different name.
  if (name.empty() || name.find(u'\0') != std::u16string::npos) return {};
  return WideToAnsi(name);
}

TPlatformFile::~TPlatformFile() { Close(); }

void TPlatformFile::Close() {
  // Setting fd_ to -1 makes a second Close, or the destructor after Close, do nothing.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool TPlatformFile::OpenFlags(const std::u16string& name, int flags, unsigned rights) {
  // Any earlier descriptor is closed first, so a failed open leaves the object closed rather than
  // still holding the old file.
  Close();
  const std::string path = PlatformFileName(name);
  if (path.empty()) {
    // No system call ran to set errno, so it is set here for the caller.
    errno = ENOENT;
    return false;
  }
  // Non-blocking so that a FIFO cannot stall the open; reads then see its end.
  int fd;
  // An open interrupted by a signal is retried; any other failure returns with the errno the
  // system set.
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, rights);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st;
  // Opening a folder read-only succeeds, so the type is checked on the descriptor itself; a
  // failing fstat is reported as EISDIR too.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return false;
  }
  // Blocking comes back once open has returned, so later Read and Write calls wait for data as
  // they would on any descriptor.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  return true;
}

bool TPlatformFile::Open(const std::u16string& name, uint16_t mode) {
  if (mode == fmCreate) return Create(name);
  // Example: fmOpenReadWrite | fmShareDenyWrite is 0x22, which gives access 2 and share 2; the
  // share code is only range-checked.
  const unsigned access = mode & 3, share = (mode >> 4) & 15;
  // A refused mode still closes any open file, which leaves the object in the same state as a
  // failed OpenFlags.
  if (access == 3 || share > 4) {
    Close();
    errno = EINVAL;
    return false;
  }
  const int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
  return OpenFlags(name, flags, 0);
}

bool TPlatformFile::Create(const std::u16string& name) {
  // The process umask reduces 0666, so the file usually gets 0644.
  return OpenFlags(name, O_RDWR | O_CREAT | O_TRUNC, 0666);
}

bool TPlatformFile::CreateExclusive(const std::u16string& name) {
  return OpenFlags(name, O_RDWR | O_CREAT | O_EXCL, 0600);
}

size_t TPlatformFile::Read(void* buffer, size_t count) {
  if (fd_ < 0) return 0;
  auto* p = static_cast<char*>(buffer);
  size_t done = 0;
  // The loop runs until count bytes are moved, the end of the file (read returns 0) or an error. A
  // partial count is returned, so a caller can tell a failure only from a short result.
  while (done < count) {
    const ssize_t n = ::read(fd_, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

size_t TPlatformFile::Write(const void* buffer, size_t count) {
  if (fd_ < 0) return 0;
  const auto* p = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

int64_t TPlatformFile::Seek(int64_t offset, int origin) {
  // Origins outside 0 to 2 are refused before lseek is called.
  if (fd_ < 0 || origin < 0 || origin > 2) return -1;
  const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

int64_t TPlatformFile::Size() const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool TPlatformFile::Truncate(int64_t size) {
  // A negative size is refused before it reaches ftruncate.
  return fd_ >= 0 && size >= 0 && ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

bool PlatformFileExists(const std::u16string& name) {
  const std::string path = PlatformFileName(name);
  struct stat st;
  // stat follows links, so a link to a file counts as existing, while a link to a folder or a
  // dangling link does not.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool PlatformDeleteFile(const std::u16string& name) {
  const std::string path = PlatformFileName(name);
  // unlink removes a link itself, never its target, and fails on a folder.
  return !path.empty() && ::unlink(path.c_str()) == 0;
}

bool PlatformDeleteRegularFile(const std::u16string& name) {
  const std::string path = PlatformFileName(name);
  struct stat st;
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0;
}

namespace {

// Empty until PlatformTempFolder makes the folder, and still empty if mkdtemp failed; every reader
// takes empty to mean there is no folder.
std::string& TempFolderPath() {
  static std::string path;
  return path;
}

// The names, within the folder, of the files that stay after the program.
// Never destroyed: the folder is removed at exit, after the statics made
// since it was (these among them) are gone.
std::mutex& KeptTempFilesLock() {
  static std::mutex* const lock = new std::mutex;
  return *lock;
}
std::set<std::string>& KeptTempFiles() {
  static std::set<std::string>* const names = new std::set<std::string>;
  return *names;
}

void RemoveTempFolder() {
  const std::string& folder = TempFolderPath();
  if (folder.empty()) return;
  // Everything the program put there goes with it, but for the files kept
  // for others to read later; a folder that still holds those stays.
  std::vector<std::string> names;
  // The names are all collected before anything is removed, so unlinking does not disturb the open
  // directory stream. An unreadable folder yields no names, and only rmdir is tried.
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  {
    // The lock is held while the kept set is read, the same lock PlatformKeepTempFile holds when
    // it inserts.
    std::lock_guard<std::mutex> hold(KeptTempFilesLock());
    for (const std::string& name : names) {
      if (KeptTempFiles().count(name) != 0) continue;
      const std::string path = folder + "/" + name;
      struct stat st;
      // Files and links themselves, never what a link points to; folders stay.
      if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
    }
  }
  ::rmdir(folder.c_str());
}

}  // namespace

std::u16string PlatformTempFolder() {
  static std::once_flag once;
  // call_once makes the folder at most once per process, even when several threads make the first
  // call together; a failed mkdtemp is not tried again.
  std::call_once(once, [] {
    const char* env = std::getenv("TMPDIR");
    // A relative or empty TMPDIR is ignored in favour of /tmp.
    std::string base = env != nullptr && env[0] == '/' ? env : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // Example: TMPDIR "/var/tmp//" is trimmed to "/var/tmp" and gives "/var/tmp/velomira-XXXXXX";
    // TMPDIR "/" gives "/velomira-XXXXXX". mkdtemp replaces the six X's in place.
    std::string tmpl = (base == "/" ? "" : base) + "/velomira-XXXXXX";
    if (::mkdtemp(tmpl.data()) != nullptr) {
      ::chmod(tmpl.c_str(), 0700);
      TempFolderPath() = tmpl;
      // The remover is registered only once a folder exists.
      std::atexit(RemoveTempFolder);
    }
  });
  const std::string& path = TempFolderPath();
  // The trailing "/" lets callers append a leaf name directly.
  return path.empty() ? std::u16string() : AnsiToWide(path + "/");
}

bool PlatformKeepTempFile(const std::u16string& name) {
  const std::string& folder = TempFolderPath();
  const std::string path = PlatformFileName(name);
  // Example: with the folder "/tmp/velomira-ab12cd", the name "/tmp/velomira-ab12cd/out.pdf"
  // passes and yields the leaf "out.pdf"; the folder itself or a name outside it returns false.
  if (folder.empty() || path.size() <= folder.size() + 1 || path.compare(0, folder.size() + 1, folder + "/") != 0)
    return false;
  const std::string leaf = path.substr(folder.size() + 1);
  // Only direct children are kept, because RemoveTempFolder matches the entries of the folder
  // itself.
  if (leaf.find('/') != std::string::npos) return false;
  std::lock_guard<std::mutex> hold(KeptTempFilesLock());
  // Keeping the same leaf twice does no harm, because the set holds each name once.
  KeptTempFiles().insert(leaf);
  return true;
}

// ---------------------------------------------------------------------------
// TPlatformReplacementFile

TPlatformReplacementFile::~TPlatformReplacementFile() { Abandon(); }

bool TPlatformReplacementFile::Begin(const std::u16string& name) {
  // Calling Begin on an object that is mid-replacement first drops its previous temporary file.
  Abandon();
  failed_ = false;
  std::string path = PlatformFileName(name);
  if (path.empty() || path.back() == '/') return false;
  // Through a symbolic link to the file it names, so that the link stays a link.
  struct stat st;
  bool exists = false;
  if (lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      char* real = realpath(path.c_str(), nullptr);
      if (real != nullptr) {
        path = real;
        std::free(real);
      }
    }
    exists = stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return false;  // a folder, a device, a FIFO
    // A file the user may not write stays as it is, as it would when written in place.
    if (exists && access(path.c_str(), W_OK) != 0) return false;
  }
  const size_t slash = path.find_last_of('/');
  // The folder keeps its trailing slash, or is empty for a bare name, which puts the temporary
  // file in the current directory.
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // Up to 16 random names are tried; EEXIST is the only error that leads to another try.
  for (int attempt = 0; attempt < 16; ++attempt) {
    uint8_t random[6] = {};
    if (!PlatformRandomBytes(random, sizeof random)) return false;
    char suffix[16];
    // Twelve hex digits plus the NUL fit in the 16 bytes.
    std::snprintf(suffix, sizeof suffix, "%02x%02x%02x%02x%02x%02x", random[0], random[1], random[2], random[3],
                  random[4], random[5]);
    // Short enough that a long target name still leaves room for the suffix.
    const std::string candidate = folder + "." + base.substr(0, 200) + "." + suffix + ".tmp";
    int fd;
    do {
      // O_EXCL together with O_NOFOLLOW means an existing file or link of that name is never
      // opened; it yields EEXIST, and the loop draws a new name.
      fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (exists) fchmod(fd, st.st_mode & 07777);
    fd_ = fd;
    target_ = path;
    temporary_ = candidate;
    return true;
  }
  return false;
}

bool TPlatformReplacementFile::Write(const void* buffer, size_t count) {
  // Once failed_ is set, every later Write and Seek fails until Begin starts over.
  if (fd_ < 0 || failed_) return false;
  const auto* p = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a failure, so the loop cannot spin forever.
    if (n <= 0) {
      failed_ = true;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

int64_t TPlatformReplacementFile::Seek(int64_t offset, int whence) {
  if (fd_ < 0 || failed_) return -1;
  const off_t at = ::lseek(fd_, offset, whence);
  if (at < 0) failed_ = true;
  return at < 0 ? -1 : at;
}

int64_t TPlatformReplacementFile::Size() const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

bool TPlatformReplacementFile::Commit() {
  if (fd_ < 0 || failed_) {
    Abandon();
    return false;
  }
  // fsync runs before the rename so that the renamed file already holds the data on the disk. A
  // close error also counts, because a write error may only be reported there.
  bool ok = fsync(fd_) == 0;
  if (::close(fd_) != 0) ok = false;
  fd_ = -1;
  // The temporary file sits in the target's folder, so the rename stays within one file system and
  // swaps the name in one step.
  if (ok && std::rename(temporary_.c_str(), target_.c_str()) != 0) ok = false;
  if (!ok) {
    Abandon();
    return false;
  }
  // temporary_ is cleared so that a later Abandon or the destructor cannot unlink the name that is
  // now the target's.
  temporary_.clear();
  // The new name on the disk too: best effort.
  const size_t slash = target_.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : target_.substr(0, slash + 1);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    ::close(dir);
  }
  return true;
}

void TPlatformReplacementFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // On an object that was never begun or is already committed, the name is empty and nothing is
  // unlinked.
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}
