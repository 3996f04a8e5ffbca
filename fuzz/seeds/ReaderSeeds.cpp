// SPDX-License-Identifier: Apache-2.0
#include "fuzz/seeds/ReaderSeeds.h"

#include "output/CompactRewrite.h"
#include "tests/common/TestPdfWriter.h"

namespace {

// Three pages (the second turned with a crop box, the third in units of two
// points); an outline of two levels whose items lead by explicit and named
// destinations and by actions; a name tree of two leaves with a name that
// leads to another; the catalog's old /Dests; links of every kind of action.
std::string NavigationPDF() {
  return AssembleTestPDF({
      // 1-5: catalog, pages, outline root, name tree root and its first leaf.
      "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R /Names << /Dests 4 0 R >> "
      "/Dests << /old [6 0 R /FitH 700] >> /PageMode /UseOutlines >>",
      "<< /Type /Pages /Kids [6 0 R 7 0 R 8 0 R] /Count 3 >>",
      "<< /Type /Outlines /First 9 0 R /Last 11 0 R /Count 4 >>",
      "<< /Kids [5 0 R 15 0 R] >>",
      "<< /Limits [(alpha) (chapter)] /Names [(alpha) [6 0 R /XYZ 10 20 1.5] (chapter) 16 0 R] >>",
      // 6-8: the pages.
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 17 0 R "
      "/Annots [12 0 R 13 0 R 14 0 R 19 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /CropBox [10 10 290 390] /Rotate 90 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /UserUnit 2 >>",
      // 9-11: the outline's top items; 18 the first one's child.
      "<< /Title (Start) /Parent 3 0 R /Next 10 0 R /First 18 0 R /Last 18 0 R /Count 1 /Dest [6 0 R /Fit] >>",
      "<< /Title <FEFF005A0077006500690020D83DDE00> /Parent 3 0 R /Prev 9 0 R /Next 11 0 R "
      "/A << /S /GoTo /D (chapter) >> >>",
      "<< /Title (Web) /Parent 3 0 R /Prev 10 0 R /A << /S /URI /URI (https://example.org/a b) >> /Count -2 >>",
      // 12-14: links of page 1 (19 is one more).
      "<< /Type /Annot /Subtype /Link /Rect [100 30 10 10] /Dest /old >>",
      "<< /Type /Annot /Subtype /Link /Rect [10 40 100 60] /A << /S /GoToR /F (other.pdf) "
      "/D [2 /FitR 0 0 50 50] >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [10 70 100 90] /A << /S /Named /N /LastPage >> >>",
      // 15, 16: the second leaf, whose last name leads to the first leaf's
      // first, and a destination by reference.
      "<< /Limits [(next) (zeta)] /Names [(next) (alpha) (zeta) << /D [8 0 R /FitV 30] >>] >>",
      "[7 0 R /FitR 20 20 100 100]",
      TestStreamObject("", "0 0 1 rg 10 10 90 20 re f"),
      "<< /Title (Inner) /Parent 9 0 R /Dest (zeta) >>",
      "<< /Type /Annot /Subtype /Link /Rect [10 100 100 120] /A << /S /Launch /F << /UF (notes.txt) >> >> >>",
  });
}

// The file as the compact rewrite writes it: an object stream and a
// cross-reference stream.
std::string CompactNavigationPDF() {
  std::string compact;
  return RewriteCompactPDF(NavigationPDF(), compact) ? compact : std::string();
}

// The damaged-file target's header: cut that many 65536ths off the end, and
// flip the bits of mask at a place (a fraction of what is left) when mask is
// not zero.
std::string DamageHeader(int cut, int at = 0, int mask = 0) {
  std::string head{char(cut >> 8), char(cut), char(mask ? 1 : 0)};
  if (mask) head += std::string{char(at >> 8), char(at), char(mask)};
  return head;
}

// SVG as cairo's surface writes it: glyph symbols and their uses, a clip
// path, a picture used by a pattern and a mask, a gradient, and paths under
// transforms.
const char* const kCairoSVG =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"200pt\" "
    "height=\"100pt\" viewBox=\"0 0 200 100\" version=\"1.1\">\n"
    "<defs>\n<g>\n"
    "<symbol overflow=\"visible\" id=\"glyph0-1\">\n"
    "<path style=\"stroke:none;\" d=\"M 1.5 -7 L 5.25 -7 C 6.5 -7 7.25 -6.25 7.25 -5 C 7.25 -3.75 6.5 -3 5.25 -3 "
    "L 2.75 -3 L 2.75 0 L 1.5 0 Z \"/>\n</symbol>\n"
    "<symbol overflow=\"visible\" id=\"glyph0-2\">\n"
    "<path style=\"stroke:none;\" d=\"M 0.5 0 L 3.5 -7 L 4.5 -7 L 7.5 0 Z M 2.5 -2 L 5.5 -2 Z \"/>\n</symbol>\n"
    "</g>\n"
    "<clipPath id=\"clip1\">\n  <path d=\"M 10 10 L 190 10 L 190 90 L 10 90 Z \"/>\n</clipPath>\n"
    "<clipPath id=\"clip2\">\n  <path d=\"M 10 10 L 190 10 L 190 90 L 10 90 Z \"/>\n</clipPath>\n"
    "<image id=\"image5\" width=\"1\" height=\"1\" xlink:href=\"data:image/png;base64,"
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==\"/>\n"
    "<pattern id=\"pattern0\" patternUnits=\"userSpaceOnUse\" width=\"4\" height=\"4\" "
    "patternTransform=\"matrix(0.24,0,0,0.24,-3,-4)\">\n<use xlink:href=\"#image5\"/>\n</pattern>\n"
    "<filter id=\"alpha\" filterUnits=\"objectBoundingBox\" x=\"0%\" y=\"0%\" width=\"100%\" height=\"100%\">\n"
    "  <feColorMatrix type=\"matrix\" in=\"SourceGraphic\" values=\"0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 0 0 0 1 0\"/>\n"
    "</filter>\n"
    "<mask id=\"mask0\">\n  <g filter=\"url(#alpha)\">\n"
    "<use xlink:href=\"#image5\" transform=\"matrix(10,0,0,10,100,0)\"/>\n  </g>\n</mask>\n"
    "<linearGradient id=\"linear0\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"0\" x2=\"100\" y2=\"0\" "
    "gradientTransform=\"matrix(1,0,0,1,0,0)\">\n"
    "<stop offset=\"0\" style=\"stop-color:rgb(100%,0%,0%);stop-opacity:1;\"/>\n"
    "<stop offset=\"1\" style=\"stop-color:rgb(0%,0%,100%);stop-opacity:1;\"/>\n"
    "</linearGradient>\n"
    "</defs>\n"
    "<g id=\"surface1\">\n"
    "<g clip-path=\"url(#clip1)\" clip-rule=\"nonzero\">\n"
    "<path style=\"fill:none;stroke-width:0.5;stroke-linecap:butt;stroke-linejoin:miter;stroke:rgb(0%,0%,0%);"
    "stroke-opacity:1;stroke-miterlimit:10;\" d=\"M 27.923868 13.852865 L 27.946472 13.652865 C 28.123456 "
    "13.987654 29.5 14.1 30.013579 13.2468 Z \" transform=\"matrix(0.24,0,0,0.24,-1.5,-2)\"/>\n"
    "<path style=\" stroke:none;fill-rule:nonzero;fill:rgb(20%,40%,60%);fill-opacity:1;\" "
    "d=\"M 10 10 L 50 10 L 50 30 Z \"/>\n"
    "<path style=\" stroke:none;fill-rule:nonzero;fill:rgb(20%,40%,60%);fill-opacity:1;\" "
    "d=\"M 60 10 L 80 10 L 80 30 Z \"/>\n"
    "</g>\n"
    "<g clip-path=\"url(#clip2)\" clip-rule=\"nonzero\">\n"
    "<g style=\"fill:rgb(0%,0%,0%);fill-opacity:1;\">\n"
    "  <use xlink:href=\"#glyph0-1\" x=\"20.123456\" y=\"50.654321\"/>\n"
    "  <use xlink:href=\"#glyph0-2\" x=\"28.5\" y=\"50.654321\"/>\n"
    "</g>\n</g>\n"
    "<path style=\" stroke:none;fill-rule:nonzero;fill:url(#pattern0);\" d=\"M 100 50 L 150 50 L 150 90 L 100 90 "
    "Z \"/>\n"
    "<g mask=\"url(#mask0)\">\n"
    "<path style=\" stroke:none;fill-rule:nonzero;fill:url(#linear0);\" d=\"M 150 10 L 190 10 L 190 40 L 150 40 "
    "Z \"/>\n</g>\n"
    "<use xlink:href=\"#image5\" transform=\"matrix(10,0,0,10,160,60)\"/>\n"
    "</g>\n</svg>\n";

}  // namespace

std::vector<std::pair<std::string, std::string>> ReaderSeeds(const std::string& target) {
  const std::string plain = NavigationPDF(), compact = CompactNavigationPDF();
  if (target == "outline_links" || target == "compact_rewrite")
    return {{"navigation.pdf", plain}, {"navigation-compact.pdf", compact}};
  if (target == "damaged_files") {
    std::vector<std::pair<std::string, std::string>> seeds;
    for (const auto& [name, pdf] : {std::pair{"navigation", plain}, std::pair{"navigation-compact", compact}}) {
      seeds.push_back({std::string(name) + "-whole", DamageHeader(0) + pdf});
      seeds.push_back({std::string(name) + "-end-cut", DamageHeader(300) + pdf});
      seeds.push_back({std::string(name) + "-half-cut", DamageHeader(32768) + pdf});
      seeds.push_back({std::string(name) + "-flipped", DamageHeader(0, 40000, 0x24) + pdf});
    }
    return seeds;
  }
  if (target == "svg_compaction") return {{"cairo.svg", kCairoSVG}};
  return {};
}
