// SPDX-License-Identifier: Apache-2.0
// A picture that can be stored to and read from a stream in its own format
// (a bitmap as BMP, a JPEG image as JPEG). The painter draws any graphic by
// saving it and reading it back as an image.
#pragma once

class TStream;

class TGraphic {
 public:
  virtual ~TGraphic() = default;

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const { return Width() == 0 || Height() == 0; }
  // Writes the picture at the stream's position; false when it could not.
  virtual bool SaveToStream(TStream& stream) const = 0;
  // Reads the picture from the stream's position; false (picture unchanged)
  // for damaged or unsupported data.
  virtual bool LoadFromStream(TStream& stream) = 0;
};
