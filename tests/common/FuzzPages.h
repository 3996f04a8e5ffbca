// SPDX-License-Identifier: Apache-2.0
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

// A page that draws forms: the input is split at zero bytes into the page's
// content, extra entries of its resources, five form XObjects (each its extra
// dictionary entries, a line feed, then its content) and the entries of an
// optional-content membership dictionary. The page's resources name the forms
// /A to /E, the groups /On and /Off (off by the catalog's default
// configuration) and the membership dictionary /M under Properties; forms
// without Resources of their own inherit them, so they can draw each other.
std::string RenderFormsFuzzPDF(const uint8_t* data, size_t size);

// A page with annotations drawn from the input, split at zero bytes: the
// page content, then the entries of four annotations (objects 6 to 9: Rect,
// F, AP, AS, BS, Border, C, Name, Subtype as PDF text; each is also listed
// once more in place), then three appearance streams (10 to 12: the first
// line holds entries of the form dictionary, the rest is its content) and
// the entries of a dictionary of states (13). Empty input gives an empty
// text.
std::string AnnotationsFuzzPDF(const uint8_t* data, size_t size);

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
