// SPDX-License-Identifier: Apache-2.0
// The content-stream interpreter's graphics-state record and operand stack:
// what every operator routine works on. The current state belongs to a run;
// copies go onto the run's q/Q stack and into the state a nested run inherits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fonts/Matrix.h"
#include "images/ColorManager.h"

class TPattern;

// A soft mask drawn at the page's resolution: one byte of coverage (0 hides,
// 255 shows) for each device pixel of the rectangle X, Y, Width x Height,
// rows top first; nothing shows outside it.
struct TPDFMaskImage {
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  std::vector<uint8_t> Alpha;
};

struct TPDFGraphicsState {
  // Current point in the painter's coordinates (device pixels; user space
  // when the canvas applies the matrix itself).
  double CurrentX = 110.0, CurrentY = 700.0;
  uint32_t FillRGB = 0;                         // packed R + 256 G + 65536 B
  std::string FillColorText = "0 setgray";      // PostScript text of the fill colour
  TPDFCMYKValue FillCMYK;                       // of a DeviceCMYK fill, or a Separation with a CMYK alternate
  TPattern* FillPattern = nullptr;           // not owned
  uint32_t StrokeRGB = 0;
  std::string StrokeColorText = "0 setgray";
  std::string FillColorSpace = "DeviceGray";    // colour-space text, see SelectColorSpace
  std::string StrokeColorSpace = "DeviceGray";
  TPattern* StrokePattern = nullptr;         // not owned
  std::string FillAlternateSpace;               // alternate space of a Separation fill
  double LineWidth = 1.0;                       // user space
  int32_t LineCap = 0, LineJoin = 0;
  double MiterLimit = 10.0;
  TPDFMatrix CTM = TPDFMatrix::Identity();      // a run starts it from the renderer's device matrix
  TPDFMatrix TextMatrix = TPDFMatrix::Identity();
  TPDFMatrix TextLineMatrix = TPDFMatrix::Identity();
  double HorizontalScaling = 100.0;             // percent
  double FontSize = 12.0;
  std::string FontResource;                     // "/F1", or a reference's text "10 0 R"
  double Leading = 0, CharSpacing = 0, WordSpacing = 0, TextRise = 0;
  int32_t TextRenderMode = 0;
  double StrokeAlpha = 1.0, FillAlpha = 1.0;
  uint8_t BlendMode = 0;                        // see BlendModeCode
  double DashPhase = 0;
  std::vector<double> DashArray;
  bool Knockout = false;                        // drawing inside a knockout group
  bool SoftMaskActive = false;                  // an ExtGState soft mask is in force
  int32_t ClipPaths = 0;                        // clip paths in force (W and clipping text)
  // The mask drawn for it on bitmap pages (shared by the saved states).
  std::shared_ptr<const TPDFMaskImage> SoftMask;

  // Counts one more clip path in force; throws PDFLimits::TLimitReached
  // when PDFLimits::kMaxClipPaths are in force already.
  void AddClipPath();
};

// One operand of the content stream: its token and what kind of token it is,
// a number read once when it is pushed.
struct TPDFOperand {
  enum TKind : uint8_t { kOther, kNumber, kName, kString, kDictionary };
  TKind Kind = kOther;
  double Number = 0;  // kNumber: the token as a PDF decimal
  std::string Text;   // the token as it stands in the content

  // The operand as a PDF decimal (the token read again for other kinds, as
  // damaged content may give a name where a number belongs).
  double AsNumber() const;
};

// Operands of the content stream. Nothing clears the stack between
// operators: an operator takes what it needs from the top and leaves the rest.
class TPDFOperandStack {
 public:
  TPDFOperandStack() { Operands.resize(100); }

  // An empty token is ignored. Grows by 100 entries at a time; throws
  // PDFLimits::TLimitReached when PDFLimits::kMaxOperands wait already.
  void Push(std::string token);
  // The top operand as a PDF decimal; 0 when the stack is empty.
  double PopNumber();
  // The top operand's token; empty when the stack is empty.
  std::string PopOperand();
  int32_t Count() const { return OperandCount; }
  // Operand i from the bottom (0 .. Count() - 1), an empty one outside.
  const TPDFOperand& Operand(int32_t i) const;
  const std::string& At(int32_t i) const { return Operand(i).Text; }

 private:
  std::vector<TPDFOperand> Operands;
  int32_t OperandCount = 0;
};
