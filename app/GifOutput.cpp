// SPDX-License-Identifier: Apache-2.0
#include "app/GifOutput.h"

#include <QIODevice>
#include <cstring>

#include "images/GifWriter.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"

bool WriteGif(const QImage& image, QIODevice& device) {
  if (image.isNull()) return false;
  // BGR888 bytes go row by row into the 24-bit bitmap unchanged, three bytes per pixel.
  const QImage rgb = image.convertToFormat(QImage::Format_BGR888);
  TBitmap bitmap(rgb.width(), rgb.height(), TPixelFormat::pf24bit);
  // A bitmap that did not come out at the asked size makes the write fail before any copy.
  if (bitmap.Width() != rgb.width() || bitmap.Height() != rgb.height()) return false;
  for (int y = 0; y < rgb.height(); ++y) std::memcpy(bitmap.ScanLine(y), rgb.constScanLine(y), size_t(rgb.width()) * 3);
  TPDFGIFWriter gif;
  gif.SetBitmap(bitmap);
  TMemoryStream stream;
  if (!gif.SaveToStream(stream)) return false;
  const std::string& bytes = stream.Bytes();
  // True only when the device takes all of the GIF's bytes in one write.
  return device.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}
