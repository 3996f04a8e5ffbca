// SPDX-License-Identifier: Apache-2.0
// The state of one interpreter run; private to the renderer's units.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/GenericCanvas.h"
#include "render/ColorOperators.h"
#include "render/GraphicsState.h"
#include "render/Renderer.h"
#include "render/TextCaptureSink.h"

struct TPDFRenderer::TRun {
  TPDFGenericCanvas* Canvas = nullptr;
  TPDFObject* ContentObject = nullptr;
  TPDFIndRef* ContentReference = nullptr;
  std::string_view ContentText;
  bool HasText = false;  // content given as text (not a page)
  // The decoded content: OwnContent, or content the renderer keeps.
  std::string_view Content;
  std::string OwnContent;
  bool ContentCut = false;  // Content stopped at PDFLimits::kMaxContentBytes
  TPDFContentTokenizer Tokens{std::string_view()};
  TPDFOperandStack Operands;
  TPDFGraphicsState GState;
  // States saved by q, grown as needed: a form or glyph run seldom saves
  // more than a few, and runs are made for every one of them.
  std::vector<TPDFGraphicsState> GStateStack;
  int32_t GStateDepth = 0;
  TPDFDictionary* Resources = nullptr;
  int32_t ShowCount = 0;
  bool ContentVisible = true;
  // For each open BDC or BMC, whether content was visible before it.
  std::vector<bool> MarkedContentStack;
  // While text is captured, a marked-content section with /ActualText: the
  // glyphs shown inside it stand for its text, which goes to the text sink
  // as one run over them when the section ends.
  struct TActualText {
    size_t Depth = 0;  // MarkedContentStack's size inside the section
    std::u16string Text;
    bool HasGlyphs = false;
    // Of the first glyph: its glyph matrix, where it starts along its line,
    // its baseline, box height and em; its font and colour.
    TPDFMatrix M;
    double Start = 0, Baseline = 0, Height = 0, Em = 0;
    std::string FontName;
    TPDFTextColor Color;
    // Where the last glyph on the first glyph's line ends, along that line.
    double End = 0;
  };
  std::optional<TActualText> ActualText;
  bool PathBegun = false;
  bool Uncoloured = false;
  bool Failed = false;
  int LastPercent = -1;
  TRun* Outer = nullptr;
  TPDFColorRun Colour;
  // Outlines of the glyphs shown in a clipping mode since BT, in the
  // canvas's coordinates; TextClipUsed once such a show has run.
  TPDFGenericShape TextClip;
  bool TextClipUsed = false;
};

// Leaves a nested run begun after SaveGraphicsState (a form, an annotation's
// drawing): a start state still pending is dropped and the saved graphics
// state comes back, also when the run raises.
struct TPDFRenderer::TNestedRunLeave {
  TPDFRenderer& R;
  TRun& Run;
  ~TNestedRunLeave() {
    R.FUseInheritedState = false;
    R.RestoreGraphicsState(Run, true);
  }
};
