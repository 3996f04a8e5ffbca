// SPDX-License-Identifier: Apache-2.0
// Page text of a page tree: the direct extractor over the joined content
// streams (types 0 to 2), or the renderer in its text mode feeding a funnel
// (types 3 to 8).
#include "text/PageText.h"

#include <string>

#include "core/Objects.h"
#include "core/PageTree.h"
#include "fonts/PageFonts.h"
#include "render/Renderer.h"
#include "text/DirectTextExtractor.h"
#include "text/TextFunnel.h"

std::u16string GetPageText(TPDFPageTree& tree, int32_t options, TPDFTextFunnel* funnel) {
  std::u16string text;
  if (!tree.SelectedPage) return text;
  TPDFFontCollection& fonts = PageFonts(tree).Text;
  if (options < 3 || options > 8) {
    std::string content;
    if (options < 3) {
      for (TPDFStream* stream : tree.ContentStreams) {
        std::string data;
        stream->Decode(data);
        content += ' ';
        content += data;
      }
      if (options == 1) options = 0;
    }
    TPDFExtractor extractor(tree.GetResources(), &fonts);
    extractor.ExtractText(content, options, text);
    return text;
  }
  TPDFRenderer renderer(&fonts);
  TPDFTextFunnel ownFunnel;
  TTextCaptureDevice device(funnel ? funnel : &ownFunnel);
  TRenderOptions render;
  render.Page = tree.SelectedPage;
  render.AcroForm = tree.InteractiveForm();
  renderer.RenderPage(device, render);
  WriteFunnelText(funnel ? *funnel : ownFunnel, options, text);
  return text;
}

void SetFunnelForType(TPDFTextFunnel& funnel, int32_t type) {
  // A line or a word that changes font, colour or size stays one block when
  // the output shows none of them (a word in italics, a coloured link,
  // small capitals set in two sizes).
  if (type == 7 || type == 8) funnel.MergeAcrossFonts = funnel.MergeAcrossColors = funnel.IgnoreMatrixKey = true;
  if (type == 7) funnel.OmitDescent = true;
  funnel.BreakAtWordGaps = type == 4 || type == 6;
  funnel.EmitWidthLines = type == 5 || type == 6;
}

void WriteFunnelText(TPDFTextFunnel& funnel, int32_t type, std::u16string& text) {
  if (type <= 6) {
    funnel.GetTextWithDetails(text);
  } else if (type == 7) {
    funnel.BuildLayout();
    funnel.GetLayoutText(text);
  } else {
    funnel.GetPlainText(text);
  }
}
