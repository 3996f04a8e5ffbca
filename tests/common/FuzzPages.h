// The one-page files that the page-drawing fuzz target builds from its input,
// shared with the test that replays the inputs it found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The first byte picks the kind of font /F1 is, the next two give the length
// of the content stream that follows, and the rest is the font program (for
// the font without a program, its ToUnicode map). Empty when the input is
// shorter than three bytes.
std::string RenderTextFuzzPDF(const uint8_t* data, size_t size);

// A page that paints a shading with sh and as a pattern fill, and fills with
// a tiling pattern (also through a scaled and rotated matrix). The first byte
// picks the tiling pattern's paint type and the box and steps of its cell,
// the next two give the length of the shading dictionary's entries (PDF
// syntax from the input), the next two the length of the shading stream's
// data (mesh data), and the rest is the cell's content. Empty when the input
// is shorter than five bytes.
std::string ShadingFuzzPDF(const uint8_t* data, size_t size);

// A page showing a Type 3 font /T (also under a rotated matrix) in the render
// mode that the first byte's low bits pick. The next two bytes give the
// length of the FontMatrix text (PDF syntax from the input), the next two the
// length of the Widths text, and the rest holds up to four glyph procedures
// (/a to /d), split at zero bytes; their resources name the font itself and
// Helvetica. Empty when the input is shorter than five bytes.
std::string Type3FuzzPDF(const uint8_t* data, size_t size);
