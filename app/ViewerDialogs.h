// SPDX-License-Identifier: Apache-2.0
// The modal questions the viewer asks (message boxes, input boxes, the open
// dialog), behind one interface so that tests can answer them.
#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

class TViewerDialogs {
 public:
  virtual ~TViewerDialogs() = default;
  // A plain message box with an OK button.
  virtual void ShowMessage(QWidget* parent, const QString& title, const QString& text) = 0;
  // An input box; value holds the default and receives the answer. With secret
  // set what is typed is masked. False when cancelled.
  virtual bool InputText(QWidget* parent, const QString& title, const QString& prompt, QString& value,
                         bool secret) = 0;
  // The open dialog; fileName holds the start and receives the choice. False when cancelled.
  virtual bool OpenFileName(QWidget* parent, const QString& filter, QString& fileName) = 0;
  // Shows one of the program's own dialogs modally; its result code.
  virtual int RunModal(QDialog& dialog);
  // The folder picker; folder holds the start (empty: none) and receives the
  // choice. False when cancelled.
  virtual bool ChooseFolder(QWidget* parent, const QString& title, QString& folder);
  // The save dialog: filters are "description (pattern)" entries, filterIndex
  // (from 1) chooses one and receives the user's, fileName receives the name
  // (a name typed without an extension takes the chosen filter's, or
  // defaultSuffix for a filter without one). False when cancelled.
  virtual bool SaveFileName(QWidget* parent, const QString& title, const QStringList& filters, int& filterIndex,
                            const QString& defaultSuffix, QString& fileName);
  // A question with Yes and No buttons, No the default; true for Yes.
  virtual bool Confirm(QWidget* parent, const QString& title, const QString& text);
  // The print dialog offering pages 1 to pageCount, the range and selection
  // choices enabled, and printing to a PDF file beside the printers (the only
  // choice when there is no printer). printer holds the current printer and
  // receives the chosen one; pdfFile receives the file chosen instead of a
  // printer (empty for a printer); fromPage and toPage receive the dialog's
  // range, 0 and 0 when it prints all pages. False when cancelled.
  virtual bool PrintDialog(QWidget* parent, int pageCount, QString& printer, QString& pdfFile, int& fromPage,
                           int& toPage);
  // The printer setup dialog. printer holds the current printer and receives
  // the chosen one; media receives its paper (a PWG or PPD media name, empty
  // when none was chosen) and landscape its orientation. False when cancelled.
  virtual bool PrinterSetup(QWidget* parent, QString& printer, QString& media, bool& landscape);
};

// The real dialogs.
class TQtViewerDialogs final : public TViewerDialogs {
 public:
  void ShowMessage(QWidget* parent, const QString& title, const QString& text) override;
  bool InputText(QWidget* parent, const QString& title, const QString& prompt, QString& value,
                 bool secret) override;
  bool OpenFileName(QWidget* parent, const QString& filter, QString& fileName) override;
};
