// SPDX-License-Identifier: Apache-2.0
#include "app/VectorCropExport.h"

#include <QCoreApplication>
#include <QSaveFile>

#include "platform/Stream.h"
#include "api/Kestrel.h"

// Indexes 10 and 11 only; the nine picture and text types below them are handled elsewhere.
bool IsVectorFormatIndex(int index) { return index == kFormatIndexSVG || index == kFormatIndexPDF; }

QString VectorFileTypeExtension(int index) {
  if (!IsVectorFormatIndex(index)) return {};
  // The index minus 10 picks the entry, and skipping the pattern's first two characters drops
  // "*.", so "*.svg" gives "svg".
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

// indexOf is zero-based and -1 for an unknown filter, so adding one gives 1 for the first type, 10
// for SVG at position 9 and 0 for an unknown filter.
int FormatIndexOfFilter(const QString& filter) { return int(SaveFileTypesWithVectors().indexOf(filter)) + 1; }

QByteArray VectorCropExporter::CropBytes(int formatIndex, const TKestrelCropArea& area, QString* error) const {
  if (!IsVectorFormatIndex(formatIndex)) {
    if (error) *error = QCoreApplication::translate("VectorCropExport", "Not implemented");
    return {};
  }
  TMemoryStream stream;
  const int32_t format = formatIndex == kFormatIndexSVG ? TKestrel::kAreaSVG : TKestrel::kAreaPDF;
  const int32_t written = api_.RenderPageAreaToStream(area, format, pictureDpi_, stream);
  // Only a result of 1 counts as success; otherwise the error names the format in capitals, such
  // as "SVG".
  if (written != 1) {
    if (error)
      *error = QCoreApplication::translate("VectorCropExport", "The crop area could not be written as %1.")
                   .arg(VectorFileTypeExtension(formatIndex).toUpper());
    return {};
  }
  // The bytes are copied out of the stream, which is destroyed on return.
  const std::string& bytes = stream.Bytes();
  return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

bool VectorCropExporter::WriteCropArea(const QString& fileName, int formatIndex, const TKestrelCropArea& area,
                                       QString* error) const {
  const QByteArray bytes = CropBytes(formatIndex, area, error);
  // An empty result counts as failure; CropBytes sets error in the cases where it fails.
  if (bytes.isEmpty()) return false;
  QSaveFile file(fileName);
  // QSaveFile writes to a temporary file and replaces fileName only on commit, so a failed open,
  // short write or commit leaves any earlier file as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    if (error) *error = QCoreApplication::translate("VectorCropExport", "Error creating '%1'").arg(fileName);
    return false;
  }
  return true;
}
