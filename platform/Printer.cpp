// SPDX-License-Identifier: Apache-2.0
#include "platform/Printer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// ---------------------------------------------------------------------------
// Scheduler connections and requests, released by their owners.

struct THttp {
  http_t* Http = nullptr;
  // Connects to the scheduler named by cupsServer on ippPort, with the configured encryption,
  // blocking I/O and a 30000 ms timeout; Http stays null when that fails.
  THttp() {
    Http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000,
                        nullptr);
  }
  ~THttp() {
    if (Http) httpClose(Http);
  }
  THttp(const THttp&) = delete;
  THttp& operator=(const THttp&) = delete;
  explicit operator bool() const { return Http != nullptr; }
};

// Owns an IPP response. cupsDoRequest frees the request it is given, so only the response needs an
// owner.
struct TIpp {
  ipp_t* Ipp = nullptr;
  explicit TIpp(ipp_t* ipp) : Ipp(ipp) {}
  ~TIpp() {
    if (Ipp) ippDelete(Ipp);
  }
  TIpp(const TIpp&) = delete;
  TIpp& operator=(const TIpp&) = delete;
};

struct TDests {
  cups_dest_t* Dests = nullptr;
  int Count = 0;
  // cupsGetDests2 fills Dests and returns the count; cupsFreeDests releases the whole list in the
  // destructor.
  explicit TDests(http_t* http) { Count = cupsGetDests2(http, &Dests); }
  ~TDests() { cupsFreeDests(Count, Dests); }
  TDests(const TDests&) = delete;
  TDests& operator=(const TDests&) = delete;
  // The destination named "name" or "name/instance".
  cups_dest_t* Find(const std::string& fullName) const {
    // "Office/duplex" splits into name "Office" and instance "duplex". "Office" has no slash, so
    // the instance is empty and passed as null, which selects the base destination.
    const size_t slash = fullName.find('/');
    const std::string name = fullName.substr(0, slash);
    const std::string instance = slash == std::string::npos ? std::string() : fullName.substr(slash + 1);
    return cupsGetDest(name.c_str(), instance.empty() ? nullptr : instance.c_str(), Count, Dests);
  }
};

struct TCupsOptions {
  int Count = 0;
  cups_option_t* Options = nullptr;
  // cupsAddOption replaces an earlier option of the same name, so the last value in the list wins.
  explicit TCupsOptions(const TPrinterOptions& from) {
    for (const TPrinterOption& o : from)
      Count = cupsAddOption(o.Name.c_str(), o.Value.c_str(), Count, &Options);
  }
  ~TCupsOptions() { cupsFreeOptions(Count, Options); }
  TCupsOptions(const TCupsOptions&) = delete;
  TCupsOptions& operator=(const TCupsOptions&) = delete;
};

// Drops any "/instance" suffix, because instances share one scheduler queue.
std::string QueueName(const std::string& printer) { return printer.substr(0, printer.find('/')); }

std::string PrinterUri(const std::string& printer) {
  char uri[1024];
  const std::string resource = "/printers/" + QueueName(printer);
  httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), resource.c_str());
  return uri;
}

bool IppOk(ipp_t* response) {
  // The successful IPP status codes are those up to IPP_STATUS_OK_EVENTS_COMPLETE. A null
  // response, meaning no answer, counts as failure.
  return response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// Media sizes in hundredths of millimetres.
struct TMedia {
  int Width = 21000, Length = 29700;
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Tries the name as a PWG media name, then a legacy IPP name, then a PPD name. PWG sizes are
// already in hundredths of millimetres, and the margins come out as zero.
bool MediaByName(const char* name, TMedia& media) {
  pwg_media_t* pwg = pwgMediaForPWG(name);
  if (!pwg) pwg = pwgMediaForLegacy(name);
  if (!pwg) pwg = pwgMediaForPPD(name);
  if (!pwg || pwg->width <= 0 || pwg->length <= 0) return false;
  media = TMedia{pwg->width, pwg->length};
  return true;
}

// Negative margins reported by the scheduler are treated as zero.
void FromCupsSize(const cups_size_t& size, TMedia& media) {
  media.Width = size.width;
  media.Length = size.length;
  media.Left = std::max(0, size.left);
  media.Right = std::max(0, size.right);
  media.Top = std::max(0, size.top);
  media.Bottom = std::max(0, size.bottom);
}

// "600dpi", "600x300dpi", "236dpcm"; 0 when not a resolution.
int32_t ParseResolution(const std::string& text) {
  // The first pattern reads "600x300dpi" and keeps only the horizontal 600. For "600dpi" it stops
  // at 'd' and returns 1, so the second pattern reads 600 and "dpi". "236dpcm" becomes
  // lround(599.44) = 599 dpi. Any other unit gives 0.
  int x = 0, y = 0;
  char units[8] = {};
  if (std::sscanf(text.c_str(), "%dx%d%7s", &x, &y, units) == 3 ||
      std::sscanf(text.c_str(), "%d%7s", &x, units) == 2) {
    if (std::strcmp(units, "dpcm") == 0) x = int(std::lround(x * 2.54));
    else if (std::strcmp(units, "dpi") != 0) return 0;
    return x;
  }
  return 0;
}

int32_t ToPixels(int hundredthsMM, int32_t dpi) {
  // Example: 21000 hundredths of a millimetre (210 mm) at 600 dpi is 21000 / 2540 × 600 = 4960.6,
  // so 4961 pixels.
  return int32_t(std::lround(hundredthsMM / 2540.0 * dpi));
}

}  // namespace

// ---------------------------------------------------------------------------
// Options text

bool ParsePrinterOptions(std::string_view text, TPrinterOptions& options) {
  // Works on a copy, so options is left untouched when the text is rejected. New names are
  // appended to the existing options and repeated names overwrite them.
  TPrinterOptions parsed = options;
  size_t i = 0, items = 0;
  auto space = [&](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  for (unsigned char c : text)
    if (c < 0x20 && !space(char(c))) return false;
  while (true) {
    while (i < text.size() && space(text[i])) ++i;
    if (i == text.size()) break;
    // A bare name means "true". "copies=2 title='A B' collate" gives copies=2, title=A B and
    // collate=true.
    std::string name, value = "true";
    while (i < text.size() && IsNameChar(text[i])) name += text[i++];
    if (name.empty()) return false;
    if (i < text.size() && text[i] == '=') {
      ++i;
      value.clear();
      while (i < text.size() && !space(text[i])) {
        const char c = text[i];
        // A quoted piece runs to the matching quote with no escapes inside. Pieces join, so a='x
        // y'z gives "x yz". An unclosed quote rejects the text.
        if (c == '\'' || c == '"') {
          const size_t end = text.find(c, i + 1);
          if (end == std::string_view::npos) return false;
          value.append(text.substr(i + 1, end - i - 1));
          i = end + 1;
        } else if (c == '\\') {
          if (i + 1 >= text.size()) return false;
          value += text[i + 1];
          i += 2;
        } else {
          value += c;
          ++i;
        }
        // The length limit is checked after each piece, so a single long quoted piece is also
        // caught.
        if (value.size() > kMaxPrinterOptionValue) return false;
      }
    } else if (i < text.size() && !space(text[i])) {
      return false;
    }
    // Every item counts toward the limit, repeated names included. The final check below also
    // counts options that were present before the call.
    if (++items > kMaxPrinterOptions) return false;
    if (value.empty()) value = "";
    auto it = std::find_if(parsed.begin(), parsed.end(),
                           [&](const TPrinterOption& o) { return o.Name == name; });
    if (it != parsed.end()) it->Value = value;
    else parsed.push_back({name, value});
  }
  if (parsed.size() > kMaxPrinterOptions) return false;
  options = std::move(parsed);
  return true;
}

std::string FormatPrinterOptions(const TPrinterOptions& options) {
  std::string out;
  for (const TPrinterOption& o : options) {
    if (!out.empty()) out += ' ';
    out += o.Name;
    out += '=';
    if (o.Value.empty()) out += "''";
    for (char c : o.Value) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\'' || c == '"' || c == '\\')
        out += '\\';
      out += c;
    }
  }
  return out;
}

// An empty value removes the option, so no option is ever stored with an empty value through this
// call.
void SetPrinterOption(TPrinterOptions& options, std::string_view name, std::string_view value) {
  auto it = std::find_if(options.begin(), options.end(),
                         [&](const TPrinterOption& o) { return o.Name == name; });
  if (value.empty()) {
    if (it != options.end()) options.erase(it);
  } else if (it != options.end()) {
    it->Value = value;
  } else {
    options.push_back({std::string(name), std::string(value)});
  }
}

// The pointer points into options and is valid only until that vector changes.
const std::string* FindPrinterOption(const TPrinterOptions& options, std::string_view name) {
  for (const TPrinterOption& o : options)
    if (o.Name == name) return &o.Value;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Printers and jobs

std::vector<std::string> ListSchedulerPrinters() {
  // Returns an empty list when no scheduler answers. An instance is listed as "name/instance", and
  // the default destination is moved to the front.
  std::vector<std::string> names;
  THttp http;
  if (!http) return names;
  TDests dests(http.Http);
  for (int i = 0; i < dests.Count; ++i) {
    const cups_dest_t& d = dests.Dests[i];
    std::string name = d.name ? d.name : "";
    if (name.empty()) continue;
    if (d.instance) name += std::string("/") + d.instance;
    if (d.is_default) names.insert(names.begin(), name);
    else names.push_back(name);
  }
  return names;
}

bool QueryPrinterJob(const std::string& printer, int32_t jobId, TPrinterJobInfo& info) {
  if (printer.empty() || jobId <= 0) return false;
  THttp http;
  if (!http) return false;
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  char uri[256];
  // The job is addressed by its own URI. The printer is checked afterwards against the answer.
  std::snprintf(uri, sizeof uri, "ipp://localhost/jobs/%d", jobId);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  TIpp response(cupsDoRequest(http.Http, request, "/"));
  if (!IppOk(response.Ipp)) return false;
  ipp_t* r = response.Ipp;
  // A missing attribute reads as 0.
  auto integer = [&](const char* name) {
    ipp_attribute_t* a = ippFindAttribute(r, name, IPP_TAG_ZERO);
    return a ? ippGetInteger(a, 0) : 0;
  };
  ipp_attribute_t* printerUri = ippFindAttribute(r, "job-printer-uri", IPP_TAG_URI);
  if (!printerUri) return false;
  const char* uriText = ippGetString(printerUri, 0, nullptr);
  const std::string queue = "/printers/" + QueueName(printer);
  const std::string jobPrinter = uriText ? uriText : "";
  // Rejects the answer unless the job's printer URI ends with "/printers/<queue>", compared
  // case-insensitively, so a job id from another queue is not reported.
  if (jobPrinter.size() < queue.size() ||
      strcasecmp(jobPrinter.c_str() + jobPrinter.size() - queue.size(), queue.c_str()) != 0)
    return false;
  info = TPrinterJobInfo{};
  info.Id = integer("job-id");
  info.Priority = integer("job-priority");
  info.Position = integer("number-of-intervening-jobs");
  info.TotalPages = integer("job-impressions");
  info.PagesPrinted = integer("job-impressions-completed");
  info.SubmittedUnix = integer("time-at-creation");
  if (ipp_attribute_t* a = ippFindAttribute(r, "document-format-supplied", IPP_TAG_ZERO))
    info.DataType = ippGetString(a, 0, nullptr) ? ippGetString(a, 0, nullptr) : "";
  else if (ipp_attribute_t* format = ippFindAttribute(r, "document-format", IPP_TAG_ZERO))
    info.DataType = ippGetString(format, 0, nullptr) ? ippGetString(format, 0, nullptr) : "";
  // Each IPP job state maps to a fixed set of status bits. Other states, such as pending, leave
  // Status at 0.
  switch (integer("job-state")) {
    case IPP_JSTATE_HELD: info.Status = 1; break;
    case IPP_JSTATE_PROCESSING: info.Status = 16; break;
    case IPP_JSTATE_STOPPED: info.Status = 1 | 2; break;
    case IPP_JSTATE_CANCELED: info.Status = 256; break;
    case IPP_JSTATE_ABORTED: info.Status = 2 | 256; break;
    case IPP_JSTATE_COMPLETED: info.Status = 128 | 4096; break;
    default: break;
  }
  // Also confirms that the answer describes the job that was asked for.
  return info.Id == jobId;
}

bool ControlPrinterJob(const std::string& printer, int32_t jobId, TPrinterJobCommand command) {
  if (printer.empty() || jobId <= 0) return false;
  THttp http;
  if (!http) return false;
  // Any command other than Hold or Release cancels the job.
  const ipp_op_t op = command == TPrinterJobCommand::Hold      ? IPP_OP_HOLD_JOB
                      : command == TPrinterJobCommand::Release ? IPP_OP_RELEASE_JOB
                                                               : IPP_OP_CANCEL_JOB;
  ipp_t* request = ippNewRequest(op);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
               PrinterUri(printer).c_str());
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  TIpp response(cupsDoRequest(http.Http, request, "/jobs/"));
  return IppOk(response.Ipp);
}

// ---------------------------------------------------------------------------
// Device context

struct TPrinterDC::TJob {
  // State of one document being produced. Http, Dests, Dest and Info are used only when the
  // document goes to the scheduler, and Fd, TempName and FileName only when it goes to a file.
  // Dest points into Dests and lives as long as it does.
  TPrinterDC& Owner;
  std::unique_ptr<THttp> Http;
  std::unique_ptr<TDests> Dests;
  cups_dest_t* Dest = nullptr;
  cups_dinfo_t* Info = nullptr;
  bool DocumentOpen = false;
  // Print to file: the temporary file and the name it gets at the end.
  int Fd = -1;
  std::string TempName, FileName;
  cairo_surface_t* Pdf = nullptr;
  bool Failed = false;
  bool Aborted = false;

  explicit TJob(TPrinterDC& owner) : Owner(owner) {}
  // Failed is set before finishing so that the data cairo flushes is dropped by Write. The
  // temporary file is removed unless EndDoc has already renamed it and cleared TempName.
  ~TJob() {
    if (Pdf) {
      // Nothing more may reach the scheduler or the file.
      Failed = true;
      cairo_surface_finish(Pdf);
      cairo_surface_destroy(Pdf);
    }
    if (Fd >= 0) close(Fd);
    if (!TempName.empty()) unlink(TempName.c_str());
    if (Info) cupsFreeDestInfo(Info);
  }

  // The cairo stream callback that receives all PDF output. It checks in this order: an earlier
  // failure, then the owner's abort procedure, then the write itself. Once any of these fails,
  // every later call fails too.
  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    TJob& job = *static_cast<TJob*>(closure);
    if (job.Failed) return CAIRO_STATUS_WRITE_ERROR;
    if (job.Owner.FAbortProc && !job.Owner.FAbortProc(job.Owner)) {
      job.Aborted = job.Failed = true;
      job.Owner.FLastError = "the job was cancelled";
      return CAIRO_STATUS_WRITE_ERROR;
    }
    if (job.Fd >= 0) {
      // Loops over short writes and retries calls interrupted by a signal. A result of 0 or less
      // stops the job.
      while (length > 0) {
        const ssize_t n = ::write(job.Fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          job.Failed = true;
          job.Owner.FLastError = std::string("cannot write the print file: ") + std::strerror(errno);
          return CAIRO_STATUS_WRITE_ERROR;
        }
        data += n;
        length -= unsigned(n);
      }
      return CAIRO_STATUS_SUCCESS;
    }
    // cupsWriteRequestData answers HTTP_STATUS_CONTINUE while the open document request still
    // accepts data.
    if (cupsWriteRequestData(job.Http->Http, reinterpret_cast<const char*>(data), length) !=
        HTTP_STATUS_CONTINUE) {
      job.Failed = true;
      job.Owner.FLastError = std::string("the scheduler refused the job data: ") + cupsLastErrorString();
      return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
  }
};

TPrinterDC::TPrinterDC(const std::string& printer, const TPrinterOptions& options)
    : FPrinter(printer), FOptions(options), FPage(1, 1, TPixelFormat::pf32bit), FDC(FPage) {
  TMedia media;
  bool haveMedia = false;
  int32_t dpi = 0;
  const std::string* mediaName = FindPrinterOption(options, "media");
  if (const std::string* r = FindPrinterOption(options, "printer-resolution")) dpi = ParseResolution(*r);
  if (!printer.empty()) {
    THttp http;
    if (http) {
      TDests dests(http.Http);
      if (cups_dest_t* dest = dests.Find(printer)) {
        if (cups_dinfo_t* info = cupsCopyDestInfo(http.Http, dest)) {
          cups_size_t size{};
          // With a media option, the scheduler is asked for that size, margins included; without
          // one, for its default. When neither works, the name lookup or A4 below supplies the
          // size without margins.
          if (mediaName &&
              cupsGetDestMediaByName(http.Http, dest, info, mediaName->c_str(), CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
            FromCupsSize(size, media);
            haveMedia = true;
          } else if (!mediaName && cupsGetDestMediaDefault(http.Http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
            FromCupsSize(size, media);
            haveMedia = true;
          }
          // An explicit printer-resolution option overrides the printer's default resolution. Dots
          // per centimetre are converted to dpi as in ParseResolution.
          if (dpi <= 0) {
            ipp_attribute_t* a = cupsFindDestDefault(http.Http, dest, info, "printer-resolution");
            if (a && ippGetValueTag(a) == IPP_TAG_RESOLUTION) {
              int yres = 0;
              ipp_res_t units = IPP_RES_PER_INCH;
              int xres = ippGetResolution(a, 0, &yres, &units);
              if (units == IPP_RES_PER_CM) xres = int(std::lround(xres * 2.54));
              dpi = xres;
            }
          }
          cupsFreeDestInfo(info);
        }
      }
    }
  }
  if (!haveMedia && mediaName) haveMedia = MediaByName(mediaName->c_str(), media);
  if (!haveMedia) MediaByName("iso_a4_210x297mm", media);
  // Resolutions outside 36–2400 dpi, including 0 when none was found, fall back to
  // kDefaultResolution.
  if (dpi < 36 || dpi > 2400) dpi = kDefaultResolution;
  if (const std::string* o = FindPrinterOption(options, "orientation-requested")) {
    // "4" and "5" are the IPP values for landscape and reverse-landscape. Width and length swap,
    // and the margins rotate: left takes the old bottom, top the old left, right the old top,
    // bottom the old right.
    if (*o == "4" || *o == "5" || *o == "landscape" || *o == "reverse-landscape") {
      std::swap(media.Width, media.Length);
      media = TMedia{media.Width, media.Length, media.Bottom, media.Left, media.Top, media.Right};
    }
  }
  // A page must fit a bitmap: lower the resolution for huge media.
  auto bytes = [&](int32_t d) {
    return double(ToPixels(media.Width, d)) * double(ToPixels(media.Length, d)) * 4.0;
  };
  while (dpi > 36 && bytes(dpi) > double(TBitmap::kMaxBytes) / 2) dpi /= 2;
  FResolution = dpi;
  FPhysicalWidth = std::max(1, ToPixels(media.Width, dpi));
  FPhysicalHeight = std::max(1, ToPixels(media.Length, dpi));
  // The offsets are clamped so that the printable area keeps at least one pixel. Example: A4 at
  // 600 dpi with 5 mm margins gives offsets of 118 and a page width of 4961 − 236 = 4725.
  FOffsetX = std::min(FPhysicalWidth - 1, ToPixels(media.Left, dpi));
  FOffsetY = std::min(FPhysicalHeight - 1, ToPixels(media.Top, dpi));
  FPageWidth = std::max(1, FPhysicalWidth - FOffsetX - ToPixels(media.Right, dpi));
  FPageHeight = std::max(1, FPhysicalHeight - FOffsetY - ToPixels(media.Bottom, dpi));
  // The reference device says the resolution.
  FPage.XPelsPerMeter = FPage.YPelsPerMeter = int32_t(std::lround(dpi / 0.0254));
}

TPrinterDC::~TPrinterDC() {
  if (FJob) AbortDoc();
}

void TPrinterDC::Fail(std::string why) {
  if (FLastError.empty()) FLastError = std::move(why);
  if (FJob) FJob->Failed = true;
}

// Returns the job id, or 0 with FLastError set. Until job is moved into FJob, destroying it on an
// early return closes the file, removes the temporary file and frees the destination info.
int32_t TPrinterDC::StartDoc(const std::string& title, const std::string& outputFile) {
  if (FJob) return 0;
  FLastError.clear();
  FJobId = 0;
  auto job = std::make_unique<TJob>(*this);
  if (!outputFile.empty()) {
    struct stat st;
    // A path that exists but is neither a regular file nor a directory is opened and written
    // directly.
    if (stat(outputFile.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      // A device or a pipe takes the job as it is written: there is no file
      // to put in its place.
      job->FileName = outputFile;
      job->Fd = open(outputFile.c_str(), O_WRONLY | O_CLOEXEC);
      if (job->Fd < 0) {
        FLastError = "cannot open the print file " + outputFile + ": " + std::strerror(errno);
        return 0;
      }
    } else {
      // A symbolic link keeps pointing where it did: the file it names is
      // the one replaced.
      std::string target = outputFile;
      if (lstat(outputFile.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(outputFile.c_str(), nullptr)) {
          target = real;
          std::free(real);
        }
      }
      job->FileName = target;
      // The temporary file sits next to the target, so the rename in EndDoc stays on the same file
      // system. mkstemp replaces the XXXXXX in place.
      std::string pattern = target + ".partXXXXXX";
      job->Fd = mkstemp(pattern.data());
      if (job->Fd < 0) {
        FLastError = "cannot create the print file " + outputFile + ": " + std::strerror(errno);
        return 0;
      }
      job->TempName = pattern;
    }
    // Printing to a file has no scheduler job, so 1 stands for success.
    FJobId = 1;
  } else {
    job->Http = std::make_unique<THttp>();
    if (!*job->Http) {
      FLastError = "no print scheduler answers";
      return 0;
    }
    job->Dests = std::make_unique<TDests>(job->Http->Http);
    job->Dest = job->Dests->Find(FPrinter);
    if (!job->Dest) {
      FLastError = "the printer " + FPrinter + " is not known to the scheduler";
      return 0;
    }
    job->Info = cupsCopyDestInfo(job->Http->Http, job->Dest);
    TCupsOptions options(FOptions);
    int id = 0;
    const std::string name = title.empty() ? std::string("Document") : title;
    if (cupsCreateDestJob(job->Http->Http, job->Dest, job->Info, &id, name.c_str(), options.Count,
                          options.Options) != IPP_STATUS_OK ||
        id <= 0) {
      FLastError = std::string("the scheduler refused the job: ") + cupsLastErrorString();
      return 0;
    }
    FJobId = id;
    // The document is sent as PDF and marked as the last one of the job. If the scheduler refuses
    // it, the job already created is cancelled so that it does not wait empty.
    if (cupsStartDestDocument(job->Http->Http, job->Dest, job->Info, id, name.c_str(),
                              CUPS_FORMAT_PDF, 0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
      FLastError = std::string("the scheduler refused the document: ") + cupsLastErrorString();
      cupsCancelDestJob(job->Http->Http, job->Dest, id);
      FJobId = 0;
      return 0;
    }
    job->DocumentOpen = true;
  }
  // The page size is given to cairo in points: pixels × 72 / resolution.
  job->Pdf = cairo_pdf_surface_create_for_stream(&TJob::Write, job.get(),
                                                 FPhysicalWidth * 72.0 / FResolution,
                                                 FPhysicalHeight * 72.0 / FResolution);
  if (cairo_surface_status(job->Pdf) != CAIRO_STATUS_SUCCESS) {
    FLastError = "cannot start the page description";
    // The job is handed to FJob first so that AbortDoc can end the open document and cancel the
    // scheduler job.
    FJob = std::move(job);
    AbortDoc();
    return 0;
  }
  cairo_pdf_surface_set_metadata(job->Pdf, CAIRO_PDF_METADATA_TITLE, title.c_str());
  // Pages are drawn in device pixels from the printable area's corner; what
  // the document cannot hold as vectors goes in at the printer's resolution.
  cairo_surface_set_device_scale(job->Pdf, 72.0 / FResolution, 72.0 / FResolution);
  cairo_surface_set_device_offset(job->Pdf, FOffsetX * 72.0 / FResolution, FOffsetY * 72.0 / FResolution);
  cairo_surface_set_fallback_resolution(job->Pdf, FResolution, FResolution);
  FJob = std::move(job);
  return FJobId;
}

// Only one page can be open at a time. FDC then draws into the PDF in units of the printable page
// size.
bool TPrinterDC::StartPage() {
  if (!FJob || FInPage) return false;
  if (FJob->Failed || cairo_surface_status(FJob->Pdf) != CAIRO_STATUS_SUCCESS) {
    Fail("the page could not be started");
    return false;
  }
  FDC.SetVectorTarget(FJob->Pdf, FPageWidth, FPageHeight);
  FInPage = true;
  return true;
}

bool TPrinterDC::EndPage() {
  if (!FJob || !FInPage) return false;
  // The page state and the drawing target are cleared before the failure check, so a failed job
  // still leaves FDC detached.
  FInPage = false;
  FDC.SetVectorTarget(nullptr, 0, 0);
  if (FJob->Failed) return false;
  // Emitting the page pushes data through Write, which can call the abort procedure and set
  // Failed; that is why Failed is checked again after the call.
  cairo_surface_show_page(FJob->Pdf);
  if (cairo_surface_status(FJob->Pdf) != CAIRO_STATUS_SUCCESS || FJob->Failed) {
    Fail("the page could not be sent");
    return false;
  }
  return true;
}

bool TPrinterDC::EndDoc() {
  if (!FJob) return false;
  if (FInPage) EndPage();
  // FJob is moved out first, so the job is finished whatever the outcome. When job goes out of
  // scope, its destructor removes any temporary file that was not renamed.
  std::unique_ptr<TJob> job = std::move(FJob);
  // Finishing flushes the remaining PDF through Write. Only after that does the surface status
  // tell whether the whole document was delivered.
  cairo_surface_finish(job->Pdf);
  bool ok = !job->Failed && cairo_surface_status(job->Pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(job->Pdf);
  job->Pdf = nullptr;
  if (!ok && FLastError.empty()) FLastError = "the job could not be written";
  if (job->Fd >= 0) {
    const bool replaces = !job->TempName.empty();  // else written in place (a device)
    // The data is synced before the rename so that the final name holds the complete file. A
    // device written in place is neither synced nor renamed.
    if (ok && replaces && fsync(job->Fd) != 0) ok = false;
    if (close(job->Fd) != 0) ok = false;
    job->Fd = -1;
    if (ok && replaces && std::rename(job->TempName.c_str(), job->FileName.c_str()) != 0) {
      ok = false;
      FLastError = "cannot name the print file " + job->FileName + ": " + std::strerror(errno);
    }
    if (ok) job->TempName.clear();  // renamed: nothing to remove
    else if (FLastError.empty()) FLastError = "cannot write the print file " + job->FileName;
  } else if (job->DocumentOpen) {
    if (ok) {
      // A failed job is not finished. Either way, a job that is not ok is cancelled over a new
      // connection.
      ok = cupsFinishDestDocument(job->Http->Http, job->Dest, job->Info) == IPP_STATUS_OK;
      if (!ok) FLastError = std::string("the scheduler did not take the job: ") + cupsLastErrorString();
    }
    if (!ok) {
      // The half-sent document must not print.
      THttp http;
      if (http) cupsCancelDestJob(http.Http, job->Dest, FJobId);
    }
  }
  return ok;
}

void TPrinterDC::AbortDoc() {
  if (!FJob) return;
  FInPage = false;
  FDC.SetVectorTarget(nullptr, 0, 0);
  std::unique_ptr<TJob> job = std::move(FJob);
  // Failed is set first so that finishing the surface sends nothing more to the file or the
  // scheduler.
  job->Failed = true;
  if (job->Pdf) {
    cairo_surface_finish(job->Pdf);
    cairo_surface_destroy(job->Pdf);
    job->Pdf = nullptr;
  }
  if (job->DocumentOpen) {
    // The open document request must end before the job can be cancelled.
    cupsFinishDestDocument(job->Http->Http, job->Dest, job->Info);
    THttp http;
    if (http) cupsCancelDestJob(http.Http, job->Dest, FJobId);
  }
  // The temporary print file goes with the job.
}

// ---------------------------------------------------------------------------
// The printer object

TPrinter::~TPrinter() {
  // The canvas draws on the job's device context, so it is released before that context.
  FCanvas.reset();
  FJobDC.reset();
}

// The list is fetched from the scheduler once and then cached until Refresh is called.
const std::vector<std::string>& TPrinter::Printers() {
  if (!FListed) Refresh();
  return FPrinters;
}

void TPrinter::Refresh() {
  FPrinters = ListSchedulerPrinters();
  FListed = true;
}

int32_t TPrinter::PrinterIndex() {
  const std::vector<std::string>& list = Printers();
  // With no selection, the first entry, which is the default printer when there is one, counts as
  // selected. A selected name that is not in the list gives -1.
  if (!FHasSelection) return list.empty() ? -1 : 0;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == FSelected) return int32_t(i);
  return -1;
}

void TPrinter::SetPrinterIndex(int32_t index) {
  const std::vector<std::string>& list = Printers();
  if (index < 0 || size_t(index) >= list.size()) return;
  // The stored options belong to one printer, so changing printers clears them. An index out of
  // range is ignored.
  if (!FHasSelection || FSelected != list[size_t(index)]) FDeviceMode.clear();
  FSelected = list[size_t(index)];
  FHasSelection = true;
}

void TPrinter::SetPrinter(const std::string& name) {
  std::string chosen = name;
  for (const std::string& p : Printers())
    if (strcasecmp(p.c_str(), name.c_str()) == 0) chosen = p;
  if (!FHasSelection || FSelected != chosen) FDeviceMode.clear();
  FSelected = chosen;
  FHasSelection = true;
}

std::string TPrinter::PrinterName() {
  if (FHasSelection) return FSelected;
  const std::vector<std::string>& list = Printers();
  return list.empty() ? std::string() : list.front();
}

TPrinterDC& TPrinter::Caps() {
  if (Printing()) return *FJobDC;
  const std::string name = PrinterName();
  // The capability context is rebuilt when the printer or its options change; the options are
  // compared through their formatted text. During a job, the job's own context answers instead.
  if (!FCapsDC || FCapsDC->PrinterName() != name ||
      FormatPrinterOptions(FDeviceMode) != FCapsKey)
    FCapsDC = std::make_unique<TPrinterDC>(name, FDeviceMode), FCapsKey = FormatPrinterOptions(FDeviceMode);
  return *FCapsDC;
}

bool TPrinter::BeginDoc(const std::string& outputFile) {
  if (Printing()) return false;
  FAborted = false;
  FCanvas.reset();
  FJobDC = std::make_unique<TPrinterDC>(PrinterName(), FDeviceMode);
  // The abort procedure starts failing once Abort sets FAborted. Write then stops the job at its
  // next output.
  FJobDC->SetAbortProc([this](TPrinterDC&) { return !FAborted; });
  // A failed start ends the job at once. The error is copied from the device context before it is
  // aborted.
  if (FJobDC->StartDoc(Title, outputFile) <= 0 || !FJobDC->StartPage()) {
    FLastError = FJobDC->LastError();
    FJobDC->AbortDoc();
    return false;
  }
  FCanvas = std::make_unique<TCanvas>(FJobDC->DC());
  return true;
}

void TPrinter::NewPage() {
  if (!Printing()) return;
  // The results are not checked here; a failure is recorded in the device context's LastError.
  FJobDC->EndPage();
  FJobDC->StartPage();
}

bool TPrinter::EndDoc() {
  if (!Printing()) return false;
  // The canvas is released before the document is ended or aborted.
  FCanvas.reset();
  if (FAborted) {
    FJobDC->AbortDoc();
    return false;
  }
  const bool ok = FJobDC->EndDoc();
  FLastError = FJobDC->LastError();
  return ok;
}

void TPrinter::Abort() {
  FAborted = true;
  FCanvas.reset();
  if (FJobDC) FJobDC->AbortDoc();
}

TCanvas* TPrinter::Canvas() { return Printing() ? FCanvas.get() : nullptr; }

// The one printer object, created on first use.
TPrinter& Printer() {
  static TPrinter printer;
  return printer;
}
