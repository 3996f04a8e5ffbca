// SPDX-License-Identifier: Apache-2.0
// Where links and outline items lead: destinations (explicit, or named
// through the catalog's /Dests and the /Names tree) and the actions that
// move within the document, to an address or to another file, read from the
// document's objects. Nothing here runs an action; an action of another kind
// is only named.
//
// For callers:
// - A destination's page is a page of this document by its reference (or,
//   as some producers write it, by its 0-based index); a reference that
//   names no page gives page 0.
// - Named destinations are looked up in the /Names tree and in the old
//   catalog /Dests dictionary, either key kind in both. A tree that loops,
//   nests deeper than kMaxNameTreeDepth or holds more than kMaxNames names
//   is read up to there; a name that leads to a further name is followed
//   at most kMaxNameHops times.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TPDFDocument;
class TPDFObject;
class TPDFDictionary;

struct TPDFLinkTarget {
  enum TKind : int32_t {
    kNone = 0,        // no target, or one that cannot be read
    kPage = 1,        // a page of this document
    kUri = 2,         // an address (Uri)
    kOtherFile = 3,   // a page or a named destination of another PDF file (File)
    kLaunch = 4,      // another file to open (File); never opened here
    kOtherAction = 5  // an action of another kind (Action names it); never run
  };
  static constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();

  TKind Kind = kNone;
  // kPage: 1-based page of this document. kOtherFile: 1-based page of the
  // other file, 0 when the destination names none (see Name).
  int32_t Page = 0;
  // The view of the destination: "XYZ", "Fit", "FitH", "FitV", "FitR",
  // "FitB", "FitBH" or "FitBV"; empty when it gives none. The numbers are in
  // the target page's space; NaN where the destination keeps the current one.
  std::string View;
  double Left = kUnset, Top = kUnset, Right = kUnset, Bottom = kUnset, Zoom = kUnset;
  std::u16string Uri;     // kUri
  std::u16string File;    // kOtherFile, kLaunch: the file as the document names it
  std::u16string Name;    // kOtherFile: a named destination in that file
  std::string Action;     // kOtherAction: the action type (/S), e.g. "JavaScript"
};

class TPDFLinkResolver {
 public:
  static constexpr int kMaxNameTreeDepth = 64;
  static constexpr int32_t kMaxNames = 1000000;
  static constexpr int kMaxNameHops = 8;

  explicit TPDFLinkResolver(TPDFDocument& document);
  ~TPDFLinkResolver();
  TPDFLinkResolver(const TPDFLinkResolver&) = delete;
  TPDFLinkResolver& operator=(const TPDFLinkResolver&) = delete;

  // The target of a dictionary that holds /Dest or /A (a link annotation,
  // an outline item); /Dest wins when both are there.
  TPDFLinkTarget ItemTarget(TPDFDictionary* item);
  // A destination: an array, a name or a string, or a dictionary with /D.
  TPDFLinkTarget DestinationTarget(TPDFObject* destination);
  // An action dictionary: GoTo, URI, GoToR, Launch, and the named actions
  // FirstPage and LastPage; any other is named only.
  TPDFLinkTarget ActionTarget(TPDFObject* action);
  // 1-based page of a page reference (or of a 0-based page index); 0 when
  // it names no page.
  int32_t PageOf(TPDFObject* pageEntry);

 private:
  TPDFObject* Resolve(TPDFObject* object);
  // The destination under a name (bytes of a name or a string), or nullptr.
  TPDFObject* NamedDestination(const std::string& name);
  void ReadNameTree(TPDFObject* node, int depth, std::unordered_set<const TPDFObject*>& read);
  void ExplicitDestination(TPDFObject* destination, TPDFLinkTarget& target, bool otherFile);
  std::u16string FileSpecification(TPDFObject* spec);

  TPDFDocument& FDocument;
  bool FPagesRead = false;
  std::map<std::pair<int32_t, int32_t>, int32_t> FPageByReference;
  int32_t FPageCount = 0;
  bool FNamesRead = false;
  std::unordered_map<std::string, TPDFObject*> FNames;
};

// One link annotation of a page: its rectangle in page space (corners put
// in order) and where it leads.
struct TPDFPageLink {
  double Left = 0, Bottom = 0, Right = 0, Top = 0;
  TPDFLinkTarget Target;
};

// The /Link annotations of a page, in /Annots order. Annotations without a
// usable /Rect, and links that lead nowhere (no target, or a page that is
// none), are left out: nothing would happen on a click.
std::vector<TPDFPageLink> ReadPageLinks(TPDFLinkResolver& resolver, TPDFDictionary* page);
