// SPDX-License-Identifier: Apache-2.0
// Crop areas saved as TIFF: an LZW-compressed RGB image, 8 bits a sample,
// with the horizontal predictor, in strips of at most 256 KiB of pixels.
#pragma once

#include <QImage>
#include <QString>

// The rows per strip for an image width pixels wide and height high.
int TiffRowsPerStrip(int width, int height);
// Writes bitmap (24 or 32 bits a pixel) to fileName; the file appears only
// when it is complete. False with the reason: "Not implemented" for other
// pixel formats, "Error creating '<name>'" when it cannot be written.
bool SaveBitmapAsTiff(const QImage& bitmap, const QString& fileName, QString& error);
