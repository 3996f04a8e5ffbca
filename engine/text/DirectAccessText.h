// SPDX-License-Identifier: Apache-2.0
// One page of a PDF file found and read as text through the direct-access
// reader, reading only the objects it needs: the page tree is walked by its
// Count values (the next page by its parent's Kids), the content streams are
// decoded and joined, and the text comes from the direct extractor (types 0
// to 2 and above 8) or from the renderer's text capture into a funnel (3 to 8).
//
// For callers:
// - Page-tree walks and inherited lookups are bounded and remember the nodes
//   they passed: a tree or a Parent chain that loops ends without a result.
// - A page number the tree does not reach gives a null reference, whose text
//   is empty.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Objects.h"

class TSmartPDFReader;
class TSmartPDFInfo;
class TPDFForm;
class TPDFTextFunnel;

// The funnel's settings for text read straight from a file (the API keeps one).
struct TSmartPDFTextOptions {
  double WordSpacingFactor = 0.7;
  bool MergeAcrossFonts = false, MergeAcrossColors = false, IgnoreMatrixKey = false, OrderByPosition = false;
  bool BreakAtDoubleBlank = false, TrimToArea = false, LastBlockOnly = false, DropRotatedRuns = false;
  bool TrimSpaces = false, KeepControlChars = false;
  bool AreaOn = false;
  double AreaLeft = 0, AreaTop = 0, AreaWidth = 0, AreaHeight = 0;
  // The area is in the page's own space as the funnel takes it, or with
  // AreaOnDrawnPage on, in points of the page as drawn (box AreaPageBoxCode
  // cut to the media box, turned by /Rotate, at its /UserUnit) from its
  // bottom-left corner, y up, as the API's other area calls measure it (the
  // API sets the box code to its own page box).
  bool AreaOnDrawnPage = false;
  // With AreaOnDrawnPage: AreaTop measured down from the drawn page's top
  // edge instead (the area spanning downward), as callers that count from
  // the top-left corner give it.
  bool AreaFromTop = false;
  int32_t AreaPageBoxCode = 2;
  bool ReportCMYK = false, OmitDescent = false, SkipOverlapping = false, SkipOnlyDuplicates = false;
  double ColumnPitch = 5.0, RowPitch = 8.0;

  void ApplyTo(TPDFTextFunnel& funnel) const;
};

class TSmartPDFDocument {
 public:
  static constexpr int kMaxTreeDepth = 64;

  explicit TSmartPDFDocument(TSmartPDFReader& reader);
  ~TSmartPDFDocument();
  TSmartPDFDocument(const TSmartPDFDocument&) = delete;
  TSmartPDFDocument& operator=(const TSmartPDFDocument&) = delete;

  TSmartPDFInfo* Info = nullptr;  // set by the caller; not owned
  TPDFDictionary* Root = nullptr;
  TPDFIndRef* RootRef = nullptr;
  TPDFDictionary* Pages = nullptr;
  TPDFIndRef* PagesRef = nullptr;
  TPDFDictionary* AcroForm = nullptr;
  std::unique_ptr<TPDFForm> Form;
  int32_t LastPageNumber = 0;
  TPDFIndRef* LastPageRef = nullptr;

  // The page of number n (from 1), or null; the next page after the last one
  // asked for is found through its parent's Kids.
  TPDFIndRef* GetPageRef(int32_t n);
  // The page's text of the given type (1 reads as 2).
  std::u16string ExtractPageText(TPDFIndRef* page, int32_t type, const TSmartPDFTextOptions& options);
  // The decoded content streams of the page, joined with a blank.
  std::string GetPageContent(TPDFIndRef* page);
  double GetPageWidth(TPDFIndRef* page);
  double GetPageHeight(TPDFIndRef* page);
  TPDFObject* GetObject(int32_t number);
  TPDFDictionary* GetDictionary(TPDFIndRef* ref);
  // The value under key in dict or the nearest Parent that has it (as found).
  TPDFObject* GetInheritedValue(TPDFDictionary* dict, std::string_view key);
  bool IsPageObject(TPDFIndRef* ref);

 private:
  TSmartPDFReader& FReader;
  TPDFStructure FLocal;  // the references handed out
  TPDFIndRef* FindPageByNumber(int32_t n);
  TPDFIndRef* GetNextSiblingPage(int32_t n, TPDFIndRef* previous);
  TPDFIndRef* Keep(const TPDFIndRef* ref);
};
