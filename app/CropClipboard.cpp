// SPDX-License-Identifier: Apache-2.0
#include "app/CropClipboard.h"

#include <QBuffer>
#include <QMimeData>

#include "app/VectorCropExport.h"

QMimeData* MakeCropMimeData(const QImage& picture, const QByteArray& svg, const QByteArray& pdf) {
  auto* data = new QMimeData;
  if (!picture.isNull()) {
    // The toolkit's image type serves programs that ask for other picture
    // formats; image/png is written out so that every reader gets the same
    // bytes.
    data->setImageData(picture);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (picture.save(&buffer, "PNG")) data->setData(QString::fromLatin1(kMimePng), png);
  }
  if (!svg.isEmpty()) data->setData(QString::fromLatin1(kMimeSvg), svg);
  if (!pdf.isEmpty()) data->setData(QString::fromLatin1(kMimePdf), pdf);
  return data;
}

QMimeData* MakeCropMimeData(TKestrel& api, const TKestrelCropArea& area, const QImage& picture, double pictureDpi) {
  const VectorCropExporter exporter(api, pictureDpi);
  return MakeCropMimeData(picture, exporter.CropBytes(kFormatIndexSVG, area),
                          exporter.CropBytes(kFormatIndexPDF, area));
}
