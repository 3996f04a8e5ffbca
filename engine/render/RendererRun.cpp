// SPDX-License-Identifier: Apache-2.0
// The content-stream interpreter: one run reads content, splits it into
// tokens, keeps operands on a stack and dispatches each operator.
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "core/CharacterClasses.h"
#include "core/Flate.h"
#include "core/Limits.h"
#include "core/Objects.h"
#include "platform/WindowMessages.h"
#include "render/Renderer.h"
#include "render/RendererRun.h"
#include "render/ExternalRendererBinding.h"
#include "render/Painter.h"

namespace {

// A regular token of content ends at white space or at a byte that starts
// another token; ')', '>' and braces start none and stay in the token.
inline bool EndsContentToken(unsigned char c) {
  return IsPDFWhiteSpace(c) || c == '(' || c == '/' || c == '<' || c == '[' || c == ']' || c == '%';
}

}  // namespace

// ---------------------------------------------------------------------------
// Tokenizer

void TPDFContentTokenizer::SetPosition(int64_t position) {
  if (position < 1) position = 1;
  FPos = std::min<size_t>(size_t(position - 1), FContent.size());
}

void TPDFContentTokenizer::SkipSpaceAndComments() {
  const size_t n = FContent.size();
  while (FPos < n) {
    const unsigned char c = FContent[FPos];
    if (IsPDFWhiteSpace(c)) {
      ++FPos;
    } else if (c == '%') {
      while (FPos < n && FContent[FPos] != '\n' && FContent[FPos] != '\r') ++FPos;
    } else {
      break;
    }
  }
}

void TPDFContentTokenizer::SkipLiteralString() {
  const size_t n = FContent.size();
  int depth = 0;
  while (FPos < n) {
    const char c = FContent[FPos++];
    if (c == '\\') {
      if (FPos < n) ++FPos;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return;
    }
  }
}

std::string_view TPDFContentTokenizer::Next() {
  SkipSpaceAndComments();
  const size_t n = FContent.size();
  if (FPos >= n) return {};
  const size_t start = FPos;
  const char c = FContent[FPos];
  if (c == '(') {
    SkipLiteralString();
  } else if (c == '<' && FPos + 1 < n && FContent[FPos + 1] == '<') {
    // A dictionary, nested dictionaries, strings and hex strings included:
    // it ends at the ">>" that closes the first "<<".
    int depth = 0;
    while (FPos < n) {
      const char b = FContent[FPos];
      if (b == '(') {
        SkipLiteralString();
      } else if (b == '<' && FPos + 1 < n && FContent[FPos + 1] == '<') {
        ++depth;
        FPos += 2;
      } else if (b == '>' && FPos + 1 < n && FContent[FPos + 1] == '>') {
        FPos += 2;
        if (--depth == 0) break;
      } else if (b == '<') {
        while (FPos < n && FContent[FPos] != '>') ++FPos;
        if (FPos < n) ++FPos;
      } else if (b == '%') {
        while (FPos < n && FContent[FPos] != '\n' && FContent[FPos] != '\r') ++FPos;
      } else {
        ++FPos;
      }
    }
  } else if (c == '<') {
    while (FPos < n && FContent[FPos] != '>') ++FPos;
    if (FPos < n) ++FPos;
  } else if (c == '[' || c == ']' || c == '\'') {
    ++FPos;
  } else {
    ++FPos;  // a regular token always holds its first byte
    while (FPos < n && !EndsContentToken(static_cast<unsigned char>(FContent[FPos]))) ++FPos;
  }
  return FContent.substr(start, FPos - start);
}

// ---------------------------------------------------------------------------
// Runs

void TPDFRenderer::ReadContent(TRun& run) {
  // The content of every run under way (a page and the forms, patterns and
  // glyph procedures it nests) stays within one bound; a stream that would
  // pass it is cut there and the run draws what came before.
  size_t held = 0;
  for (const TRun* r = run.Outer; r; r = r->Outer) held += r->Content.size();
  const size_t room = held < PDFLimits::kMaxContentBytes ? PDFLimits::kMaxContentBytes - held : 0;
  const TPDFObject* key = run.HasText ? nullptr : run.ContentObject;
  if (key && FKeptContentLimit > 0) {
    if (auto kept = FKeptContent.find(key); kept != FKeptContent.end() && kept->second.size() < room) {
      run.Content = kept->second;
      return;
    }
  }
  auto decoded = [&](TPDFStream* stream, TPDFIndRef* ref, std::string& out) {
    if (out.size() >= room) {
      run.ContentCut = true;
      return;
    }
    if (ref && FOnBeforeStreamRead) FOnBeforeStreamRead(stream, ref);
    std::string data;
    {
      TDecodedStreamLimitScope limit(room - out.size());
      stream->Decode(data, [this](TPDFObject* o) { return Resolve(o); });
    }
    if (data.size() >= room - out.size()) {
      data.resize(room - out.size());
      run.ContentCut = true;
    }
    if (out.empty()) out.swap(data);
    else out += data;
    if (ref && FOnAfterStreamRead) FOnAfterStreamRead(stream, ref);
  };
  std::string& content = run.OwnContent;
  content.clear();
  run.Content = {};
  TPDFObject* obj = run.ContentObject;
  if (TPDFDictionary* dict = PDFObjectAs<TPDFDictionary>(obj)) {
    if (run.HasText) {
      run.Content = run.ContentText;
      return;
    }
    TPDFObject* contents = dict->GetValue("Contents");
    TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(contents);
    contents = Resolve(contents);
    if (TPDFStream* stream = PDFObjectAs<TPDFStream>(contents)) {
      decoded(stream, ref, content);
    } else if (TPDFArray* array = PDFObjectAs<TPDFArray>(contents)) {
      for (int32_t i = 0; i < array->GetCount(); ++i) {
        TPDFObject* item = array->GetItem(i);
        TPDFIndRef* itemRef = PDFObjectAs<TPDFIndRef>(item);
        if (TPDFStream* part = PDFObjectAs<TPDFStream>(Resolve(item))) {
          decoded(part, itemRef, content);
          content += ' ';
        }
      }
    }
  } else if (TPDFStream* stream = PDFObjectAs<TPDFStream>(obj)) {
    decoded(stream, run.ContentReference, content);
  } else if (TPDFString* str = PDFObjectAs<TPDFString>(obj)) {
    content = std::string(str->GetValue());
  }
  // Content read whole is kept while the page is being kept for and there
  // is room for it; a cut one is read again, for the room of its run.
  if (key && FKeptContentLimit > 0 && !run.ContentCut && !content.empty() &&
      content.size() <= FKeptContentLimit - FKeptContentBytes) {
    FKeptContentBytes += content.size();
    std::string& kept = FKeptContent[key];
    kept.swap(content);
    run.Content = kept;
    return;
  }
  run.Content = content;
}

bool TPDFRenderer::KeepPageContent(size_t limit) {
  FKeptContent.clear();
  FKeptContentBytes = FKeptContentLimit = 0;
  if (!FOptions.Page || limit == 0) return false;
  // Each is read as the page's drawing would read it, as an outermost run;
  // a stream read whole is kept when it fits what is left of the limit.
  auto keep = [&](TPDFObject* object, TPDFIndRef* reference) {
    TRun run;
    run.ContentObject = object;
    run.ContentReference = reference;
    try {
      ReadContent(run);
    } catch (const std::exception&) {
      return false;
    }
    return run.Content.empty() || FKeptContent.count(object) > 0;
  };
  // The page's own content is kept even when it passes the limit: the page
  // is then drawn whole, from it, and not decoded twice. Nothing else is
  // kept after that.
  FKeptContentLimit = SIZE_MAX;
  const bool pageRead = keep(FOptions.Page, nullptr);
  FKeptContentLimit = FKeptContentBytes > limit ? FKeptContentBytes : limit;
  if (!pageRead || FKeptContentBytes > limit) return false;
  const auto* resources = PDFObjectAs<TPDFDictionary>(Resolve(GetInheritedEntry(FOptions.Page, "Resources")));
  const auto* objects =
      resources ? PDFObjectAs<TPDFDictionary>(Resolve(resources->GetValue("XObject"))) : nullptr;
  for (int32_t i = 0; objects && i < objects->GetCount(); ++i) {
    TPDFObject* value = objects->GetEntry(i).Value;
    TPDFStream* form = PDFObjectAs<TPDFStream>(Resolve(value));
    if (!form || !form->Dictionary || form->Dictionary->GetText("Subtype") != "Form") continue;
    // A form whose encoded bytes alone pass what is left is not decoded.
    if (form->RawData().size() > limit - FKeptContentBytes || !keep(form, PDFObjectAs<TPDFIndRef>(value)))
      return false;
  }
  return true;
}

void TPDFRenderer::RunContentStream(TPDFGenericCanvas& canvas, TPDFObject* contentObject,
                                    TPDFIndRef* contentReference, std::string_view contentText) {
  TRun run;
  run.Canvas = &canvas;
  run.ContentObject = contentObject;
  run.ContentReference = contentReference;
  run.ContentText = contentText;
  run.HasText = contentText.data() != nullptr;
  run.Outer = FRun;
  // Only the outermost run starts with a clean error text: a nested run that
  // goes well must not hide the failure of one before it.
  if (!FRun) FErrorText.clear();

  if (TPDFDictionary* dict = PDFObjectAs<TPDFDictionary>(contentObject)) {
    FObjectStore = dict->Owner;
    if (run.HasText) {
      run.Resources = PDFObjectAs<TPDFDictionary>(Resolve(dict->GetValue("Resources")));
      if (!run.Resources) run.Resources = FParentResources;
    } else {
      run.Resources = PDFObjectAs<TPDFDictionary>(GetInheritedEntry(dict, "Resources"));
    }
  } else if (TPDFStream* stream = PDFObjectAs<TPDFStream>(contentObject)) {
    FObjectStore = stream->Owner;
    run.Resources = PDFObjectAs<TPDFDictionary>(GetInheritedEntry(stream->Dictionary, "Resources"));
    if (!run.Resources) {
      const std::string_view type = stream->Dictionary->GetTypeName();
      if (type.empty() || type == "XObject") run.Resources = FParentResources;
    }
  }

  TRun* outer = FRun;
  FRun = &run;
  ++FRunDepth;
  // Patterns used inside a form are measured from the form's space.
  const TPDFMatrix outerPatternBase = FPatternBaseMatrix;
  if (TPDFStream* stream = PDFObjectAs<TPDFStream>(contentObject);
      stream && PDFObjectAs<TPDFName>(Resolve(stream->Dictionary->GetValue("Subtype"))) &&
      PDFObjectAs<TPDFName>(Resolve(stream->Dictionary->GetValue("Subtype")))->GetValue() == "Form")
    FPatternBaseMatrix = FMatrix;
  struct TLeave {
    TPDFRenderer& R;
    TRun* Outer;
    TPDFMatrix PatternBase;
    ~TLeave() {
      R.FRun = Outer;
      --R.FRunDepth;
      R.FPatternBaseMatrix = PatternBase;
    }
  } leave{*this, outer, outerPatternBase};

  try {
    ReadContent(run);
  } catch (const std::exception& e) {
    if (FErrorText.empty())
      FErrorText = std::string("Rendering exception: ") + e.what() + "\r\nToken position 1";
    return;
  }
  run.Tokens = TPDFContentTokenizer(run.Content);

  if (FUseInheritedState) {
    FUseInheritedState = false;
    run.GState = FInheritedState;
  }
  if (FStartUncoloured) {
    FStartUncoloured = false;
    run.Uncoloured = true;
  }
  run.GState.TextMatrix = TPDFMatrix::Identity();
  run.GState.TextLineMatrix = TPDFMatrix::Identity();
  run.GState.CTM = FMatrix;
  if (FPainter) FPainter->SetMatrix(FMatrix);

  run.Colour.State = &run.GState;
  run.Colour.Operands = &run.Operands;
  run.Colour.Resources = run.Resources;
  run.Colour.Spaces = &FColorSpaces;
  run.Colour.ColorConverter = &FColorConverter;
  run.Colour.Painter = FPainter.get();
  run.Colour.OnResolve = [this](TPDFIndRef* ref) { return Resolve(ref); };
  run.Colour.OnBeforeStreamRead = FOnBeforeStreamRead;
  run.Colour.OnAfterStreamRead = FOnAfterStreamRead;
  run.Colour.FindPattern = [this](const std::string& name) { return FindPattern(name); };
  run.Colour.UsePattern = [this, &run](TPattern* pattern, const std::string& name,
                                       const std::string& underlying, bool stroke) {
    UsePattern(run, pattern, name, underlying, stroke);
  };
  if (FPainter && FPainter->TakesSoftMaskImages())
    run.Colour.MakeSoftMask = [this, &run](TSoftMaskGroup& mask) { return DrawSoftMask(run, mask); };
  if (FPainter && FPainter->DrawsTransparencyGroups()) {
    run.Colour.ApplySoftMaskGroup = [this, &run](TSoftMaskGroup& mask) { ApplySoftMaskGroup(run, mask); };
    run.Colour.ClearSoftMask = [this] {
      TExternalRenderer* o = FPainter ? FPainter->GetExternalRenderer() : nullptr;
      if (o && o->OvpR_renderer_clear_softmask) o->OvpR_renderer_clear_softmask(FPainter->GetExternalRendererHandle());
    };
  }

  // A page is drawn as: Highlight annotations, the content, the other
  // annotations; a back end that blends every mode draws all annotations
  // after the content. Only-form-fields output skips the content itself.
  // Text output reads the annotations' appearances too (a filled form
  // field's value, a free-text note), as both peers' page text does.
  const bool page = !run.HasText && PDFObjectAs<TPDFDictionary>(contentObject);
  const bool inOrder = FPainter && FPainter->BlendsAllModes();
  if (page && !inOrder) DrawAnnotations(run, 1);
  const bool errorBefore = !FErrorText.empty();
  // Clips the content sets outside any q end with it: the annotations over
  // it are not cut by them.
  const bool annotated = page && PDFObjectAs<TPDFArray>(Resolve(PDFObjectAs<TPDFDictionary>(contentObject)->GetValue("Annots")));
  if (annotated && FPainter) FPainter->SaveState();
  // The page is a group of its own, isolated, put on the paper when it is
  // done: content that blends with what lies below it finds a clear
  // backdrop where nothing was painted yet, not the paper's white
  // (Difference there shows the colour itself, as both peers draw it).
  // Only a page that may blend otherwise than Multiply gets the layer;
  // Normal and Multiply over the paper give what they give over clear.
  bool pageGroup = false;
  if (page && FPainter && !inOrder && !FPainter->DrawsTransparencyGroups() && run.Resources &&
      (!FOptions.Settings.FormFieldsOnly || FInAnnotation)) {
    int budget = 200;
    pageGroup = ResourcesMayBlend(run.Resources, 0, budget, false) && FPainter->BeginGroup(false);
  }
  if (!FOptions.Settings.FormFieldsOnly || FInAnnotation) RunLoop(run);
  if (pageGroup) {
    if (run.PathBegun) {
      FPainter->DropOpenPath();
      run.PathBegun = false;
    }
    FPainter->SetSoftMask(nullptr);
    FPainter->SetBlendMode(0);
    FPainter->EndGroup(1.0);
  }
  if (!annotated) return;
  if (run.PathBegun) {
    if (FPainter) FPainter->DropOpenPath();
    run.PathBegun = false;
  }
  if (FPainter) FPainter->RestoreState();
  // A failed page gets no annotations over it; a failure of an appearance
  // drawn before the content does not count.
  if (inOrder) DrawAnnotations(run, 1);
  else if (FErrorText.empty() || (errorBefore && !run.Failed && !run.ContentCut)) DrawAnnotations(run, 0);
}

void TPDFRenderer::RunLoop(TRun& run) {
  try {
    for (;;) {
      const std::string_view token = run.Tokens.Next();
      SendProgress(run);
      // Once the page's output is cut, the rest of its content would only
      // be read to be dropped.
      if (token.empty() || FPageOutputBound.Cut()) break;
      Dispatch(run, token);
    }
  } catch (const std::exception& e) {
    run.Failed = true;
    if (FErrorText.empty())
      FErrorText = std::string("Rendering exception: ") + e.what() + "\r\nToken position " +
                   std::to_string(run.Tokens.Position());
  }
  // A section left open at the end still stands for its text.
  if (run.ActualText) FinishActualText(run);
  if (run.ContentCut && FErrorText.empty())
    FErrorText = "Rendering exception: content longer than " +
                 std::to_string(PDFLimits::kMaxContentBytes >> 20) +
                 " MB (its limit), drawn up to there\r\nToken position " + std::to_string(run.Tokens.Position());
  // A run leaves the device as it found it: saves it did not restore are
  // undone here, so a form or glyph cannot leave the page clipped.
  while (run.GStateDepth > 0) RestoreGraphicsState(run, false);
}

void TPDFRenderer::SendProgress(TRun& run) {
  const int64_t length = run.Tokens.Length();
  const int64_t pos = run.Tokens.Position();
  int percent;
  if (length < 1) percent = 0;
  else if (pos >= length) percent = 100;
  else percent = int(pos * 100 / length);
  if (percent <= run.LastPercent) return;
  run.LastPercent = percent;
  if (SendsProgress(FOptions.Settings))
    SendMessage(FOptions.Settings.ProgressWindow, FOptions.Settings.ProgressMessage, FOptions.Settings.ProgressWParam,
                2000 + percent);
}

void TPDFRenderer::CollectArray(TRun& run) {
  run.ShowCount = 0;
  for (;;) {
    const std::string_view token = run.Tokens.Next();
    if (token.empty() || token == "]") break;
    run.Operands.Push(std::string(token));
    ++run.ShowCount;
  }
}
