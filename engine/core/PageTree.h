// SPDX-License-Identifier: Apache-2.0
// The pages of one document: page n found in the /Pages tree, a selected page
// whose content streams end in one that new drawing goes into, page sizes from
// the inherited MediaBox, and the page's resources.
//
// For callers:
// - Lookups never throw. A missing or wrong-typed /Kids gives no page; a Kids
//   reference to something that is not a dictionary is repaired into a blank
//   612 x 792 page; a tree that loops back on itself or nests deeper than
//   kMaxTreeDepth gives no page instead of hanging.
// - Selecting a page prepares it for writing: it ends with a content stream tagged
//   /LC /zTlw (one is added when the last stream is not such a stream), so that
//   drawing adds to the page without touching its own streams.
// - The writer of new content (fonts/PageContentWriter.h) is attached by the layer
//   that draws; from then on every page selection reloads it with the page's
//   last stream, and what it writes goes back into that stream. The first
//   write on a page that has content of its own brackets that content with
//   q ... Q, so that a graphics state it leaves changed does not move the
//   new drawing.
// - A page with no MediaBox anywhere in its ancestry gets the default box written
//   into it when its size is asked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TPDFStructure;
class TPDFObject;
class TPDFArray;
class TPDFDictionary;
class TPDFStream;
class TPDFIndRef;
class TPDFWritingFont;

// The writer of new page content, as the page tree drives it: it holds the
// operators of the selected page's last content stream and calls OnChange
// after every drawing operation.
class TPDFContentWriter {
 public:
  virtual ~TPDFContentWriter() = default;
  std::function<void()> OnChange;
  int32_t Precision = 4;  // decimals of the numbers it writes

  // Forgets the buffer and the text state (no font, size 0).
  virtual void Reset() = 0;
  // The buffer becomes the decoded text of an existing stream.
  virtual void LoadContentText(std::string_view text) = 0;
  // The whole buffer, ending in LF.
  virtual std::string GetContentText() const = 0;
  // Puts bytes in front of everything the buffer holds.
  virtual void PrependContentText(std::string_view text) = 0;
};

// What the layers above keep for the pages of one document (their font
// caches). The tree holds it so that it lives and dies with the pages it was
// made for; its maker is the only one that reads it.
class TPDFPageTreeCache {
 public:
  virtual ~TPDFPageTreeCache() = default;
};

// The selected page's /Annots array, kept for the page it was filled for.
class TPDFAnnots {
 public:
  TPDFAnnots() = default;

  TPDFArray* Annots = nullptr;  // not owned
  int32_t CurrentIndex = -1;

  void SetArray(TPDFArray* array);
  void Reset();
  void ClearTables();

 private:
  std::vector<int32_t> AnnotPages;
  std::vector<TPDFDictionary*> AnnotDictionaries;
  std::vector<TPDFObject*> AnnotReferences;
};

class TPDFPageTree {
 public:
  // /Parent chains longer than this are damage. (Finding a page has no such
  // bound: it enters each Pages node once, so its work is bounded by the file.)
  static constexpr int kMaxTreeDepth = 256;
  static constexpr double kDefaultPageWidth = 612;
  static constexpr double kDefaultPageHeight = 792;
  // A tagged content stream is drawn into further only while it holds at most this much.
  static constexpr size_t kMaxTaggedStreamSize = 500000;

  // A tree over root (nullptr: a tree without pages). With a root, page 1 is selected.
  explicit TPDFPageTree(TPDFDictionary* root);
  ~TPDFPageTree();
  TPDFPageTree(const TPDFPageTree&) = delete;
  TPDFPageTree& operator=(const TPDFPageTree&) = delete;

  // Installed by the document; the tree keeps them for it (references are resolved
  // through the store).
  std::function<TPDFObject*(int32_t)> OnGetObjectByNumber;
  std::function<void(int32_t, int32_t)> OnDeleteObject;
  // The catalog's /AcroForm as the document finds it (nullptr without one);
  // looking it up adds nothing to the file.
  std::function<TPDFDictionary*()> OnGetInteractiveForm;

  // The document's interactive form dictionary, or nullptr.
  TPDFDictionary* InteractiveForm() const { return OnGetInteractiveForm ? OnGetInteractiveForm() : nullptr; }

  // The root's /Count; 0 without a root or for a count that is not a positive number.
  int32_t GetPageCount() const;
  // Page n (1-based), or nullptr. Moves the current reference and parent.
  TPDFDictionary* GetPageDictionary(int32_t n);
  // The Kids item that names page n, or nullptr; the lookup state of the selected
  // page is kept.
  TPDFObject* GetPageReference(int32_t n);
  // Makes page n the selected page and prepares its content streams. A number
  // out of range sets up the selected page again; a page that cannot be found
  // leaves the selection as it was.
  void SelectPage(int32_t n);
  // Saving: the streams that selecting pages added for drawing and that nothing
  // was drawn into are taken out of their pages again, so a saved file carries
  // only what was in it or drawn; returns their object numbers (not to be
  // written). PutBackUnusedStreams restores them as they were.
  std::vector<int32_t> SetAsideUnusedStreams();
  void PutBackUnusedStreams();
  // The selected page's MediaBox size in points (inherited through /Parent; the
  // default written into the page when there is none). 0 without a selected page.
  double GetPageWidth();
  double GetPageHeight();
  // The selected page's user unit (PageUserUnit); 1 without a selected page.
  double GetPageUserUnit();
  // The selected page's resources: its own, else inherited, else an empty
  // dictionary (not stored in the page). nullptr without a selected page.
  TPDFDictionary* GetResources();
  // Lists font under its resource name in the selected page's /Resources /Font;
  // a font without a reference is not listed.
  void AddFontResource(const TPDFWritingFont& font);

  // Takes the writer of new content and sets it up for the selected page.
  void AttachPainter(std::unique_ptr<TPDFContentWriter> painter);
  // The writer's change handler: its text becomes the data of the stream it
  // writes into (uncompressed).
  void FlushPainterText();

  // Page n as GetPageDictionary finds it, with the lookup position restored.
  TPDFDictionary* PageKeepingSelection(int32_t n);

  // The value of key in page or the nearest ancestor that has it (references
  // followed), or nullptr. The walk stops at a loop or after kMaxTreeDepth parents.
  static TPDFObject* FindInheritedValue(TPDFDictionary* page, std::string_view key);

  int32_t CurrentNumber = 0;
  int32_t CurrentGeneration = 0;
  double DefaultWidth = kDefaultPageWidth;
  double DefaultHeight = kDefaultPageHeight;
  TPDFObject* CurrentReference = nullptr;
  TPDFArray* CurrentKids = nullptr;
  int32_t CurrentStreamIndex = 0;  // 1-based; the stream new drawing goes into
  TPDFStructure* Structure = nullptr;
  TPDFDictionary* Root = nullptr;
  int32_t SelectedPageNumber = 0;
  TPDFDictionary* CurrentParent = nullptr;
  TPDFDictionary* SelectedPage = nullptr;
  std::vector<TPDFStream*> ContentStreams;  // the selected page's, in /Contents order
  bool PageReady = false;
  double Width = 0;
  double Height = 0;
  bool WidthCached = false;
  bool HeightCached = false;
  TPDFAnnots Annotations;
  std::unique_ptr<TPDFContentWriter> Painter;  // nullptr until attached
  // The font caches of the document view, made by the renderer on first use
  // (fonts/PageFonts.h, PageFonts).
  std::unique_ptr<TPDFPageTreeCache> Cache;

 private:
  // Searches kids, those of Root, for page n at any depth; counter holds the
  // pages passed so far.
  TPDFDictionary* FindPageInSubtree(TPDFArray* kids, int32_t n, int32_t& counter);
  // A blank page put in place of kids[index], which named no dictionary.
  TPDFDictionary* RepairKid(TPDFArray* kids, int32_t index);
 public:
  // The blank Letter page that stands in for a kid whose object is gone,
  // under parent (when it is an indirect object).
  static TPDFDictionary* NewBlankPage(TPDFStructure& store, const TPDFDictionary* parent);

 private:
  TPDFIndRef* RegisterNew(TPDFObject* obj);
  // The resources; with attach, a page without usable ones gets a new empty
  // dictionary as its /Resources.
  TPDFDictionary* FindResources(bool attach);
  TPDFStream* NewTaggedStream();
  // Reloads the painter with the selected page's last stream.
  void PreparePainter();
  // Puts "q" before the page's own content and "Q" after it.
  void BracketPageContent();
  void ReadDefaultPageSize();
  void ComputeSize();

  // Pages found so far by number - 1 (nullptr: looked up, none). Filled as pages
  // are looked up, never sized from /Count.
  std::unordered_map<int32_t, TPDFDictionary*> PageCache;
  // Handed to readers of a page without resources; belongs to the store.
  TPDFDictionary* EmptyResources = nullptr;
  // The selected page's /Contents array (owned by the store).
  TPDFArray* ContentsArray = nullptr;
  // A stream that selecting a page added: the page, what its /Contents held
  // before (nullptr: nothing), the array the stream went into and its reference.
  struct TSelectionStream {
    TPDFDictionary* Page = nullptr;
    TPDFObject* OldContents = nullptr;
    TPDFArray* Array = nullptr;
    TPDFIndRef* Reference = nullptr;
    TPDFStream* Stream = nullptr;
    bool Aside = false;
    bool ContentsReplaced = false;
  };
  std::vector<TSelectionStream> SelectionStreams;
  // The painter has not written on the selected page since it was loaded;
  // OwnContent: content precedes what it writes.
  bool PainterFresh = false;
  bool OwnContent = false;
};

// The length of a page's user-space unit in points, from its /UserUnit entry
// (not inherited): the number when it is positive and finite, else 1 (and 1
// without a page).
double PageUserUnit(const TPDFDictionary* page);
