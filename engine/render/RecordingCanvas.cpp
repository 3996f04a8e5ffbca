// SPDX-License-Identifier: Apache-2.0
#include "render/RecordingCanvas.h"

#include <charconv>

// Builds op, then a space and each number in the shortest form that reads back to the same double
// (std::to_chars without a precision); Line("MoveTo", {12, 0.5}) gives "MoveTo 12 0.5". The
// 32-byte buffer exceeds the 24 characters that form can take.
std::string TPDFRecordingCanvas::Line(const char* op, std::initializer_list<double> numbers) {
  std::string s = op;
  char buf[32];
  for (double v : numbers) {
    if (v == 0) v = 0;  // -0 prints as 0
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    s += ' ';
    s.append(buf, r.ptr);
  }
  return s;
}

// Every recorded call is formatted by Line, so a recorded trace and one built with Line agree byte
// for byte.
void TPDFRecordingCanvas::Add(const char* op, std::initializer_list<double> numbers) {
  FLines.push_back(Line(op, numbers));
}

std::string TPDFRecordingCanvas::Trace() const {
  std::string s;
  for (const std::string& l : FLines) s += l + '\n';
  return s;
}

void TPDFRecordingCanvas::BeginPath() { Add("BeginPath"); }
void TPDFRecordingCanvas::MoveTo(double x, double y) { Add("MoveTo", {x, y}); }
void TPDFRecordingCanvas::LineTo(double x, double y) { Add("LineTo", {x, y}); }
void TPDFRecordingCanvas::CurveTo(double x1, double y1, double x2, double y2, double x3,
                                  double y3) {
  Add("CurveTo", {x1, y1, x2, y2, x3, y3});
}
void TPDFRecordingCanvas::QuadCurveTo(double x1, double y1, double x2, double y2) {
  Add("QuadCurveTo", {x1, y1, x2, y2});
}
void TPDFRecordingCanvas::ClosePath() { Add("ClosePath"); }
void TPDFRecordingCanvas::Stroke() { Add("Stroke"); }
void TPDFRecordingCanvas::Fill() { Add("Fill"); }
void TPDFRecordingCanvas::FillAndStroke() { Add("FillAndStroke"); }
// The graphic leaves no trace; only the three points that place it are recorded.
void TPDFRecordingCanvas::DrawImageWithMatrix(TGraphic*, double x0, double y0, double x1,
                                              double y1, double x2, double y2) {
  Add("DrawImageWithMatrix", {x0, y0, x1, y1, x2, y2});
}
void TPDFRecordingCanvas::SetMatrix(const TPDFMatrix& m) {
  FMatrix = m;
  Add("SetMatrix", {m.a, m.b, m.c, m.d, m.e, m.f});
}
// Returns the matrix SetMatrix last stored, and adds no line, unlike the drawing calls.
void TPDFRecordingCanvas::GetMatrix(TPDFMatrix& m) { m = FMatrix; }
