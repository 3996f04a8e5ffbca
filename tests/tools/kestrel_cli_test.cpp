// SPDX-License-Identifier: Apache-2.0
// Runs the built kestrel driver as a user would and checks its exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/JpegCodec.h"
#include "tests/common/CorpusRunner.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/TestPdfWriter.h"

namespace {

std::string Output(const std::string& command) {
  std::string text;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
    pclose(p);
  }
  return text;
}

int RunKestrel(const std::string& args) {
  std::string cmd = std::string(VELOMIRA_BINARY_DIR) + "/bin/kestrel " + args + " >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(KestrelCli, UsageErrors) {
  EXPECT_EQ(RunKestrel(""), 64);
  EXPECT_EQ(RunKestrel("frobnicate x.pdf"), 64);
  EXPECT_EQ(RunKestrel("render"), 64);
}

TEST(KestrelCli, EverySubcommandAnswers) {
  const std::string sample = std::string(VELOMIRA_SOURCE_DIR) + "/resources/sample.pdf";
  for (const char* cmd : {"pages", "info", "render", "text", "save"}) {
    const std::string extra = std::string(cmd) == "render" ? " --page 1 --dpi 72 --out /dev/null"
                              : std::string(cmd) == "text" ? " --page 1"
                              : std::string(cmd) == "save" ? " --out /tmp/kestrel-every-subcommand.pdf"
                                                           : "";
    int rc = RunKestrel(std::string(cmd) + " " + sample + extra);
    EXPECT_TRUE(rc == 0 || rc == 1 || rc == 2) << cmd << " exited " << rc;
  }
  std::remove("/tmp/kestrel-every-subcommand.pdf");
}

TEST(KestrelCli, RenderWritesThePage) {
  const std::string sample = std::string(VELOMIRA_SOURCE_DIR) + "/resources/sample.pdf";
  char dir[] = "/tmp/kestrel-render-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string out = std::string(dir) + "/page.png";
  EXPECT_EQ(RunKestrel("render " + sample + " --page 1 --dpi 72 --out " + out + " --format png"), 0);
  std::FILE* f = std::fopen(out.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char magic[4] = {};
  EXPECT_EQ(std::fread(magic, 1, 4, f), 4u);
  std::fclose(f);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  std::remove(out.c_str());
  // GIF: one image that giflib reads to its end.
  const std::string gif = std::string(dir) + "/page.gif";
  EXPECT_EQ(RunKestrel("render " + sample + " --page 1 --dpi 72 --out " + gif + " --format gif"), 0);
  EXPECT_EQ(std::system(("giftext " + gif + " | grep -q 'terminated normally'").c_str()), 0);
  EXPECT_EQ(std::system(("gif2rgb -1 -o " + gif + ".rgb " + gif).c_str()), 0);
  std::remove((gif + ".rgb").c_str());
  std::remove(gif.c_str());
  EXPECT_EQ(RunKestrel("render /nonexistent.pdf --page 1 --dpi 72 --out " + out), 1);
  EXPECT_EQ(RunKestrel("render " + sample + " --page 999 --dpi 72 --out " + out), 1);
  EXPECT_EQ(RunKestrel("render " + sample + " --page 1 --dpi 0 --out " + out), 64);
  EXPECT_EQ(RunKestrel("render " + sample + " --page 1 --dpi 72 --out " + out + " --format xyz"), 64);
  // A page that cannot be written leaves what stood at the name: here a link
  // to a device that refuses every write, and a file an earlier run wrote.
  const std::string link = std::string(dir) + "/full.bmp";
  ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
  EXPECT_EQ(RunKestrel("render " + sample + " --page 1 --dpi 72 --out " + link), 1);
  struct stat st {};
  EXPECT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  std::remove(link.c_str());
  std::FILE* old = std::fopen(out.c_str(), "wb");
  ASSERT_NE(old, nullptr);
  std::fputs("earlier page", old);
  std::fclose(old);
  EXPECT_EQ(RunKestrel("render " + sample + " --page 999 --dpi 72 --out " + out), 1);
  EXPECT_EQ(lstat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 12);
  // A page that is written replaces the earlier file whole, keeping its
  // permissions; nothing else is left in the folder, after a failure either.
  ASSERT_EQ(chmod(out.c_str(), 0640), 0);
  EXPECT_EQ(RunKestrel("render " + sample + " --page 1 --dpi 72 --out " + out + " --format png"), 0);
  EXPECT_EQ(lstat(out.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Output("head -c 4 " + out + " | tail -c 3"), "PNG");
  EXPECT_EQ(Output("ls -A " + std::string(dir)), "page.png\n");
  // Through a link, the file it names is replaced and the link stays; a TIFF,
  // whose writer goes back to fill in offsets, comes out whole.
  const std::string named = std::string(dir) + "/named.tif";
  ASSERT_EQ(symlink("page.png", named.c_str()), 0);
  EXPECT_EQ(RunKestrel("render " + sample + " --page 1 --dpi 72 --out " + named + " --format tiff"), 0);
  EXPECT_EQ(lstat(named.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(std::system(("tiffinfo " + out + " > /dev/null 2>&1").c_str()), 0);
  EXPECT_EQ(Output("ls -A " + std::string(dir) + " | sort"), "named.tif\npage.png\n");
  std::remove(named.c_str());
  std::remove(out.c_str());
  std::remove(dir);
}

TEST(KestrelCli, SaveWritesACopy) {
  const std::string sample = std::string(VELOMIRA_SOURCE_DIR) + "/resources/sample.pdf";
  char dir[] = "/tmp/kestrel-save-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string out = std::string(dir) + "/copy.pdf";
  EXPECT_EQ(RunKestrel("save " + sample + " --out " + out), 0);
  EXPECT_EQ(Output(std::string(VELOMIRA_BINARY_DIR) + "/bin/kestrel pages " + out), Output(std::string(VELOMIRA_BINARY_DIR) + "/bin/kestrel pages " + sample));
  EXPECT_NE(Output(std::string(VELOMIRA_BINARY_DIR) + "/bin/kestrel info " + out).find("ModDate: D:"), std::string::npos);
  EXPECT_EQ(RunKestrel("save " + sample), 64);
  EXPECT_EQ(RunKestrel("save " + sample + " --out " + std::string(dir) + "/missing/copy.pdf"), 1);
  EXPECT_EQ(RunKestrel("save /nonexistent.pdf --out " + out), 1);
  std::remove(out.c_str());
  std::remove(dir);
}

// AES-256 files (their passwords checked with SHA-256, -384 and -512), encrypted
// by qpdf: kestrel opens them with either password, or with none when the
// user password is empty, and refuses a wrong one.
TEST(KestrelCli, OpensAes256FilesByPassword) {
  if (std::system("qpdf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf is not installed";
  const std::string sample = std::string(VELOMIRA_SOURCE_DIR) + "/resources/sample.pdf";
  char dir[] = "/tmp/kestrel-aes256-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string locked = std::string(dir) + "/locked.pdf", open = std::string(dir) + "/open.pdf";
  ASSERT_EQ(std::system(("qpdf --encrypt user owner 256 -- " + sample + " " + locked).c_str()), 0);
  ASSERT_EQ(std::system(("qpdf --encrypt '' owner 256 -- " + sample + " " + open).c_str()), 0);
  const std::string pages = Output(std::string(VELOMIRA_BINARY_DIR) + "/bin/kestrel pages " + sample);
  struct Case {
    std::string file, password;
    int rc;
  } cases[] = {{locked, "user", 0}, {locked, "owner", 0}, {locked, "wrong", 1}, {locked, "", 1}, {open, "", 0}};
  for (const Case& c : cases) {
    const std::string args = "pages " + c.file + (c.password.empty() ? "" : " --password " + c.password);
    EXPECT_EQ(RunKestrel(args), c.rc) << args;
    if (c.rc == 0) {
      EXPECT_EQ(Output(std::string(VELOMIRA_BINARY_DIR) + "/bin/kestrel " + args), pages) << args;
    }
  }
  std::remove(locked.c_str());
  std::remove(open.c_str());
  std::remove(dir);
}

TEST(KestrelCli, RenderThroughTheOtherBackEnds) {
  const std::string sample = std::string(VELOMIRA_SOURCE_DIR) + "/resources/sample.pdf";
  char dir[] = "/tmp/kestrel-backends-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string out = std::string(dir) + "/page";
  const std::string render = "render " + sample + " --page 1 --dpi 36 --out " + out;
  EXPECT_EQ(RunKestrel(render + " --format html"), 0);
  EXPECT_EQ(Output("head -c 15 " + out), "<!DOCTYPE html>");
  const std::string cairo = Output("ldconfig -p | awk '/libcairo\\.so\\.2 \\(/ {print $NF; exit}'");
  if (!cairo.empty()) {
    EXPECT_EQ(RunKestrel(render + " --backend cairo --library " + cairo.substr(0, cairo.find('\n'))), 0);
  }
  EXPECT_EQ(RunKestrel(render + " --backend ovpr --library " + VELOMIRA_BINARY_DIR +
                       "/testlib/libfake_ovpr_whole.so"),
            0);
  // Libraries by bare or relative names are refused; so are unknown back ends
  // and a back end without its library.
  EXPECT_EQ(RunKestrel(render + " --backend cairo --library libcairo.so.2"), 1);
  EXPECT_EQ(RunKestrel(render + " --backend ovpr --library ./libfake_ovpr_whole.so"), 1);
  EXPECT_EQ(RunKestrel(render + " --backend cairo"), 64);
  EXPECT_EQ(RunKestrel(render + " --backend skia --library /x.so"), 64);
  std::remove(out.c_str());
  std::remove(dir);
}

TEST(KestrelCli, GlyphRunsDrawTheTextOfStandardFonts) {
  // Text in three standard fonts without programs, drawn through the drawing
  // library's glyph runs: the page is the one pdftoppm draws.
  const std::string content =
      "BT /F1 24 Tf 10 100 Td (Glyph runs) Tj /F2 18 Tf 0 -35 Td 0 0 1 rg (Times Roman) Tj "
      "/F3 14 Tf 0 -30 Td 0.5 g (Courier, grey) Tj ET";
  const std::string pdf = AssembleTestPDF(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 220 140] /Contents 4 0 R /Resources << /Font << "
       "/F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
       "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> "
       "/F3 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> >> >>",
       TestStreamObject("", content)});
  char dir[] = "/tmp/kestrel-runs-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/text.pdf", out = std::string(dir) + "/page.bmp";
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(pdf.data(), 1, pdf.size(), f), pdf.size());
    std::fclose(f);
  }
  ASSERT_EQ(RunKestrel("render " + file + " --page 1 --dpi 150 --out " + out + " --glyph-runs"), 0);
  TBitmap bitmap;
  ASSERT_TRUE(bitmap.LoadFromString(ReadWholeFile(out)));
  TRGBImage theirs;
  if (RenderWithPdftoppm(file, 150, theirs)) {
    EXPECT_GE(ImageAgreement(RGBImageFromBitmap(bitmap), theirs), kMatchShare);
  }
  std::remove(out.c_str());
  std::remove(file.c_str());
  std::remove(dir);
}

// The rows of an image listing, "type width height color comp bpc" each,
// from kestrel images or pdfimages -list (both print a heading and, for
// pdfimages, a rule first).
std::vector<std::string> ImageRows(const std::string& listing, bool peer) {
  std::vector<std::string> rows;
  std::istringstream lines(listing);
  std::string line;
  int skip = peer ? 2 : 1;
  while (std::getline(lines, line)) {
    if (skip > 0) {
      --skip;
      continue;
    }
    std::istringstream f(line);
    std::string page, num, type, width, height, color, comp, bpc;
    if (peer ? !(f >> page >> num >> type >> width >> height >> color >> comp >> bpc)
             : !(f >> num >> type >> width >> height >> color >> comp >> bpc))
      continue;
    if (type == "smask") continue;
    // A stencil has no colour space of its own.
    if (type == "stencil") color = "-";
    rows.push_back(type + " " + width + " " + height + " " + color + " " + comp + " " + bpc);
  }
  return rows;
}

TEST(KestrelCli, ImagesListsThePicturesOfAPageAsPdfimagesDoes) {
  // An RGB picture drawn twice, a 1-bit grey one, a JPEG, a stencil and a
  // picture inside a form, one row per painting, in the order painted.
  TBitmap picture(24, 16, TPixelFormat::pf24bit);
  picture.Fill(0x3366CC);
  std::string jpeg, error;
  ASSERT_TRUE(EncodeJpeg(picture, TJpegEncodeOptions{}, jpeg, error)) << error;
  const std::string pdf = AssembleTestPDF(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /XObject << "
       "/Rgb 5 0 R /Bw 6 0 R /Jpeg 7 0 R /Mask 8 0 R /Form 9 0 R >> >> >>",
       TestStreamObject("", "q 40 0 0 30 10 10 cm /Rgb Do Q q 16 0 0 8 60 10 cm /Bw Do Q q 24 0 0 16 90 10 cm /Jpeg Do Q "
                            "q 20 0 0 10 130 10 cm /Mask Do Q q 40 0 0 30 10 100 cm /Rgb Do Q /Form Do"),
       TestStreamObject("/Type /XObject /Subtype /Image /Width 40 /Height 30 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                        std::string(40 * 30 * 3, '\x80')),
       TestStreamObject("/Type /XObject /Subtype /Image /Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1",
                        std::string(2 * 8, '\x5A')),
       TestStreamObject("/Type /XObject /Subtype /Image /Width 24 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                        "/Filter /DCTDecode",
                        jpeg),
       TestStreamObject("/Type /XObject /Subtype /Image /Width 20 /Height 10 /ImageMask true", std::string(3 * 10, '\x0F')),
       TestStreamObject("/Type /XObject /Subtype /Form /BBox [0 0 300 200] /Resources << /XObject << /Cmyk 10 0 R >> >>",
                        "q 12 0 0 6 200 150 cm /Cmyk Do Q"),
       TestStreamObject("/Type /XObject /Subtype /Image /Width 12 /Height 6 /ColorSpace /DeviceCMYK /BitsPerComponent 8",
                        std::string(12 * 6 * 4, '\x40'))});
  char dir[] = "/tmp/kestrel-images-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/pictures.pdf";
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(pdf.data(), 1, pdf.size(), f), pdf.size());
    std::fclose(f);
  }
  const std::string kestrel = std::string(VELOMIRA_BINARY_DIR) + "/bin/kestrel images " + file;
  const std::vector<std::string> ours = ImageRows(Output(kestrel + " --page 1"), false);
  EXPECT_EQ(ours, (std::vector<std::string>{"image 40 30 rgb 3 8", "image 16 8 gray 1 1", "image 24 16 rgb 3 8",
                                            "stencil 20 10 - 1 1", "image 40 30 rgb 3 8", "image 12 6 cmyk 4 8"}));
  const std::string peer = Output("pdfimages -list '" + file + "' 2>/dev/null");
  if (!peer.empty()) {
    EXPECT_EQ(ours, ImageRows(peer, true));
  }
  EXPECT_EQ(RunKestrel("images " + file + " --page 2"), 1);
  EXPECT_EQ(RunKestrel("images " + file), 64);
  std::remove(file.c_str());
  std::remove(dir);
}

TEST(KestrelCli, ExportWritesAFilePerPage) {
  // Pages 2 and 3 of three, each equal to what render writes.
  char dir[] = "/tmp/kestrel-export-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d = dir;
  const std::string sample = d + "/three.pdf";
  {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"};
    for (int page = 1; page <= 3; ++page) {
      objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(100 * page) +
                        " 100] /Contents 6 0 R >>");
    }
    objects.push_back("<< /Length 26 >>\nstream\n0 0 1 rg 10 10 50 50 re f\nendstream");
    const std::string bytes = AssembleTestPDF(objects);
    std::FILE* f = std::fopen(sample.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }
  EXPECT_EQ(RunKestrel("export " + sample + " --first 2 --last 3 --dpi 50 --format png --out " + d + "/p.png"), 0);
  for (int page : {2, 3}) {
    const std::string one = d + "/r" + std::to_string(page) + ".png";
    EXPECT_EQ(RunKestrel("render " + sample + " --page " + std::to_string(page) + " --dpi 50 --format png --out " + one), 0);
    EXPECT_EQ(std::system(("cmp -s " + one + " " + d + "/p" + std::to_string(page) + ".png").c_str()), 0) << page;
    std::remove(one.c_str());
    std::remove((d + "/p" + std::to_string(page) + ".png").c_str());
  }
  EXPECT_EQ(std::system(("test ! -e " + d + "/p1.png").c_str()), 0);
  // "%p" places the number; refused arguments and formats leave no file.
  EXPECT_EQ(RunKestrel("export " + sample + " --first 1 --last 1 --dpi 50 --out " + d + "/%p-page.bmp"), 0);
  EXPECT_EQ(std::remove((d + "/1-page.bmp").c_str()), 0);
  EXPECT_EQ(RunKestrel("export " + sample + " --first 1 --last 9 --dpi 50 --out " + d + "/x.png"), 1);
  EXPECT_EQ(RunKestrel("export " + sample + " --first 2 --last 1 --dpi 50 --out " + d + "/x.png"), 64);
  EXPECT_EQ(RunKestrel("export " + sample + " --first 1 --last 1 --dpi 50 --format xps --out " + d + "/x.xps"), 64);
  for (const char* format : {"wmf", "emf", "emfplus", "eps"}) {
    // EMF+ is written in an EMF file.
    const std::string name = d + "/v1." + (std::string(format) == "emfplus" ? "emf" : format);
    EXPECT_EQ(RunKestrel("export " + sample + " --first 1 --last 1 --dpi 50 --format " + format + " --out " + d +
                         "/v." + format),
              0)
        << format;
    EXPECT_EQ(std::remove(name.c_str()), 0) << format;
  }
  EXPECT_EQ(RunKestrel("export " + sample + " --first 1 --last 1 --dpi 50 --out " + d + "/missing/x.png"), 1);
  std::remove(sample.c_str());
  EXPECT_EQ(std::remove(dir), 0);  // nothing else was left
}

TEST(KestrelCli, RenderWritesTIFFLikeTheBMP) {
  const std::string sample = std::string(VELOMIRA_SOURCE_DIR) + "/resources/sample.pdf";
  char dir[] = "/tmp/kestrel-tiff-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d = dir, bmp = d + "/p.bmp", tiff = d + "/p.tiff", bw = d + "/bw.tiff";
  const std::string page = "render " + sample + " --page 1 --dpi 150 --out ";
  ASSERT_EQ(RunKestrel(page + bmp), 0);
  ASSERT_EQ(RunKestrel(page + tiff + " --format tiff"), 0);
  ASSERT_EQ(RunKestrel(page + bw + " --format tiffbw"), 0);
  const std::string colour = Output("tiffinfo " + tiff + " 2>&1");
  for (const char* line : {"Resolution: 150, 150 pixels/inch", "Bits/Sample: 8", "Compression Scheme: LZW",
                           "Photometric Interpretation: RGB color", "Samples/Pixel: 3"})
    EXPECT_NE(colour.find(line), std::string::npos) << line << "\n" << colour;
  const std::string mono = Output("tiffinfo " + bw + " 2>&1");
  for (const char* line : {"Resolution: 150, 150 pixels/inch", "Bits/Sample: 1",
                           "Compression Scheme: CCITT Group 4", "Photometric Interpretation: min-is-white"})
    EXPECT_NE(mono.find(line), std::string::npos) << line << "\n" << mono;
  // The pixels: the TIFF is the BMP; the black-and-white one the BMP thresholded.
  const std::string bmpRGB = Output("convert " + bmp + " rgb:-");
  ASSERT_FALSE(bmpRGB.empty());
  EXPECT_TRUE(Output("convert " + tiff + " rgb:-") == bmpRGB);
  std::string thresholded;
  for (size_t i = 0; i + 2 < bmpRGB.size(); i += 3) {
    const int grey = (uint8_t(bmpRGB[i]) * 77 + uint8_t(bmpRGB[i + 1]) * 150 + uint8_t(bmpRGB[i + 2]) * 29) >> 8;
    thresholded += char(grey < 128 ? 0 : 255);
  }
  EXPECT_TRUE(Output("convert " + bw + " -depth 8 gray:-") == thresholded);
  for (const std::string& f : {bmp, tiff, bw}) std::remove(f.c_str());
  std::remove(dir);
}

// What the driver writes to standard output.
std::string KestrelOutput(const std::string& args) {
  std::string cmd = std::string(VELOMIRA_BINARY_DIR) + "/bin/kestrel " + args + " 2>/dev/null";
  std::string out;
  if (std::FILE* p = popen(cmd.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

TEST(KestrelCli, TextPrintsThePage) {
  const std::string sample = std::string(VELOMIRA_SOURCE_DIR) + "/resources/sample.pdf";
  const std::string page = KestrelOutput("text " + sample + " --page 1");
  EXPECT_EQ(page.substr(0, 9), "Velomira\n");
  EXPECT_EQ(KestrelOutput("text " + sample + " --page 1 --options 8"), page);
  // A range ends each page with a form feed.
  EXPECT_EQ(KestrelOutput("text " + sample + " --pages 1-1"), page + "\f");
  // The top 10 points of the page hold no text; an area past the page takes it all.
  EXPECT_EQ(KestrelOutput("text " + sample + " --page 1 --area 0,782,612,842"), "");
  EXPECT_EQ(KestrelOutput("text " + sample + " --page 1 --area 0,0,2000,2000"), page);
  EXPECT_EQ(RunKestrel("text " + sample + " --page 1 --type 9"), 64);
  EXPECT_EQ(RunKestrel("text " + sample + " --page 1 --area 1,2,3"), 64);
  EXPECT_EQ(RunKestrel("text " + sample + " --page 2"), 1);
}

}  // namespace

namespace {

// The value of the first "Key:" line, without the blanks after the colon.
std::string InfoLine(const std::string& text, const std::string& key) {
  const std::string lines = "\n" + text;
  const size_t at = lines.find("\n" + key + ":");
  if (at == std::string::npos) return "(none)";
  const size_t end = lines.find('\n', at + 1);
  const size_t start = std::min(lines.find_first_not_of(' ', at + key.size() + 2), end);
  return lines.substr(start, end - start);
}

}  // namespace

TEST(KestrelCli, InfoAgreesWithPdfinfo) {
  if (std::system("command -v pdfinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdfinfo not installed";
  // PDFDocEncoding (its own 0x80-0xA0 characters and Latin-1), escapes and
  // octal bytes, and UTF-16BE with a pair of surrogates.
  const std::string info =
      "<< /Title (Caf\351 \223 \200 \240 \\(1\\)) /Author <FEFF00C4006E006E00206E2F0020D83DDE00>"
      " /Subject (tab\\there) /Keywords <FEFF0061002C0020006200E9> /Creator (  lead) /Producer (\\101\\102C)"
      " /CreationDate (D:20240115103000+01'00') /ModDate (D:20231231235959Z) >>";
  std::string pdf = AssembleTestPDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>", info});
  pdf.replace(pdf.find("/Root 1 0 R"), 11, "/Root 1 0 R /Info 4 0 R");
  char dir[] = "/tmp/kestrel-info-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/info.pdf";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(pdf.data(), 1, pdf.size(), f);
  std::fclose(f);
  const std::string ours = Output(std::string(VELOMIRA_BINARY_DIR) + "/bin/kestrel info " + path);
  const std::string peer = Output("pdfinfo -rawdates " + path);
  for (const std::string key : {"Title", "Author", "Subject", "Keywords", "Creator", "Producer", "CreationDate", "ModDate"}) {
    std::string expected = InfoLine(peer, key);
    // Dates shorter than the full form are completed from "D:YYYY0101000000-00'00'"
    // position by position, whatever their last character.
    if (key.find("Date") != std::string::npos && expected.size() >= 6 && expected.size() < 23)
      expected += std::string("D:YYYY0101000000-00'00'").substr(expected.size());
    EXPECT_EQ(InfoLine(ours, key), expected) << key << "\n" << ours << "\n" << peer;
  }
  EXPECT_EQ(InfoLine(ours, "Title"), "Caf\xC3\xA9 \xEF\xAC\x81 \xE2\x80\xA2 \xE2\x82\xAC (1)");
  std::remove(path.c_str());
  std::remove(dir);
}

namespace {

std::string FileBytes(const std::string& path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

}  // namespace

// Where the standard fonts were found is kept in the user's cache folder (all
// of their styles once fontconfig is set up for one): a second run draws the same page from the kept answers without writing them
// again, and a damaged file of answers is ignored and written anew.
TEST(KestrelCli, KeptFontAnswersDrawTheSamePage) {
  char dir[] = "/tmp/kestrel-fonts-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d = dir;
  const std::string text = "BT /F1 24 Tf 72 700 Td (Kept font answers) Tj /F2 18 Tf 0 -40 Td (Times Bold) Tj ET";
  const std::string pdf = AssembleTestPDF(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
       " /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
       TestStreamObject("", text), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >>"});
  {
    std::FILE* f = std::fopen((d + "/fonts.pdf").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(pdf.data(), 1, pdf.size(), f), pdf.size());
    std::fclose(f);
  }
  const std::string answers = d + "/cache/velomira/font-answers-3";
  auto render = [&](const std::string& out) {
    return RunKestrel("render " + d + "/fonts.pdf --page 1 --dpi 50 --out " + d + "/" + out);
  };
  ASSERT_EQ(setenv("XDG_CACHE_HOME", (d + "/cache").c_str(), 1), 0);
  EXPECT_EQ(render("first.bmp"), 0);
  const std::string kept = FileBytes(answers);
  EXPECT_NE(kept.find("\nfont\t"), std::string::npos) << kept;
  // The styles of the standard families that the page did not ask for are
  // kept as well: a later page with Courier sets fontconfig up no more.
  EXPECT_NE(kept.find("\nfont\tCourier New\t1\t1\t1\t"), std::string::npos) << kept;
  struct stat before {};
  ASSERT_EQ(stat(answers.c_str(), &before), 0);
  EXPECT_EQ(render("second.bmp"), 0);
  struct stat after {};
  ASSERT_EQ(stat(answers.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the kept answers were written again";
  EXPECT_EQ(FileBytes(d + "/second.bmp"), FileBytes(d + "/first.bmp"));
  {
    std::FILE* f = std::fopen(answers.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(kept.substr(0, kept.size() / 2).c_str(), f);
    std::fclose(f);
  }
  EXPECT_EQ(render("third.bmp"), 0);
  EXPECT_EQ(FileBytes(d + "/third.bmp"), FileBytes(d + "/first.bmp"));
  EXPECT_EQ(FileBytes(answers), kept);
  unsetenv("XDG_CACHE_HOME");
  std::system(("rm -rf " + d).c_str());
}

TEST(KestrelCli, FindPassesAccentsOverUnlessAskedToMatchThem) {
  const TestTempFile file(AssembleTestPDF(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 4 0 R /Resources << /Font << "
       "/F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >> >>",
       TestStreamObject("", "BT /F1 12 Tf 10 50 Td (R\\311sum\\351 and resume) Tj ET")}));
  ASSERT_FALSE(file.path.empty());
  const std::string find = std::string(VELOMIRA_BINARY_DIR) + "/bin/kestrel find " + file.path + " ";
  auto matches = [&](const std::string& args) {
    const std::string out = Output(find + args);
    return std::count(out.begin(), out.end(), '\n');
  };
  EXPECT_EQ(matches("resume"), 2);
  EXPECT_EQ(matches("resume --match-accents"), 1);
  EXPECT_EQ(matches("R\xC3\xA9SUM\xC3\xA9 --match-accents"), 1);
  EXPECT_EQ(matches("r\xC3\xA9sum\xC3\xA9"), 1);
}

TEST(KestrelCli, TextEndsLinesWithLFOrWithCRLFWhenAsked) {
  const std::string sample = std::string(VELOMIRA_SOURCE_DIR) + "/resources/sample.pdf";
  char dir[] = "/tmp/kestrel-lines-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string out = std::string(dir) + "/area.txt";
  // Each way the driver writes text: standard output or the file it names.
  const struct {
    const char* Name;
    std::string Args;
    bool ToFile;
  } outputs[] = {
      {"text", "text " + sample + " --page 1", false},
      {"text from the file", "text " + sample + " --page 1 --from-file", false},
      {"text of an area, recognised where it has none", "text " + sample + " --page 1 --recognise --area 0,0,612,300",
       false},
      {"crop as txt", "crop " + sample + " --page 1 --area 0,0,612,300 --format txt --out " + out, true},
  };
  for (const auto& o : outputs) {
    for (const bool crlf : {false, true}) {
      std::remove(out.c_str());
      const std::string args = o.Args + (crlf ? " --crlf" : "");
      std::string text = o.ToFile ? (RunKestrel(args) == 0 ? FileBytes(out) : "") : KestrelOutput(args + " 2>/dev/null");
      const std::string what = std::string(o.Name) + (crlf ? ", --crlf" : "");
      EXPECT_NE(text.find(crlf ? "Velomira\r\n" : "Velomira\n"), std::string::npos) << what << ": " << text;
      const size_t lines = size_t(std::count(text.begin(), text.end(), '\n'));
      EXPECT_GE(lines, 1u) << what;
      EXPECT_EQ(size_t(std::count(text.begin(), text.end(), '\r')), crlf ? lines : 0) << what;
    }
  }
  std::system(("rm -rf " + std::string(dir)).c_str());
}

// The crop's text in each form, and text of the page in the table form; an
// unknown form is refused with one line and nothing is written.
TEST(KestrelCli, CropTextInEachForm) {
  const std::string fixtures = std::string(VELOMIRA_FIXTURES) + "/text_forms/";
  char dir[] = "/tmp/kestrel-forms-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string out = std::string(dir) + "/area.txt";
  const std::string table =
      "City\tCountry\tPopulation\tArea km2\nNew York\tUnited States\t8336817\t783.8\n"
      "S\xC3\xA3o Paulo\tBrazil\t12325232\t1521\nZ\xC3\xBCrich\tSwitzerland\t\t87.88\n"
      "Cape Town\tSouth Africa\t4005016\t2446";
  const struct {
    std::string Args, Text;
  } cases[] = {
      {"table_ruled.pdf --page 1 --area 40,70,300,90 --text table", table},
      {"table_plain.pdf --page 1 --area 40,70,300,90 --text table", table},
      {"two_columns.pdf --page 1 --area 230,170,223,85 --text joined",
       "The chair then thanked the Anglo-Dutch delegation and closed the meeting at nine."},
      {"two_columns.pdf --page 1 --area 230,170,223,85 --text layout",
       "The chair then thanked the Anglo-\nDutch   delegation   and   closed   the\nmeeting at nine."},
      {"two_columns.pdf --page 1 --area 230,170,223,85",
       "The chair then thanked the Anglo-\nDutch   delegation   and   closed   the\nmeeting at nine."},
  };
  for (const auto& c : cases) {
    std::remove(out.c_str());
    EXPECT_EQ(RunKestrel("crop " + fixtures + c.Args + " --format txt --out " + out), 0) << c.Args;
    EXPECT_EQ(FileBytes(out), c.Text) << c.Args;
  }
  EXPECT_EQ(KestrelOutput("text " + fixtures + "table_ruled.pdf --page 1 --text table").find(table + "\n"), 10u);
  std::remove(out.c_str());
  const std::string said = Output(std::string(VELOMIRA_BINARY_DIR) + "/bin/kestrel crop " + fixtures +
                                  "table_ruled.pdf --page 1 --area 40,70,300,90 --format txt --text cells --out " +
                                  out + " 2>&1; echo \"rc=$?\"");
  EXPECT_EQ(said.substr(0, said.find("\nusage: kestrel crop FILE --page N ")),
            "kestrel crop: --text is layout, joined or table, not \"cells\"");
  EXPECT_EQ(said.substr(said.size() - 7), "\nrc=64\n");
  EXPECT_EQ(FileBytes(out), "");
  EXPECT_EQ(RunKestrel("text " + fixtures + "table_ruled.pdf --page 1 --text Table"), 64);
  std::system(("rm -rf " + std::string(dir)).c_str());
}

// --recognise: a PDF crop of a scan carries the words read in it, which
// pdftotext finds; a language asked for that is not installed is named and
// the rest read; only PDF and text crops take it.
TEST(KestrelCli, CropRecognisesTheWordsOfScannedAreas) {
  if (Output("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
  char dir[] = "/tmp/kestrel-searchable-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d = dir;
  // The scan: a page of words drawn by the driver, as a picture on a page.
  const std::string words = HelveticaPageTestPDF("300 100", "BT /F 24 Tf 20 40 Td (SCANNED WORDS) Tj ET");
  auto write = [](const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return f && std::fclose(f) == 0 && written;
  };
  ASSERT_TRUE(write(d + "/words.pdf", words));
  ASSERT_EQ(RunKestrel("render " + d + "/words.pdf --page 1 --dpi 200 --out " + d + "/words.bmp"), 0);
  TBitmap picture;
  ASSERT_TRUE(picture.LoadFromString(ReadWholeFile(d + "/words.bmp")));
  ASSERT_TRUE(picture.SetPixelFormat(TPixelFormat::pf32bit));
  const std::string scan = PicturePageTestPDF(picture, "300 100", "300 0 0 100 0 0");
  ASSERT_TRUE(write(d + "/scan.pdf", scan));
  const std::string kestrel = std::string(VELOMIRA_BINARY_DIR) + "/bin/kestrel crop " + d + "/scan.pdf --page 1 ";
  const std::string said = Output(kestrel + "--area 0,0,300,100 --format pdf --recognise --languages eng+xyz --out " +
                                  d + "/scan-crop.pdf 2>&1");
  if (said.find("no text recognition") != std::string::npos) GTEST_SKIP() << said;
  EXPECT_NE(said.find("kestrel crop: not installed: xyz"), std::string::npos) << said;
  EXPECT_NE(Output("pdftotext " + d + "/scan-crop.pdf -").find("SCANNED WORDS"), std::string::npos);
  // Without --recognise the crop is the picture alone.
  EXPECT_EQ(RunKestrel("crop " + d + "/scan.pdf --page 1 --area 0,0,300,100 --format pdf --out " + d + "/plain.pdf"),
            0);
  EXPECT_EQ(Output("pdftotext " + d + "/plain.pdf -").find("SCANNED"), std::string::npos);
  for (const char* format : {"svg", "png"})
    EXPECT_EQ(RunKestrel("crop " + d + "/scan.pdf --page 1 --area 0,0,300,100 --recognise --format " +
                         std::string(format) + " --out " + d + "/x"),
              64)
        << format;
  std::system(("rm -rf " + d).c_str());
}

// A crop area in each format, its text as the viewer copies it, and what the
// driver says of an area without text.
TEST(KestrelCli, CropWritesTheAreaInEachFormat) {
  const std::string sample = std::string(VELOMIRA_SOURCE_DIR) + "/resources/sample.pdf";
  char dir[] = "/tmp/kestrel-crop-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d = dir;
  struct TCase {
    const char* Format;
    std::string Start;
  } cases[] = {{"svg", "<?xml"}, {"pdf", "%PDF-"}, {"png", "\x89PNG"}, {"txt", "Velomira"}};
  for (const TCase& c : cases) {
    const std::string out = d + "/area." + c.Format;
    EXPECT_EQ(RunKestrel("crop " + sample + " --page 1 --area 0,0,612,120 --format " + c.Format + " --out " + out),
              0)
        << c.Format;
    EXPECT_EQ(FileBytes(out).substr(0, c.Start.size()), c.Start) << c.Format;
  }
  // A corner of white page: no text of its own and none in its picture.
  const std::string said = Output(std::string(VELOMIRA_BINARY_DIR) + "/bin/kestrel crop " + sample +
                                  " --page 1 --area 0,780,10,10 --format txt --out " + d + "/empty.txt 2>&1");
  EXPECT_NE(said.find("no text in the area"), std::string::npos) << said;
  EXPECT_EQ(FileBytes(d + "/empty.txt"), "");
  for (const char* refused : {"--area 0,0,0,10 --format pdf", "--area 0,0,10,10 --format gif",
                              "--area 0,0,10,10 --format pdf --rotate 45"})
    EXPECT_EQ(RunKestrel("crop " + sample + " --page 1 --out " + d + "/x " + refused), 64) << refused;
  EXPECT_EQ(RunKestrel("crop " + sample + " --page 2 --area 0,0,10,10 --format pdf --out " + d + "/x"), 1);
  // Outside the page nothing is written and no file is left.
  EXPECT_EQ(RunKestrel("crop " + sample + " --page 1 --area 900,0,10,10 --format svg --out " + d + "/x.svg"), 1);
  EXPECT_EQ(FileBytes(d + "/x.svg"), "");
  std::system(("rm -rf " + d).c_str());
}

namespace {

// What the driver writes to standard error, and its exit code.
std::string KestrelErrors(const std::string& args, int& code) {
  const std::string said =
      Output(std::string(VELOMIRA_BINARY_DIR) + "/bin/kestrel " + args + " 2>&1 >/dev/null; echo \"exit $?\"");
  const size_t at = said.rfind("exit ");
  code = at == std::string::npos ? -1 : std::atoi(said.c_str() + at + 5);
  return said.substr(0, at);
}

}  // namespace

// A page that cannot be read is a failure (the API's error, exit 2: 1 is
// "nothing found"), not a mistake in the command line; words that hold
// nothing to find are one.
TEST(KestrelCli, FindSaysWhenAPageCannotBeRead) {
  // The page tree counts a page and holds none.
  TestTempFile pageless(AssembleTestPDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 >>"}));
  int code = 0;
  std::string said = KestrelErrors("find " + pageless.path + " hello", code);
  EXPECT_EQ(code, 2) << said;
  EXPECT_NE(said.find("cannot read page 1"), std::string::npos) << said;
  EXPECT_NE(said.find("error 401"), std::string::npos) << said;
  const std::string sample = std::string(VELOMIRA_SOURCE_DIR) + "/resources/sample.pdf";
  said = KestrelErrors("find " + sample + " ' '", code);
  EXPECT_EQ(code, 64) << said;
  EXPECT_NE(said.find("nothing to find"), std::string::npos) << said;
  EXPECT_EQ(RunKestrel("find " + sample + " Velomira"), 0);
}

// Text read straight from the file takes its area on the page as drawn, as
// the loaded page's text does: the crop box's corner, the page's turn and its
// /UserUnit count. Each area holds NEAR and not FAR, which a measure on the
// media box would miss.
TEST(KestrelCli, TextFromTheFileMeasuresItsAreaOnThePageAsDrawn) {
  struct TCase {
    const char* PageEntries;
    const char* Area;  // x0,y0,x1,y1 in points from the drawn page's bottom-left corner
  } cases[] = {
      {"", "0,140,200,200"},
      {"/CropBox [0 100 400 200]", "0,40,200,100"},
      {"/Rotate 90", "140,300,200,400"},
      {"/UserUnit 2", "0,280,400,400"},
  };
  for (const TCase& c : cases) {
    TestTempFile file(AssembleTestPDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] ") + c.PageEntries +
            " /Resources << /Font << /F 5 0 R >> >> /Contents 4 0 R >>",
        TestStreamObject("", "BT /F 12 Tf 20 160 Td (NEAR) Tj 280 -130 Td (FAR) Tj ET"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    }));
    const std::string loaded = KestrelOutput("text " + file.path + " --page 1 --area " + c.Area);
    const std::string direct = KestrelOutput("text " + file.path + " --page 1 --from-file --area " + c.Area);
    EXPECT_NE(direct.find("NEAR"), std::string::npos) << c.PageEntries << ": " << direct;
    EXPECT_EQ(direct.find("FAR"), std::string::npos) << c.PageEntries << ": " << direct;
    EXPECT_EQ(direct, loaded) << c.PageEntries;
  }
}

// One area over a run of pages: each page's file holds the bytes that the
// crop of that page alone writes, named with its number. Page 4 is smaller
// than the area's place: it is named, gets no file, and the run fails after
// writing the others.
TEST(KestrelCli, CropOverPagesWritesEachPageAsItsOwnCropWould) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>"};
  for (int page = 1; page <= 4; ++page)
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::string(page == 4 ? "40 40" : "300 300") +
                      "] /Resources << /Font << /F 11 0 R >> >> /Contents " + std::to_string(6 + page) + " 0 R >>");
  for (int page = 1; page <= 4; ++page)
    objects.push_back(TestStreamObject("", "0 0 1 rg 60 " + std::to_string(100 + page * 20) +
                                               " 80 40 re f BT /F 14 Tf 70 200 Td (Page " + std::to_string(page) +
                                               ") Tj ET"));
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  TestTempFile file(AssembleTestPDF(objects));
  char dir[] = "/tmp/kestrel-crop-pages-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d = dir, crop = "crop " + file.path + " --area 50,50,200,200 ";
  for (const char* format : {"svg", "pdf", "png", "txt"}) {
    const std::string fmt = std::string("--format ") + format;
    ASSERT_EQ(RunKestrel(crop + fmt + " --pages 1-3 --out " + d + "/crop-%p." + format), 0) << format;
    for (int page = 1; page <= 3; ++page) {
      const std::string alone = d + "/alone." + format;
      ASSERT_EQ(RunKestrel(crop + fmt + " --page " + std::to_string(page) + " --out " + alone), 0) << format;
      const std::string ranged = FileBytes(d + "/crop-" + std::to_string(page) + "." + format);
      EXPECT_FALSE(ranged.empty()) << format << " page " << page;
      EXPECT_EQ(ranged, FileBytes(alone)) << format << " page " << page;
    }
  }
  // A page the area misses: the others are written, the run fails.
  int code = 0;
  std::string said = KestrelErrors(crop + "--format png --pages 2-4 --out " + d + "/miss-%p.png", code);
  EXPECT_EQ(code, 1) << said;
  EXPECT_NE(said.find("outside page 4"), std::string::npos) << said;
  EXPECT_NE(said.find("2 of pages 2-4 written; no file for page 4"), std::string::npos) << said;
  EXPECT_FALSE(FileBytes(d + "/miss-3.png").empty());
  EXPECT_EQ(access((d + "/miss-4.png").c_str(), F_OK), -1);
  // "%%" is a percent sign; a range of one page needs no %p.
  EXPECT_EQ(RunKestrel(crop + "--format txt --pages 2-3 --out " + d + "/100%%-%p.txt"), 0);
  EXPECT_EQ(FileBytes(d + "/100%-3.txt"), FileBytes(d + "/crop-3.txt"));
  EXPECT_EQ(RunKestrel(crop + "--format txt --pages 2-2 --out " + d + "/only.txt"), 0);
  EXPECT_EQ(FileBytes(d + "/only.txt"), FileBytes(d + "/crop-2.txt"));
  std::system(("rm -rf " + d).c_str());
}

// Ranges and names that cannot be taken are refused before any file is
// written, each with one line that says why.
TEST(KestrelCli, CropOverPagesRefusesBadRangesBeforeWriting) {
  const std::string sample = std::string(VELOMIRA_SOURCE_DIR) + "/resources/sample.pdf";
  char dir[] = "/tmp/kestrel-crop-ranges-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d = dir;
  const struct {
    std::string Args;
    int Code;
    const char* Says;
  } cases[] = {
      {"--pages 0-1 --out " + d + "/c%p.png", 64, "--pages takes A-B"},
      {"--pages 2-1 --out " + d + "/c%p.png", 64, "--pages takes A-B"},
      {"--pages 1- --out " + d + "/c%p.png", 64, "--pages takes A-B"},
      {"--pages x-2 --out " + d + "/c%p.png", 64, "--pages takes A-B"},
      {"--pages 1-1 --page 1 --out " + d + "/c%p.png", 64, "no --page beside it"},
      {"--pages 1-2 --out " + d + "/c.png", 64, "needs %p"},
      {"--pages 1-2 --out " + d + "/c%%p.png", 64, "needs %p"},
      {"--pages 1-2 --out " + d + "/c%d%p.png", 64, "a % in NAME"},
      {"--pages 1-2 --out " + d + "/c%p%.png", 64, "a % in NAME"},
      {"--pages 1-3 --out " + d + "/c%p.png", 1, "has no page 3 (it has 1)"},
  };
  for (const auto& c : cases) {
    int code = 0;
    const std::string said =
        KestrelErrors("crop " + sample + " --area 0,0,100,100 --format png " + c.Args, code);
    EXPECT_EQ(code, c.Code) << c.Args << ": " << said;
    EXPECT_NE(said.find(c.Says), std::string::npos) << c.Args << ": " << said;
    // A refused line is said in one line, then the usage's first line follows.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), c.Code == 64 ? 2 : 1) << c.Args << ": " << said;
  }
  EXPECT_EQ(CommandOutput("ls -A " + d), "");
  std::system(("rm -rf " + d).c_str());
}
