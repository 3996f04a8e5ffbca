// SPDX-License-Identifier: Apache-2.0
// kestrel: a thin command-line driver over the engine's API object, for tests
// and benchmarks. Each subcommand maps to API calls; the table of commands at
// the end gives each one's usage, help and options beside its function, for
// the dispatch and the help (and the manual page made of it) alike.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include "api/Kestrel.h"
#include "core/Utilities.h"
#include "output/ImageList.h"
#include "output/PageOutput.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformText.h"
#include "platform/Stream.h"
#include "tools/kestrel_command_line.h"

namespace {

std::u16string Wide(const std::string& text) { return AnsiToWide(text); }

// An output file. Small writes gather in a buffer; a large one (a block of
// page rows) goes to the file at once, without a copy into the buffer. The
// file is either made by Open, or, with Replace, written beside an existing
// file and put in its place only by Close (TPlatformReplacementFile).
class TFileOutStream : public TStream {
 public:
  ~TFileOutStream() override {
    if (fd_ >= 0) Close();
  }
  bool Open(const std::string& name) {
    Reset();
    name_ = name;
    struct stat st;
    created_ = lstat(name.c_str(), &st) != 0;
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd_ >= 0 && Ready();
  }
  // False when the name is not a regular file (or a link to one) that can be
  // replaced: a device or a pipe is written in place.
  bool Replace(const std::string& name) {
    Reset();
    if (!replacement_) replacement_ = std::make_unique<TPlatformReplacementFile>();
    replacing_ = replacement_->Begin(Wide(name));
    return replacing_ && Ready();
  }
  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void* buffer, size_t count) override {
    if (!Good()) return 0;
    if (count >= kBufferSize / 2) {
      if (!Flush() || !WriteAll(static_cast<const char*>(buffer), count)) return 0;
      return count;
    }
    if (used_ + count > kBufferSize && !Flush()) return 0;
    std::memcpy(buffer_.get() + used_, buffer, count);
    used_ += count;
    return count;
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
    if (!Good() || !Flush()) return -1;
    if (replacing_) return replacement_->Seek(offset, whence);
    const off_t at = ::lseek(fd_, offset, whence);
    return at < 0 ? -1 : at;
  }
  int64_t Size() override {
    if (!Good() || !Flush()) return 0;
    if (replacing_) return std::max<int64_t>(replacement_->Size(), 0);
    struct stat st;
    return ::fstat(fd_, &st) == 0 ? st.st_size : 0;
  }
  bool Good() const { return (fd_ >= 0 || replacing_) && !failed_; }
  // Writes out what is left; a replacement file then takes the old file's
  // place. False when the last bytes could not be written, or the old file
  // could not be replaced (it then stays as it was).
  bool Close() {
    if (replacing_) {
      const bool flushed = Flush();
      replacing_ = false;
      if (!flushed) replacement_->Abandon();
      return flushed && replacement_->Commit();
    }
    if (fd_ < 0) return false;
    const bool flushed = Flush();
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return flushed && closed;
  }
  // Drops what was written: a replacement file goes and leaves the old file;
  // a file is removed only when this run made it (a file, link, device or
  // pipe that was there before stays).
  void Remove() {
    const bool made = created_ && !replacing_;
    Reset();
    struct stat st;
    if (made && !name_.empty() && lstat(name_.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      std::remove(name_.c_str());
  }

 private:
  static constexpr size_t kBufferSize = size_t(1) << 16;

  // Ends what an earlier Open or Replace began, keeping a file it made.
  void Reset() {
    if (replacing_) {
      replacing_ = false;
      replacement_->Abandon();
    } else if (fd_ >= 0) {
      Close();
    }
    created_ = false;
  }
  bool Ready() {
    // Left unfilled: only the part that small writes reach is ever touched.
    if (!buffer_) buffer_.reset(new char[kBufferSize]);
    used_ = 0;
    failed_ = false;
    return true;
  }
  bool WriteAll(const char* bytes, size_t count) {
    if (replacing_) {
      if (!replacement_->Write(bytes, count)) failed_ = true;
      return !failed_;
    }
    while (count > 0) {
      const ssize_t wrote = ::write(fd_, bytes, count);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        failed_ = true;
        return false;
      }
      bytes += wrote;
      count -= size_t(wrote);
    }
    return true;
  }
  bool Flush() {
    if (failed_) return false;
    const size_t used = used_;
    used_ = 0;
    return WriteAll(buffer_.get(), used);
  }

  std::string name_;
  bool created_ = false;
  int fd_ = -1;
  std::unique_ptr<TPlatformReplacementFile> replacement_;
  bool replacing_ = false;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  bool failed_ = false;
};

// A number with up to four decimals, trailing zeros dropped.
std::string Points(double value) {
  std::string s = PrintfNumberText(value, std::chars_format::fixed, 4);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// What an error of the engine on opening the file means for this file: the
// engine's 401 covers a missing file, a folder, a file that is no PDF and
// one too damaged to repair, so the file itself is looked at to say which;
// 404 says whether a password was given.
std::string OpenFailure(const TKestrelArgs& args, int32_t code) {
  if (code == TKestrel::kErrorPassword)
    return HasOption(args, "--password") ? "the password was refused"
                                         : "the file is encrypted: give its password with --password PW";
  const auto systemError = [](int error) {
    std::string text = std::strerror(error);
    if (!text.empty()) text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
  };
  struct stat st;
  if (::stat(args.file.c_str(), &st) != 0)
    return errno == ENOENT ? "no such file" : "the file cannot be reached: " + systemError(errno);
  if (S_ISDIR(st.st_mode)) return "a directory, not a PDF file";
  const int fd = ::open(args.file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return "the file cannot be read: " + systemError(errno);
  // The header stands within the first 1024 bytes, as readers look for it.
  std::string head(1024, '\0');
  ssize_t got = 0;
  while (got < ssize_t(head.size())) {
    const ssize_t n = ::read(fd, head.data() + got, head.size() - size_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  ::close(fd);
  head.resize(size_t(std::max<ssize_t>(got, 0)));
  if (head.empty()) return "the file is empty, not a PDF file";
  if (head.find("%PDF-") == std::string::npos && head.find("%!PS-Adobe-") == std::string::npos)
    return "not a PDF file (it has no %PDF- header)";
  return code == TKestrel::kErrorDirectRead ? "its cross-reference cannot be read straight from the file"
                                            : "the file is damaged beyond repair";
}

// Says that the file could not be opened: the engine's error code first,
// then what it means for this file.
void SayCannotOpen(const TKestrelArgs& args, int32_t code) {
  std::fprintf(stderr, "kestrel: cannot open %s: error %d: %s\n", args.file.c_str(), code,
               OpenFailure(args, code).c_str());
}

// Opens the file named on the command line; on failure reports the API's error.
bool Open(TKestrel& api, const TKestrelArgs& args) {
  if (api.OpenDocumentFile(Wide(args.file), Wide(Option(args, "--password"))) == 1) return true;
  SayCannotOpen(args, api.TakeErrorCode());
  return false;
}

// Whether a document of `total` pages has page lastPage, the last one the
// command asks for; false after saying it has not, and how the pages were
// counted when not in the loaded document (counted). Every command's pages
// pass here before the engine is asked for any of them.
bool HasPage(const TKestrelArgs& args, long lastPage, long total, const char* counted = "") {
  if (lastPage <= total) return true;
  std::fprintf(stderr, "kestrel %s: %s has no page %ld (it has %ld%s)\n", args.command.c_str(), args.file.c_str(),
               lastPage, total, counted);
  return false;
}

// Opens the file and checks that it has page lastPage; false after saying why not.
bool OpenWithPage(TKestrel& api, const TKestrelArgs& args, long lastPage) {
  return Open(api, args) && HasPage(args, lastPage, api.GetPageTotal());
}

int Pages(const TKestrelArgs& args) {
  TOrvantaPDFLibrary1111 api;
  if (!Open(api, args)) return 1;
  std::printf("%d\n", api.GetPageTotal());
  return 0;
}

int Info(const TKestrelArgs& args) {
  TOrvantaPDFLibrary1111 api;
  if (!Open(api, args)) return 1;
  const int32_t pages = api.GetPageTotal();
  std::printf("Pages: %d\n", pages);
  if (pages > 0 && api.ActivatePage(1) == 1) {
    std::printf("Page 1 width: %s\n", Points(api.GetActivePageWidth()).c_str());
    std::printf("Page 1 height: %s\n", Points(api.GetActivePageHeight()).c_str());
  }
  static const char* const kKinds[] = {"none", "standard", "other"};
  const int32_t kind = api.GetEncryptionKind();
  std::printf("Encryption: %s\n", kind >= 0 && kind <= 2 ? kKinds[kind] : "other");
  if (kind != 0) {
    std::printf("Encryption key bits: %d\n", api.GetEncryptionKeyBits());
    for (int item = 0; item <= 10; ++item) {
      const int32_t code = api.GetSecurityItemCode(item);
      const char* text = TKestrel::SecurityCodeText(code);
      std::printf("%s: %s\n", TKestrel::SecurityItemLabel(item),
                  text ? text : code == 14 ? "RC4" : code == 15 ? "256-bit AES" : "?");
    }
  }
  std::printf("Linearized: %s\n", api.GetLinearizedFlag() == 1 ? "yes" : "no");
  std::printf("Repaired: %s\n", api.GetRepairedFlag() == 1 ? "yes" : "no");
  // The information entries present, as pdfinfo names them; dates in their
  // normalised PDF form.
  static const std::pair<const char*, int32_t> kEntries[] = {
      {"Title", 2},   {"Subject", 3},  {"Keywords", 4},     {"Author", 1},
      {"Creator", 5}, {"Producer", 6}, {"CreationDate", 7}, {"ModDate", 8}};
  for (const auto& [label, item] : kEntries) {
    const std::string value = WideToAnsi(api.GetDocInfoItem(item));
    if (api.TakeErrorCode() == 0 && !value.empty()) std::printf("%s: %s\n", label, value.c_str());
  }
  std::printf("PDF version: %s\n", WideToAnsi(api.GetDocInfoItem(0)).c_str());
  return 0;
}

// A whole positive number, or 0 (for one too large to hold, too).
long PositiveNumber(const std::string& text) {
  long v = 0;
  return ReadWholeNumber(text, v) == std::errc() && v > 0 ? v : 0;
}

// "A-B" (or "A") into first and last; false unless both are pages counted
// from 1, B not before A.
bool ParsePageRange(const std::string& range, long& first, long& last) {
  const size_t dash = range.find('-');
  first = PositiveNumber(range.substr(0, dash));
  last = dash == std::string::npos ? first : PositiveNumber(range.substr(dash + 1));
  return first != 0 && last >= first;
}

// --pages A-B, when given, into first and last; false after saying why not.
bool PageRangeOption(const TKestrelArgs& args, long& first, long& last) {
  if (!HasOption(args, "--pages") || ParsePageRange(Option(args, "--pages"), first, last)) return true;
  ValueError(args, "--pages", Option(args, "--pages"), "is not A-B, pages A to B counted from 1");
  return false;
}

// A page option that must be given: a whole number from 1.
bool NeededPageOption(const TKestrelArgs& args, const char* name, long& page) {
  return NeededOption(args, name) && WholeNumberOption(args, name, 1, kNoUpperLimit, page);
}

// --dpi: above 0 and at most 4800; fallback when it is not given (0: it must be).
bool ResolutionOption(const TKestrelArgs& args, double fallback, double& dpi) {
  dpi = fallback;
  if (fallback == 0 && !NeededOption(args, "--dpi")) return false;
  return NumberOption(args, "--dpi", 0, false, 4800, dpi);
}

// How messages name an output: its file name, or standard output for "-".
std::string OutputName(const std::string& out) { return IsStandardOutput(out) ? "standard output" : out; }

// Bytes to standard output, flushed; false when they could not all be written.
bool WriteStandardOutput(const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

// For outputs that the engine writes by name only (a saved document, a print
// job's file) sent to standard output: a file of our own in the program's
// private temporary folder, whose bytes are copied out and which then goes.
class TStandardOutputByFile {
 public:
  TStandardOutputByFile() {
    const std::string folder = WideToAnsi(PlatformTempFolder());
    if (folder.empty()) return;
    std::string pattern = folder + "output-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    ::close(fd);
    name_ = pattern;
  }
  ~TStandardOutputByFile() {
    if (!name_.empty()) std::remove(name_.c_str());
  }
  TStandardOutputByFile(const TStandardOutputByFile&) = delete;
  TStandardOutputByFile& operator=(const TStandardOutputByFile&) = delete;

  // Empty when no file could be made.
  const std::string& Name() const { return name_; }
  bool CopyToStandardOutput() const {
    std::FILE* in = name_.empty() ? nullptr : std::fopen(name_.c_str(), "rb");
    if (!in) return false;
    char buffer[1 << 16];
    bool copied = true;
    for (size_t n; copied && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
      copied = std::fwrite(buffer, 1, n, stdout) == n;
    copied = copied && !std::ferror(in);
    std::fclose(in);
    return std::fflush(stdout) == 0 && copied;
  }

 private:
  std::string name_;
};

// Runs write(name) into OUT, or with OUT "-" into a file of our own whose bytes
// then go to standard output; false when either step failed.
bool WriteByName(const std::string& out, const std::function<bool(const std::string&)>& write) {
  if (!IsStandardOutput(out)) return write(out);
  const TStandardOutputByFile file;
  return !file.Name().empty() && write(file.Name()) && file.CopyToStandardOutput();
}

// The page formats by their --format names, with the extension each writes
// its files with first and any others it is known by after it.
struct TPageFormatName {
  const char* Name;
  int32_t Code;
  std::vector<const char*> Extensions;
};
const std::vector<TPageFormatName>& PageFormats() {
  static const std::vector<TPageFormatName> formats = {
      {"bmp", 0, {"bmp"}},      {"jpeg", 1, {"jpg", "jpeg"}}, {"jpg", 1, {"jpg", "jpeg"}},
      {"png", 5, {"png"}},      {"gif", 6, {"gif"}},          {"tiff", 7, {"tif", "tiff"}},
      {"tiffbw", 10, {"tif", "tiff"}}, {"wmf", 2, {"wmf"}},   {"emf", 3, {"emf"}},
      {"eps", 4, {"eps"}},      {"emfplus", 8, {"emf"}},      {"html", 9, {"html", "htm"}}};
  return formats;
}

// The extension of a file name's last part, in lower case, without its dot;
// empty when it has none (a dot that starts the name does not count).
std::string FileExtension(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = name.find_last_of('.');
  std::string extension = dot != std::string::npos && dot > start ? name.substr(dot + 1) : std::string();
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// The page format of --format; without it the one that --out's extension
// names, as the viewer's Save As takes it from the name, and bmp for a name
// without an extension or for standard output. An extension that names no
// format is refused when the file would be written under it (render), and
// left to be added to (export names its files with the format's own). False
// after saying why a name is refused.
bool PageFormatOption(const TKestrelArgs& args, const TPageFormatName*& format, bool refuseOtherExtensions) {
  const std::string out = Option(args, "--out");
  if (!HasOption(args, "--format")) {
    const std::string extension = IsStandardOutput(out) ? std::string() : FileExtension(out);
    for (const TPageFormatName& known : PageFormats())
      for (const char* named : known.Extensions)
        if (extension == named) {
          format = &known;
          return true;
        }
    if (!extension.empty() && refuseOtherExtensions) {
      ValueError(args, "--out", out, "ends in ." + extension + ", which names no format: give --format F");
      return false;
    }
    format = &PageFormats().front();
    return true;
  }
  const std::string name = Option(args, "--format");
  for (const TPageFormatName& known : PageFormats())
    if (name == known.Name) {
      format = &known;
      return true;
    }
  UsageError(args, "unknown format \"" + name + "\"");
  return false;
}

// NAME as the files of a page format are named: with the format's extension
// when it has it already (any the format is known by), with the format's in
// place of another format's, else with the format's added.
std::string NameWithExtension(const std::string& name, const TPageFormatName& format) {
  const std::string extension = FileExtension(name);
  const size_t dot = name.find_last_of('.');
  for (const char* own : format.Extensions)
    if (extension == own) return name;
  bool another = false;
  for (const char* written : {"svg", "pdf", "txt"})
    another = another || extension == written;
  for (const TPageFormatName& known : PageFormats()) {
    another = another || extension == known.Name;
    for (const char* other : known.Extensions) another = another || extension == other;
  }
  return (another ? name.substr(0, dot) : name) + "." + format.Extensions.front();
}

int Render(const TKestrelArgs& args) {
  long page = 0;
  double dpi = 0;
  const TPageFormatName* format = nullptr;
  if (!NeededPageOption(args, "--page", page) || !ResolutionOption(args, 0, dpi) || !NeededOption(args, "--out") ||
      !PageFormatOption(args, format, true))
    return kExitUsage;
  const int32_t code = format->Code;
  const std::string out = Option(args, "--out");
  // --backend cairo|ovpr draws through that library, loaded from --library
  // (an absolute path).
  const std::string backEnd = Option(args, "--backend"), library = Option(args, "--library");
  int32_t backEndCode = 0;
  if (HasOption(args, "--backend")) {
    backEndCode = backEnd == "cairo" ? 1 : backEnd == "ovpr" ? 2 : 0;
    if (backEndCode == 0) return ValueError(args, "--backend", backEnd, "is not cairo or ovpr");
    if (library.empty()) return UsageError(args, "--backend needs --library ABSOLUTE-PATH");
  }
  // --annotations off draws the page without its annotations and form fields.
  const std::string annotations = Option(args, "--annotations");
  if (HasOption(args, "--annotations") && annotations != "on" && annotations != "off")
    return ValueError(args, "--annotations", annotations, "is not on or off");
  TOrvantaPDFLibrary1111 api;
  if (annotations == "off") api.OutputOptions.DrawAnnotations = api.OutputOptions.DrawFormFields = false;
  // --glyph-runs draws the text of installed fonts as the drawing library's
  // glyph runs instead of outlines.
  if (!Option(args, "--glyph-runs").empty()) api.OutputOptions.GlyphFontsGDIPlus = true;
  if (!OpenWithPage(api, args, page)) return 1;
  // The page goes straight into a new file, not into memory first. A regular
  // file that is there already (the document itself, an earlier page), or a
  // link to one, is replaced by a file written beside it and renamed over it
  // once the page is done, so a page that fails leaves it as it was; anything
  // else there (a device, a pipe) gets the page from memory once it is done.
  // Standard output gets the page from memory too: some writers go back to
  // fill in what they wrote, which a pipe cannot do.
  const bool toStandardOutput = IsStandardOutput(out);
  struct stat existing;
  const bool exists = !toStandardOutput && lstat(out.c_str(), &existing) == 0;
  TFileOutStream file;
  TMemoryStream memory;
  const bool intoMemory = toStandardOutput || (exists && !file.Replace(out));
  if (!toStandardOutput && !exists && !file.Open(out)) {
    std::fprintf(stderr, "kestrel render: cannot write %s\n", out.c_str());
    return 1;
  }
  TStream& stream = intoMemory ? static_cast<TStream&>(memory) : file;
  const int32_t rendered =
      backEndCode ? api.RenderPageToImageStreamByBackEnd(int32_t(page), code, dpi, stream, backEndCode,
                                                         Wide(library))
                  : api.RenderPageToImageStream(int32_t(page), code, dpi, stream);
  if (rendered != 1) {
    file.Remove();
    if (backEndCode)
      std::fprintf(stderr, "kestrel render: page %ld could not be rendered through %s (%s)\n", page,
                   backEnd.c_str(), library.c_str());
    else
      std::fprintf(stderr, "kestrel render: page %ld could not be rendered\n", page);
    return 1;
  }
  bool written = toStandardOutput ? WriteStandardOutput(memory.Bytes())
                 : intoMemory     ? file.Open(out) && file.WriteString(memory.Bytes())
                                  : file.Good();
  if (!toStandardOutput) written = file.Close() && written;
  if (!written) {
    file.Remove();
    std::fprintf(stderr, "kestrel render: cannot write %s\n", OutputName(out).c_str());
    return 1;
  }
  if (!api.RenderErrorText.empty()) {
    std::string text = api.RenderErrorText;
    for (char& c : text)
      if (c == '\r' || c == '\n') c = ' ';
    std::fprintf(stderr, "kestrel render: page %ld drawn only in part: %s\n", page, text.c_str());
    return 1;
  }
  // The page is written and the run is over: the document's objects, fonts
  // and pictures would only be freed one by one (a tenth of a small page's
  // work) for the system to take back all of the memory right after. exit
  // still runs what is registered for the end of the process (the font
  // host's answers, the temporary folder).
  std::exit(0);
}

// Pages A..B, each to its own file through the engine's page export: "%p" in
// the name becomes the page number, else the number goes in front of the
// extension, which is the format's. --workers N draws on N threads (the
// machine's cores by default). With --out - the pages go to standard output
// one after the other, in their order.
int Export(const TKestrelArgs& args) {
  long first = 0, last = 0, workers = 0;
  double dpi = 0;
  const TPageFormatName* format = nullptr;
  if (!NeededPageOption(args, "--first", first) || !NeededPageOption(args, "--last", last) ||
      !ResolutionOption(args, 0, dpi) || !NeededOption(args, "--out") ||
      !WholeNumberOption(args, "--workers", 1, kNoUpperLimit, workers) ||
      !PageFormatOption(args, format, false))
    return kExitUsage;
  if (last < first)
    return ValueError(args, "--last", Option(args, "--last"), "is before --first " + Option(args, "--first"));
  const std::string out = Option(args, "--out");
  TOrvantaPDFLibrary1111 api;
  if (!OpenWithPage(api, args, last)) return 1;
  api.PageWorkers = int32_t(std::min<long>(workers, 1024));
  if (IsStandardOutput(out)) {
    std::vector<TPageToDraw> pages;
    for (long page = first; page <= last; ++page) pages.push_back({int32_t(page), dpi});
    bool written = true;
    const int32_t drawn = api.ExportPagesInOrder(pages, format->Code, [&](int32_t, const std::string& bytes,
                                                                          const std::string&) {
      written = WriteStandardOutput(bytes);
      return written;
    });
    if (drawn == 1) return 0;
    if (!written)
      std::fprintf(stderr, "kestrel export: cannot write standard output\n");
    else
      std::fprintf(stderr, "kestrel export: page %d could not be drawn; the pages after it were not written\n",
                   api.FailedPage);
    return 1;
  }
  const std::string name = NameWithExtension(out, *format);
  if (api.ExportPageRangeImages(int32_t(first), int32_t(last), dpi, format->Code, Wide(name)) != 1) {
    if (api.FailedPage > 0)
      std::fprintf(stderr, "kestrel export: page %d could not be written to %s; the pages after it were not written\n",
                   api.FailedPage, name.c_str());
    else
      std::fprintf(stderr, "kestrel export: pages %ld-%ld could not all be written to %s\n", first, last, name.c_str());
    return 1;
  }
  return 0;
}

// An area of a page as the commands take it: X,Y,W,H in points from the
// top-left corner of the page as drawn, or, read from the older form of text
// --area, the corners x0,y0,x1,y1 in points from its bottom-left corner.
struct TPageArea {
  bool Given = false;
  bool Corners = false;
  double V[4] = {0, 0, 0, 0};
};

// The area of -x X -y Y -W W -H H (X and Y 0 when not given) or of --area
// (X,Y,W,H, or with cornersForm x0,y0,x1,y1); false after saying what is wrong.
bool AreaOption(const TKestrelArgs& args, bool cornersForm, TPageArea& area) {
  const bool parts = HasOption(args, "-x") || HasOption(args, "-y") || HasOption(args, "-W") || HasOption(args, "-H");
  if (parts) {
    if (HasOption(args, "--area")) {
      UsageError(args, "the area is --area or -x -y -W -H, not both");
      return false;
    }
    area.Given = true;
    return NumberOption(args, "-x", -HUGE_VAL, true, HUGE_VAL, area.V[0]) &&
           NumberOption(args, "-y", -HUGE_VAL, true, HUGE_VAL, area.V[1]) && NeededOption(args, "-W") &&
           NumberOption(args, "-W", 0, false, HUGE_VAL, area.V[2]) && NeededOption(args, "-H") &&
           NumberOption(args, "-H", 0, false, HUGE_VAL, area.V[3]);
  }
  if (!HasOption(args, "--area")) return true;
  area.Given = true;
  area.Corners = cornersForm;
  const std::string text = Option(args, "--area");
  double (&v)[4] = area.V;
  if (!ParseFourNumbers(text, v)) {
    ValueError(args, "--area", text,
               cornersForm ? "is not x0,y0,x1,y1 (four numbers)" : "is not X,Y,W,H (four numbers)");
    return false;
  }
  if (cornersForm ? !(v[2] > v[0] && v[3] > v[1]) : !(v[2] > 0 && v[3] > 0)) {
    ValueError(args, "--area", text,
               cornersForm ? "has x1 or y1 not above x0 or y0" : "has a width or height not above 0");
    return false;
  }
  return true;
}

// --text layout|joined|table into the engine's text form; false (with a
// one-line error) for another value. Without --text the form stays layout.
bool ParseTextForm(const TKestrelArgs& args, TKestrel& api) {
  const std::string form = Option(args, "--text");
  if (form.empty() || form == "layout") api.TextForm = TKestrel::kTextLayout;
  else if (form == "joined") api.TextForm = TKestrel::kTextJoined;
  else if (form == "table") api.TextForm = TKestrel::kTextTable;
  else {
    UsageError(args, "--text is layout, joined or table, not \"" + form + "\"");
    return false;
  }
  return true;
}

// The file name of page n of a crop over pages: "%p" in the pattern becomes
// the page number and "%%" a percent sign. False for any other "%".
bool CropFileName(const std::string& pattern, long page, std::string& name) {
  name.clear();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      name += pattern[i];
    } else if (i + 1 < pattern.size() && (pattern[i + 1] == 'p' || pattern[i + 1] == '%')) {
      name += pattern[++i] == 'p' ? std::to_string(page) : "%";
    } else {
      return false;
    }
  }
  return true;
}

// Text as the driver writes it out: lines end with LF, or with --crlf CR LF.
std::string OutputText(const TKestrelArgs& args, const std::u16string& text) {
  return WideToAnsi(WithLineEnds(text, !Option(args, "--crlf").empty()));
}

// Whether some of the area (X,Y,W,H as the commands take it) lies on the
// page turned by rotation; false after saying it does not and how large the
// page is as drawn, so that the area can be put right.
bool AreaOnPage(TKestrel& api, const TKestrelArgs& args, long page, const double (&area)[4], int32_t rotation) {
  if (api.AreaMeetsPage(int32_t(page), area[0], area[1], area[2], area[3], rotation) == 1) return true;
  // The size of the page drawn at 7200 dpi is its size in points to the
  // hundredth.
  int32_t width = 0, height = 0;
  api.GetPageBitmapSize(int32_t(page), 7200, width, height);
  if ((rotation / 90) % 2 != 0) std::swap(width, height);
  std::fprintf(stderr, "kestrel %s: the area %s,%s,%s,%s lies outside page %ld, which is %s x %s points\n",
               args.command.c_str(), Points(area[0]).c_str(), Points(area[1]).c_str(), Points(area[2]).c_str(),
               Points(area[3]).c_str(), page, Points(width / 100.0).c_str(), Points(height / 100.0).c_str());
  return false;
}

// The text of an area (or of the page) from the page itself, or with
// recognise, where it has none, recognised in what the page draws there;
// stderr says which, and when there is none.
int WriteAreaText(TKestrel& api, const TKestrelArgs& args, const char* command, long page, const double (&area)[4],
                  int32_t rotation, bool recognise, TStream* out) {
  bool recognised = false;
  const std::u16string text =
      recognise ? api.ExtractOrRecognisePageAreaText(int32_t(page), area[0], area[1], area[2], area[3], rotation,
                                                     recognised)
                : api.ExtractPageAreaOwnText(int32_t(page), area[0], area[1], area[2], area[3], rotation);
  if (const int32_t code = api.TakeErrorCode(); code == 501)
    std::fprintf(stderr, "kestrel %s: no text recognition: install tesseract-ocr-eng (scripts/setup.sh)\n", command);
  if (!api.RecognitionNotice.empty()) std::fprintf(stderr, "kestrel %s: %s\n", command, api.RecognitionNotice.c_str());
  if (recognised) std::fprintf(stderr, "kestrel %s: the text was recognised from the picture\n", command);
  else if (text.empty() && recognise) std::fprintf(stderr, "kestrel %s: no text in the area\n", command);
  else if (text.empty())
    std::fprintf(stderr, "kestrel %s: no text in the area (--recognise reads it from what the area draws)\n", command);
  const std::string bytes = OutputText(args, text);
  if (out) return out->WriteString(bytes) ? 0 : 1;
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int Text(const TKestrelArgs& args) {
  // --options is the older name of --type.
  std::string typeText = Option(args, "--type");
  if (typeText.empty()) typeText = Option(args, "--options");
  long type = 8;
  if (!typeText.empty()) {
    if (ReadWholeNumber(typeText, type) != std::errc() || type < 0 || type > 8)
      return UsageError(args, "the type is a number from 0 to 8");
  }
  long first = 0, last = 0;
  const std::string range = Option(args, "--pages");
  if (!HasOption(args, "--pages") && !HasOption(args, "--page"))
    return UsageError(args, "--page N or --pages A-B is missing");
  if (!WholeNumberOption(args, "--page", 1, kNoUpperLimit, first)) return kExitUsage;
  last = first;
  if (!PageRangeOption(args, first, last)) return kExitUsage;
  const bool recognise = HasOption(args, "--recognise");
  // Without --recognise, --area is read in its older form.
  TPageArea area;
  if (!AreaOption(args, !recognise, area)) return kExitUsage;
  TOrvantaPDFLibrary1111 api;
  if (!ParseTextForm(args, api)) return kExitUsage;
  if (HasOption(args, "--from-file")) {
    // Straight from the file, page by page, without loading the document;
    // the area measured on the page as drawn, as below.
    if (area.Given) {
      const double (&v)[4] = area.V;
      TSmartPDFTextOptions& options = api.DirectTextOptions;
      options.AreaOn = true;
      options.AreaOnDrawnPage = true;
      options.AreaFromTop = !area.Corners;
      options.AreaLeft = v[0];
      options.AreaTop = area.Corners ? v[3] : v[1];
      options.AreaWidth = area.Corners ? v[2] - v[0] : v[2];
      options.AreaHeight = area.Corners ? v[3] - v[1] : v[3];
    }
    // The pages are counted the way they are read, from the file: a file
    // that only loading repairs may have fewer there.
    const std::u16string file = Wide(args.file), password = Wide(Option(args, "--password"));
    const int32_t total = api.GetFilePageTotal(file, password);
    if (const int32_t code = api.TakeErrorCode(); code != 0) {
      SayCannotOpen(args, code);
      return 1;
    }
    if (!HasPage(args, last, total, " as read straight from the file")) return 1;
    for (long page = first; page <= last; ++page) {
      const std::string text = OutputText(args, api.ExtractFilePageText(file, password, int32_t(page), int32_t(type)));
      if (const int32_t code = api.TakeErrorCode(); code != 0) {
        std::fprintf(stderr, "kestrel text: cannot read page %ld of %s: error %d: %s\n", page, args.file.c_str(), code,
                     OpenFailure(args, code).c_str());
        return 1;
      }
      std::fwrite(text.data(), 1, text.size(), stdout);
      if (!range.empty()) std::fputc('\f', stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (recognise) {
    // One page, or an area of it as crop takes it, read from its text or
    // else from what it draws.
    if (!range.empty()) return UsageError(args, "--recognise reads one page: --page N, not --pages");
    double (&crop)[4] = area.V;
    if (!Option(args, "--languages").empty()) api.RecognitionLanguages = Option(args, "--languages");
    if (!OpenWithPage(api, args, last)) return 1;
    if (!area.Given) {
      // The whole page as drawn.
      api.ActivatePage(int32_t(first));
      crop[2] = api.GetActivePageWidth() + api.GetActivePageHeight();
      crop[3] = crop[2];
    }
    if (area.Given && !AreaOnPage(api, args, first, crop, 0)) return 1;
    return WriteAreaText(api, args, "text", first, crop, 0, true, nullptr);
  }
  if (!OpenWithPage(api, args, last)) return 1;
  for (long page = first; page <= last; ++page) {
    if (api.ActivatePage(int32_t(page)) != 1) {
      std::fprintf(stderr, "kestrel text: page %ld could not be selected\n", page);
      return 1;
    }
    // The older form's corners count from the bottom-left corner of the page
    // as drawn, the area's from its top-left corner.
    if (area.Corners) {
      const double (&v)[4] = area.V;
      api.LimitTextToArea(v[0], v[3], v[2] - v[0], v[3] - v[1]);
    } else if (area.Given) {
      api.ChooseOriginCorner(TKestrel::kCornerTopLeft);
      api.LimitTextToArea(area.V[0], area.V[1], area.V[2], area.V[3]);
      api.ChooseOriginCorner(TKestrel::kCornerBottomLeft);
    }
    const std::string text = OutputText(args, api.ExtractActivePageText(int32_t(type)));
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!range.empty()) std::fputc('\f', stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// --trim PAD: the padding in points kept around the ink when the crop area is
// trimmed to it; kNoTrim without --trim, kTrimRefused for a value that is not
// a number of at least 0.
constexpr double kNoTrim = -1, kTrimRefused = -2;
double TrimPadding(const TKestrelArgs& args) {
  if (args.options.find("--trim") == args.options.end()) return kNoTrim;
  double padding = 0;
  return ReadNumber(Option(args, "--trim"), padding) && std::isfinite(padding) && padding >= 0 && padding <= 14400
             ? padding
             : kTrimRefused;
}

// Trims the crop area of page to its ink (looked at as drawn at 72 dpi, its
// edges refined finer) plus the padding, and prints the area then cropped as
// X,Y,W,H, as --area takes it, to `said` (stdout, or stderr when the crop
// itself goes to stdout); an area with nothing drawn in it stays as it was
// and stderr says so. False, with a message, when it could not be drawn.
bool TrimCropArea(TKestrel& api, long page, double padding, double (&area)[4], int32_t rotation, std::FILE* said) {
  const int32_t trimmed =
      api.TrimPageAreaToInk(int32_t(page), 72, padding, area[0], area[1], area[2], area[3], rotation);
  if (trimmed == 0) {
    std::fprintf(stderr, "kestrel crop: the area of page %ld could not be trimmed%s%s\n", page,
                 api.RenderErrorText.empty() ? "" : ": ", api.RenderErrorText.c_str());
    return false;
  }
  if (trimmed == TKestrel::kTrimNoInk)
    std::fprintf(stderr, "kestrel crop: nothing is drawn in the area of page %ld; it is not trimmed\n", page);
  std::fprintf(said, "%s,%s,%s,%s\n", Points(area[0]).c_str(), Points(area[1]).c_str(), Points(area[2]).c_str(),
               Points(area[3]).c_str());
  return std::fflush(said) == 0;
}

// A PDF crop that carries, where the area has no text of its own, the words
// read in its picture as invisible text; what recognition lacked goes to
// stderr.
int WriteSearchablePDFCrop(TKestrel& api, long page, const double (&area)[4], int32_t rotation, TStream& out) {
  bool recognised = false;
  const int32_t written = api.RenderPageAreaToSearchablePDF(int32_t(page), area[0], area[1], area[2], area[3],
                                                            rotation, out, recognised);
  if (!api.RecognitionNotice.empty()) std::fprintf(stderr, "kestrel crop: %s\n", api.RecognitionNotice.c_str());
  if (written == 1) {
    if (recognised) std::fprintf(stderr, "kestrel crop: the text was recognised from the picture\n");
    return 0;
  }
  if (api.TakeErrorCode() == 501)
    std::fprintf(stderr, "kestrel crop: no text recognition: install tesseract-ocr-eng (scripts/setup.sh)\n");
  else
    std::fprintf(stderr, "kestrel crop: the area of page %ld could not be written%s%s\n", page,
                 api.RenderErrorText.empty() ? "" : ": ", api.RenderErrorText.c_str());
  return 1;
}

// --pages A-B of crop: the first and last page into first and last, and
// NAME checked for the page numbers it needs. 0 when they are fine, else the
// exit code after saying why.
int CropPageRange(const TKestrelArgs& args, long& first, long& last) {
  if (HasOption(args, "--page") || !ParsePageRange(Option(args, "--pages"), first, last))
    return UsageError(args, "--pages takes A-B, pages A to B counted from 1 (and no --page beside it)");
  // Standard output takes the pages one after the other.
  if (IsStandardOutput(Option(args, "--out"))) return 0;
  std::string name, next;
  if (!CropFileName(Option(args, "--out"), first, name) || !CropFileName(Option(args, "--out"), first + 1, next))
    return UsageError(args, "a % in NAME is %p (the page number) or %% (a percent sign)");
  // Without a page number in it, every page's file would have one name.
  if (last > first && name == next)
    return UsageError(args, "NAME needs %p for the page number when --pages holds more than one page");
  return 0;
}

// How each page's area is cropped: its format, resolution, turn, the padding
// of --trim (kNoTrim without it) and whether a PDF's scanned words are read.
struct TCropChoices {
  int32_t Code = -1;
  double Dpi = 144;
  int32_t Rotation = 0;
  double TrimPadding = kNoTrim;
  bool Recognise = false;
  // Text of a range of pages going to standard output: each page ends with
  // a form feed, as text --pages ends them.
  bool EndPagesWithFormFeed = false;
};

// The area of one page (trimmed to its ink first with --trim) made whole in
// memory and written once it is done: a crop that fails leaves no file. 0
// when written; 1 when the area could not be made, 2 when the file could not
// be written (each said on stderr).
int WriteCrop(TKestrel& api, const TKestrelArgs& args, long page, const TCropChoices& choices, const double (&asked)[4],
              const std::string& out, const char* command) {
  double area[4] = {asked[0], asked[1], asked[2], asked[3]};
  const bool toStandardOutput = IsStandardOutput(out);
  if (choices.TrimPadding != kNoTrim &&
      !TrimCropArea(api, page, choices.TrimPadding, area, choices.Rotation, toStandardOutput ? stderr : stdout))
    return 1;
  TMemoryStream memory;
  if (choices.Code == 3) {
    if (WriteAreaText(api, args, command, page, area, choices.Rotation, choices.Recognise, &memory) != 0) return 1;
  } else if (choices.Recognise) {
    if (WriteSearchablePDFCrop(api, page, area, choices.Rotation, memory) != 0) return 1;
  } else if (api.RenderPageAreaToStream(int32_t(page), choices.Code, choices.Dpi, area[0], area[1], area[2], area[3],
                                        choices.Rotation, memory) != 1) {
    std::fprintf(stderr, "kestrel crop: the area of page %ld could not be written%s%s\n", page,
                 api.RenderErrorText.empty() ? "" : ": ", api.RenderErrorText.c_str());
    return 1;
  }
  if (toStandardOutput) {
    if (choices.EndPagesWithFormFeed) memory.WriteString("\f");
    if (WriteStandardOutput(memory.Bytes())) return 0;
    std::fprintf(stderr, "kestrel crop: cannot write standard output\n");
    return 2;
  }
  TFileOutStream file;
  bool written = file.Open(out) && file.WriteString(memory.Bytes());
  written = file.Close() && written;
  if (!written) {
    file.Remove();
    std::fprintf(stderr, "kestrel crop: cannot write %s\n", out.c_str());
    return 2;
  }
  return 0;
}

// The same area of pages first..last, each to its own file. A page that the
// area misses, or whose area cannot be made, gets no file and is named; the
// others are written, and the run then fails. A file that cannot be written
// stops the run: the files before it stay.
int CropPages(TKestrel& api, const TKestrelArgs& args, long first, long last, const TCropChoices& choices,
              const double (&area)[4]) {
  std::string missed;
  long written = 0;
  for (long page = first; page <= last; ++page) {
    std::string out;
    CropFileName(Option(args, "--out"), page, out);
    int result = 1;
    if (AreaOnPage(api, args, page, area, choices.Rotation)) {
      const std::string command = "crop: page " + std::to_string(page);
      result = WriteCrop(api, args, page, choices, area, out, command.c_str());
    }
    if (result == 2) {
      std::fprintf(stderr, "kestrel crop: %ld of pages %ld-%ld written; the pages from %ld on were not\n", written,
                   first, last, page);
      return 1;
    }
    if (result == 0) ++written;
    else missed += (missed.empty() ? "" : ", ") + std::to_string(page);
  }
  if (missed.empty()) return 0;
  std::fprintf(stderr, "kestrel crop: %ld of pages %ld-%ld written; no file for page%s %s\n", written, first, last,
               missed.find(',') == std::string::npos ? "" : "s", missed.c_str());
  return 1;
}

int Crop(const TKestrelArgs& args) {
  long page = 0, first = 0, last = 0;
  const bool ranged = HasOption(args, "--pages");
  if (ranged) {
    if (const int refused = CropPageRange(args, first, last)) return refused;
  } else if (!NeededPageOption(args, "--page", page)) {
    return kExitUsage;
  } else {
    first = last = page;
  }
  TPageArea area;
  if (!AreaOption(args, false, area)) return kExitUsage;
  if (!area.Given) return UsageError(args, "--area X,Y,W,H (or -x X -y Y -W W -H H) is missing");
  if (!NeededOption(args, "--out")) return kExitUsage;
  // Without --format the type is the one the name's extension says.
  const std::string out = Option(args, "--out"), extension = FileExtension(out);
  std::string format = Option(args, "--format");
  if (!HasOption(args, "--format")) {
    if (IsStandardOutput(out) || extension.empty())
      return UsageError(args, "--format is missing (or an --out name ending in .svg, .pdf, .png or .txt)");
    if (extension != "svg" && extension != "pdf" && extension != "png" && extension != "txt")
      return ValueError(args, "--out", out, "ends in ." + extension + ", which names no format: give --format F");
    format = extension;
  }
  TCropChoices choices;
  choices.Code = format == "svg" ? TKestrel::kAreaSVG : format == "pdf" ? TKestrel::kAreaPDF
                 : format == "png" ? TKestrel::kAreaPNG : format == "txt" ? 3 : -1;
  if (choices.Code < 0) return ValueError(args, "--format", format, "is not svg, pdf, png or txt");
  long rotation = 0;
  if (!ResolutionOption(args, 144, choices.Dpi) ||
      !WholeNumberOption(args, "--rotate", -kNoUpperLimit, kNoUpperLimit, rotation))
    return kExitUsage;
  if (rotation % 90 != 0) return ValueError(args, "--rotate", Option(args, "--rotate"), "is not 0, 90, 180 or 270");
  choices.Recognise = HasOption(args, "--recognise");
  if (choices.Recognise && choices.Code != TKestrel::kAreaPDF && choices.Code != 3)
    return UsageError(args, "--recognise takes --format pdf or txt");
  choices.Rotation = int32_t(rotation % 360);
  choices.TrimPadding = TrimPadding(args);
  if (choices.TrimPadding == kTrimRefused)
    return UsageError(args, "--trim takes the padding in points, a number from 0 to 14400");
  choices.EndPagesWithFormFeed = ranged && choices.Code == 3 && IsStandardOutput(out);
  TOrvantaPDFLibrary1111 api;
  if (!ParseTextForm(args, api)) return kExitUsage;
  if (!Option(args, "--languages").empty()) api.RecognitionLanguages = Option(args, "--languages");
  // Every page of a range is there before any file is written.
  if (!OpenWithPage(api, args, last)) return 1;
  if (ranged) return CropPages(api, args, first, last, choices, area.V);
  if (!AreaOnPage(api, args, page, area.V, choices.Rotation)) return 1;
  return WriteCrop(api, args, page, choices, area.V, out, "crop") == 0 ? 0 : 1;
}

// The images that page N paints, one line each: number, kind (image or
// stencil), width, height, colour (gray, rgb, cmyk), components and bits per
// component.
int Images(const TKestrelArgs& args) {
  long page = 0;
  if (!NeededPageOption(args, "--page", page)) return kExitUsage;
  TOrvantaPDFLibrary1111 api;
  if (!OpenWithPage(api, args, page)) return 1;
  TPDFImageList list;
  if (api.ListPageImages(int32_t(page), list) != 1) {
    std::fprintf(stderr, "kestrel images: page %ld could not be read\n", page);
    return 1;
  }
  std::printf("num type   width height color comp bpc\n");
  int n = 0;
  for (const TPDFImageListItem& item : list.Items) {
    const char* color = item.ColorCode == 1 ? "gray" : item.ColorCode == 3 ? "cmyk" : "rgb";
    const int comps = item.ColorCode == 1 ? 1 : item.ColorCode == 3 ? 4 : 3;
    std::printf("%3d %-7s %5d %6d %-5s %4d %3d\n", n++, item.Stencil ? "stencil" : "image", item.Width,
                item.Height, color, comps, item.BitsPerComponent);
  }
  return 0;
}

// Text for a line of tab-separated fields: control characters become spaces.
std::string FieldText(const std::u16string& text) {
  std::string out = WideToAnsi(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

std::string BoxText(const TKestrelRect& box) {
  return Points(box.X) + " " + Points(box.Y) + " " + Points(box.Width) + " " + Points(box.Height);
}

// Boxes and positions below are in points from the top-left corner of the
// page as drawn (its crop box, turned by its /Rotate), as peers print them.
void UsePointsFromTopLeft(TKestrel& api) {
  api.ChooseUnits(TKestrel::kUnitPoints);
  api.ChooseOriginCorner(TKestrel::kCornerTopLeft);
}

// Each match of the words: the page, a tab and the box around the match
// (x y width height). --whole-words finds them only as whole words;
// --match-accents makes accents count (by default the page's accents are
// passed over where the words have none); --first-match prints the first
// match only.
int Find(const TKestrelArgs& args) {
  const std::string words = Option(args, "words");
  long first = 1, last = 0;
  const std::string range = Option(args, "--pages");
  if (!PageRangeOption(args, first, last)) return kExitUsage;
  // 1 is kept for "nothing found", as grep keeps it; a file or page that
  // cannot be read is 2.
  constexpr int kFound = 0, kNotFound = 1, kUnreadable = 2;
  TOrvantaPDFLibrary1111 api;
  if (!OpenWithPage(api, args, range.empty() ? 1 : last)) return kUnreadable;
  UsePointsFromTopLeft(api);
  if (range.empty()) last = api.GetPageTotal();
  const int32_t options = (Option(args, "--whole-words").empty() ? 0 : TKestrel::kFindWholeWords) |
                          (Option(args, "--match-accents").empty() ? 0 : TKestrel::kFindMatchAccents);
  const bool firstOnly = HasOption(args, "--first-match");
  std::vector<TKestrelTextMatch> matches;
  bool found = false;
  for (long page = first; page <= last && !(found && firstOnly); ++page) {
    if (api.FindPageText(int32_t(page), Wide(words), options, matches) != 1) {
      if (const int32_t code = api.TakeErrorCode(); code != 0) {
        std::fprintf(stderr, "kestrel find: cannot read page %ld of %s: error %d\n", page, args.file.c_str(), code);
        return kUnreadable;
      }
      return UsageError(args, "nothing to find in \"" + words + "\"");
    }
    for (const TKestrelTextMatch& match : matches) {
      std::printf("%ld\t%s\n", page, BoxText(match.Box).c_str());
      found = true;
      if (firstOnly) break;
    }
  }
  if (std::fflush(stdout) != 0) return kUnreadable;
  return found ? kFound : kNotFound;
}

// One line per outline item: its depth (from 0), a tab, the page it leads to
// (0 when none in this document), a tab and its title.
int Outline(const TKestrelArgs& args) {
  TOrvantaPDFLibrary1111 api;
  if (!Open(api, args)) return 1;
  std::vector<TKestrelOutlineItem> items;
  api.GetOutlineItems(items);
  for (const TKestrelOutlineItem& item : items)
    std::printf("%d\t%d\t%s\n", item.Depth, item.Target.Kind == TKestrelTarget::kPage ? item.Target.Page : 0,
                FieldText(item.Title).c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// What a link target says, as one field.
std::string TargetText(const TKestrelTarget& target) {
  auto position = [&]() {
    std::string text;
    if (!target.View.empty()) text += " " + target.View;
    for (double v : {target.X, target.Y})
      if (std::isfinite(v)) text += " " + Points(v);
    return text;
  };
  switch (target.Kind) {
    case TKestrelTarget::kPage: return "page " + std::to_string(target.Page) + position();
    case TKestrelTarget::kUri: return "uri " + FieldText(target.Text);
    case TKestrelTarget::kOtherFile:
      return "file " + FieldText(target.Text) +
             (target.Page > 0 ? " page " + std::to_string(target.Page)
                              : target.Name.empty() ? std::string() : " name " + FieldText(target.Name));
    case TKestrelTarget::kLaunch: return "launch " + FieldText(target.Text);
    case TKestrelTarget::kOtherAction: return "action " + FieldText(target.Text);
    default: return "none";
  }
}

// One line per link of page N: its box (x y width height), a tab and its
// target ("page N [view x y]", "uri ADDRESS", "file NAME [page N|name D]",
// "launch NAME", "action KIND" or "none").
int Links(const TKestrelArgs& args) {
  long page = 0;
  if (!NeededPageOption(args, "--page", page)) return kExitUsage;
  TOrvantaPDFLibrary1111 api;
  if (!OpenWithPage(api, args, page)) return 1;
  UsePointsFromTopLeft(api);
  std::vector<TKestrelLink> links;
  if (api.GetPageLinks(int32_t(page), links) != 1) {
    std::fprintf(stderr, "kestrel links: page %ld could not be read\n", page);
    return 1;
  }
  for (const TKestrelLink& link : links)
    std::printf("%s\t%s\n", BoxText(link.Box).c_str(), TargetText(link.Target).c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// One line of text written onto page N (1 by default) of FILE, or of the
// blank document, at (X, Y) points from the bottom-left corner with a
// standard font (4, Helvetica, by default) at size S (12), then saved as OUT.
int Write(const TKestrelArgs& args) {
  long page = 1, font = 4;
  double x = 72, y = 720, size = 12;
  if (!NeededOption(args, "--out") || !NeededOption(args, "--text") ||
      !WholeNumberOption(args, "--page", 1, kNoUpperLimit, page) ||
      !NumberOption(args, "--x", -HUGE_VAL, true, HUGE_VAL, x) ||
      !NumberOption(args, "--y", -HUGE_VAL, true, HUGE_VAL, y) ||
      !NumberOption(args, "--size", -HUGE_VAL, true, HUGE_VAL, size) || !WholeNumberOption(args, "--font", 0, 13, font))
    return kExitUsage;
  const std::string out = Option(args, "--out"), text = Option(args, "--text");
  if (text.empty()) return UsageError(args, "--text is empty: there is nothing to write");
  TOrvantaPDFLibrary1111 api;
  if (!args.file.empty() && !OpenWithPage(api, args, page)) return 1;
  if (page > api.GetPageTotal() || api.ActivatePage(int32_t(page)) != 1) {
    std::fprintf(stderr, "kestrel write: page %ld could not be selected\n", page);
    return 1;
  }
  if (api.AddStandardFontByIndex(int32_t(font)) == 0 || api.ApplyFontSize(size) != 1) {
    std::fprintf(stderr, "kestrel write: font %d could not be set up\n", int(font));
    return 1;
  }
  api.WriteTextAt(x, y, Wide(text));
  if (!WriteByName(out, [&](const std::string& name) { return api.WriteDocumentFile(Wide(name)) == 1; })) {
    std::fprintf(stderr, "kestrel write: cannot write %s: error %d\n", OutputName(out).c_str(), api.TakeErrorCode());
    return 1;
  }
  return 0;
}

// The scheduler's printers, one a line, the default one first.
int Printers(const TKestrelArgs&) {
  TKestrelStringList names;
  ListPrinterNames(names);
  for (int i = 0; i < names.GetCount(); ++i) std::printf("%s\n", names.GetString(i).c_str());
  return 0;
}

// Pages N..M (all by default) as one job titled with the file's name, on the
// printer or, with --file, into a PDF file as the printer would get it. A page
// larger than the paper is shrunk to fit it; a page that fits keeps its size.
int Print(const TKestrelArgs& args) {
  constexpr int32_t kShrinkToFit = 2;
  long first = 1, last = 0;
  if (!NeededOption(args, "--printer") || !WholeNumberOption(args, "--from", 1, kNoUpperLimit, first) ||
      !WholeNumberOption(args, "--to", 1, kNoUpperLimit, last))
    return kExitUsage;
  const std::string printer = Option(args, "--printer"), to = Option(args, "--to");
  if (!to.empty() && last < first)
    return ValueError(args, "--to", to, "is before --from " + std::to_string(first));
  TOrvantaPDFLibrary1111 api;
  if (!OpenWithPage(api, args, std::max(first, last))) return 1;
  const int32_t pages = api.GetPageTotal();
  const size_t slash = args.file.find_last_of('/');
  const int32_t options = api.BuildPrintOptionWord(kShrinkToFit, 1, Wide(args.file.substr(slash == std::string::npos ? 0 : slash + 1)));
  const auto print = [&](const std::string& file) {
    api.PrintToFileName = Wide(file);
    return api.PrintToPrinter(Wide(printer), int32_t(first), int32_t(to.empty() ? pages : last), options) == 1;
  };
  const std::string file = Option(args, "--file");
  if (file.empty() ? print(file) : WriteByName(file, print)) return 0;
  std::fprintf(stderr, "kestrel print: %s\n", !api.PrintErrorText.empty() ? api.PrintErrorText.c_str()
                                              : IsStandardOutput(file)   ? "cannot write standard output"
                                                                         : "printing failed");
  return 1;
}

int Save(const TKestrelArgs& args) {
  if (!NeededOption(args, "--out")) return kExitUsage;
  const std::string out = Option(args, "--out");
  TOrvantaPDFLibrary1111 api;
  if (!Open(api, args)) return 1;
  if (!WriteByName(out, [&](const std::string& name) { return api.WriteDocumentFile(Wide(name)) == 1; })) {
    std::fprintf(stderr, "kestrel save: cannot write %s\n", OutputName(out).c_str());
    return 1;
  }
  return 0;
}

// Options that several commands share.
const TKestrelOption kPassword = {"--password", "PW", "open an encrypted file with the password PW"};
const TKestrelOption kPage = {"--page", "N", "the page, counted from 1"};
const TKestrelOption kOut = {"--out", "OUT", "the file to write; - writes to standard output"};
const TKestrelOption kPageDpi = {"--dpi", "D", "dots per inch, above 0 and at most 4800"};
const TKestrelOption kPageFormat = {"--format", "F",
                                    "bmp, png, jpeg, gif, tiff, tiffbw, emf, wmf, eps, emfplus or html; without it the "
                                    "type OUT's extension names, bmp for a name without one"};
const TKestrelOption kCrlf = {"--crlf", nullptr, "end the lines of text with CR LF instead of LF"};
const TKestrelOption kTextForm = {
    "--text", "FORM",
    "the form of the text: layout (the lines as the page sets them, the default), joined (a paragraph's lines "
    "joined, hyphenated words whole, paragraphs apart by a blank line) or table (cells apart by tabs, rows by lines)"};
const TKestrelOption kLanguages = {"--languages", "L",
                                   "the languages to recognise, as tesseract names them, joined by + (eng+deu)"};
const TKestrelOption kAreaX = {"-x", "X", "the area's left edge in points from the left of the page as drawn (0 by default)"};
const TKestrelOption kAreaY = {"-y", "Y", "the area's top edge in points from the top of the page as drawn (0 by default)"};
const TKestrelOption kAreaW = {"-W", "W", "the area's width in points"};
const TKestrelOption kAreaH = {"-H", "H", "the area's height in points"};

// Every command, in the order --help lists them: its forms, what its help
// says, what it takes, and the function that does its work.
const std::vector<TKestrelCommand> kCommands = {
    {"pages", {"FILE [--password PW]"}, "print the number of pages", nullptr, TKestrelCommand::kFileNeeded, false,
     {kPassword}, Pages},
    {"info",
     {"FILE [--password PW]"},
     "print \"Key: value\" lines: pages, page 1's size in points, encryption, document information",
     nullptr,
     TKestrelCommand::kFileNeeded,
     false,
     {kPassword}, Info},
    {"render",
     {"FILE --page N --dpi D --out OUT [--format bmp|png|jpeg|gif|tiff|tiffbw|emf|wmf|eps|emfplus|html] "
      "[--password PW] [--backend cairo|ovpr --library ABSOLUTE-PATH] [--annotations on|off] [--glyph-runs]"},
     "draw page N at D dots per inch into the file OUT, of the type --format or OUT's extension names",
     nullptr,
     TKestrelCommand::kFileNeeded,
     false,
     {kPage, kPageDpi, kOut, kPageFormat, kPassword,
      {"--backend", "B", "cairo or ovpr: draw through that library, loaded from --library"},
      {"--library", "ABSOLUTE-PATH", "the library of --backend"},
      {"--annotations", "on|off", "off draws the page without its annotations and form fields"},
      {"--glyph-runs", nullptr, "draw the text of installed fonts as glyph runs instead of outlines"}}, Render},
    {"export",
     {"FILE --first A --last B --dpi D --out NAME [--format bmp|png|jpeg|gif|tiff|tiffbw|emf|wmf|eps|emfplus|html] "
      "[--workers N] [--password PW]"},
     "draw pages A to B, each into a file of its own named after NAME (%p stands for the page number)",
     "Each file is named after NAME with the format's extension (.bmp, .png, .jpg, .gif, .tif, .emf,\n"
     "  .wmf, .eps, .html): NAME's own extension is replaced when it is another format's, else the\n"
     "  format's is added. %p in NAME stands for the page number; without it the number goes in front\n"
     "  of the extension.\n",
     TKestrelCommand::kFileNeeded,
     false,
     {{"--first", "A", "the first page"},
      {"--last", "B", "the last page"},
      kPageDpi,
      {"--out", "NAME", "the files' name; - writes the pages to standard output, one after the other"},
      kPageFormat,
      {"--workers", "N", "draw on N threads (as many as the machine has cores by default)"},
      kPassword}, Export},
    {"images", {"FILE --page N [--password PW]"}, "list the images that page N paints", nullptr,
     TKestrelCommand::kFileNeeded, false, {kPage, kPassword}, Images},
    {"text",
     {"FILE --page N | --pages A-B [--type T] [-x X -y Y -W W -H H | --area x0,y0,x1,y1] "
      "[--text layout|joined|table] [--password PW] [--from-file] [--crlf]",
      "FILE --page N --recognise [--area X,Y,W,H | -x X -y Y -W W -H H] [--languages L] [--password PW] [--crlf]"},
     "print the text of page N, of pages A-B, or of an area of the page",
     nullptr,
     TKestrelCommand::kFileNeeded,
     false,
     {kPage,
      {"--pages", "A-B", "pages A to B, each ended by a form feed"},
      {"--type", "T", "the kind of text, 0 to 8 (8 by default)"},
      {"--options", "K", "the older name of --type"},
      kAreaX, kAreaY, kAreaW, kAreaH,
      {"--area", "AREA",
       "with --recognise X,Y,W,H; else x0,y0,x1,y1, the older form: the corners in points from the bottom-left "
       "corner of the page as drawn"},
      kTextForm,
      {"--from-file", nullptr, "read the text straight from the file, page by page, without loading the document"},
      {"--recognise", nullptr, "read the text from what the page draws where it has none of its own"},
      kLanguages, kPassword, kCrlf}, Text},
    {"crop",
     {"FILE --page N --area X,Y,W,H --out F [--format svg|pdf|png|txt] [--dpi D] [--rotate 0|90|180|270] "
      "[--text layout|joined|table] [--trim PAD] [--recognise] [--languages L] [--password PW] [--crlf]",
      "FILE --pages A-B --area X,Y,W,H --out NAME [the options of crop above]"},
     "write an area of page N, or the same area of each of pages A-B, as SVG, PDF, PNG or text",
     nullptr,
     TKestrelCommand::kFileNeeded,
     false,
     {kPage,
      {"--pages", "A-B", "the same area of pages A to B, each into a file of its own"},
      {"--area", "X,Y,W,H", "the area (or -x X -y Y -W W -H H)"},
      kAreaX, kAreaY, kAreaW, kAreaH,
      {"--format", "F", "svg, pdf, png or txt; without it the type OUT's extension names"},
      {"--out", "F",
       "the file to write; with --pages NAME, %p standing for the page number and %% for a percent sign; "
       "- writes to standard output"},
      {"--dpi", "D", "dots per inch of a PNG crop, above 0 and at most 4800 (144 by default)"},
      {"--rotate", "DEGREES", "turn the area by 0, 90, 180 or 270 degrees"},
      kTextForm,
      {"--trim", "PAD", "trim the area to its ink plus PAD points first and print the area then cropped as X,Y,W,H"},
      {"--recognise", nullptr,
       "pdf: the words read in a scanned area as invisible text; txt: the text read from what the area draws "
       "where it has none of its own (without --recognise such an area gives an empty text)"},
      kLanguages, kPassword, kCrlf}, Crop},
    {"save", {"FILE --out OUT [--password PW]"}, "write the document to OUT as a new PDF file", nullptr,
     TKestrelCommand::kFileNeeded, false, {kOut, kPassword}, Save},
    {"find",
     {"FILE WORDS... [--pages A-B] [--whole-words] [--match-accents] [--first-match] [--password PW]"},
     "print the page and the box (X Y W H) of each match of WORDS",
     nullptr,
     TKestrelCommand::kFileNeeded,
     true,
     {{"--pages", "A-B", "search pages A to B only"},
      {"--whole-words", nullptr, "find the words only as whole words"},
      {"--match-accents", nullptr, "make accents count (by default the page's accents are passed over)"},
      {"--first-match", nullptr, "print the first match only"},
      kPassword}, Find},
    {"outline", {"FILE [--password PW]"}, "print the outline: each item's depth, page (0: none) and title", nullptr,
     TKestrelCommand::kFileNeeded, false, {kPassword}, Outline},
    {"links", {"FILE --page N [--password PW]"}, "print the links of page N: each one's box (X Y W H) and target",
     nullptr, TKestrelCommand::kFileNeeded, false, {kPage, kPassword}, Links},
    {"write",
     {"[FILE] --out OUT --text T [--page N] [--x X] [--y Y] [--font 0..13] [--size S] [--password PW]"},
     "write a line of text onto a page (of FILE, or of a blank page) and save the result as OUT",
     nullptr,
     TKestrelCommand::kFileOptional,
     false,
     {kOut,
      {"--text", "T", "the line of text to write"},
      {"--page", "N", "the page to write on (1 by default)"},
      {"--x", "X", "the text's start in points from the page's left edge (72 by default)"},
      {"--y", "Y", "the text's baseline in points from the page's bottom edge (720 by default)"},
      {"--font", "F", "a standard font, 0 to 13 (4, Helvetica, by default)"},
      {"--size", "S", "the font size in points (12 by default)"},
      kPassword}, Write},
    {"printers", {""}, "list the printers, the default one first", nullptr, TKestrelCommand::kNoFile, false, {}, Printers},
    {"print",
     {"FILE --printer P [--from N] [--to M] [--file OUT] [--password PW]"},
     "print pages on printer P, or with --file into the PDF file the printer would get",
     nullptr,
     TKestrelCommand::kFileNeeded,
     false,
     {{"--printer", "P", "the printer"},
      {"--from", "N", "the first page (1 by default)"},
      {"--to", "M", "the last page (the document's last by default)"},
      {"--file", "OUT", "write the PDF file the printer would get to OUT; - writes it to standard output"},
      kPassword}, Print},
};

}  // namespace

int main(int argc, char** argv) {
  // A run draws a page or a few and ends. Blocks below 4 MB that it frees
  // (font programs, decoded streams, layers) are reused from the heap instead
  // of each being mapped afresh, faulted in page by page and unmapped again.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
  TKestrelArgs args;
  switch (ParseKestrelArgs(argc, argv, kCommands, args)) {
    case TKestrelRequest::kDone: return std::fflush(stdout) == 0 ? 0 : 1;
    case TKestrelRequest::kRefused: return kExitUsage;
    case TKestrelRequest::kRun: break;
  }
  if (!args.Command->Run) {
    std::fprintf(stderr, "kestrel %s: not built yet\n", args.command.c_str());
    return 2;
  }
  return args.Command->Run(args);
}
