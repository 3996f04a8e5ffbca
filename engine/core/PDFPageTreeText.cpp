// Page text of the page tree: the direct extractor over the joined content
// streams (types 0 to 2), or the renderer in its text mode feeding a funnel
// (types 3 to 8).
#include <exception>
#include <string>

#include "OrvantaPDFLibraryStructure.h"
#include "PDFPageTree.h"
#include "engine/render/OrvantaPDFLibraryRenderer.h"
#include "engine/render/PDFExtractor.h"
#include "engine/render/PDFTextFunnel.h"

std::u16string TPDFPageTree::GetPageText(int32_t options, TPDFTextFunnel* funnel) {
  std::u16string text;
  if (!SelectedPage) return text;
  if (options < 3 || options > 8) {
    std::string content;
    if (options < 3) {
      for (TPDFStream* stream : ContentStreams) {
        std::string data;
        stream->Decode(data);
        content += ' ';
        content += data;
      }
      if (options == 1) options = 0;
    }
    TPDFExtractor extractor(GetResources(), TextFonts.get());
    extractor.ExtractText(content, options, text);
    return text;
  }
  TPDFRenderer renderer(TextFonts.get());
  if (funnel) renderer.SetTextFunnel(funnel);
  renderer.FOutputMode = omText;
  renderer.FPage = SelectedPage;
  renderer.RenderPage();
  TPDFTextFunnel& f = *renderer.FTextFunnel;
  if (options <= 6) {
    f.GetTextWithDetails(text);
  } else if (options == 7) {
    f.BuildLayout();
    f.GetLayoutText(text);
  } else {
    f.GetPlainText(text);
  }
  return text;
}
