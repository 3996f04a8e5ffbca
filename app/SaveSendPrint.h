// SPDX-License-Identifier: Apache-2.0
// What leaves the viewer as a file, a mail, a program's document or paper:
// Save As (the crop area or the page to a file the user names), Quick Save
// (a generated name in the output folder), Save Document As (every page),
// Save crop area of pages, Send to a program and Send as e-mail attachment,
// Print, Printer Setup and the document's properties. The controller keeps
// the state these commands share (the save dialog's type and extension,
// Quick Save under way, the crop-pages job) and reaches the window, its crop
// commands and its menu items through TSaveSendPrintHost.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QString>
#include <functional>

#include "api/KestrelCropArea.h"
#include "app/ViewGeometry.h"

class CropPagesJob;
class QAction;
class QDateTime;
class QProcess;
class QWidget;
class TCropCopy;
class TCropTool;
class TKestrel;
class TOpenDocument;
class TSettingsDialogHost;
class TSoundPlayer;
class TTextRecognition;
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
  // The dialogs that change the settings stand over the window as their host.
  virtual TSettingsDialogHost& SettingsDialogHost() = 0;
  // The folder of the files made for sending (the private temporary folder,
  // with its trailing slash); empty when it could not be made.
  virtual QString TempFolder() const = 0;
  // A mail program started, let go of when the window goes.
  virtual void KeepProgramRun(QProcess* process) = 0;
  // The Send menu's item and the toolbar's button of a target of
  // SendTo::kTargets, and the Send as Email item (null where there is none).
  virtual QAction* SendTargetMenuItem(int target) const = 0;
  virtual QAction* SendTargetButton(int target) const = 0;
  virtual QAction* EmailMenuItem() const = 0;

  // ---- The document shown ----
  // The engine of the open document (one is there from the start).
  virtual TKestrel* PageEngine() const = 0;
  virtual const ViewGeometry::TBitmapLimits& PageBitmapLimits() const = 0;
  // The mail program the settings choose when none was chosen.
  virtual int DetectMailClient() const = 0;

 protected:
  ~TSaveSendPrintHost() = default;
};

class TSaveSendPrint {
  Q_DECLARE_TR_FUNCTIONS(TSaveSendPrint)

 public:
  // host, settings, document, the crop controllers and zoom outlive the
  // controller: the crop area's picture and text come from the crop tool,
  // its copying and the text recognition.
  TSaveSendPrint(TSaveSendPrintHost& host, TViewerSettings& settings, TOpenDocument& document, TCropTool& crop,
                 TCropCopy& copy, TTextRecognition& recognition, TZoomAndLayout& zoom)
      : host_(host),
        settings_(settings),
        document_(document),
        crop_(crop),
        copy_(copy),
        recognition_(recognition),
        zoom_(zoom) {}

  // The save dialog's type as the settings file had it at start.
  void LoadSaveAsFileType();

  // ---- Saving ----
  // Save As: the crop area, or the whole page, to a file the user names. From
  // the adjust window the adjust window's rotation applies.
  // askForName: the dialog even while Quick Save is on.
  void SaveAs(bool fromAdjustWindow = false, bool askForName = false);
  // The name the save dialog gave, with the extension of format k
  // (SaveAsFileName); false when that makes it the name of an existing file
  // that the user does not want replaced.
  bool TakeSaveAsFileName(const QString& title, int k, QString& name);
  // The output steps; each writes to a new file beside the target and renames
  // it over the target when complete. False with the reason in error.
  bool WriteCropAreaText(const QString& fileName, QString& error);
  bool WriteCropAreaImage(const QString& fileName, int formatIndex, int angle, QString& error);
  bool WritePageText(const QString& fileName, QString& error);
  // May change fileName's extension to the format's.
  bool WritePageImage(QString& fileName, int formatIndex, QString& error);
  // Page at dpi in the engine's page format code, written beside target and
  // renamed over it when complete. False with the reason in error.
  bool ExportPageFile(int page, double dpi, int code, const QString& target, QString& error);
  // Save Document As: every page's text into one file, or every page as a
  // picture file of its own.
  void SaveDocumentAs();
  // The crop area (when the tool is on with an area, in a format that keeps
  // it) or the page, by format index k; message says what was saved.
  bool WriteOutput(QString& fileName, int k, int angle, QString& message, QString& error);
  // Text leaves the viewer as a file only through this: UTF-8 without a
  // byte-order mark, its lines ended as the settings ask (CRLFLineEnds), to a
  // new file renamed over fileName; false with the reason in error.
  bool SaveTextFile(const QString& fileName, const QString& text, QString& error);
  // The save dialog's default extension (kept between uses).
  QString SaveDefaultExtension() const { return saveDefaultExtension_; }

  // ---- Quick Save ----
  // The crop area or the page into the output folder under a generated name,
  // never over an existing file.
  void QuickSave(int angle);
  bool QuickSaveBusy() const { return quickSaveBusy_; }
  // Save crop area of pages...: the crop area's place (in points) saved
  // from each page of a range the user chooses, one file per page in the
  // Quick Save folder and type, named as Quick Save names them; drawn on a
  // thread of its own behind a progress dialog whose Cancel keeps the files
  // written. A page the area misses is skipped and counted.
  void SaveCropAreaOfPages();
  bool CropPagesRunning() const { return !cropPagesJob_.isNull(); }

  // ---- Sending ----
  // Export for sending: the crop area (or the page) to fileName in format k,
  // quietly unless told; width and height receive a picture's pixel size and
  // are left alone for text. False with the reason in error.
  bool ExportToFile(const QString& fileName, int k, bool quiet, int& width, int& height, QString& error);
  // Send to a program (an index of SendTo::kTargets) and Send as Email attachment.
  void SendToProgram(int target);
  void SendAsEmailAttachment();
  // The Send menu's items and the send buttons name the program each opens
  // where the desktop knows it ("Send to LibreOffice Writer"); the others
  // keep their own captions.
  void NameSendTargets();
  // Options > Email Settings...
  void EmailSettings();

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
  // The window the dialogs stand over and the jobs and programs belong to.
  QWidget* Window() const { return &host_.DialogParent(); }
  // Quick Save's steps, which Save crop area of pages... takes as well: the
  // output folder (made when missing; false after saying why), the name of
  // a file of format k from page pageNumber (areaText gives the area's text
  // for names made from it), and that name, or a free one beside it, taken
  // at once (false with the reason in error).
  bool QuickSaveFolderReady(QString& folder);
  QString QuickSaveFileName(const QString& folder, int k, int pageNumber, const std::function<QString()>& areaText);
  bool TakeFreeFileName(QString& name, QString& error);
  // A picture in format index k (2 JPEG, 3 GIF, 4 PNG, 5 BMP, 9 TIFF) to a
  // new file renamed over fileName when complete.
  bool WriteImageFile(const QImage& image, int k, const QString& fileName, QString& error);
  // A message box over the window, titled with the program's name.
  void Say(const QString& text);
  // A new file of the extension in the private temporary folder for
  // sending, under a name nobody else can take first; empty after saying why.
  QString StampedFileOrSay(const QString& extension);

  TSaveSendPrintHost& host_;
  TViewerSettings& settings_;
  TOpenDocument& document_;
  TCropTool& crop_;
  TCropCopy& copy_;
  TTextRecognition& recognition_;
  TZoomAndLayout& zoom_;
  bool quickSaveBusy_ = false;
  // The save dialog's type (1 to kFormatIndexPDF) and default extension.
  int saveFilterIndex_ = 1;
  QString saveDefaultExtension_ = QStringLiteral("txt");
  // The run of Save crop area of pages under way.
  QPointer<CropPagesJob> cropPagesJob_;
};
