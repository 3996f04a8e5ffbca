// SPDX-License-Identifier: Apache-2.0
// Copying the crop area (or, with the tool off, the page) to the clipboard,
// as text or as a picture with its vectors beside it, and reading the text
// and drawing the picture that the save and send commands write as well.
#pragma once

#include <QString>

#include "api/KestrelCropArea.h"

class QImage;
class TCropTool;
class TKestrel;
class TOpenDocument;
class TTextRecognition;
class TZoomAndLayout;
struct TViewerSettings;

// What copying needs of the window: the engine and the page as shown, the
// page drawn anew, the adjust window and the status bar.
class TCropCopyHost {
 public:
  virtual TKestrel* PageEngine() const = 0;
  virtual TZoomAndLayout& ZoomAndLayout() const = 0;
  // The displayed bitmap: the page's own pixels, drawn now when a stand-in
  // is shown while the page is being drawn.
  virtual const QImage& DisplayedPicture() = 0;
  // Page drawn at dpi (null when nothing was drawn), and the highest
  // resolution at which the current page can be drawn.
  virtual QImage RenderPageImage(int page, int dpi) = 0;
  virtual int LargestDpi() = 0;
  // The adjust window run over the window: true when the user accepted its choices.
  virtual bool RunAdjustWindow() = 0;
  // A message box (the status bar in Silent Mode); the status bar's first
  // panel said (and painted at once), and set.
  virtual void Notify(const QString& text) = 0;
  virtual void ShowStatus(const QString& text, bool quiet = false) = 0;
  virtual void SetPanelStatus(const QString& text) = 0;

 protected:
  ~TCropCopyHost() = default;
};

class TCropCopy {
 public:
  // All the references outlive the copying.
  TCropCopy(const TOpenDocument& document, TCropTool& crop, TTextRecognition& recognition,
            const TViewerSettings& settings, TCropCopyHost& host)
      : document_(document), crop_(crop), recognition_(recognition), settings_(settings), host_(host) {}

  // Copy as text; an area (or a page) with no text of its own has its text
  // read from what the page draws there, on a thread of its own.
  void CopyAsText();
  // Copy as image; false when nothing was copied. The silent form applies
  // the adjust window's rotation and reports nothing.
  bool CopyAsImage(bool silent = false);
  void CopyAsImageAndAdjust();

  // The crop area's text (or the page's, with the tool off), trimmed; false
  // when there is none, the reason in the status bar when it could not be read.
  bool GetSelectionText(QString& text);
  // The crop area's text without the blank lines and spaces round it; in
  // table form the tabs of empty cells at its start or end stay.
  QString TrimCropText(const QString& text) const;
  // The text of the crop area or of a whole page (the current one when page
  // is 0); false with the reason when the engine could not read it.
  bool ReadPageText(bool inCropArea, QString& text, QString& error, int page = 0);
  // Whether the text a text output of the crop area (or page) would write
  // is empty with nothing against reading it, so that it is to be recognised.
  bool TextToRecognise(bool inCropArea);
  // Text leaves the viewer only through PutTextOnClipboard and the save
  // controller's SaveTextFile: its lines end with LF, or CR LF when the
  // settings ask (CRLFLineEnds), whatever the engine or the recognition gave.
  void PutTextOnClipboard(const QString& text);
  QString WithChosenLineEnds(const QString& text) const;
  // The crop area (or, with the tool off, the page) rendered at dpi, turned like
  // the view; false with the reason in error when it cannot be drawn.
  bool RenderSelection(int dpi, QImage& image, QString& error);

 private:
  // The picture on the clipboard, with the area it shows (as the crop
  // tool's ViewCropArea gives it) as SVG and PDF beside it.
  void PutCropOnClipboard(const QImage& image, bool inCropArea, int extraQuarterTurns);
  // Copy as image of an area without text of its own: the PDF on the
  // clipboard is made again with the words read in its picture, and put
  // there as long as the clipboard still holds this copy.
  void MakeClipboardPdfSearchable(bool inCropArea, int extraQuarterTurns);
  // The crop tool is on over a page drawn at a known resolution.
  bool InCropArea() const;

  const TOpenDocument& document_;
  TCropTool& crop_;
  TTextRecognition& recognition_;
  const TViewerSettings& settings_;
  TCropCopyHost& host_;
};
