// SPDX-License-Identifier: Apache-2.0
#include "app/VectorCropExport.h"

#include <QCoreApplication>
#include <QSaveFile>

#include "core/Document.h"
#include "platform/Stream.h"
#include "api/Kestrel.h"

bool IsVectorFormatIndex(int index) { return index == kFormatIndexSVG || index == kFormatIndexPDF; }

QString VectorFileTypeExtension(int index) {
  if (!IsVectorFormatIndex(index)) return {};
  return QString::fromLatin1(kVectorFileTypeFilters[index - kFormatIndexSVG].pattern + 2);
}

QString SaveFileTypeExtension(int index) {
  return IsVectorFormatIndex(index) ? VectorFileTypeExtension(index) : FileTypeExtension(index);
}

QStringList SaveFileTypesWithVectors() {
  QStringList types;
  for (const TFileTypeFilter& type : kFileTypeFilters) types << FileTypeDescription(type);
  for (const TFileTypeFilter& type : kVectorFileTypeFilters) types << FileTypeDescription(type);
  return types;
}

int FormatIndexOfFilter(const QString& filter) { return int(SaveFileTypesWithVectors().indexOf(filter)) + 1; }

TCropArea CropAreaFromView(int page, const QRect& unturnedPixels, double displayDpi, int quarterTurnsCounterClockwise,
                           const QSizeF& unturnedPagePoints) {
  TCropArea area;
  area.Page = page;
  if (displayDpi <= 0) return area;
  const double k = 72.0 / displayDpi;
  const double x = unturnedPixels.x() * k, y = unturnedPixels.y() * k;
  const double w = unturnedPixels.width() * k, h = unturnedPixels.height() * k;
  const double W = unturnedPagePoints.width(), H = unturnedPagePoints.height();
  const int q = ((quarterTurnsCounterClockwise % 4) + 4) % 4;
  switch (q) {
    case 1: area.Points = QRectF(y, W - x - w, h, w); break;          // a quarter turn counter-clockwise
    case 2: area.Points = QRectF(W - x - w, H - y - h, w, h); break;  // half a turn
    case 3: area.Points = QRectF(H - y - h, x, h, w); break;          // a quarter turn clockwise
    default: area.Points = QRectF(x, y, w, h); break;
  }
  area.ViewRotation = (360 - q * 90) % 360;
  return area;
}

QByteArray VectorCropExporter::CropBytes(int formatIndex, const TCropArea& area, QString* error) const {
  if (!IsVectorFormatIndex(formatIndex)) {
    if (error) *error = QCoreApplication::translate("VectorCropExport", "Not implemented");
    return {};
  }
  // The engine's area is in the document's units: points for the call, the
  // viewer's own units afterwards.
  const double units = api_.SelectedDocument->UnitFactor;
  api_.ChooseUnits(TKestrel::kUnitPoints);
  TMemoryStream stream;
  const int32_t format = formatIndex == kFormatIndexSVG ? TKestrel::kAreaSVG : TKestrel::kAreaPDF;
  const QRectF& r = area.Points;
  const int32_t written = api_.RenderPageAreaToStream(area.Page, format, 72, r.x(), r.y(), r.width(), r.height(),
                                                      area.ViewRotation, stream);
  api_.SelectedDocument->UnitFactor = units;
  if (written != 1) {
    if (error)
      *error = QCoreApplication::translate("VectorCropExport", "The crop area could not be written as %1.")
                   .arg(VectorFileTypeExtension(formatIndex).toUpper());
    return {};
  }
  const std::string& bytes = stream.Bytes();
  return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

bool VectorCropExporter::WriteCropArea(const QString& fileName, int formatIndex, const TCropArea& area,
                                       QString* error) const {
  const QByteArray bytes = CropBytes(formatIndex, area, error);
  if (bytes.isEmpty()) return false;
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    if (error) *error = QCoreApplication::translate("VectorCropExport", "Error creating '%1'").arg(fileName);
    return false;
  }
  return true;
}
