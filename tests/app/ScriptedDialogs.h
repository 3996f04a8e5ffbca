// SPDX-License-Identifier: Apache-2.0
// A stand-in for the viewer's dialogs in tests. Every question is recorded
// and answered from what the test scripted beforehand; a question with no
// answer scripted is cancelled, and no real dialog is ever shown.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "app/AdjustDialog.h"
#include "app/ViewerDialogs.h"

class TScriptedDialogs final : public TViewerDialogs {
 public:
  // Message boxes: the texts, and beside them their titles.
  QStringList messages, messageTitles;
  void ShowMessage(QWidget*, const QString& title, const QString& text) override {
    messageTitles << title;
    messages << text;
  }

  // Input boxes (passwords, Go To, Zoom To, ...): each is recorded and takes
  // the next answer; nullopt, or no answer left, cancels.
  struct TPrompt {
    QString title, prompt, offered;
    bool secret;
  };
  std::vector<TPrompt> prompts;
  std::deque<std::optional<QString>> answers;
  bool InputText(QWidget*, const QString& title, const QString& prompt, QString& value, bool secret) override {
    prompts.push_back({title, prompt, value, secret});
    if (answers.empty()) return false;
    const std::optional<QString> answer = answers.front();
    answers.pop_front();
    if (!answer) return false;
    value = *answer;
    return true;
  }

  // The open dialog and the folder picker; empty cancels.
  QString fileToOpen, folderToChoose, openFilter;
  int openDialogs = 0;
  bool OpenFileName(QWidget*, const QString& filter, QString& fileName) override {
    ++openDialogs;
    openFilter = filter;
    if (fileToOpen.isEmpty()) return false;
    fileName = fileToOpen;
    return true;
  }
  bool ChooseFolder(QWidget*, const QString&, QString& folder) override {
    if (folderToChoose.isEmpty()) return false;
    folder = folderToChoose;
    return true;
  }

  // The save dialog answers saveName (empty cancels) with saveFilter; with
  // saveTitle set, only a dialog of that title is answered.
  QString saveName, saveTitle;
  int saveFilter = 1;
  QStringList filtersSeen;
  int saveFilterOffered = 0;  // the type the dialog was opened with
  bool SaveFileName(QWidget*, const QString& title, const QStringList& filters, int& index, const QString&,
                    QString& fileName) override {
    filtersSeen = filters;
    saveFilterOffered = index;
    if (saveName.isEmpty() || (!saveTitle.isEmpty() && title != saveTitle)) return false;
    index = saveFilter;
    fileName = saveName;
    return true;
  }

  // Yes/No questions: recorded, all answered alike.
  QStringList questions;
  bool confirmAnswer = false;
  bool Confirm(QWidget*, const QString&, const QString& text) override {
    questions << text;
    return confirmAnswer;
  }

  // The print dialog answers printer, or printFile to print to a PDF file
  // (both empty cancel), with the range from..to; what it was offered is kept.
  QString printer, printFile, printerOffered;
  int from = 0, to = 0, pagesOffered = 0;
  bool PrintDialog(QWidget*, int pageCount, QString& current, QString& pdfFile, int& fromPage, int& toPage) override {
    printerOffered = current;
    pagesOffered = pageCount;
    if (printer.isEmpty() && printFile.isEmpty()) return false;
    current = printFile.isEmpty() ? printer : QString();
    pdfFile = printFile;
    fromPage = from;
    toPage = to;
    return true;
  }
  // The printer setup dialog; an empty setupPrinter cancels.
  QString setupPrinter, setupMedia;
  bool setupLandscape = false;
  bool PrinterSetup(QWidget*, QString& current, QString& media, bool& landscape) override {
    if (setupPrinter.isEmpty()) return false;
    current = setupPrinter;
    media = setupMedia;
    landscape = setupLandscape;
    return true;
  }

  // The program's own modal dialogs are worked by the test instead of shown:
  // the adjust window by adjust, any other by modal. The dialog's result is
  // the answer (rejected when nothing worked it).
  std::function<void(TAdjustDialog&)> adjust;
  std::function<void(QDialog&)> modal;
  int RunModal(QDialog& dialog) override {
    if (auto* form = qobject_cast<TAdjustDialog*>(&dialog); form && adjust)
      adjust(*form);
    else if (modal)
      modal(dialog);
    return dialog.result();
  }
};
