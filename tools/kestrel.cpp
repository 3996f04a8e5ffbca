// SPDX-License-Identifier: Apache-2.0
// kestrel: a thin command-line driver over the engine's API object, for tests
// and benchmarks. Each subcommand maps to API calls.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include "api/Kestrel.h"
#include "output/ImageList.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformText.h"
#include "platform/Stream.h"

namespace {

struct Args {
  std::string command;
  std::string file;
  std::map<std::string, std::string> options;  // "--page" -> "3"
};

const char* const kUsage =
    "usage:\n"
    "  kestrel pages  FILE [--password PW]\n"
    "  kestrel info   FILE [--password PW]\n"
    "  kestrel render FILE --page N --dpi D --out OUT [--format bmp|png|jpeg|gif|tiff|tiffbw|emf|wmf|eps|emfplus|html] [--password PW]\n"
    "                [--backend cairo|ovpr --library ABSOLUTE-PATH] [--annotations on|off] [--glyph-runs]\n"
    "  kestrel export FILE --first A --last B --dpi D --out NAME [--format bmp|png|jpeg|gif|tiff|tiffbw|emf|wmf|eps|emfplus|html] [--workers N] [--password PW]\n"
    "  kestrel images FILE --page N [--password PW]\n"
    "  kestrel text   FILE --page N | --pages A-B [--type T] [--area x0,y0,x1,y1] [--text layout|joined|table]\n"
    "                [--password PW] [--from-file] [--crlf]\n"
    "  kestrel text   FILE --page N --recognise [--area X,Y,W,H] [--languages L] [--password PW] [--crlf]\n"
    "  kestrel crop   FILE --page N --area X,Y,W,H --format svg|pdf|png|txt --out F [--dpi D] [--rotate 0|90|180|270]\n"
    "                [--text layout|joined|table] [--trim PAD] [--recognise] [--languages L] [--password PW] [--crlf]\n"
    "                (X,Y,W,H: points from the top-left corner of the page as drawn; --trim: the area\n"
    "                trimmed to its ink plus PAD points first, printed as X,Y,W,H; --recognise, pdf: the\n"
    "                words read in a scanned area as invisible text)\n"
    "  kestrel crop   FILE --pages A-B --area X,Y,W,H --format svg|pdf|png|txt --out NAME [--dpi D] [--rotate 0|90|180|270]\n"
    "                [the options of crop above]   (NAME: %p the page number, %% a percent sign)\n"
    "  kestrel save   FILE --out OUT [--password PW]\n"
    "  kestrel find   FILE WORDS... [--pages A-B] [--whole-words] [--match-accents] [--first-match] [--password PW]\n"
    "  kestrel outline FILE [--password PW]\n"
    "  kestrel links  FILE --page N [--password PW]\n"
    "  kestrel write  [FILE] --out OUT --text T [--page N] [--x X] [--y Y] [--font 0..13] [--size S] [--password PW]\n"
    "  kestrel printers\n"
    "  kestrel print  FILE --printer P [--from N] [--to M] [--file OUT] [--password PW]\n";

// --help: the usage above, what kestrel is, and what the commands do.
const char* const kHelpText =
    "\n"
    "kestrel draws, reads and writes the pages of PDF files with Velomira's PDF engine,\n"
    "without the viewer's window.\n"
    "\n"
    "Commands:\n"
    "  pages     print the number of pages\n"
    "  info      print \"Key: value\" lines: pages, page 1's size in points, encryption, document information\n"
    "  render    draw page N at D dots per inch into the file OUT (BMP unless --format says otherwise)\n"
    "  export    draw pages A to B, each into a file of its own named after NAME (%p stands for the page number)\n"
    "  images    list the images that page N paints\n"
    "  text      print the text of page N, of pages A-B, or of an area of the page (in points from the\n"
    "            bottom-left corner of the page as drawn)\n"
    "  crop      write an area of page N, or the same area of each of pages A-B, as SVG, PDF, PNG or text\n"
    "  save      write the document to OUT as a new PDF file\n"
    "  write     write a line of text onto a page (of FILE, or of a blank page) and save the result as OUT\n"
    "  printers  list the printers, the default one first\n"
    "  print     print pages on printer P, or with --file into the PDF file the printer would get\n"
    "\n"
    "Options:\n"
    "  --password PW  open an encrypted file with the password PW\n"
    "  --crlf         end the lines of text (text, crop --format txt) with CR LF instead of LF\n"
    "  --text FORM    the form of the text (text, crop --format txt): layout (the lines as the page\n"
    "                 sets them, the default), joined (a paragraph's lines joined, words hyphenated\n"
    "                 at a line's end whole, paragraphs apart by a blank line) or table (cells apart\n"
    "                 by tabs, rows by line ends)\n"
    "  --text FORM    the form of the text (text, crop --format txt): layout (the lines as the page sets\n"
    "                 them, the default), joined (a paragraph's lines joined, hyphenated words whole,\n"
    "                 paragraphs apart by a blank line) or table (cells apart by tabs, rows by lines)\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0 when the command did its work; 1 when the file could not be read or the output not written\n"
    "  (the engine's error code and a message go to standard error); 64 when the command line is not\n"
    "  understood.\n";

// The usage above as GNU programs give it in --help, which the manual page is
// made from: "Usage:" before the first form, "or:" before each other, and a
// form that goes on over several lines joined into one.
void PrintHelp() {
  std::string form;
  const char* lead = "Usage: ";
  auto flush = [&] {
    if (form.empty()) return;
    std::printf("%s%s\n", lead, form.c_str());
    lead = "  or:  ";
    form.clear();
  };
  const std::string usage = kUsage;
  for (size_t at = usage.find('\n') + 1; at < usage.size();) {
    size_t end = usage.find('\n', at);
    if (end == std::string::npos) end = usage.size();
    const size_t text = usage.find_first_not_of(' ', at);
    if (text < end) {
      const std::string line = usage.substr(text, end - text);
      if (line.rfind("kestrel ", 0) == 0) flush();
      form += (form.empty() ? "" : " ") + line;
    }
    at = end + 1;
  }
  flush();
  std::fputs(kHelpText, stdout);
}

bool ParseArgs(int argc, char** argv, Args& args) {
  if (argc == 2 && std::strcmp(argv[1], "printers") == 0) {
    args.command = argv[1];
    return true;
  }
  if (argc < 3) return false;
  args.command = argv[1];
  // write works on the blank document when no file is named.
  const bool fileOptional = args.command == "write";
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--from-file" || a == "--glyph-runs" || a == "--whole-words" || a == "--match-accents" ||
        a == "--first-match" || a == "--recognise" || a == "--crlf") {
      args.options[a] = "yes";  // a switch without a value
    } else if (a.rfind("--", 0) == 0) {
      if (i + 1 >= argc) return false;
      args.options[a] = argv[++i];
    } else if (args.file.empty()) {
      args.file = a;
    } else if (args.command == "find") {
      // The words to find: the rest of the line, one space between them.
      std::string& words = args.options["words"];
      words += words.empty() ? a : " " + a;
    } else {
      return false;
    }
  }
  return fileOptional || !args.file.empty();
}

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

std::string Option(const Args& args, const std::string& name) {
  auto it = args.options.find(name);
  return it != args.options.end() ? it->second : std::string();
}

// A number with up to four decimals, trailing zeros dropped.
std::string Points(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", value);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// Opens the file named on the command line; on failure reports the API's error.
bool Open(TKestrel& api, const Args& args) {
  if (api.OpenDocumentFile(Wide(args.file), Wide(Option(args, "--password"))) == 1) return true;
  const int32_t code = api.TakeErrorCode();
  const char* why = code == TKestrel::kErrorPassword ? "the password was refused"
                                                     : "the file is missing, unreadable or not a PDF file";
  std::fprintf(stderr, "kestrel: cannot open %s: error %d: %s\n", args.file.c_str(), code, why);
  return false;
}

// Opens the file and checks that it has page lastPage; false after saying why not.
bool OpenWithPage(TKestrel& api, const Args& args, const char* command, long lastPage) {
  if (!Open(api, args)) return false;
  if (lastPage <= api.GetPageTotal()) return true;
  std::fprintf(stderr, "kestrel %s: %s has no page %ld (it has %d)\n", command, args.file.c_str(), lastPage,
               api.GetPageTotal());
  return false;
}

int Pages(const Args& args) {
  TOrvantaPDFLibrary1111 api;
  if (!Open(api, args)) return 1;
  std::printf("%d\n", api.GetPageTotal());
  return 0;
}

int Info(const Args& args) {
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

// A whole positive number, or 0.
long PositiveNumber(const std::string& text) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && end && *end == 0 && v > 0 ? v : 0;
}

// The page format code of a --format name (bmp when none is given); an exit
// code when the name is refused.
int PageFormat(const Args& args, const char* command, int32_t& code) {
  const std::string format = Option(args, "--format").empty() ? "bmp" : Option(args, "--format");
  const std::map<std::string, int32_t> formats = {{"bmp", 0},  {"jpeg", 1},   {"jpg", 1}, {"png", 5}, {"gif", 6},
                                                  {"tiff", 7}, {"tiffbw", 10}, {"wmf", 2}, {"emf", 3}, {"eps", 4},
                                                  {"emfplus", 8}, {"html", 9}};
  auto it = formats.find(format);
  if (it != formats.end()) {
    code = it->second;
    return 0;
  }
  std::fprintf(stderr, "kestrel %s: unknown format \"%s\"\n", command, format.c_str());
  return 64;
}

// --dpi: a number above 0 and at most 4800, else 0.
double Resolution(const Args& args) {
  char* end = nullptr;
  const std::string dpiText = Option(args, "--dpi");
  const double dpi = std::strtod(dpiText.c_str(), &end);
  return !dpiText.empty() && end && *end == 0 && dpi > 0 && dpi <= 4800 ? dpi : 0;
}

int Render(const Args& args) {
  const long page = PositiveNumber(Option(args, "--page"));
  const double dpi = Resolution(args);
  const std::string out = Option(args, "--out");
  if (page == 0 || dpi == 0 || out.empty()) {
    std::fputs(kUsage, stderr);
    return 64;
  }
  int32_t code = 0;
  if (const int refused = PageFormat(args, "render", code)) return refused;
  // --backend cairo|ovpr draws through that library, loaded from --library
  // (an absolute path).
  const std::string backEnd = Option(args, "--backend"), library = Option(args, "--library");
  int32_t backEndCode = 0;
  if (!backEnd.empty()) {
    backEndCode = backEnd == "cairo" ? 1 : backEnd == "ovpr" ? 2 : 0;
    if (backEndCode == 0 || library.empty()) {
      std::fputs(kUsage, stderr);
      return 64;
    }
  }
  // --annotations off draws the page without its annotations and form fields.
  const std::string annotations = Option(args, "--annotations");
  if (!annotations.empty() && annotations != "on" && annotations != "off") {
    std::fputs(kUsage, stderr);
    return 64;
  }
  TOrvantaPDFLibrary1111 api;
  if (annotations == "off") api.OutputOptions.DrawAnnotations = api.OutputOptions.DrawFormFields = false;
  // --glyph-runs draws the text of installed fonts as the drawing library's
  // glyph runs instead of outlines.
  if (!Option(args, "--glyph-runs").empty()) api.OutputOptions.GlyphFontsGDIPlus = true;
  if (!OpenWithPage(api, args, "render", page)) return 1;
  // The page goes straight into a new file, not into memory first. A regular
  // file that is there already (the document itself, an earlier page), or a
  // link to one, is replaced by a file written beside it and renamed over it
  // once the page is done, so a page that fails leaves it as it was; anything
  // else there (a device, a pipe) gets the page from memory once it is done.
  struct stat existing;
  const bool exists = lstat(out.c_str(), &existing) == 0;
  TFileOutStream file;
  TMemoryStream memory;
  const bool intoMemory = exists && !file.Replace(out);
  if (!exists && !file.Open(out)) {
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
  bool written = intoMemory ? file.Open(out) && file.WriteString(memory.Bytes()) : file.Good();
  written = file.Close() && written;
  if (!written) {
    file.Remove();
    std::fprintf(stderr, "kestrel render: cannot write %s\n", out.c_str());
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
// extension. --workers N draws on N threads (the machine's cores by default).
int Export(const Args& args) {
  const long first = PositiveNumber(Option(args, "--first"));
  const long last = PositiveNumber(Option(args, "--last"));
  const double dpi = Resolution(args);
  const std::string out = Option(args, "--out");
  const std::string workersText = Option(args, "--workers");
  const long workers = workersText.empty() ? 0 : PositiveNumber(workersText);
  if (first == 0 || last < first || dpi == 0 || out.empty() || (!workersText.empty() && workers == 0)) {
    std::fputs(kUsage, stderr);
    return 64;
  }
  int32_t code = 0;
  if (const int refused = PageFormat(args, "export", code)) return refused;
  TOrvantaPDFLibrary1111 api;
  if (!OpenWithPage(api, args, "export", last)) return 1;
  api.PageWorkers = int32_t(std::min<long>(workers, 1024));
  if (api.ExportPageRangeImages(int32_t(first), int32_t(last), dpi, code, Wide(out)) != 1) {
    if (api.FailedPage > 0)
      std::fprintf(stderr, "kestrel export: page %d could not be written to %s; the pages after it were not written\n",
                   api.FailedPage, out.c_str());
    else
      std::fprintf(stderr, "kestrel export: pages %ld-%ld could not all be written to %s\n", first, last, out.c_str());
    return 1;
  }
  return 0;
}

// Four numbers joined by commas.
bool ParseFourNumbers(const std::string& text, double (&v)[4]) {
  const char* p = text.c_str();
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    v[i] = std::strtod(p, &end);
    if (end == p || !std::isfinite(v[i])) return false;
    p = end;
    if (i < 3) {
      if (*p != ',') return false;
      ++p;
    }
  }
  return *p == 0;
}

// "x0,y0,x1,y1": the first corner below and left of the second.
bool ParseArea(const std::string& text, double (&v)[4]) {
  return ParseFourNumbers(text, v) && v[2] > v[0] && v[3] > v[1];
}

// "X,Y,W,H": the width and height above 0.
bool ParseCropArea(const std::string& text, double (&v)[4]) { return ParseFourNumbers(text, v) && v[2] > 0 && v[3] > 0; }

// --text layout|joined|table into the engine's text form; false (with a
// one-line error) for another value. Without --text the form stays layout.
bool ParseTextForm(const Args& args, const char* command, TKestrel& api) {
  const std::string form = Option(args, "--text");
  if (form.empty() || form == "layout") api.TextForm = TKestrel::kTextLayout;
  else if (form == "joined") api.TextForm = TKestrel::kTextJoined;
  else if (form == "table") api.TextForm = TKestrel::kTextTable;
  else {
    std::fprintf(stderr, "kestrel %s: --text is layout, joined or table, not \"%s\"\n", command, form.c_str());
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
std::string OutputText(const Args& args, const std::u16string& text) {
  return WideToAnsi(WithLineEnds(text, !Option(args, "--crlf").empty()));
}

// The text of an area (or of the page) from the page itself, or where it has
// none recognised in what the page draws there, saying so on stderr.
int WriteAreaText(TKestrel& api, const Args& args, const char* command, long page, const double (&area)[4],
                  int32_t rotation, TStream* out) {
  bool recognised = false;
  const std::u16string text = api.ExtractOrRecognisePageAreaText(int32_t(page), area[0], area[1], area[2], area[3],
                                                                 rotation, recognised);
  if (const int32_t code = api.TakeErrorCode(); code == 501)
    std::fprintf(stderr, "kestrel %s: no text recognition: install tesseract-ocr-eng (scripts/setup.sh)\n", command);
  if (!api.RecognitionNotice.empty()) std::fprintf(stderr, "kestrel %s: %s\n", command, api.RecognitionNotice.c_str());
  if (recognised) std::fprintf(stderr, "kestrel %s: the text was recognised from the picture\n", command);
  else if (text.empty()) std::fprintf(stderr, "kestrel %s: no text in the area\n", command);
  const std::string bytes = OutputText(args, text);
  if (out) return out->WriteString(bytes) ? 0 : 1;
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int Text(const Args& args) {
  // --options is the older name of --type.
  std::string typeText = Option(args, "--type");
  if (typeText.empty()) typeText = Option(args, "--options");
  long type = 8;
  if (!typeText.empty()) {
    char* end = nullptr;
    type = std::strtol(typeText.c_str(), &end, 10);
    if (!end || *end != 0 || type < 0 || type > 8) {
      std::fprintf(stderr, "kestrel text: the type is a number from 0 to 8\n");
      return 64;
    }
  }
  long first = PositiveNumber(Option(args, "--page")), last = first;
  const std::string range = Option(args, "--pages");
  if (!range.empty()) {
    const size_t dash = range.find('-');
    first = PositiveNumber(range.substr(0, dash));
    last = dash == std::string::npos ? first : PositiveNumber(range.substr(dash + 1));
  }
  double area[4] = {0, 0, 0, 0};
  const std::string areaText = Option(args, "--area");
  const bool recognise = !Option(args, "--recognise").empty();
  if (first == 0 || last < first || (!areaText.empty() && !recognise && !ParseArea(areaText, area))) {
    std::fputs(kUsage, stderr);
    return 64;
  }
  TOrvantaPDFLibrary1111 api;
  if (!ParseTextForm(args, "text", api)) return 64;
  if (!Option(args, "--from-file").empty()) {
    // Straight from the file, page by page, without loading the document;
    // the area measured on the page as drawn, as below.
    if (!areaText.empty()) {
      api.DirectTextOptions.AreaOn = true;
      api.DirectTextOptions.AreaOnDrawnPage = true;
      api.DirectTextOptions.AreaLeft = area[0];
      api.DirectTextOptions.AreaTop = area[3];
      api.DirectTextOptions.AreaWidth = area[2] - area[0];
      api.DirectTextOptions.AreaHeight = area[3] - area[1];
    }
    for (long page = first; page <= last; ++page) {
      const std::string text = OutputText(args, api.ExtractFilePageText(Wide(args.file), Wide(Option(args, "--password")),
                                                                        int32_t(page), int32_t(type)));
      if (const int32_t code = api.TakeErrorCode(); code != 0) {
        const char* why = code == 409 ? "not a PDF file, or no cross-reference"
                          : code == 404 ? "the password was refused"
                                        : "the file could not be read";
        std::fprintf(stderr, "kestrel text: cannot read %s: error %d: %s\n", args.file.c_str(), code, why);
        return 1;
      }
      std::fwrite(text.data(), 1, text.size(), stdout);
      if (!range.empty()) std::fputc('\f', stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (!Option(args, "--recognise").empty()) {
    // One page, or an area of it as crop takes it, read from its text or
    // else from what it draws.
    double crop[4] = {0, 0, 0, 0};
    if (!range.empty() || (!areaText.empty() && !ParseCropArea(areaText, crop))) {
      std::fputs(kUsage, stderr);
      return 64;
    }
    if (!Option(args, "--languages").empty()) api.RecognitionLanguages = Option(args, "--languages");
    if (!OpenWithPage(api, args, "text", last)) return 1;
    if (areaText.empty()) {
      // The whole page as drawn.
      api.ActivatePage(int32_t(first));
      crop[2] = api.GetActivePageWidth() + api.GetActivePageHeight();
      crop[3] = crop[2];
    }
    return WriteAreaText(api, args, "text", first, crop, 0, nullptr);
  }
  if (!OpenWithPage(api, args, "text", last)) return 1;
  for (long page = first; page <= last; ++page) {
    if (api.ActivatePage(int32_t(page)) != 1) {
      std::fprintf(stderr, "kestrel text: page %ld could not be selected\n", page);
      return 1;
    }
    // Points from the bottom-left corner of the page as drawn: the area's
    // left and top edges.
    if (!areaText.empty()) api.LimitTextToArea(area[0], area[3], area[2] - area[0], area[3] - area[1]);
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
double TrimPadding(const Args& args) {
  if (args.options.find("--trim") == args.options.end()) return kNoTrim;
  const std::string text = Option(args, "--trim");
  char* end = nullptr;
  const double padding = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == 0 && std::isfinite(padding) && padding >= 0 && padding <= 14400
             ? padding
             : kTrimRefused;
}

// Trims the crop area of page to its ink (looked at as drawn at 72 dpi, its
// edges refined finer) plus the padding, and prints the area then cropped as
// X,Y,W,H, as --area takes it; an area with nothing drawn in it stays as it
// was and stderr says so. False, with a message, when it could not be drawn.
bool TrimCropArea(TKestrel& api, long page, double padding, double (&area)[4], int32_t rotation) {
  const int32_t trimmed =
      api.TrimPageAreaToInk(int32_t(page), 72, padding, area[0], area[1], area[2], area[3], rotation);
  if (trimmed == 0) {
    std::fprintf(stderr, "kestrel crop: the area of page %ld could not be trimmed%s%s\n", page,
                 api.RenderErrorText.empty() ? "" : ": ", api.RenderErrorText.c_str());
    return false;
  }
  if (trimmed == TKestrel::kTrimNoInk)
    std::fprintf(stderr, "kestrel crop: nothing is drawn in the area of page %ld; it is not trimmed\n", page);
  std::printf("%s,%s,%s,%s\n", Points(area[0]).c_str(), Points(area[1]).c_str(), Points(area[2]).c_str(),
              Points(area[3]).c_str());
  return std::fflush(stdout) == 0;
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
int CropPageRange(const Args& args, long& first, long& last) {
  const std::string range = Option(args, "--pages");
  const size_t dash = range.find('-');
  first = PositiveNumber(range.substr(0, dash));
  last = dash == std::string::npos ? first : PositiveNumber(range.substr(dash + 1));
  if (!Option(args, "--page").empty() || first == 0 || last < first) {
    std::fprintf(stderr, "kestrel crop: --pages takes A-B, pages A to B counted from 1 (and no --page beside it)\n");
    return 64;
  }
  std::string name, next;
  if (!CropFileName(Option(args, "--out"), first, name) || !CropFileName(Option(args, "--out"), first + 1, next)) {
    std::fprintf(stderr, "kestrel crop: a %% in NAME is %%p (the page number) or %%%% (a percent sign)\n");
    return 64;
  }
  // Without a page number in it, every page's file would have one name.
  if (last > first && name == next) {
    std::fprintf(stderr, "kestrel crop: NAME needs %%p for the page number when --pages holds more than one page\n");
    return 64;
  }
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
};

// The area of one page (trimmed to its ink first with --trim) made whole in
// memory and written once it is done: a crop that fails leaves no file. 0
// when written; 1 when the area could not be made, 2 when the file could not
// be written (each said on stderr).
int WriteCrop(TKestrel& api, const Args& args, long page, const TCropChoices& choices, const double (&asked)[4],
              const std::string& out, const char* command) {
  double area[4] = {asked[0], asked[1], asked[2], asked[3]};
  if (choices.TrimPadding != kNoTrim && !TrimCropArea(api, page, choices.TrimPadding, area, choices.Rotation))
    return 1;
  TMemoryStream memory;
  if (choices.Code == 3) {
    if (WriteAreaText(api, args, command, page, area, choices.Rotation, &memory) != 0) return 1;
  } else if (choices.Recognise) {
    if (WriteSearchablePDFCrop(api, page, area, choices.Rotation, memory) != 0) return 1;
  } else if (api.RenderPageAreaToStream(int32_t(page), choices.Code, choices.Dpi, area[0], area[1], area[2], area[3],
                                        choices.Rotation, memory) != 1) {
    std::fprintf(stderr, "kestrel crop: the area of page %ld could not be written%s%s\n", page,
                 api.RenderErrorText.empty() ? "" : ": ", api.RenderErrorText.c_str());
    return 1;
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
int CropPages(TKestrel& api, const Args& args, long first, long last, const TCropChoices& choices,
              const double (&area)[4]) {
  std::string missed;
  long written = 0;
  for (long page = first; page <= last; ++page) {
    std::string out;
    CropFileName(Option(args, "--out"), page, out);
    int result = 1;
    if (api.AreaMeetsPage(int32_t(page), area[0], area[1], area[2], area[3], choices.Rotation) != 1) {
      std::fprintf(stderr, "kestrel crop: the area lies outside page %ld\n", page);
    } else {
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

int Crop(const Args& args) {
  const long page = PositiveNumber(Option(args, "--page"));
  long first = page, last = page;
  const bool ranged = !Option(args, "--pages").empty();
  if (ranged)
    if (const int refused = CropPageRange(args, first, last)) return refused;
  const std::string out = Option(args, "--out"), format = Option(args, "--format");
  double area[4] = {0, 0, 0, 0};
  const std::string rotateText = Option(args, "--rotate");
  const long rotation = rotateText.empty() ? 0 : std::strtol(rotateText.c_str(), nullptr, 10);
  TCropChoices choices;
  choices.Code = format == "svg" ? TKestrel::kAreaSVG : format == "pdf" ? TKestrel::kAreaPDF
                 : format == "png" ? TKestrel::kAreaPNG : format == "txt" ? 3 : -1;
  const std::string dpiText = Option(args, "--dpi");
  choices.Dpi = dpiText.empty() ? 144 : std::strtod(dpiText.c_str(), nullptr);
  choices.Recognise = !Option(args, "--recognise").empty();
  if (first == 0 || out.empty() || choices.Code < 0 || !ParseCropArea(Option(args, "--area"), area) ||
      rotation % 90 != 0 || !(choices.Dpi > 0 && choices.Dpi <= 4800) ||
      (choices.Recognise && choices.Code != TKestrel::kAreaPDF && choices.Code != 3)) {
    std::fputs(kUsage, stderr);
    return 64;
  }
  choices.Rotation = int32_t(rotation);
  choices.TrimPadding = TrimPadding(args);
  if (choices.TrimPadding == kTrimRefused) {
    std::fprintf(stderr, "kestrel crop: --trim takes the padding in points, a number from 0 to 14400\n");
    return 64;
  }
  TOrvantaPDFLibrary1111 api;
  if (!ParseTextForm(args, "crop", api)) return 64;
  if (!Option(args, "--languages").empty()) api.RecognitionLanguages = Option(args, "--languages");
  // Every page of a range is there before any file is written.
  if (!OpenWithPage(api, args, "crop", last)) return 1;
  if (ranged) return CropPages(api, args, first, last, choices, area);
  return WriteCrop(api, args, page, choices, area, out, "crop") == 0 ? 0 : 1;
}

// The images that page N paints, one line each: number, kind (image or
// stencil), width, height, colour (gray, rgb, cmyk), components and bits per
// component.
int Images(const Args& args) {
  const long page = PositiveNumber(Option(args, "--page"));
  if (page == 0) {
    std::fputs(kUsage, stderr);
    return 64;
  }
  TOrvantaPDFLibrary1111 api;
  if (!OpenWithPage(api, args, "images", page)) return 1;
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
// passed over where the words have none); --first-match stops at the first
// page with a match.
int Find(const Args& args) {
  const std::string words = Option(args, "words");
  long first = 1, last = 0;
  const std::string range = Option(args, "--pages");
  if (!range.empty()) {
    const size_t dash = range.find('-');
    first = PositiveNumber(range.substr(0, dash));
    last = dash == std::string::npos ? first : PositiveNumber(range.substr(dash + 1));
  }
  if (words.empty() || first == 0 || (!range.empty() && last < first)) {
    std::fputs(kUsage, stderr);
    return 64;
  }
  TOrvantaPDFLibrary1111 api;
  if (!OpenWithPage(api, args, "find", range.empty() ? 1 : last)) return 1;
  UsePointsFromTopLeft(api);
  if (range.empty()) last = api.GetPageTotal();
  const int32_t options = (Option(args, "--whole-words").empty() ? 0 : TKestrel::kFindWholeWords) |
                          (Option(args, "--match-accents").empty() ? 0 : TKestrel::kFindMatchAccents);
  std::vector<TKestrelTextMatch> matches;
  for (long page = first; page <= last; ++page) {
    if (api.FindPageText(int32_t(page), Wide(words), options, matches) != 1) {
      if (const int32_t code = api.TakeErrorCode(); code != 0) {
        std::fprintf(stderr, "kestrel find: cannot read page %ld of %s: error %d\n", page, args.file.c_str(), code);
        return 1;
      }
      std::fprintf(stderr, "kestrel find: nothing to find in \"%s\"\n", words.c_str());
      return 64;
    }
    for (const TKestrelTextMatch& match : matches) std::printf("%ld\t%s\n", page, BoxText(match.Box).c_str());
    if (!matches.empty() && !Option(args, "--first-match").empty()) break;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// One line per outline item: its depth (from 0), a tab, the page it leads to
// (0 when none in this document), a tab and its title.
int Outline(const Args& args) {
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
int Links(const Args& args) {
  const long page = PositiveNumber(Option(args, "--page"));
  if (page == 0) {
    std::fputs(kUsage, stderr);
    return 64;
  }
  TOrvantaPDFLibrary1111 api;
  if (!OpenWithPage(api, args, "links", page)) return 1;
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

// A number, or fallback when the option is not given; false for a bad number.
bool NumberOption(const Args& args, const std::string& name, double fallback, double& value) {
  const std::string text = Option(args, name);
  if (text.empty()) {
    value = fallback;
    return true;
  }
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end && *end == 0 && std::isfinite(value);
}

// One line of text written onto page N (1 by default) of FILE, or of the
// blank document, at (X, Y) points from the bottom-left corner with a
// standard font (4, Helvetica, by default) at size S (12), then saved as OUT.
int Write(const Args& args) {
  const std::string out = Option(args, "--out"), text = Option(args, "--text");
  const std::string pageText = Option(args, "--page"), fontText = Option(args, "--font");
  const long page = pageText.empty() ? 1 : PositiveNumber(pageText);
  double x = 0, y = 0, size = 0, font = 0;
  const bool numbers = NumberOption(args, "--x", 72, x) && NumberOption(args, "--y", 720, y) &&
                       NumberOption(args, "--size", 12, size) && NumberOption(args, "--font", 4, font);
  if (out.empty() || text.empty() || page == 0 || !numbers || font < 0 || font > 13 || font != std::floor(font)) {
    std::fputs(kUsage, stderr);
    return 64;
  }
  TOrvantaPDFLibrary1111 api;
  if (!args.file.empty() && !OpenWithPage(api, args, "write", page)) return 1;
  if (page > api.GetPageTotal() || api.ActivatePage(int32_t(page)) != 1) {
    std::fprintf(stderr, "kestrel write: page %ld could not be selected\n", page);
    return 1;
  }
  if (api.AddStandardFontByIndex(int32_t(font)) == 0 || api.ApplyFontSize(size) != 1) {
    std::fprintf(stderr, "kestrel write: font %d could not be set up\n", int(font));
    return 1;
  }
  api.WriteTextAt(x, y, Wide(text));
  if (api.WriteDocumentFile(Wide(out)) != 1) {
    std::fprintf(stderr, "kestrel write: cannot write %s: error %d\n", out.c_str(), api.TakeErrorCode());
    return 1;
  }
  return 0;
}

// The scheduler's printers, one a line, the default one first.
int Printers(const Args&) {
  TKestrelStringList names;
  ListPrinterNames(names);
  for (int i = 0; i < names.GetCount(); ++i) std::printf("%s\n", names.GetString(i).c_str());
  return 0;
}

// Pages N..M (all by default) as one job titled with the file's name, on the
// printer or, with --file, into a PDF file as the printer would get it. A page
// larger than the paper is shrunk to fit it; a page that fits keeps its size.
int Print(const Args& args) {
  constexpr int32_t kShrinkToFit = 2;
  const std::string printer = Option(args, "--printer");
  const std::string from = Option(args, "--from"), to = Option(args, "--to");
  const long first = from.empty() ? 1 : PositiveNumber(from);
  const long last = to.empty() ? 0 : PositiveNumber(to);
  if (printer.empty() || first == 0 || (!to.empty() && last < first)) {
    std::fputs(kUsage, stderr);
    return 64;
  }
  TOrvantaPDFLibrary1111 api;
  if (!Open(api, args)) return 1;
  const int32_t pages = api.GetPageTotal();
  if (first > pages || last > pages) {
    std::fprintf(stderr, "kestrel print: %s has no page %ld (it has %d)\n", args.file.c_str(),
                 std::max(first, last), pages);
    return 1;
  }
  api.PrintToFileName = Wide(Option(args, "--file"));
  const size_t slash = args.file.find_last_of('/');
  const int32_t options = api.BuildPrintOptionWord(kShrinkToFit, 1, Wide(args.file.substr(slash == std::string::npos ? 0 : slash + 1)));
  if (api.PrintToPrinter(Wide(printer), int32_t(first), int32_t(to.empty() ? pages : last), options) != 1) {
    std::fprintf(stderr, "kestrel print: %s\n", api.PrintErrorText.empty() ? "printing failed" : api.PrintErrorText.c_str());
    return 1;
  }
  return 0;
}

int Save(const Args& args) {
  const std::string out = Option(args, "--out");
  if (out.empty()) {
    std::fputs(kUsage, stderr);
    return 64;
  }
  TOrvantaPDFLibrary1111 api;
  if (!Open(api, args)) return 1;
  if (api.WriteDocumentFile(Wide(out)) != 1) {
    std::fprintf(stderr, "kestrel save: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A run draws a page or a few and ends. Blocks below 4 MB that it frees
  // (font programs, decoded streams, layers) are reused from the heap instead
  // of each being mapped afresh, faulted in page by page and unmapped again.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
  const std::map<std::string, std::function<int(const Args&)>> commands = {
      {"pages", Pages},     {"info", Info}, {"render", Render},
      {"images", Images}, {"text", Text},  {"save", Save}, {"export", Export},
      {"printers", Printers}, {"print", Print},
      {"write", Write},       {"crop", Crop},
      {"find", Find},       {"outline", Outline}, {"links", Links},
  };
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintHelp();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("kestrel (Velomira) %s\n", VELOMIRA_VERSION);
    return 0;
  }
  Args args;
  if (!ParseArgs(argc, argv, args)) {
    std::fputs(kUsage, stderr);
    return 64;
  }
  auto it = commands.find(args.command);
  if (it == commands.end()) {
    std::fprintf(stderr, "kestrel: unknown command \"%s\"\n%s", args.command.c_str(), kUsage);
    return 64;
  }
  return it->second(args);
}
