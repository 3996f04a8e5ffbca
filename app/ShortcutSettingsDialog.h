// SPDX-License-Identifier: Apache-2.0
// The hotkey dialog: one shortcut per operation, checked against the fixed
// shortcuts and against each other before the menus take them.
#pragma once

#include <QDialog>
#include <array>

#include "app/ViewerSettings.h"

class QGridLayout;
class QKeySequenceEdit;
class QPushButton;
class TSettingsDialogHost;

class TShortcutSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TShortcutSettingsDialog(TSettingsDialogHost& owner);
  ~TShortcutSettingsDialog() override;

  // hkCopyText, hkCopyImage, hkCopyImageZoom, hkSaveFile, hkEmail, hkWord, hkPPT,
  // hkExcel, hkVisio, hkPublisher, hkPS, hkIllustrator, hkCorel.
  std::array<QKeySequenceEdit*, kShortcutCount> HotKeys{};
  // The crop tool's shortcut (hkCropTool), kept apart from the Keys text.
  QKeySequenceEdit* CropToolKey = nullptr;
  // The find bar's shortcut (hkFind), kept apart as well.
  QKeySequenceEdit* FindKey = nullptr;
  // "Trim to ink"'s shortcut (hkTrimToInk), kept apart as well.
  QKeySequenceEdit* TrimToInkKey = nullptr;
  QPushButton *DefaultsButton = nullptr, *OkButton = nullptr, *CancelButton = nullptr;

  // The controls' values as stored shortcuts, and setting them.
  TShortcutValues Values() const;
  void SetValues(const TShortcutValues& values);
  void OnDefaults();
  void OnOk();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AddLabelledKeyRow(QGridLayout* grid, int row, const QString& operation, QKeySequenceEdit* key);

  TSettingsDialogHost& owner_;
};

// What the hotkey dialog's OK says of a set of shortcuts: empty when they can
// be taken. A fixed command's shortcut is refused, then two operations with
// one shortcut (the pair with the largest first index is named). The crop
// tool's and the find bar's shortcuts, when given, count as two more
// operations after the others, and "Trim to ink"'s one more.
QString CheckShortcuts(const TShortcutValues& values, int cropToolKey = 0, int findKey = 0, int trimToInkKey = 0);
