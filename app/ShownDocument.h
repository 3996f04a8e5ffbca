// SPDX-License-Identifier: Apache-2.0
// The open document as the window shows it, for what works beside the page
// view without drawing it: finding and links, and the page text that
// assistive technology reads.
#pragma once

#include <QString>

class TKestrel;

struct TShownDocument {
  // The document's file (empty: none open) and the password it was opened with.
  QString file, password;
  int pageCount = 0, currentPage = 0;
  TKestrel* engine = nullptr;
  bool pageDrawn = false;   // the current page has pixels on screen
  bool pageShown = false;   // the page area shows the document
  bool cropToolOn = false;  // a click on the page selects, never follows
  bool slideShow = false;
};

class TShownDocumentSource {
 public:
  virtual TShownDocument ShownDocument() const = 0;

 protected:
  ~TShownDocumentSource() = default;
};
