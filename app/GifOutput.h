// SPDX-License-Identifier: Apache-2.0
// Crop areas saved as GIF go through the engine's GIF writer, the one that
// writes whole pages, so both come out alike.
#pragma once

#include <QImage>

class QIODevice;

// Writes image as a GIF (at most 256 colours) to device. False when the image
// is empty, larger than GIF's 65535 pixels a side, or the device refused a write.
bool WriteGif(const QImage& image, QIODevice& device);
