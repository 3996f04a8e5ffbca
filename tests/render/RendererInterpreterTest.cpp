// SPDX-License-Identifier: Apache-2.0
// The content interpreter driven with a recording painter: tokens, operands,
// the path, state and painting operators, errors, progress and nesting.
#include <gtest/gtest.h>

#include <algorithm>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/Limits.h"
#include "core/Objects.h"
#include "platform/WindowMessages.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"
#include "render/RecordingCanvas.h"
#include "render/Renderer.h"

namespace {

using L = TPDFRecordingCanvas;

std::vector<std::string> Tokens(const std::string& content) {
  TPDFContentTokenizer t(content);
  std::vector<std::string> out;
  for (std::string_view tok = t.Next(); !tok.empty(); tok = t.Next()) out.emplace_back(tok);
  return out;
}

TEST(ContentTokenizer, SplitsContentIntoTokens) {
  struct Case {
    std::string content;
    std::vector<std::string> tokens;
  } cases[] = {
      {"q 1 0 0 1 10 20 cm 0 0 m 5 5 l S Q",
       {"q", "1", "0", "0", "1", "10", "20", "cm", "0", "0", "m", "5", "5", "l", "S", "Q"}},
      {"/F1/F2", {"/F1", "/F2"}},
      {"(a(b)c)Tj", {"(a(b)c)", "Tj"}},
      {"(a\\)b)", {"(a\\)b)"}},
      {"Q", {"Q"}},
      {"q\nQ", {"q", "Q"}},
      {"[(A)-20(B)]TJ", {"[", "(A)", "-20", "(B)", "]", "TJ"}},
      {"<00410042>Tj", {"<00410042>", "Tj"}},
      {"T*'", {"T*'"}},
      {"1 0 0 RG'", {"1", "0", "0", "RG'"}},
      // Comments are skipped, also right after a token and at the end.
      {"% note\n1 w", {"1", "w"}},
      {"0 0 m% 5 5 l\rS", {"0", "0", "m", "S"}},
      {"S %", {"S"}},
      // A dictionary is one token, with nested dictionaries and strings.
      {"/P <</A<</B 1>>>> BDC", {"/P", "<</A<</B 1>>>>", "BDC"}},
      {"<</S (>>) /H <41>>> BDC", {"<</S (>>) /H <41>>>", "BDC"}},
      {"<</A 1", {"<</A 1"}},
      {"(unterminated", {"(unterminated"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.content), c.tokens) << c.content;
}

// A renderer whose painter records every call; content runs as the content
// of a dictionary (as glyph procedures do), with the device matrix given.
class Interpreter : public ::testing::Test {
 protected:
  Interpreter() {
    R.UsePainter(std::make_unique<TPagePainter>());
    R.Painter()->InstallBackend(kPainterGDIPlus, MakeRecordingBackend(*R.Painter(), Trace));
    Dict = Store.NewDictionary();
  }
  void Run(const std::string& content, TPDFMatrix m = TPDFMatrix::Identity()) {
    R.SetMatrix(m);
    Trace.clear();
    R.RunContentStream(*R.Painter(), Dict, nullptr, content);
  }
  TPDFStructure Store;
  TPDFDictionary* Dict = nullptr;
  TPDFRenderer R;
  std::vector<std::string> Trace;
};

TEST_F(Interpreter, PathsGoToThePainterThroughTheDeviceMatrix) {
  Run("q 1 0 0 1 10 20 cm 0 0 m 5 5 l S Q 0 0 m 1 1 l S", {2, 0, 0, -2, 0, 100});
  const std::vector<std::string> expected = {
      "SaveState", "BeginPath", L::Line("MoveTo", {20, 60}), L::Line("LineTo", {30, 50}),
      "Stroke stroke=000000 alpha 1 width 2", "RestoreState",
      "BeginPath", L::Line("MoveTo", {0, 100}), L::Line("LineTo", {2, 98}),
      "Stroke stroke=000000 alpha 1 width 2"};
  EXPECT_EQ(Trace, expected);
  EXPECT_EQ(R.Matrix(), (TPDFMatrix{2, 0, 0, -2, 0, 100}));  // Q put it back
}

TEST_F(Interpreter, PathOperatorsAndMissingOperands) {
  struct Case {
    std::string content;
    std::vector<std::string> trace;
  } cases[] = {
      {"m", {"BeginPath", L::Line("MoveTo", {0, 0})}},
      {"10 m", {"BeginPath", L::Line("MoveTo", {0, 10})}},
      // d0 is no operator: it stays as an operand that m takes as 0.
      {"1 2 d0 m", {"BeginPath", L::Line("MoveTo", {2, 0})}},
      {"1 2 re",
       {"BeginPath", L::Line("MoveTo", {0, 0}), L::Line("LineTo", {1, 0}),
        L::Line("LineTo", {1, 2}), L::Line("LineTo", {0, 2}), "ClosePath"}},
      // A zero-length segment still reaches the painter, so caps show.
      {"5 5 m 5 5 l", {"BeginPath", L::Line("MoveTo", {5, 5}), L::Line("LineTo", {4.99, 4.99})}},
      {"0 0 m 1 2 3 4 v 5 6 7 8 y 1 1 2 2 3 3 c h",
       {"BeginPath", L::Line("MoveTo", {0, 0}), L::Line("CurveTo", {0, 0, 1, 2, 3, 4}),
        L::Line("CurveTo", {5, 6, 7, 8, 7, 8}), L::Line("CurveTo", {1, 1, 2, 2, 3, 3}),
        "ClosePath"}},
      {"0 0 1 1 re W* n", {"BeginPath", L::Line("MoveTo", {0, 0}), L::Line("LineTo", {1, 0}),
                           L::Line("LineTo", {1, 1}), L::Line("LineTo", {0, 1}), "ClosePath",
                           "FillRule 2", "EndPath clip"}},
  };
  for (const Case& c : cases) {
    Run(c.content);
    EXPECT_EQ(Trace, c.trace) << c.content;
  }
}

TEST_F(Interpreter, PaintingOperatorsHandOverTheirState) {
  struct Case {
    std::string op;
    std::string paint;
  } cases[] = {
      {"f", "Fill fill=0000FF alpha 1 rule 1"},
      {"F", "Fill fill=0000FF alpha 1 rule 1"},
      {"f*", "Fill fill=0000FF alpha 1 rule 2"},
      {"S", "Stroke stroke=00FF00 alpha 1 width 3"},
      {"B", "FillAndStroke fill=0000FF alpha 1 rule 1 stroke=00FF00 alpha 1 width 3"},
      {"b*", "FillAndStroke fill=0000FF alpha 1 rule 2 stroke=00FF00 alpha 1 width 3"},
  };
  for (const Case& c : cases) {
    Run("1 0 0 rg 0 1 0 RG 3 w 0 0 m 1 1 l " + c.op);
    ASSERT_FALSE(Trace.empty());
    EXPECT_EQ(Trace.back(), c.paint) << c.op;
    const bool closes = c.op == "b*";
    EXPECT_EQ(Trace[Trace.size() - 2] == "ClosePath", closes) << c.op;
  }
}

TEST_F(Interpreter, LineWidthsAndDashes) {
  // At 144 dpi a width of 0 is one device pixel, 1 point is two.
  TRenderOptions options;
  options.DPI = 144;
  R.UseOptions(options);
  Run("0 w 0 0 m 1 0 l S", {2, 0, 0, 2, 0, 0});
  EXPECT_EQ(R.Painter()->GetLineWidth(), 1.0);
  Run("0 0 m 1 0 l S", {2, 0, 0, 2, 0, 0});
  EXPECT_EQ(R.Painter()->GetLineWidth(), 2.0);
  // Wide lines keep their width (office files measure in EMU, 12700 a
  // point); a width past any page stops at a million pixels.
  Run("2000 w 0 0 m 1 0 l S");
  EXPECT_EQ(R.Painter()->GetLineWidth(), 2000.0);
  Run("12700 w 0 0 m 1 0 l S", {1 / 12700.0, 0, 0, 1 / 12700.0, 0, 0});
  EXPECT_NEAR(R.Painter()->GetLineWidth(), 1.0, 1e-9);
  Run("100000000000 w 0 0 m 1 0 l S");
  EXPECT_EQ(R.Painter()->GetLineWidth(), double(1 << 20));

  struct Case {
    std::string content;
    std::vector<float> dash;
    double offset;
  } cases[] = {
      {"[3] 0 d", {3, 3}, 0},
      {"2 w [1 2 3] 0 d", {0.5f, 1, 1.5f, 0.5f, 1, 1.5f}, 0},
      {"2 w [2 1] 0.5 d", {1, 0.5f}, 0.25},
      {"[3] 0 d [] 0 d", {}, 0},
  };
  for (const Case& c : cases) {
    Run(c.content + " 0 0 m 1 0 l S");
    EXPECT_EQ(R.Painter()->GetGDIPlusDash(), c.dash) << c.content;
    EXPECT_EQ(R.Painter()->GetGDIPlusDashOffset(), c.offset) << c.content;
  }
  Run("1 J 2 j 4 M 0 0 m 1 0 l S");
  EXPECT_EQ(R.Painter()->GetLineCap(), 1);
  EXPECT_EQ(R.Painter()->GetLineJoin(), 2);
  EXPECT_EQ(R.Painter()->GetMiterLimit(), 4.0);
}

TEST_F(Interpreter, SaveAndRestoreStayBalanced) {
  std::string deep;
  for (int i = 0; i < 150; ++i) deep += "q 2 0 0 2 0 0 cm ";
  for (int i = 0; i < 150; ++i) deep += "Q ";
  Run(deep + "0 0 m 1 1 l S");
  EXPECT_EQ(std::count(Trace.begin(), Trace.end(), "SaveState"), 150);
  EXPECT_EQ(std::count(Trace.begin(), Trace.end(), "RestoreState"), 150);
  ASSERT_GE(Trace.size(), 2u);
  EXPECT_EQ(Trace[Trace.size() - 2], L::Line("LineTo", {1, 1}));
  EXPECT_EQ(R.Matrix(), TPDFMatrix::Identity());
  // A Q below the bottom keeps the state and reaches no painter; unbalanced
  // q's are undone at the end.
  Run("3 w Q 0 0 m 1 1 l S q 5 0 0 5 0 0 cm");
  const std::vector<std::string> expected = {"BeginPath", L::Line("MoveTo", {0, 0}),
                                             L::Line("LineTo", {1, 1}),
                                             "Stroke stroke=000000 alpha 1 width 3", "SaveState",
                                             "RestoreState"};
  EXPECT_EQ(Trace, expected);
  EXPECT_EQ(R.Matrix(), TPDFMatrix::Identity());
}

TEST_F(Interpreter, CommentsDoNotRun) {
  Run("0 0 1 rg % 1 0 0 rg\n0 0 1 1 re f");
  EXPECT_EQ(Trace.back(), "Fill fill=FF0000 alpha 1 rule 1");
}

TEST_F(Interpreter, TextStateAndShowingUseTheirOperands) {
  // Without a current font text draws nothing, but its operands are used up.
  Run("BT /F1 12 Tf 14 TL (a) ' 1 2 (b) \" [(c) -5 (d)] TJ (e) Tj ET 0 0 m");
  EXPECT_EQ(Trace.back(), L::Line("MoveTo", {0, 0}));
  // Marked content and XObjects take their operands.
  Run("/P <</MCID 0>> BDC /Tag BMC EMC EMC /Im1 Do m");
  EXPECT_EQ(Trace.back(), L::Line("MoveTo", {0, 0}));
}

TEST_F(Interpreter, InlineImagesAreDrawnAndTheRunGoesOn) {
  // The two data bytes hold "E": the search for EI starts after them.
  Run("BI /W 2 /H 1 /BPC 8 /CS /G ID \x01" "EI" "\xff EI\n3 4 m");
  EXPECT_EQ(Trace, (std::vector<std::string>{"DrawRaster 2 1 0 1 1 1 0 0", "BeginPath",
                                             L::Line("MoveTo", {3, 4})}));
}

TEST_F(Interpreter, ProgressRisesToAHundred) {
  std::vector<intptr_t> sent;
  const uintptr_t window = RegisterMessageWindow([&](uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    EXPECT_EQ(msg, 0x8001u);
    EXPECT_EQ(wparam, 7u);
    sent.push_back(lparam);
    return intptr_t(0);
  });
  TRenderOptions options;
  options.Settings.ProgressWindow = window;
  options.Settings.ProgressMessage = 0x8001;
  options.Settings.ProgressWParam = 7;
  R.UseOptions(options);
  std::string content;
  for (int i = 0; i < 300; ++i) content += "0 0 m ";
  Run(content);
  ASSERT_FALSE(sent.empty());
  for (size_t i = 1; i < sent.size(); ++i) EXPECT_GT(sent[i], sent[i - 1]);
  EXPECT_EQ(sent.back(), 2100);
  sent.clear();
  options.Settings.ProgressWindow = 0;
  R.UseOptions(options);
  Run(content);
  EXPECT_TRUE(sent.empty());
  UnregisterMessageWindow(window);
}

TEST_F(Interpreter, ErrorsStopTheRunAndKeepTheFirstText) {
  // A failing step inside a run: progress messages are sent from inside the
  // run, so a handler that throws stands for a failing operator.
  int calls = 0;
  bool nestedFails = false;
  const uintptr_t window = RegisterMessageWindow([&](uint32_t, uintptr_t, intptr_t lparam) -> intptr_t {
    ++calls;
    if (nestedFails) throw std::runtime_error("nested");
    if (lparam >= 2050 && calls < 1000) {
      // Two nested runs in the middle of the page: one fails, then one goes well.
      calls = 1000;
      nestedFails = true;
      R.RunContentStream(*R.Painter(), Dict, nullptr, "0 0 m");
      nestedFails = false;
      R.RunContentStream(*R.Painter(), Dict, nullptr, "0 0 m");
    }
    return 0;
  });
  TRenderOptions options;
  options.Settings.ProgressWindow = window;
  R.UseOptions(options);
  Run("1 1 m 2 2 l 3 3 l 4 4 l S");
  EXPECT_EQ(R.ErrorText(), "Rendering exception: nested\r\nToken position 2");
  // The page went on after the nested failure.
  EXPECT_EQ(Trace.back(), "Stroke stroke=000000 alpha 1 width 1");

  // A new outermost run starts clean; a failure in it stops it.
  calls = 0;
  nestedFails = true;
  Run("1 1 m 2 2 l S");
  EXPECT_EQ(R.ErrorText(), "Rendering exception: nested\r\nToken position 2");
  EXPECT_TRUE(Trace.empty());
  nestedFails = false;
  options.Settings.ProgressWindow = 0;
  R.UseOptions(options);
  Run("1 1 m");
  EXPECT_EQ(R.ErrorText(), "");
  UnregisterMessageWindow(window);
}

TEST_F(Interpreter, BoundsStopTheRunAfterWhatCameBeforeAndNameThemselves) {
  auto repeated = [](const std::string& unit, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += unit;
    return s;
  };
  const struct {
    std::string middle, bound;
  } cases[] = {
      {repeated("q ", PDFLimits::kMaxSavedStates + 1), "graphics states saved by q"},
      {repeated("1 ", PDFLimits::kMaxOperands + 1), "operands on the operand stack"},
      {repeated("/Span BMC ", PDFLimits::kMaxMarkedContentDepth + 1), "marked-content sections open"},
      {repeated("0 0 m 9 0 l 0 9 l h W n ", PDFLimits::kMaxClipPaths + 1), "clip paths in force"},
  };
  for (const auto& c : cases) {
    Run("0 0 1 1 re f " + c.middle + " 0 0 2 2 re f");
    EXPECT_EQ(std::count_if(Trace.begin(), Trace.end(), [](const std::string& t) { return t.rfind("Fill fill=", 0) == 0; }), 1)
        << c.bound;
    EXPECT_NE(R.ErrorText().find(c.bound), std::string::npos) << R.ErrorText();
    EXPECT_EQ(R.Matrix(), TPDFMatrix::Identity());
  }
  // Just under the bounds the whole content runs.
  Run(repeated("q ", PDFLimits::kMaxSavedStates) + repeated("/Span BMC ", PDFLimits::kMaxMarkedContentDepth) +
      repeated("1 ", PDFLimits::kMaxOperands - 8) + " 0 0 2 2 re f");
  EXPECT_EQ(R.ErrorText(), "");
  // Clip paths count while in force: Q gives back those made since its q.
  Run(repeated("0 0 9 9 re W n ", PDFLimits::kMaxClipPaths - 1) + repeated("q 0 0 m 9 0 l 0 9 l h W n Q ", 20000) +
      " 0 0 2 2 re f");
  EXPECT_EQ(R.ErrorText(), "");
}

TEST(RecursionGuard, LimitsDepthAndRefusesCycles) {
  TPDFRecursionGuard::TState state;
  int a = 0, b = 0;
  {
    TPDFRecursionGuard outer(state, &a);
    EXPECT_TRUE(outer.Entered());
    TPDFRecursionGuard again(state, &a);
    EXPECT_FALSE(again.Entered());  // a is being run already
    TPDFRecursionGuard other(state, &b);
    EXPECT_TRUE(other.Entered());
    EXPECT_EQ(state.Depth, 2);
  }
  EXPECT_EQ(state.Depth, 0);
  EXPECT_TRUE(state.Active.empty());

  std::vector<std::unique_ptr<TPDFRecursionGuard>> chain;
  for (int i = 0; i < TPDFRecursionGuard::kMaxDepth; ++i) {
    chain.push_back(std::make_unique<TPDFRecursionGuard>(state, nullptr));
    EXPECT_TRUE(chain.back()->Entered());
  }
  TPDFRecursionGuard tooDeep(state, &b);
  EXPECT_FALSE(tooDeep.Entered());
  chain.clear();
  EXPECT_EQ(state.Depth, 0);
}

}  // namespace
