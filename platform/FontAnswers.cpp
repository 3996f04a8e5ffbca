// SPDX-License-Identifier: Apache-2.0
#include "platform/FontAnswers.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <set>
#include <sstream>
#include <string_view>

namespace {

// The second form added the families that have a character; the third writes
// paths in the user's home folder from "~". Each form has a file of its own,
// so that programs that write an earlier form do not replace it.
constexpr const char* kHeader = "velomira font answers 3";
constexpr std::streamoff kMaxFileSize = 4 << 20;
// Characters answered for in the file at most: each run reads them all.
constexpr size_t kMaxCovering = 4096;

// The environment variables that change what fontconfig reads or prefers
// (the default language comes from the locale variables).
constexpr const char* kEnvironment[] = {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG",
                                        "LC_ALL",          "LC_CTYPE",        "LANG",               "HOME",
                                        "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_CACHE_HOME"};

// Fields are separated by tabs and records by newlines; both, and the
// escape character itself, are written as %XX.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\t' || c == '\n' || c == '\r' || c == '%') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

bool Unescape(std::string_view s, std::string& out) {
  if (s.find('%') == std::string_view::npos) {
    out.assign(s);
    return true;
  }
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(s[i + 2])))
      return false;
    out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
    i += 2;
  }
  return true;
}

// The fields of a line, as views of it.
void Split(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return;
    start = tab + 1;
  }
}

// A path's state: time of last change, size and inode number, "-" when it
// cannot be read; written into buffer, which it returns a view of.
std::string_view PathState(const std::string& path, char (&buffer)[96]) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "-";
  char* at = buffer;
  char* const end = buffer + sizeof buffer;
  at = std::to_chars(at, end, static_cast<long long>(st.st_mtim.tv_sec)).ptr;
  *at++ = '.';
  at = std::to_chars(at, end, static_cast<long long>(st.st_mtim.tv_nsec)).ptr;
  *at++ = ' ';
  at = std::to_chars(at, end, static_cast<long long>(st.st_size)).ptr;
  *at++ = ' ';
  at = std::to_chars(at, end, static_cast<unsigned long long>(st.st_ino)).ptr;
  return std::string_view(buffer, static_cast<size_t>(at - buffer));
}

// The user's home folder, without a slash at its end; empty when HOME is unset,
// relative or the root folder (then no path is written from "~").
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return {};
  std::string folder = home;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder == "/" ? std::string() : folder;
}

// A path (or a variable's value) in the home folder is written from "~": what
// fontconfig reads there is found from the home folder of the run, so answers
// hold under another home folder as long as the same paths there are in the
// same state (missing, as a fresh home folder has them). Every other path is
// written as it is; it starts with "/", so the two cannot be taken for each other.
std::string FromHome(const std::string& path, const std::string& home) {
  if (home.empty() || path.compare(0, home.size(), home) != 0) return path;
  if (path.size() > home.size() && path[home.size()] != '/') return path;
  return "~" + path.substr(home.size());
}

// The path a written one stands for in this run; false for one from "~"
// without a home folder.
bool InHome(std::string_view written, const std::string& home, std::string& path) {
  if (written.empty() || written[0] != '~') {
    path = written;
    return true;
  }
  if (home.empty()) return false;
  path = home;
  path += written.substr(1);
  return true;
}

// The bytes of a file of at most kMaxFileSize bytes; false when it cannot be
// read whole or is larger.
bool ReadSmallFile(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileSize;
  if (whole) {
    text.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    whole = got == text.size();
  }
  ::close(fd);
  return whole;
}

std::string EnvironmentValue(const char* name, const std::string& home) {
  const char* value = std::getenv(name);
  return value ? "=" + FromHome(value, home) : std::string("-");
}

// Every path whose state the answers depend on, each once, in order.
std::vector<std::string> Dependencies(const TFontAnswers& answers) {
  std::vector<std::string> paths;
  std::set<std::string> seen;
  auto add = [&](const std::string& p) {
    if (!p.empty() && seen.insert(p).second) paths.push_back(p);
  };
  for (const auto& p : answers.Watched) add(p);
  for (const auto& [key, ref] : answers.Located)
    if (ref) add(ref->Path);
  return paths;
}

// Holds an exclusive lock on a file beside the answers while one process reads,
// merges and replaces them, so that two processes writing at once both keep
// what the other learnt. Without the lock (a folder we cannot write) the merge
// still runs; only a write at the very same moment may then be lost.
class TAnswersLock {
 public:
  explicit TAnswersLock(const std::string& path)
      : Descriptor(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (Descriptor >= 0) {
      while (::flock(Descriptor, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~TAnswersLock() {
    if (Descriptor >= 0) ::close(Descriptor);  // closing releases the lock
  }
  TAnswersLock(const TAnswersLock&) = delete;
  TAnswersLock& operator=(const TAnswersLock&) = delete;

 private:
  int Descriptor;
};

// Answers, with what another process wrote and these lack added: for a key that
// both hold, these (learnt last) win.
TFontAnswers MergedWith(const TFontAnswers& answers, const TFontAnswers& written) {
  TFontAnswers merged = answers;
  for (const auto& [charset, names] : written.Lists) merged.Lists.emplace(charset, names);
  for (const auto& [key, ref] : written.Located) merged.Located.emplace(key, ref);
  for (const auto& [code, family] : written.Covering)
    if (merged.Covering.size() < kMaxCovering) merged.Covering.emplace(code, family);
  std::set<std::string> watched(merged.Watched.begin(), merged.Watched.end());
  for (const auto& p : written.Watched)
    if (watched.insert(p).second) merged.Watched.push_back(p);
  return merged;
}

}  // namespace

std::string FontAnswersPath() {
  std::string base;
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') {
    base = cache;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::string(home) + "/.cache";
  } else {
    return {};
  }
  return base + "/velomira/font-answers-3";
}

bool ReadFontAnswers(const std::string& Path, TFontAnswers& Answers) {
  Answers = TFontAnswers();
  std::string text;
  if (!ReadSmallFile(Path, text)) return false;
  TFontAnswers read;
  std::set<std::string> environment;
  bool header = false, version = false, rules = false;
  auto fail = [&Answers] {
    Answers = TFontAnswers();
    return false;
  };
  const std::string home = HomeFolder();
  const std::string fontconfigVersion = std::to_string(FcGetVersion()), substitutionRules = FontSubstitutionRules();
  std::string path;
  char state[96];
  // The fields of a line: views of it, or of their unescaped text in
  // unescaped when they hold an escape.
  std::vector<std::string_view> raw, f;
  std::vector<std::string> unescaped;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = std::string_view(text).substr(at, end - at);
    at = end + 1;
    Split(line, raw);
    if (unescaped.size() < raw.size()) unescaped.resize(raw.size());
    f.resize(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
      f[i] = raw[i];
      if (raw[i].find('%') != std::string_view::npos) {
        if (!Unescape(raw[i], unescaped[i])) return fail();
        f[i] = unescaped[i];
      }
    }
    if (!header) {
      if (line != kHeader) return fail();
      header = true;
    } else if (f[0] == "version" && f.size() == 2) {
      if (f[1] != fontconfigVersion) return fail();
      version = true;
    } else if (f[0] == "rules" && f.size() == 2) {
      if (f[1] != substitutionRules) return fail();
      rules = true;
    } else if (f[0] == "env" && f.size() == 3) {
      const std::string name(f[1]);
      if (EnvironmentValue(name.c_str(), home) != f[2]) return fail();
      environment.insert(name);
    } else if (f[0] == "path" && f.size() == 3) {
      if (!InHome(f[1], home, path) || PathState(path, state) != f[2]) return fail();
      read.Watched.push_back(path);
    } else if (f[0] == "list" && f.size() >= 2) {
      const std::string number(f[1]);
      char* stop = nullptr;
      const long charset = std::strtol(number.c_str(), &stop, 10);
      if (stop == number.c_str() || *stop) return fail();
      read.Lists[static_cast<int32_t>(charset)].assign(f.begin() + 2, f.end());
    } else if (f[0] == "font" && (f.size() == 5 || f.size() == 8)) {
      TFontAnswers::TKey key{std::string(f[1]), f[2] == "1", f[3] == "1", f[4] == "1"};
      std::optional<TFontFileRef> ref;
      if (f.size() == 8) {
        ref.emplace();
        if (!InHome(f[5], home, ref->Path)) return fail();
        ref->FaceIndex = std::atoi(std::string(f[6]).c_str());
        ref->Family = f[7];
      }
      read.Located[std::move(key)] = std::move(ref);
    } else if (f[0] == "covering" && f.size() == 3) {
      const std::string number(f[1]);
      char* stop = nullptr;
      const unsigned long code = std::strtoul(number.c_str(), &stop, 10);
      if (stop == number.c_str() || *stop || code > 0x10FFFF) return fail();
      read.Covering[static_cast<uint32_t>(code)] = f[2];
    } else {
      return fail();
    }
  }
  if (!header || !version || !rules) return fail();
  for (const char* name : kEnvironment)
    if (!environment.count(name)) return fail();
  // An answered file that is not among the paths checked above: the file was
  // written by another hand.
  std::vector<std::string_view> checked(read.Watched.begin(), read.Watched.end());
  std::sort(checked.begin(), checked.end());
  for (const auto& [key, ref] : read.Located)
    if (ref && !std::binary_search(checked.begin(), checked.end(), std::string_view(ref->Path))) return fail();
  Answers = std::move(read);
  return true;
}

bool WriteFontAnswers(const std::string& Path, const TFontAnswers& Answers) {
  const size_t slash = Path.rfind('/');
  if (Path.empty() || slash == std::string::npos) return false;
  const std::string folder = Path.substr(0, slash);
  // The cache folder and ours in it, private to the user where we make them.
  const size_t parent = folder.rfind('/');
  if (parent != std::string::npos && parent > 0) ::mkdir(folder.substr(0, parent).c_str(), 0700);
  ::mkdir(folder.c_str(), 0700);
  TAnswersLock lock(Path + ".lock");
  // What other processes learnt since this one read the file is kept; a file that
  // is damaged or no longer valid reads as nothing and is replaced.
  TFontAnswers written;
  ReadFontAnswers(Path, written);
  const TFontAnswers all = MergedWith(Answers, written);
  const std::string home = HomeFolder();
  std::ostringstream out;
  // The file is read back by number, so it is written the same in every locale.
  out.imbue(std::locale::classic());
  out << kHeader << '\n' << "version\t" << FcGetVersion() << '\n' << "rules\t" << FontSubstitutionRules() << '\n';
  for (const char* name : kEnvironment)
    out << "env\t" << name << '\t' << Escape(EnvironmentValue(name, home)) << '\n';
  char state[96];
  for (const auto& p : Dependencies(all))
    out << "path\t" << Escape(FromHome(p, home)) << '\t' << PathState(p, state) << '\n';
  for (const auto& [charset, names] : all.Lists) {
    out << "list\t" << charset;
    for (const auto& n : names) out << '\t' << Escape(n);
    out << '\n';
  }
  for (const auto& [key, ref] : all.Located) {
    const auto& [name, bold, italic, standard] = key;
    out << "font\t" << Escape(name) << '\t' << bold << '\t' << italic << '\t' << standard;
    if (ref) out << '\t' << Escape(FromHome(ref->Path, home)) << '\t' << ref->FaceIndex << '\t' << Escape(ref->Family);
    out << '\n';
  }
  size_t covering = 0;
  for (const auto& [code, family] : all.Covering)
    if (++covering <= kMaxCovering) out << "covering\t" << code << '\t' << Escape(family) << '\n';
  const std::string temporary = Path + "." + std::to_string(::getpid()) + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file << out.str();
    file.close();
    if (!file) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), Path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}
