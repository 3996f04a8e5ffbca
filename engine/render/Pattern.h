// SPDX-License-Identifier: Apache-2.0
// A pattern or shading as the painter's back ends read it.
//
// Two models describe a shading:
// - the sampled model (the default): an axial shading is reduced to a ramp of
//   RGB samples along its axis, which a line brush paints; any other shading
//   (and an axial one the ramp cannot take) is kept described in full with
//   Kind kKindShading, and our own rasteriser paints it;
// - the full model: every shading type 1 to 7 is described field by field,
//   for back ends that evaluate colours on demand through EvaluateColor.
// A tiling pattern keeps its cell geometry; the renderer draws the cell into
// CellPixels.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "fonts/Matrix.h"
#include "images/ColorManager.h"
#include "images/ColorSpaces.h"
#include "images/Functions.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"

class TPDFDictionary;
class TPDFStream;
class TPDFIndRef;
typedef struct _cairo_surface cairo_surface_t;

class TPattern {
 public:
  // What is usable.
  enum : uint8_t {
    kKindNone = 0,
    kKindAxialRamp = 1,  // sampled model: Ramp ready
    kKindShading = 2,    // a shading described in full, painted by our rasteriser
    kKindTiling = 3,
  };

  explicit TPattern(TPDFColorManager* colorConverter = nullptr);
  ~TPattern();
  TPattern(const TPattern&) = delete;
  TPattern& operator=(const TPattern&) = delete;

  uint8_t Model = 0;  // 0 sampled, 1 full
  TPDFDictionary* Source = nullptr;  // not owned
  TPDFLookupObjectEvent OnLookupObject;
  TPDFStreamEvent OnDecryptStream, OnEncryptStream;
  uint8_t Kind = kKindNone;
  uint8_t PatternType = 0;  // 1 tiling, 2 shading
  TPDFMatrix Matrix = TPDFMatrix::Identity();
  TPDFColorManager* ColorConverter = nullptr;  // not owned
  // The drawn tiling cell, 32 bits with alpha (the renderer's cells) or
  // without, covering the box cut to a step each way.
  std::unique_ptr<TBitmap> CellPixels;
  // On a vector surface the cell is recorded instead (cairo's recording
  // surface, one step each way, whole units), and CellRecordingMatrix takes
  // its units to pattern space.
  std::shared_ptr<cairo_surface_t> CellRecording;
  TPDFMatrix CellRecordingMatrix = TPDFMatrix::Identity();
  // Where the cell was drawn from, to draw it again once the page's cell
  // budget let it go (CellReleased).
  TPDFStream* CellStream = nullptr;        // not owned
  TPDFIndRef* CellReference = nullptr;     // not owned
  bool CellReleased = false;
  std::string StreamData;   // tiling content or mesh data, decoded
  double Coords[6] = {};
  double Domain[4] = {0, 1, 0, 1};
  bool Extend[2] = {false, false};
  std::vector<TPDFRGBValue> Ramp;  // sample i sits at i / (n - 1) along the axis
  double BBox[4] = {};
  double XStep = 0, YStep = 0;
  double CellScale = 1.0;
  int32_t ShadingType = 0;
  std::unique_ptr<TPDFFunction> Function;
  TPDFRGBValue BackgroundColor;
  std::unique_ptr<TPDFDeviceNColorSpace> DeviceNSpace;
  TPDFDeviceNColor DeviceNValue;
  std::unique_ptr<TPDFSeparationColorSpace> SeparationSpace;
  int32_t ComponentTotal = 0;
  int32_t BitsPerCoordinate = 0, BitsPerComponent = 0, BitsPerFlag = 0, VerticesPerRow = 0;
  TPDFDoubleArray Decode;
  TPDFDoubleArray Background;
  int32_t TilingType = 0, PaintType = 0;
  std::vector<uint8_t> CellBuffer;  // cell pixels for the external renderer
  TPDFMatrix ShadeMatrix = TPDFMatrix::Identity();
  int32_t CellWidth = 0, CellHeight = 0;
  uint32_t Color = 0;  // colour of an uncoloured tiling pattern
  std::string ColorSpaceName;
  // Whether the shading has a BBox (BBox then holds it; without one the
  // full model leaves 0 0 -1 -1 there).
  bool HasShadingBBox() const { return ShadingType > 0 && BBox[0] <= BBox[2] && BBox[1] <= BBox[3]; }

  void SetFullModel() { Model = 1; }
  // dictionary: the pattern or shading dictionary; stream: the stream it
  // belongs to, or nullptr; reference: what the stream was found by, or
  // nullptr.
  void Load(TPDFDictionary* dictionary, TPDFStream* stream, TPDFIndRef* reference);
  // Colour of an uncoloured tiling pattern in a device space; other names
  // keep the colour.
  void SetColor(const std::string& colorSpaceName, std::initializer_list<double> values);
  void SetColor(const std::string& colorSpaceName, const double* values, size_t count);
  // Full description: the function at t (or t itself without one) to RGB.
  // Throws EPDFFunctionError when the function fails.
  void EvaluateColor(const TPDFDoubleArray& t, TPDFRGBValue& rgb);
  // Components of the shading's space to RGB.
  void ColorToRGB(const TPDFDoubleArray& components, TPDFRGBValue& rgb);

  // Readers; an index out of range gives 0 (false for Extend).
  double GetBBox(int i) const { return (i >= 0 && i < 4) ? BBox[i] : 0; }
  double GetCoords(int i) const { return (i >= 0 && i < 6) ? Coords[i] : 0; }
  bool GetExtend(int i) const { return (i >= 0 && i < 2) ? Extend[i] : false; }
  double GetDomain(int i) const { return (i >= 0 && i < 4) ? Domain[i] : 0; }
  double GetPatternMatrix(int i) const;
  double GetShadingMatrix(int i) const;
  // 0 XStep, 1 YStep, anything else 1.0.
  double GetStep(int i) const { return i == 0 ? XStep : i == 1 ? YStep : 1.0; }
  int GetRampCount() const { return int(Ramp.size()); }
  // The ramp as a gradient of an axis deviceLength pixels long needs it: no more
  // samples than the axis has pixels (plus one), nor than kMaxGradientStops, each
  // taken between the two ramp samples it falls between. A short ramp, or a
  // length that is not a finite number, gives the ramp as it is.
  static constexpr size_t kMaxGradientStops = 1024;
  std::vector<TPDFRGBValue> RampForLength(double deviceLength) const;
  // Channel 0 red, 1 green, 2 blue.
  double GetRampColor(int entry, int channel) const;
  const double* GetDecode() const { return Decode.empty() ? nullptr : Decode.data(); }
  int GetDecodeCount() const { return int(Decode.size()); }
  bool HasBackground() const { return !Background.empty(); }
  int32_t GetTilingType() const { return TilingType; }
  int32_t GetPaintType() const { return PaintType; }

 private:
  TPDFDoubleArray FComponents;  // EvaluateColor's function outputs, kept between samples
  TPDFObject* Resolve(TPDFObject* obj) const;
  void LoadTiling(TPDFDictionary* d);
  void LoadShading(TPDFObject* shadingEntry);
  // Components of a shading's ColorSpace entry (0 when not known); a DeviceN
  // or Separation space is made into the given owner.
  int32_t ReadColorSpace(TPDFObject* entry, std::unique_ptr<TPDFDeviceNColorSpace>& deviceN,
                         std::unique_ptr<TPDFSeparationColorSpace>& separation);
  bool BuildRamp(TPDFDictionary* d);
  void DescribeShading(TPDFDictionary* d);
  // The Function entry: one function, or an array of one-output functions
  // taken together. nullptr when not usable.
  std::unique_ptr<TPDFFunction> ReadFunction(TPDFObject* entry);
};
