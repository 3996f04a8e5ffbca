// SPDX-License-Identifier: Apache-2.0
// Pieces of the drawings the renderer makes for annotations that have no
// appearance of their own (RendererAnnotations.cpp, RendererFields.cpp):
// each reads an annotation's entries and writes content-stream operators.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class TPDFRenderer;
class TPDFDictionary;
class TPDFObject;

// An array of exactly `count` finite numbers (count 0: any length, at least
// one); false otherwise.
bool FiniteNumbers(TPDFRenderer& r, TPDFObject* obj, size_t count, std::vector<double>& out);
// The colour entry key of dict as a colour operator (stroking or not); ""
// when it has no colour (an empty array, a damaged one). Without the entry,
// black.
std::string ColorOperator(TPDFRenderer& r, TPDFDictionary* dict, const char* key, bool stroke);
// The border width: BS's W, else the third number of Border, else 1.
double BorderWidth(TPDFRenderer& r, TPDFDictionary* annot);
// A dashed border's dash operator (BS with style D, or without BS a dash
// array as Border's fourth entry), else "".
std::string DashOperator(TPDFRenderer& r, TPDFDictionary* annot);
// "x y op\n".
void AppendPoint(std::string& text, double x, double y, const char* op);
// An ellipse centred on (cx, cy) with radii rx and ry, as four Bezier
// quarters, closed.
void AppendEllipse(std::string& text, double cx, double cy, double rx, double ry);
