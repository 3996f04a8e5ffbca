// A stand-in for the viewer's dialogs in tests: messages are recorded, prompts
// and file choosers are cancelled, and a modal dialog is worked by the test's
// callback instead of being shown.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

#include "app/ViewerDialogs.h"

class TRecordingDialogs final : public TViewerDialogs {
 public:
  QStringList messages;
  std::function<void(QDialog&)> modal;
  void ShowMessage(QWidget*, const QString&, const QString& text) override { messages << text; }
  bool InputText(QWidget*, const QString&, const QString&, QString&, bool) override { return false; }
  bool OpenFileName(QWidget*, const QString&, QString&) override { return false; }
  int RunModal(QDialog& dialog) override {
    if (modal) modal(dialog);
    return dialog.result();
  }
};
