// SPDX-License-Identifier: Apache-2.0
// Outputs as devices. Every output the renderer draws a page for (a bitmap,
// cairo on a bitmap or a vector surface, metafiles, EPS, the HTML canvas, a
// printer, the external renderer, text capture, the image list) is a device
// of its own: it sets up its target, starts the painter with the back end it
// draws with, has the renderer run the page's content and finishes the
// output. The interpreter draws through the painter (paths, fills, strokes,
// clips, glyphs, images, groups and soft masks go to the painter's back end)
// and asks the device, never the output mode, whatever an output needs of
// it. A new output is a new device and one line in MakeOutputDevice.
#pragma once

#include <cstdint>
#include <memory>

class TPDFRenderer;

// Output modes of the renderer, as callers choose them (FOutputMode).
enum TPDFRenderOutputMode : uint8_t {
  omBitmap = 0,
  omWMF = 1,
  omEMF = 2,
  omEPS = 3,
  omPrinter = 4,
  omText = 5,
  omImageList = 6,
  omEMFPlusStream = 7,
  omDeviceContext = 8,
  omHTML5 = 9,
  omCairoDC = 10,
  omCairoBitmap = 11,
  omOvpRDC = 12,
  omOvpRBitmap = 13,
  omPrinterOvpR = 14,
  omOvpRMemory = 15,
  // The page drawn through the cairo the engine links onto a vector surface
  // (SVG, PDF) that the caller made and finishes: FVectorSurface.
  omCairoVector = 16,
};

// The page as the renderer hands it to a device: the drawn box (the chosen
// box cut to the media box; width and height swapped for a quarter turn),
// its turn, and its size in pixels at the render's resolution (none for a
// device that takes the page in user space).
struct TDevicePage {
  double Llx = 0, Lly = 0, Urx = 0, Ury = 0, Width = 0, Height = 0;
  int32_t Rotate = 0;
  int32_t PixelWidth = 0, PixelHeight = 0;
  // The height the painter measures the page by (the unturned page's).
  double PainterHeight() const { return Rotate == 90 || Rotate == 270 ? Width : Height; }
};

class TOutputDevice {
 public:
  virtual ~TOutputDevice() = default;

  // Before the render touches anything: true when the device cannot draw
  // at all (its library not named); the target is left as it was.
  virtual bool Refuses(const TPDFRenderer& renderer) const { return false; }
  // The page goes to the device in user space (points, y up, no pixels at
  // the render's resolution): what it writes or collects keeps the
  // content's own coordinates, and a /UserUnit does not scale it.
  virtual bool TakesUserSpace() const { return false; }
  // Shown text is measured and handed to the renderer's text funnel instead
  // of drawn; fonts are read for their text, and pictures are passed over.
  virtual bool CapturesText() const { return false; }
  // Pictures are listed (FImageList) with their own data instead of drawn.
  virtual bool ListsImages() const { return false; }
  // Plainly filled text stays text: each glyph goes to the painter with its
  // outline and the text it stands for, and text drawn any other way still
  // gives the output its words.
  virtual bool KeepsTextAsText() const { return false; }
  // Tiling pattern cells are recorded as vectors for the surface to repeat,
  // not drawn as pixels.
  virtual bool RecordsPatternCells() const { return false; }
  // The device a tiling pattern's cell is drawn with on its own, as the
  // pixels the pattern is filled with: a bitmap, whatever the output.
  virtual std::unique_ptr<TOutputDevice> MakePixelCellDevice() const;
  // The device a cell is recorded with where RecordsPatternCells; none
  // elsewhere.
  virtual std::unique_ptr<TOutputDevice> MakeRecordedCellDevice() const { return nullptr; }

  // Draws the renderer's page onto the device's target. The renderer has
  // read the page's box, reset its state and set FMatrix to the identity.
  virtual void DrawPage(TPDFRenderer& renderer, const TDevicePage& page) = 0;
};

// The device of an output mode: the one place where a mode value meets its
// output. A value with no output of its own gets a device that draws nothing.
std::unique_ptr<TOutputDevice> MakeOutputDevice(uint8_t outputMode);

// The output a renderer draws for, as the caller chose it, and its device.
class TOutputDeviceChoice {
 public:
  // A TPDFRenderOutputMode value.
  uint8_t FOutputMode = omBitmap;
  void SetOutputMode(uint8_t mode) { FOutputMode = mode; }
  // The device of FOutputMode, made again whenever the mode has changed.
  TOutputDevice& Device() const;
  // Draws with the device given (a pattern cell's) until the mode is
  // changed.
  void UseDevice(std::unique_ptr<TOutputDevice> device);

 private:
  mutable std::unique_ptr<TOutputDevice> FDevice;
  mutable uint8_t FDeviceMode = 0;
};
