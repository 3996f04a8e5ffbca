// SPDX-License-Identifier: Apache-2.0
#include "app/TiffWriter.h"

#include <tiffio.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <filesystem>
#include <vector>

namespace {
constexpr int kStripBytes = 262144;  // raw bytes of one strip at most
}

int TiffRowsPerStrip(int width, int height) {
  if (width <= 0) return 1;
  // Rows that fit the cap at three bytes a pixel: a 1000-pixel row takes 3000 bytes, so 262144 /
  // 3000 gives 87 rows. A row wider than the cap gives 0 here, which the last step raises to 1.
  int h = kStripBytes / (width * 3 > 0 ? width * 3 : 1);
  // A short image becomes a single strip, so height 50 turns 87 into 50; a height of 0 or less
  // still ends up as 1.
  if (h > height) h = height;
  return h < 1 ? 1 : h;
}

bool SaveBitmapAsTiff(const QImage& bitmap, const QString& fileName, QString& error) {
  const QImage::Format f = bitmap.format();
  const bool bits24 = f == QImage::Format_RGB888 || f == QImage::Format_BGR888;
  const bool bits32 = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
  if (bitmap.isNull() || (!bits24 && !bits32)) {
    error = QCoreApplication::translate("TiffWriter", "Not implemented");
    return false;
  }
  // Every accepted format is turned into packed 3-byte RGB, the layout the strips are written in,
  // so the alpha of 32-bit input is dropped.
  const QImage rgb = bitmap.convertToFormat(QImage::Format_RGB888);
  const int width = rgb.width();
  const int height = rgb.height();
  const int h = TiffRowsPerStrip(width, height);
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  // One buffer of h rows, refilled for each strip; the last strip may be shorter, and only its
  // rows are passed to libtiff.
  std::vector<unsigned char> strip(static_cast<size_t>(h) * rowBytes);
  // libtiff's own messages are not shown; the result says what went wrong.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  // The same message serves every failure after the format check.
  const QString failed = QCoreApplication::translate("TiffWriter", "Error creating '%1'").arg(fileName);
  // Written under a name of its own beside the target, renamed when complete.
  const QString temporary = QFileInfo(fileName).path() + QStringLiteral("/.velomira-") +
                            QString::number(QRandomGenerator::global()->generate64(), 16) + QStringLiteral(".tif");
  TIFF* tiff = TIFFOpen(QFile::encodeName(temporary).constData(), "w");
  if (!tiff) {
    error = failed;
    return false;
  }
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(h));
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  bool ok = true;
  // n is the strip index and y its first row; the loop stops at the first strip that libtiff fails
  // to write.
  for (int n = 0, y = 0; ok && y < height; ++n, y += h) {
    const int rows = std::min(h, height - y);
    // Rows are copied one at a time, width * 3 bytes each, because QImage scanlines may be padded
    // beyond that.
    for (int r = 0; r < rows; ++r) std::copy_n(rgb.constScanLine(y + r), rowBytes, strip.data() + r * rowBytes);
    ok = TIFFWriteEncodedStrip(tiff, static_cast<uint32_t>(n), strip.data(),
                               static_cast<tmsize_t>(rows * rowBytes)) > 0;
  }
  // Closed before the rename, on failure as well, so the data is flushed and the handle released.
  TIFFClose(tiff);
  std::error_code renamed;
  if (ok) {
    // The error-code overload reports failure instead of throwing. Because the temporary sits in
    // the target's directory, the rename replaces an existing target and does not cross file
    // systems.
    std::filesystem::rename(QFile::encodeName(temporary).toStdString(), QFile::encodeName(fileName).toStdString(),
                            renamed);
  }
  // On any failure the partial temporary is deleted and the target is left as it was.
  if (!ok || renamed) {
    QFile::remove(temporary);
    error = failed;
    return false;
  }
  return true;
}
