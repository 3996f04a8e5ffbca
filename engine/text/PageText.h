// SPDX-License-Identifier: Apache-2.0
// Page text: the selected page of a document's tree read as text, through the
// direct extractor (types 0 to 2) or the renderer's text capture into a
// funnel (types 3 to 8), with the tree's text font cache.
#pragma once

#include <cstdint>
#include <string>

class TPDFPageTree;
class TPDFTextFunnel;

// Text of the selected page. Types 0 to 2 read the content operators
// directly; 3 to 8 render the page in text mode into funnel (the renderer's
// own when null): 3 to 6 detail lines, 7 the layout, 8 plain text. Other
// types give empty text, as does a tree without a selected page.
std::u16string GetPageText(TPDFPageTree& tree, int32_t options, TPDFTextFunnel* funnel);

// The funnel switches a text type sets over the document's text settings:
// words apart (4, 6), width lines (5, 6); layout (7) and plain text (8) show
// no font, colour or matrix and merge across them, layout without descents.
void SetFunnelForType(TPDFTextFunnel& funnel, int32_t type);
// The funnel's text in the form of the type: detail lines (3 to 6), the
// layout (7) or plain text (8).
void WriteFunnelText(TPDFTextFunnel& funnel, int32_t type, std::u16string& text);
