// SPDX-License-Identifier: Apache-2.0
// Form XObjects and optional content on whole pages through the API object,
// next to pdftoppm (or mutool draw when pdftoppm disagrees) at 72 and 150 dpi
// by the tolerance rule of ImageCompare.h.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/TestPdfWriter.h"
#include "tests/render/RenderThroughApi.h"

namespace {

std::string Stream(const std::string& dict, const std::string& content) {
  return "<< " + dict + " /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
         "\nendstream";
}

std::string Form(const std::string& extra, const std::string& content) {
  return Stream("/Type /XObject /Subtype /Form " + extra, content);
}

// Objects 1 to 5 are the catalog (with catalogExtra), the page tree, the
// page (200 x 150), its content and its resources; extras are 6, 7, ...
std::string Page(const std::string& content, const std::string& resources,
                 const std::vector<std::string>& extras, const std::string& catalogExtra = "") {
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents 4 0 R /Resources 5 0 R >>",
      Stream("", content), "<< " + resources + " >>"};
  objs.insert(objs.end(), extras.begin(), extras.end());
  return AssembleTestPDF(objs);
}

// Groups 6 (on) and 7 (off by the default configuration), and membership
// dictionaries over them.
const char* kOCCatalog = "/OCProperties << /OCGs [6 0 R 7 0 R] /D << /OFF [7 0 R] >> >>";
const std::vector<std::string> kGroups = {
    "<< /Type /OCG /Name (Shown) >>", "<< /Type /OCG /Name (Hidden) >>",
    "<< /Type /OCMD /OCGs [6 0 R 7 0 R] /P /AllOn >>",   // 8: hidden
    "<< /Type /OCMD /OCGs [6 0 R 7 0 R] /P /AnyOn >>",   // 9: shown
    "<< /Type /OCMD /OCGs [6 0 R 7 0 R] /P /AnyOff >>",  // 10: shown
    "<< /Type /OCMD /OCGs [7 0 R] /P /AllOff >>",        // 11: shown
    "<< /Type /OCMD /OCGs [6 0 R] /P /AllOff >>",        // 12: hidden
};
const char* kGroupResources =
    "/Properties << /On 6 0 R /Off 7 0 R /AllOn 8 0 R /AnyOn 9 0 R /AnyOff 10 0 R /AllOff 11 0 R "
    "/AllOffOn 12 0 R >>";

std::vector<TPeerScene> Scenes() {
  std::vector<TPeerScene> s;
  // A rotated form holding a smaller form, each clipped to its box; the
  // inner one leaves q and a matrix open, which must not reach the page.
  s.push_back({"nested rotated forms",
               Page("0.9 0.9 0.6 rg 0 0 200 150 re f /F1 Do 0 0 0 rg 160 110 30 30 re f",
                    "/XObject << /F1 6 0 R >>",
                    {Form("/BBox [0 0 100 60] /Matrix [0.866 0.5 -0.5 0.866 80 10] "
                          "/Resources << /XObject << /F2 7 0 R >> >>",
                          "0 0 1 rg -50 -50 300 300 re f /F2 Do"),
                     Form("/BBox [10 10 40 40] /Matrix [1 0 0 1 5 5]",
                          "q q 0 1 0 rg 0 0 100 100 re f 0.5 0 0 0.5 0 0 cm")})});
  // Forms without resources take those of the content that draws them.
  s.push_back({"form without resources",
               Page("/F1 Do 1 0 0 1 100 0 cm /F1 Do",
                    "/XObject << /F1 6 0 R /F2 7 0 R >> /ExtGState << /Half << /ca 0.5 >> >>",
                    {Form("/BBox [0 0 100 150]", "/Half gs 1 0 0 rg 10 10 60 60 re f /F2 Do"),
                     Form("/BBox [0 0 100 150]", "0 0 1 rg 30 40 60 60 re f")})});
  // A form that draws itself, and two that draw each other: each stops where
  // it would draw itself again, and the page goes on.
  s.push_back({"self-drawing forms",
               Page("/F1 Do /A Do 0 1 0 rg 150 100 40 40 re f",
                    "/XObject << /F1 6 0 R /A 7 0 R >>",
                    {Form("/BBox [0 0 60 60] /Resources << /XObject << /F1 6 0 R >> >>",
                          "1 0 0 rg 10 10 40 40 re f /F1 Do"),
                     Form("/BBox [0 0 200 150] /Resources << /XObject << /B 8 0 R >> >>",
                          "0 0 1 rg 70 10 30 30 re f /B Do"),
                     Form("/BBox [0 0 200 150] /Resources << /XObject << /A 7 0 R >> >>",
                          "0 0 0 rg 110 10 30 30 re f /A Do")})});
  // Marked content: the off group hides, the on group shows, an on-section
  // inside an off-section stays hidden, BMC and EMC balance.
  s.push_back({"marked optional content",
               Page("/OC /Off BDC 1 0 0 rg 10 10 40 40 re f EMC "
                    "/OC /On BDC 0 0 1 rg 60 10 40 40 re f EMC "
                    "/OC /Off BDC /OC /On BDC 0 1 0 rg 110 10 40 40 re f EMC EMC "
                    "/Tag BMC /OC /Off BDC EMC 0 0 0 rg 160 10 30 40 re f EMC",
                    kGroupResources, kGroups, kOCCatalog)});
  // Membership policies, on marked content and on forms' OC entries.
  s.push_back({"membership policies",
               Page("/OC /AllOn BDC 1 0 0 rg 10 10 30 30 re f EMC "
                    "/OC /AnyOn BDC 0 0 1 rg 50 10 30 30 re f EMC "
                    "/OC /AnyOff BDC 0 0.5 0 rg 90 10 30 30 re f EMC "
                    "/OC /AllOff BDC 0.5 0 0.5 rg 130 10 30 30 re f EMC "
                    "/OC /AllOffOn BDC 0 0 0 rg 170 10 20 30 re f EMC "
                    "/Shown Do /Hidden Do /ByPolicy Do",
                    std::string(kGroupResources) +
                        " /XObject << /Shown 13 0 R /Hidden 14 0 R /ByPolicy 15 0 R >>",
                    [] {
                      std::vector<std::string> v = kGroups;
                      v.push_back(Form("/BBox [0 0 200 150] /OC 6 0 R", "0 0 1 rg 10 80 40 40 re f"));
                      v.push_back(Form("/BBox [0 0 200 150] /OC 7 0 R", "1 0 0 rg 60 80 40 40 re f"));
                      v.push_back(Form("/BBox [0 0 200 150] /OC 8 0 R", "1 0 0 rg 110 80 40 40 re f"));
                      return v;
                    }(),
                    kOCCatalog)});
  // Soft masks of the graphics state: luminosity (with and without a
  // backdrop) and alpha, each in force until Q.
  const std::string group = "/Group << /S /Transparency /CS /DeviceRGB >> ";
  s.push_back({"luminosity soft mask",
               Page("q /Lum gs 1 0 0 rg 0 0 200 150 re f Q q /Backdrop gs 0 0 1 rg 0 0 100 40 re f Q "
                    "0 0.5 0 rg 170 120 20 20 re f",
                    "/ExtGState << /Lum << /SMask << /S /Luminosity /G 6 0 R >> >> "
                    "/Backdrop << /SMask << /S /Luminosity /G 7 0 R /BC [1 1 1] >> >> >>",
                    {Form(group + "/BBox [0 0 200 150]", "1 g 50 60 100 70 re f 0.5 g 20 60 20 20 re f"),
                     Form(group + "/BBox [20 0 60 30]", "0 g 30 10 20 10 re f")})});
  s.push_back({"alpha soft mask",
               Page("q /Alpha gs 0 0.4 0.8 rg 10 10 180 130 re f 1 0 0 RG 6 w 10 75 m 190 75 l S Q",
                    "/ExtGState << /Alpha << /SMask << /S /Alpha /G 6 0 R >> >> >>",
                    {Form(group + "/BBox [0 0 200 150] /Resources << /ExtGState << /Half << /ca 0.5 >> >> >>",
                          "0 g 20 20 80 110 re f /Half gs 100 20 80 110 re f")})});
  // Opacity given at Do applies once to the composited group: where the
  // group's blue covers its red only blue shows through, an inner gs does
  // not undo it, and a group under a soft mask goes through the mask whole.
  const std::string overlap = Form(group + "/BBox [0 0 200 150] /Resources << /ExtGState << /Opaque << /ca 1 /CA 1 >> >> >>",
                                    "/Opaque gs 1 0 0 rg 10 20 80 60 re f 0 0 1 rg 50 40 80 60 re f");
  s.push_back({"group opacity at Do",
               Page("0.9 g 0 0 200 150 re f /Half gs /G1 Do", "/ExtGState << /Half << /ca 0.5 /CA 0.5 >> >> /XObject << /G1 6 0 R >>",
                    {overlap})});
  s.push_back({"group soft mask at Do",
               Page("0.9 g 0 0 200 150 re f /Masked gs /G1 Do",
                    "/ExtGState << /Masked << /SMask << /S /Luminosity /G 7 0 R >> >> >> /XObject << /G1 6 0 R >>",
                    {overlap, Form(group + "/BBox [0 0 200 150]", "0.5 g 0 0 200 150 re f 1 g 100 0 100 150 re f")})});
  return s;
}

TEST(RendererFormsPeer, PagesMatchAPeer) { ExpectScenesMatchAPeer(Scenes()); }

}  // namespace
