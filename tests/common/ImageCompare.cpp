// SPDX-License-Identifier: Apache-2.0
#include "tests/common/ImageCompare.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/Bitmap.h"

// The process environment, passed unchanged to each program that Run starts.
extern char** environ;

TRGBImage RGBImageFromBitmap(const TBitmap& bitmap) {
  TRGBImage img;
  img.Width = bitmap.Width();
  img.Height = bitmap.Height();
  // Three bytes per pixel in row-major order; each pixel is written at (y · Width + x) · 3.
  img.Pixels.resize(size_t(img.Width) * img.Height * 3);
  for (int y = 0; y < img.Height; ++y) {
    for (int x = 0; x < img.Width; ++x) {
      const uint32_t c = bitmap.GetPixel(x, y);  // 0x00BBGGRR
      uint8_t* p = &img.Pixels[(size_t(y) * img.Width + x) * 3];
      // Red comes from the low byte, so the channels are stored in R, G, B order.
      p[0] = c & 0xFF;
      p[1] = (c >> 8) & 0xFF;
      p[2] = (c >> 16) & 0xFF;
    }
  }
  return img;
}

namespace {

// Reads one header number, first skipping white space and any lines that begin with '#', since PNM
// headers allow comments between fields.
bool ReadNumber(std::istream& in, int& v) {
  in >> std::ws;
  while (in.peek() == '#') {
    std::string line;
    std::getline(in, line);
    in >> std::ws;
  }
  return bool(in >> v);
}

}  // namespace

bool LoadPNM(const std::string& path, TRGBImage& image) {
  std::ifstream in(path, std::ios::binary);
  return ReadPNM(in, image);
}

bool ParsePNM(const std::string& bytes, TRGBImage& image) {
  std::istringstream in(bytes, std::ios::binary);
  return ReadPNM(in, image);
}

bool ReadPNM(std::istream& in, TRGBImage& image) {
  std::string magic;
  // P6 means three channels and P5 one; any other magic, including the plain-text variants, is
  // refused.
  if (!(in >> magic) || (magic != "P6" && magic != "P5")) return false;
  int w, h, maxv;
  // Only a maximum of 255 (one byte per sample) is accepted, and the pixel count is capped at 2^28
  // so a damaged header cannot ask for an unbounded allocation.
  if (!ReadNumber(in, w) || !ReadNumber(in, h) || !ReadNumber(in, maxv) || maxv != 255 ||
      w <= 0 || h <= 0 || int64_t(w) * h > (int64_t(1) << 28))
    return false;
  // Consumes the single white-space byte between the maximum and the raster; without it the raster
  // would be read one byte late.
  in.get();
  const int channels = magic == "P6" ? 3 : 1;
  std::vector<uint8_t> raw(size_t(w) * h * channels);
  if (!in.read(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()))) return false;
  image.Width = w;
  image.Height = h;
  if (channels == 3) {
    image.Pixels = std::move(raw);
  } else {
    // Each grey sample fills all three channels: a 2x1 P5 image with samples 10 and 20 becomes 10
    // 10 10 20 20 20.
    image.Pixels.resize(raw.size() * 3);
    for (size_t i = 0; i < raw.size(); ++i)
      image.Pixels[i * 3] = image.Pixels[i * 3 + 1] = image.Pixels[i * 3 + 2] = raw[i];
  }
  return true;
}

bool SavePPM(const TRGBImage& image, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.Width << " " << image.Height << "\n255\n";
  out.write(reinterpret_cast<const char*>(image.Pixels.data()), std::streamsize(image.Pixels.size()));
  return bool(out);
}

double AgreementShare(const TRGBImage& a, const TRGBImage& b, int tolerance) {
  // Two empty images agree fully; an empty one against a non-empty one not at all.
  if (a.Empty()) return b.Empty() ? 1.0 : 0.0;
  size_t agree = 0;
  for (int y = 0; y < a.Height; ++y) {
    for (int x = 0; x < a.Width; ++x) {
      // A pixel beyond b's size counts as not agreeing but stays in the divisor: a 10x10 a against
      // a 10x9 b scores at most 0.9.
      if (x >= b.Width || y >= b.Height) continue;
      const uint8_t* p = a.At(x, y);
      bool found = false;
      // Stops at the first neighbour within tolerance on all three channels; neighbours off b's
      // edges are skipped.
      for (int dy = -1; dy <= 1 && !found; ++dy) {
        const int yy = y + dy;
        if (yy < 0 || yy >= b.Height) continue;
        for (int dx = -1; dx <= 1 && !found; ++dx) {
          const int xx = x + dx;
          if (xx < 0 || xx >= b.Width) continue;
          const uint8_t* q = b.At(xx, yy);
          found = std::abs(p[0] - q[0]) <= tolerance && std::abs(p[1] - q[1]) <= tolerance &&
                  std::abs(p[2] - q[2]) <= tolerance;
        }
      }
      if (found) ++agree;
    }
  }
  return double(agree) / (double(a.Width) * a.Height);
}

double ImageAgreement(const TRGBImage& a, const TRGBImage& b, int tolerance) {
  // The two directions differ because each is measured over its own image's pixels, so the smaller
  // one is taken.
  return std::min(AgreementShare(a, b, tolerance), AgreementShare(b, a, tolerance));
}

namespace {

// A private folder removed with everything in it at the end.
struct TTempFolder {
  std::string path;
  TTempFolder() {
    // mkdtemp replaces the trailing XXXXXX in place; on failure path stays empty, which every user
    // checks before going on.
    std::string tmpl = (std::filesystem::temp_directory_path() / "velomira-cmp-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path = tmpl;
  }
  ~TTempFolder() {
    // The error_code overload keeps remove_all from throwing inside a destructor.
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

// Runs a program with an argument vector (no shell); true on exit status 0.
bool Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay alive until the spawn has happened.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard error goes to /dev/null so a peer's warnings do not clutter the test
  // output.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  // posix_spawnp searches PATH; a program that cannot be found or started gives a non-zero rc and
  // false.
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  // A peer that hangs on a damaged file is stopped after a minute.
  int status = 0;
  // Polls every 10 ms; waited counts milliseconds, so the limit is reached after about 6000 polls.
  for (int waited = 0;; waited += 10) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0) return false;
    if (waited >= 60000) {
      kill(pid, SIGKILL);
      // Reaps the killed child so it does not linger as a zombie.
      waitpid(pid, &status, 0);
      return false;
    }
    usleep(10000);
  }
  // A child ended by a signal, or one exiting with a non-zero status, counts as a failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool RenderWithPdftoppm(const std::string& pdfPath, int dpi, TRGBImage& image, int page) {
  TTempFolder tmp;
  if (tmp.path.empty()) return false;
  const std::string prefix = tmp.path + "/page";
  // Giving -f and -l the same page renders only that page, and -singlefile drops the page-number
  // suffix, so the output is prefix + ".ppm".
  if (!Run({"pdftoppm", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l",
            std::to_string(page), "-singlefile", pdfPath, prefix}))
    return false;
  return LoadPNM(prefix + ".ppm", image);
}

bool RenderWithMutool(const std::string& pdfPath, int dpi, TRGBImage& image, int page) {
  TTempFolder tmp;
  if (tmp.path.empty()) return false;
  const std::string out = tmp.path + "/page.ppm";
  // -c rgb makes the output a three-channel PPM, which LoadPNM reads.
  if (!Run({"mutool", "draw", "-q", "-r", std::to_string(dpi), "-c", "rgb", "-o", out, pdfPath,
            std::to_string(page)}))
    return false;
  return LoadPNM(out, image);
}

bool RunReferenceTool(std::vector<std::string> args, const std::string& input, std::string& output,
                      const std::string& inName, const std::string& outName) {
  TTempFolder tmp;
  if (tmp.path.empty()) return false;
  const std::string in = tmp.path + "/" + inName, out = tmp.path + "/" + outName;
  {
    // The inner scope closes the file so its bytes are flushed before the program reads it.
    std::ofstream file(in, std::ios::binary);
    file.write(input.data(), std::streamsize(input.size()));
    if (!file) return false;
  }
  // args is a copy, so the placeholders are replaced without touching the caller's vector.
  for (std::string& a : args) {
    if (a == "IN") a = in;
    else if (a == "OUT") a = out;
  }
  if (!Run(args)) return false;
  std::ifstream file(out, std::ios::binary);
  if (!file) return false;
  output.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

namespace {

// The PDF written to a private folder, then drawn by the peer.
bool RenderPDFBytesWith(bool (*peer)(const std::string&, int, TRGBImage&, int), const std::string& pdf, int dpi,
                        TRGBImage& image, int page) {
  TTempFolder tmp;
  if (tmp.path.empty()) return false;
  const std::string file = tmp.path + "/in.pdf";
  {
    // Closed before the peer runs, for the same reason as in RunReferenceTool.
    std::ofstream out(file, std::ios::binary);
    out.write(pdf.data(), std::streamsize(pdf.size()));
    if (!out) return false;
  }
  return peer(file, dpi, image, page);
}

}  // namespace

bool RenderPDFBytesWithPdftoppm(const std::string& pdf, int dpi, TRGBImage& image, int page) {
  return RenderPDFBytesWith(RenderWithPdftoppm, pdf, dpi, image, page);
}

bool RenderPDFBytesWithMutool(const std::string& pdf, int dpi, TRGBImage& image, int page) {
  return RenderPDFBytesWith(RenderWithMutool, pdf, dpi, image, page);
}
