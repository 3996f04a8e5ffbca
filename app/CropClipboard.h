// SPDX-License-Identifier: Apache-2.0
// What Copy as image puts on the clipboard for a crop area: the picture as
// image/png (and the toolkit's own image type), and beside it the same area
// as vectors, image/svg+xml and application/pdf, so that a paste into a
// drawing or office program keeps paths and text sharp.
#pragma once

#include <QByteArray>
#include <QImage>

class QMimeData;
class TKestrel;
struct TKestrelCropArea;

inline constexpr char kMimePng[] = "image/png";
inline constexpr char kMimeSvg[] = "image/svg+xml";
inline constexpr char kMimePdf[] = "application/pdf";

// One clipboard payload with the picture and whichever of the vector forms
// are not empty. The caller hands it to the clipboard, which takes it over.
QMimeData* MakeCropMimeData(const QImage& picture, const QByteArray& svg, const QByteArray& pdf);

// The payload for a crop area of the engine's selected document: the picture
// as shown, and the area as SVG and PDF made by the engine.
// Shadings without vectors are drawn at pictureDpi, as the picture is.
QMimeData* MakeCropMimeData(TKestrel& api, const TKestrelCropArea& area, const QImage& picture, double pictureDpi);
