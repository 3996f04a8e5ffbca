// SPDX-License-Identifier: Apache-2.0
// What leaves the viewer as a file, a mail, a program's document or paper:
// Save As (the crop area or the page to a file the user names), Quick Save
// (a generated name in the output folder), Save Document As (every page),
// Save crop area of pages, Send to a program and Send as e-mail attachment,
// Print, Printer Setup and the document's properties. The controller keeps
// the state these commands share (the save dialog's type and extension,
// Quick Save under way, the crop-pages job, the mail program's runs) and
// reaches the window, its crop commands and its menu items through
// TSaveSendPrintHost.
#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QString>
#include <functional>

#include "api/KestrelCropArea.h"
#include "app/DesktopProgramRuns.h"
#include "app/ViewGeometry.h"

class CropPagesJob;
class QAction;
class QDateTime;
class QWidget;
class TCropTool;
class TKestrel;
class TOpenDocument;
class TSoundPlayer;
class TViewerDialogs;
class TZoomAndLayout;
struct TViewerSettings;

// What saving, sending and printing need of the window.
class TSaveSendPrintHost {
 public:
  // ---- The window ----
  // The window the dialogs, the progress and the programs started stand over.
  virtual QWidget& DialogParent() = 0;
  virtual TViewerDialogs& Dialogs() = 0;
  // The program's name, as message boxes title it.
  virtual const QString& ProgramName() const = 0;
  // A message box (the status bar in Silent Mode), and panel 0.
  virtual void Notify(const QString& text) = 0;
  virtual void ShowStatus(const QString& text, bool quiet = false) = 0;
  // What the status bar says when nothing is going on.
  virtual QString ReadyStatus() const = 0;
  virtual TSoundPlayer& SoundPlayer() const = 0;
  // The clock of the names with a time stamp.
  virtual QDateTime Now() const = 0;

  // ---- The document shown ----
  // The engine of the open document (one is there from the start).
  virtual TKestrel* PageEngine() const = 0;
  virtual const ViewGeometry::TBitmapLimits& PageBitmapLimits() const = 0;
  // The resolution a crop is drawn at as a picture.
  virtual int CropPictureDpi() const = 0;
  // The mail program the settings choose when none was chosen.
  virtual int DetectMailClient() const = 0;

 protected:
  ~TSaveSendPrintHost() = default;
};

class TSaveSendPrint {
  // The texts are the window's, translated with its own.
  Q_DECLARE_TR_FUNCTIONS(TMainWindow)

 public:
  // host and document outlive the controller.
  TSaveSendPrint(TSaveSendPrintHost& host, TOpenDocument& document) : host_(host), document_(document) {}

  // ---- Printing and properties ----
  // File > Print (and the toolbar's Print): the print dialog, then the chosen
  // pages of the open document as one job on the chosen printer, titled with
  // the file's name; a job that fails is reported.
  void Print();
  // File > Printer Setup...: the chosen printer (with its paper and
  // orientation) becomes the current printer that Print uses.
  void PrinterSetup();
  // File > Properties... (and the toolbar's Document Properties): the
  // document's information, file and page facts and permissions in a box.
  void Properties();

 private:
  TKestrel& Engine() const { return *host_.PageEngine(); }

  TSaveSendPrintHost& host_;
  TOpenDocument& document_;
};
