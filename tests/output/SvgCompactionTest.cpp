// SPDX-License-Identifier: Apache-2.0
// cairo's SVG made compact: places stay within a fiftieth of a pixel at
// 300 dpi under any transform, styles moved to groups still apply, values
// left out are only those an element inherits anyway, and the compact SVG
// draws what cairo's did.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/PngCodec.h"
#include "output/SvgCompaction.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "render/SvgPictures.h"
#include "tests/common/TestPdfWriter.h"

namespace {


std::string Document(const std::string& body, const std::string& defs = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"200pt\" "
         "height=\"100pt\" viewBox=\"0 0 200 100\" version=\"1.1\">\n<defs>\n" +
         defs + "</defs>\n<g id=\"surface1\">\n" + body + "</g>\n</svg>\n";
}

// The element tags of a document whose text holds what.
std::vector<std::string> TagsWith(const std::string& svg, const std::string& what) {
  std::vector<std::string> tags;
  for (size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
    const std::string tag = svg.substr(at, svg.find('>', at) + 1 - at);
    if (tag.find(what) != std::string::npos) tags.push_back(tag);
  }
  return tags;
}

// The places of path data (absolute, or relative with h, v, c, s, q, t and
// z as the compact form writes them), control points included, in order.
std::vector<std::pair<double, double>> Places(const std::string& d) {
  std::vector<std::pair<double, double>> places;
  double cx = 0, cy = 0, sx = 0, sy = 0;
  char command = 0;
  size_t i = 0;
  auto number = [&] {
    while (i < d.size() && (d[i] == ' ' || d[i] == ',')) ++i;
    size_t used = 0;
    const double v = std::stod(d.substr(i), &used);
    i += used;
    return v;
  };
  while (true) {
    while (i < d.size() && (d[i] == ' ' || d[i] == ',')) ++i;
    if (i >= d.size()) break;
    if (std::isalpha(static_cast<unsigned char>(d[i]))) command = d[i++];
    const bool relative = std::islower(static_cast<unsigned char>(command));
    const double ox = relative ? cx : 0, oy = relative ? cy : 0;
    auto point = [&] {
      const double x = number() + ox;
      const double y = number() + oy;
      places.emplace_back(x, y);
      return std::make_pair(x, y);
    };
    switch (std::tolower(static_cast<unsigned char>(command))) {
      case 'm': std::tie(cx, cy) = point(), sx = cx, sy = cy, command = relative ? 'l' : 'L'; break;
      case 'l': std::tie(cx, cy) = point(); break;
      case 'h': cx = number() + ox, places.emplace_back(cx, cy); break;
      case 'v': cy = number() + oy, places.emplace_back(cx, cy); break;
      case 'c': point(), point(), std::tie(cx, cy) = point(); break;
      case 's':
      case 'q': point(), std::tie(cx, cy) = point(); break;
      case 't': std::tie(cx, cy) = point(); break;
      case 'z': cx = sx, cy = sy; break;
      default: ADD_FAILURE() << "command " << command << " in " << d; return places;
    }
  }
  return places;
}

std::string AttributeOf(const std::string& tag, const std::string& name) {
  const size_t at = tag.find(" " + name + "=\"");
  if (at == std::string::npos) return {};
  const size_t start = at + name.size() + 3;
  return tag.substr(start, tag.find('"', start) - start);
}

}  // namespace

// Under any transform a place moves by no more than the bound on the page;
// a stretched axis keeps the decimals it needs, a shrunk one gives them up.
TEST(SvgCompaction, PlacesStayWithinTheBoundUnderTransforms) {
  const std::string d = "M 27.923868 1365.852865 L 27.946472 1365.652865 C 28.123456 1364.987654 29.5 1364.1 30.013579 1363.2468 Z ";
  struct TCase {
    const char* Around;     // an ancestor's transform, or none
    const char* Transform;  // the path's own
    double A, B, C, D;      // both together
  } cases[] = {
      {"", "", 1, 0, 0, 1},
      {"", "matrix(0.24,0,0,0.24,-153,-198)", 0.24, 0, 0, 0.24},
      {"", "matrix(6.048393,0,0,0.24,-153,-198)", 6.048393, 0, 0, 0.24},
      {"", "matrix(0,2.5,-0.3,0,10,10)", 0, 2.5, -0.3, 0},
      {"", "matrix(0.9,0.5,-0.4,1.2,0,0)", 0.9, 0.5, -0.4, 1.2},
      {"matrix(40,0,0,40,0,0)", "matrix(0.24,0,0,0.24,-153,-198)", 9.6, 0, 0, 9.6},
  };
  for (const TCase& c : cases) {
    const std::string transform = *c.Transform ? std::string(" transform=\"") + c.Transform + "\"" : "";
    std::string path = "<path style=\"fill:none;stroke-width:0.5;stroke:rgb(0%,0%,0%);stroke-opacity:1;\" d=\"" + d +
                       "\"" + transform + "/>\n";
    if (*c.Around) path = std::string("<g transform=\"") + c.Around + "\">\n" + path + "</g>\n";
    const std::string compact = CompactCairoSVG(Document(path));
    const std::vector<std::string> paths = TagsWith(compact, " d=\"");
    ASSERT_EQ(paths.size(), 1u) << compact;
    const auto before = Places(d), after = Places(AttributeOf(paths[0], "d"));
    ASSERT_EQ(before.size(), after.size()) << paths[0];
    double most = 0;
    for (size_t k = 0; k < before.size(); ++k) {
      const double ex = after[k].first - before[k].first, ey = after[k].second - before[k].second;
      most = std::max({most, std::fabs(c.A * ex + c.C * ey), std::fabs(c.B * ex + c.D * ey)});
    }
    EXPECT_LE(most, kMostSVGPlaceError + 1e-9) << c.Transform << " " << paths[0];
    // Shorter than cairo's six decimals.
    EXPECT_LT(AttributeOf(paths[0], "d").size(), d.size() * 2 / 3) << c.Transform;
  }
}

// A style shared by a run of paths is written once on a group that holds
// them; what they would inherit anyway is left out, but not where the
// values they inherit are not known, and a glyph keeps its stroke:none
// where one of its uses draws with a stroke.
TEST(SvgCompaction, StylesMovedOrLeftOutStillApply) {
  const std::string stroke = "fill:none;stroke-width:2;stroke-linecap:butt;stroke-linejoin:miter;stroke:rgb(0%,0%,100%);stroke-opacity:1;stroke-miterlimit:10;";
  const std::string defs =
      "<g>\n<symbol overflow=\"visible\" id=\"glyph0-0\">\n<path style=\"stroke:none;\" d=\"M 0 0 L 5 0 L 5 -7 Z \"/>\n</symbol>\n"
      "<symbol overflow=\"visible\" id=\"glyph0-1\">\n<path style=\"stroke:none;\" d=\"M 0 0 L 4 0 L 0 -7 Z \"/>\n</symbol>\n</g>\n"
      "<g id=\"surface5\">\n<path style=\"fill-rule:nonzero;fill:rgb(0%,0%,0%);fill-opacity:1;stroke:none;\" d=\"M 150 10 L 190 10 L 190 40 Z \"/>\n</g>\n";
  const std::string body =
      "<path style=\"" + stroke + "\" d=\"M 10 10 L 60 10 \"/>\n<path style=\"" + stroke + "\" d=\"M 10 20 L 60 20 \"/>\n" +
      "<path style=\"" + stroke + "\" d=\"M 10 30 L 60 30 \"/>\n" +
      "<path style=\"fill-rule:nonzero;fill:rgb(0%,0%,0%);fill-opacity:1;\" d=\"M 70 10 L 90 10 L 90 30 Z \"/>\n"
      "<g style=\"fill:rgb(0%,0%,0%);fill-opacity:1;\">\n  <use xlink:href=\"#glyph0-0\" x=\"100\" y=\"50\"/>\n</g>\n"
      "<g style=\"fill:rgb(100%,0%,0%);fill-opacity:1;stroke:rgb(0%,100%,0%);stroke-width:1;\">\n"
      "  <use xlink:href=\"#glyph0-1\" x=\"120\" y=\"50\"/>\n</g>\n"
      "<use xlink:href=\"#surface5\" style=\"fill:rgb(100%,0%,0%);\"/>\n";
  const std::string original = Document(body, defs);
  const std::string compact = CompactCairoSVG(original);
  // The three strokes share one group's style.
  const std::vector<std::string> styled = TagsWith(compact, "stroke:#00f");
  ASSERT_EQ(styled.size(), 1u) << compact;
  EXPECT_EQ(styled[0].rfind("<g ", 0), 0u) << styled[0];
  // Black fill drawn in place needs no style; the one drawn through a use
  // that sets red keeps its black.
  EXPECT_EQ(TagsWith(compact, "M70 10").at(0).find("style"), std::string::npos) << compact;
  EXPECT_NE(TagsWith(compact, "M150 10").at(0).find("fill:#000"), std::string::npos) << compact;
  // Glyph 0 is drawn without a stroke only; glyph 1 also with one.
  const size_t glyph0 = compact.find("id=\"glyph0-0\""), glyph1 = compact.find("id=\"glyph0-1\"");
  ASSERT_NE(glyph0, std::string::npos);
  ASSERT_NE(glyph1, std::string::npos);
  EXPECT_EQ(compact.substr(glyph0, glyph1 - glyph0).find("stroke:none"), std::string::npos) << compact;
  EXPECT_NE(compact.substr(glyph1, 80).find("stroke:none"), std::string::npos) << compact;
  TestTempFile file(compact);
  if (CommandOutput("command -v xmllint") != "") {
    EXPECT_EQ(CommandOutput("xmllint --noout " + file.path + " 2>&1"), "");
  }

  // Both draw the same.
  if (CommandOutput("for t in rsvg-convert compare; do command -v $t; done | wc -l") != "2\n")
    GTEST_SKIP() << "rsvg-convert or ImageMagick is not installed";
  TestTempFile before(original);
  const std::string base = file.path + ".drawn";
  const std::string differing =
      CommandOutput("rsvg-convert -d 144 -p 144 -b white " + before.path + " -o " + base + "-a.png && rsvg-convert -d 144 -p 144 -b white " +
             file.path + " -o " + base + "-b.png && compare -metric AE " + base + "-a.png " + base +
             "-b.png null: 2>&1; rm -f " + base + "-a.png " + base + "-b.png");
  EXPECT_EQ(differing, "0") << compact;
}

// Strokes stay paths of their own, also where one starts where the one
// before ended with round caps and joins: a browser smooths the edges of a
// path once, so thin strokes joined into one draw lighter than apart.
TEST(SvgCompaction, StrokesThatTouchStayApart) {
  const std::string round = "fill:none;stroke-width:0.1;stroke-linecap:round;stroke-linejoin:round;stroke:rgb(0%,0%,0%);stroke-opacity:1;stroke-miterlimit:10;";
  const std::string body = "<path style=\"" + round + "\" d=\"M 10 10 L 20 15 \"/>\n<path style=\"" + round +
                           "\" d=\"M 20 15 L 30 10 \"/>\n";
  const std::string compact = CompactCairoSVG(Document(body));
  EXPECT_EQ(TagsWith(compact, "<path").size(), 2u) << compact;
  EXPECT_EQ(TagsWith(compact, "stroke-width:0.1").size(), 1u) << compact;
}

// Repeated pictures and clip paths are defined once, and what used the
// repeats uses the first.
TEST(SvgCompaction, RepeatedDefinitionsAreWrittenOnce) {
  const std::string defs =
      "<clipPath id=\"clip1\">\n  <path d=\"M 0 0 L 50 0 L 50 50 Z \"/>\n</clipPath>\n"
      "<clipPath id=\"clip2\">\n  <path d=\"M 0 0 L 50 0 L 50 50 Z \"/>\n</clipPath>\n"
      "<clipPath id=\"clip3\">\n  <path d=\"M 0 0 L 60 0 L 60 50 Z \"/>\n</clipPath>\n";
  const std::string body =
      "<g clip-path=\"url(#clip1)\"><path d=\"M 0 0 L 99 0 L 99 99 Z \"/></g>\n"
      "<g clip-path=\"url(#clip2)\"><path d=\"M 0 0 L 98 0 L 98 99 Z \"/></g>\n"
      "<g clip-path=\"url(#clip3)\"><path d=\"M 0 0 L 97 0 L 97 99 Z \"/></g>\n";
  const std::string compact = CompactCairoSVG(Document(body, defs));
  EXPECT_EQ(compact.find("id=\"clip2\""), std::string::npos) << compact;
  EXPECT_EQ(compact.find("#clip2"), std::string::npos) << compact;
  EXPECT_EQ(TagsWith(compact, "url(#clip1)").size(), 2u) << compact;
  EXPECT_EQ(TagsWith(compact, "url(#clip3)").size(), 1u) << compact;
}

// A picture cairo wrote is written again smaller and holds the same pixels,
// within a budget of pixels looked at.
TEST(SvgCompaction, PicturesKeepTheirPixelsInTheirSmallestForm) {
  struct TCase {
    int Colours;  // 0: a ramp of many
    bool Translucent;
  } cases[] = {{2, false}, {5, true}, {0, false}, {0, true}};
  for (const TCase& c : cases) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 40);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 300; ++x) {
        const int v = c.Colours ? (x / 7 + y / 5) % c.Colours * 40 : (x * 3 + y) % 256;
        const uint8_t a = c.Translucent && x % 3 == 0 ? 128 : 255;
        uint8_t* p = data + y * stride + x * 4;
        // Premultiplied blue, green, red, alpha.
        p[0] = uint8_t(v * a / 255), p[1] = uint8_t((255 - v) * a / 255), p[2] = uint8_t(v / 2 * a / 255), p[3] = a;
      }
    cairo_surface_mark_dirty(surface);
    std::string png;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* bytes, unsigned int length) {
          static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(bytes), length);
          return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(surface);
    const std::string smaller = SmallestPNG(png);
    EXPECT_LE(smaller.size(), png.size());
    if (c.Colours) {
      EXPECT_LT(smaller.size(), png.size()) << c.Colours;
    }
    // A budget of pixels short of the picture's leaves it as it is; one that
    // holds them is used up by it.
    int64_t budget = 300 * 40 - 1;
    EXPECT_EQ(SmallestPNG(png, &budget), png);
    EXPECT_EQ(budget, 300 * 40 - 1);
    budget = 300 * 40;
    EXPECT_EQ(SmallestPNG(png, &budget), smaller);
    EXPECT_EQ(budget, 0);
    auto pixels = [](const std::string& bytes) {
      TPNGReader reader;
      TMemoryStream in(bytes);
      EXPECT_TRUE(reader.LoadFromStream(in));
      std::unique_ptr<TBitmap> bitmap = reader.GetBitmap();
      std::string all;
      if (bitmap) {
        if (bitmap->PixelFormat() != TPixelFormat::pf32bit) bitmap->SetPixelFormat(TPixelFormat::pf32bit);
        for (int y = 0; y < bitmap->Height(); ++y)
          all.append(reinterpret_cast<const char*>(bitmap->ScanLine(y)), size_t(bitmap->Width()) * 4);
      }
      return all;
    };
    EXPECT_EQ(pixels(smaller), pixels(png)) << c.Colours << " " << c.Translucent;
    // And through base64, as the SVG carries it.
    std::string back;
    ASSERT_TRUE(Base64Decode(Base64Encode(smaller), back));
    EXPECT_EQ(back, smaller);
  }
  std::string bytes;
  for (const char* bad : {"abc", "ab=c", "a*bc"}) EXPECT_FALSE(Base64Decode(bad, bytes)) << bad;
  for (const char* text : {"", "a", "ab", "abc", "abcd"}) {
    ASSERT_TRUE(Base64Decode(Base64Encode(text), bytes));
    EXPECT_EQ(bytes, text);
  }
}
