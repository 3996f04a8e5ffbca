// SPDX-License-Identifier: Apache-2.0
#include "tests/common/TestPdfWriter.h"

#include <cstdint>
#include <cstdio>

#include "platform/Bitmap.h"

// Each object's offset is recorded before its "n 0 obj" header, so its cross-reference entry
// points at the header; the first offset is 9, the length of the header line.
std::string AssembleTestPDF(const std::vector<std::string>& objects) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // Entry 0 is the head of the free list with generation 65535, and the count includes it, so
  // three objects give "0 4".
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    // Each entry is exactly 20 bytes (a 10-digit offset, a space, a 5-digit generation, a space,
    // "n", a space and a newline), as the fixed-width table needs.
    std::snprintf(line, sizeof(line), "%010zu 00000 n \n", offset);
    pdf += line;
  }
  // startxref carries the offset of the "xref" keyword recorded above.
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// Runs the command through popen; if it cannot start, the result is empty, and the exit status is
// never checked.
std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

std::string LongPathsTestPDF(int points, int draws) {
  std::string path = "10 10 m ";
  // i * 7 % 380 groups as (i * 7) % 380, so both coordinates stay within 10..389, inside the
  // 400-point box; for example i = 60 gives (70, 50).
  for (int i = 0; i < points; ++i) path += std::to_string(10 + i % 380) + " " + std::to_string(10 + i * 7 % 380) + " l ";
  path += "f";
  std::string content;
  // Each draw shifts the form right by i % 5, that is 0 to 4 points.
  for (int i = 0; i < draws; ++i) content += "q 1 0 0 1 " + std::to_string(i % 5) + " 0 cm /Fm Do Q\n";
  return AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << /XObject << /Fm 5 0 R >> >> "
      "/Contents 4 0 R >>",
      TestStreamObject("", content),
      TestStreamObject("/Type /XObject /Subtype /Form /BBox [0 0 400 400]", path),
  });
}

std::string PicturePageTestPDF(const TBitmap& picture, const std::string& size, const std::string& matrix) {
  std::string samples;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      // Pixels are 4 bytes. Bytes 2, 1 and 0 become the R, G and B samples and byte 3 is dropped,
      // giving 3 uncompressed bytes per pixel, rows from ScanLine(0) down.
      const uint8_t* p = picture.ScanLine(y) + 4 * x;
      samples += {char(p[2]), char(p[1]), char(p[0])};
    }
  return AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + size + "] /Resources << /XObject << /Im 5 0 R >> >> "
      "/Contents 4 0 R >>",
      TestStreamObject("", "q " + matrix + " cm /Im Do Q"),
      TestStreamObject("/Type /XObject /Subtype /Image /Width " + std::to_string(picture.Width()) + " /Height " +
                           std::to_string(picture.Height()) + " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                       samples),
  });
}

// Object 5 is the font the page names /F; content becomes the page stream unchanged.
std::string HelveticaPageTestPDF(const std::string& size, const std::string& content) {
  return AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + size + "] /Resources << /Font << /F 5 0 R >> >> "
      "/Contents 4 0 R >>",
      TestStreamObject("", content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  });
}
