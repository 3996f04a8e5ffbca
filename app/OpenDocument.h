// SPDX-License-Identifier: Apache-2.0
// The open document as the window knows it: its file, the folder and name
// its outputs are named from, the password it was opened with, its pages and
// the page shown; the password question when it is opened; where each
// document was left, the recent files, the places jumped from (Back and
// Forward) and the watcher that sees its file change on disk. The window
// shows what this holds and asks it; the pages themselves are drawn by the
// window's engine.
#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <string>

#include "app/DocumentFileWatcher.h"
#include "app/DocumentPlaces.h"
#include "app/NavigationHistory.h"

class QSettings;
class QWidget;
class TKestrel;
class TViewerDialogs;
struct TViewerSettings;

class TOpenDocument : public QObject {
  Q_OBJECT
 public:
  // settings hold the recent files; dialogs ask for the password, over
  // dialogParent. All three outlive the document.
  TOpenDocument(TViewerSettings& settings, TViewerDialogs& dialogs, QWidget& dialogParent);

  // ---- State ----
  // A document is open (and shown).
  bool IsOpen() const { return !folderAndName_.isEmpty(); }
  // The document's file, its folder and name without extension (empty when
  // none is open) and the password it was opened with; its text is read
  // with that password.
  const QString& File() const { return file_; }
  const QString& FolderAndName() const { return folderAndName_; }
  const QString& Password() const { return password_; }
  // The pages (at least 1 while open, 0 when none is) and the page shown (from 1).
  int PageCount() const { return pageCount_; }
  int CurrentPage() const { return currentPage_; }
  void SetCurrentPage(int page) { currentPage_ = page; }
  // The bitmap size of the first page as drawn when the document was opened
  // (or read again): the aspect Fit Width keeps.
  QSize OpenPictureSize() const { return openPictureSize_; }
  void SetOpenPictureSize(QSize size) { openPictureSize_ = size; }
  // The file the next Open without the dialog opens (the open dialog's file name).
  const QString& FileToOpen() const { return fileToOpen_; }
  void SetFileToOpen(const QString& fileName) { fileToOpen_ = fileName; }

  // ---- Opening, closing, reading again ----
  // Opens fileName in engine with password, and while the password is
  // refused with what the user types at the password prompt (three tries).
  // 1 opened (password then holds the one that opened it), 0 not opened
  // (not a PDF file, unreadable), -1 the password refused three times.
  int OpenWithPassword(TKestrel& engine, const std::u16string& fileName, QString& password);
  // file opened with password: the places jumped from are forgotten, the
  // file is watched and goes first on the recent files.
  void Opened(const QString& file, const QString& password);
  // Its pages: pageCount (at least 1); the current page the one the document
  // was left at (the place kept for it is returned, null when there is none
  // or its page is gone), else the first.
  const TDocumentPlaces::TPlace* TakePages(int pageCount);
  // The document is shown: its outputs are named from tempFolder and its name.
  void Shown(const QString& tempFolder);
  // Nothing open any more; the file is no longer watched.
  void Closed();
  // The document read again with password has pageCount pages; the current
  // page stays unless it is gone (then the last page; true is returned).
  bool Reloaded(const QString& password, int pageCount);
  // A reload begins: false (and another noted for when it is done) while one
  // is under way. It ends: true when the file changed meanwhile, to be read again.
  bool BeginReload();
  bool EndReload();

  // ---- Around the document ----
  // Where each document was left (the page, the fit or zoom); kept in the
  // settings file with the settings.
  TDocumentPlaces& Places() { return places_; }
  const TDocumentPlaces& Places() const { return places_; }
  // Notes place as where the open document was left (nothing when none is open).
  void RememberPlace(const TDocumentPlaces::TPlace& place);
  // The places jumped from, for Back and Forward.
  TNavigationHistory& History() { return history_; }
  const TNavigationHistory& History() const { return history_; }
  // A recent file that is gone is taken off the list.
  void ForgetRecentFile(const QString& fileName);
  // The watcher of the document's file (Settled: changed on disk and settled).
  TDocumentFileWatcher& Watcher() { return *watcher_; }

 private:
  TViewerSettings& settings_;
  TViewerDialogs& dialogs_;
  QWidget& dialogParent_;
  QString file_, folderAndName_, password_, fileToOpen_;
  int pageCount_ = 0, currentPage_ = 0;
  QSize openPictureSize_;
  TDocumentPlaces places_;
  TNavigationHistory history_;
  TDocumentFileWatcher* watcher_ = nullptr;  // a child
  // A reload is under way (it may wait for the password prompt); another
  // change of the file meanwhile is read when it is done.
  bool reloading_ = false, reloadAgain_ = false;
};
