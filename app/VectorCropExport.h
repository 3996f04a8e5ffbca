// SPDX-License-Identifier: Apache-2.0
// Crop areas as vectors: the two save types after the nine picture and text
// types, "SVG File (*.svg)" (format index 10) and "PDF File (*.pdf)" (11),
// and the bytes of a crop area in those formats for files and the clipboard.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "api/KestrelCropArea.h"
#include "app/ViewerSettings.h"

class TKestrel;

inline constexpr int kFormatIndexSVG = 10;
inline constexpr int kFormatIndexPDF = 11;
// The save dialog's types after the nine of kFileTypeFilters, in the order
// of their format indexes.
inline constexpr TFileTypeFilter kVectorFileTypeFilters[2] = {
    {QT_TRANSLATE_NOOP("FileTypes", "SVG File (*.svg)"), "*.svg"},
    {QT_TRANSLATE_NOOP("FileTypes", "PDF File (*.pdf)"), "*.pdf"},
};

// True for format indexes 10 and 11.
bool IsVectorFormatIndex(int index);
// "svg" for 10, "pdf" for 11, empty for any other index.
QString VectorFileTypeExtension(int index);
// The extension of any of the eleven types ("txt" ... "tif", "svg", "pdf");
// empty for any other index.
QString SaveFileTypeExtension(int index);
// The save dialog's eleven types in the order of the format index: the nine
// of kFileTypeFilters, then SVG and PDF.
QStringList SaveFileTypesWithVectors();
// The format index of a filter the dialog reports (one of the eleven); 0
// for an unknown filter.
int FormatIndexOfFilter(const QString& filter);

class VectorCropExporter {
 public:
  // Shadings the format has no vectors for become pictures of pictureDpi
  // dots per inch: the resolution a picture crop of the area takes.
  VectorCropExporter(TKestrel& api, double pictureDpi) : api_(api), pictureDpi_(pictureDpi) {}

  // The crop area as SVG (10) or PDF (11); empty when it could not be made
  // (error then says why).
  QByteArray CropBytes(int formatIndex, const TKestrelCropArea& area, QString* error = nullptr) const;
  // Writes the crop area to fileName; false with error set when it could not
  // be made or written. The file is replaced only once the crop is whole.
  bool WriteCropArea(const QString& fileName, int formatIndex, const TKestrelCropArea& area, QString* error = nullptr) const;

 private:
  TKestrel& api_;
  double pictureDpi_;
};
