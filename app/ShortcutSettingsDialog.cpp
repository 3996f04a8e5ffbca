// SPDX-License-Identifier: Apache-2.0
#include "app/ShortcutSettingsDialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/SettingsDialogHost.h"
#include "app/ViewerDialogs.h"

namespace {
// Operation names in the order of the stored values and of the menu items ApplyShortcuts sets.
// QT_TRANSLATE_NOOP only marks them for translation; tr() in the constructor translates each one
// as its row is built.
const char* const kOperations[kShortcutCount] = {
    QT_TRANSLATE_NOOP("TShortcutSettingsDialog", "Copy as text to clipboard"),
    QT_TRANSLATE_NOOP("TShortcutSettingsDialog", "Copy as image to clipboard"),
    QT_TRANSLATE_NOOP("TShortcutSettingsDialog", "Copy image and adjust image size in preview window"),
    QT_TRANSLATE_NOOP("TShortcutSettingsDialog", "Save as image or text file"),
    QT_TRANSLATE_NOOP("TShortcutSettingsDialog", "Send image as email attachment"),
    QT_TRANSLATE_NOOP("TShortcutSettingsDialog", "Send as image to Microsoft Word"),
    QT_TRANSLATE_NOOP("TShortcutSettingsDialog", "Send as image to Microsoft PowerPoint"),
    QT_TRANSLATE_NOOP("TShortcutSettingsDialog", "Send as image to Microsoft Excel"),
    QT_TRANSLATE_NOOP("TShortcutSettingsDialog", "Send as image to Microsoft Visio"),
    QT_TRANSLATE_NOOP("TShortcutSettingsDialog", "Send as image to Microsoft Publisher"),
    QT_TRANSLATE_NOOP("TShortcutSettingsDialog", "Send as image to Adobe Photoshop"),
    QT_TRANSLATE_NOOP("TShortcutSettingsDialog", "Send as image to Adobe Illustrator"),
    QT_TRANSLATE_NOOP("TShortcutSettingsDialog", "Send as image to CorelDRAW")};
// Object names of the shortcut fields, index for index with kOperations and HotKeys.
const char* const kControlNames[kShortcutCount] = {"hkCopyText", "hkCopyImage", "hkCopyImageZoom", "hkSaveFile",
                                                    "hkEmail",    "hkWord",      "hkPPT",           "hkExcel",
                                                    "hkVisio",    "hkPublisher", "hkPS",            "hkIllustrator",
                                                    "hkCorel"};
}  // namespace

// One row of the grid: the operation's name as the label of its shortcut field.
void TShortcutSettingsDialog::AddLabelledKeyRow(QGridLayout* grid, int row, const QString& operation,
                                                QKeySequenceEdit* key) {
  // The label is owned by the group box the grid lays out. As the field's buddy, the label's
  // mnemonic moves the focus to the field.
  auto* label = new QLabel(operation, grid->parentWidget());
  label->setBuddy(key);
  // The field the keys are typed into, inside the shortcut box, is named as the box.
  for (QWidget* field : {static_cast<QWidget*>(key), static_cast<QWidget*>(key->findChild<QLineEdit*>())}) {
    // findChild may find no inner line edit, and that null entry is skipped.
    if (!field) continue;
    field->setAccessibleName(operation);
    field->setAccessibleDescription(tr("The shortcut of this operation: press the keys to change it"));
  }
  grid->addWidget(label, row, 0);
  grid->addWidget(key, row, 1);
}

// Each value, the three separate keys included, is first checked against the fixed commands. A
// fixed key is reported by that message even when it is also given twice.
QString CheckShortcuts(const TShortcutValues& shortcuts, int cropToolKey, int findKey, int trimToInkKey) {
  std::vector<int> values(shortcuts.begin(), shortcuts.end());
  values.push_back(cropToolKey);
  values.push_back(findKey);
  values.push_back(trimToInkKey);
  for (int v : values) {
    if (v == kShortcutOpen) return QCoreApplication::translate("TShortcutSettingsDialog", "Ctrl+O is in use by Open File operation.");
    if (v == kShortcutZoomTo) return QCoreApplication::translate("TShortcutSettingsDialog", "Ctrl+T is in use by Zoom To Ratio operation.");
    if (v == kShortcutGoTo) return QCoreApplication::translate("TShortcutSettingsDialog", "Ctrl+G is in use by Go To Page operation.");
  }
  // clash ends as the largest first index of any equal pair. For example, if values 0 and 5 are
  // equal and values 3 and 7 are equal, clash is 3 and the message names value 3's key.
  int clash = -1;
  // count is kShortcutCount + 3: the crop, find and trim keys sit after the operations, in that
  // order.
  const int count = static_cast<int>(values.size());
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      // Operations without a shortcut do not clash with each other.
      if (values[i] != 0 && values[i] == values[j]) clash = i;
    }
  }
  // An empty string means the set is accepted; OnOk tests only isEmpty.
  if (clash < 0) return {};
  return QCoreApplication::translate("TShortcutSettingsDialog", "Hotkey %1 is in use by two differnt operations.")
      .arg(ShortcutToKeySequence(values[clash]).toString(QKeySequence::NativeText));
}

// The dialog stands over the host's window, which is also its Qt parent.
TShortcutSettingsDialog::TShortcutSettingsDialog(TSettingsDialogHost& owner) : QDialog(&owner.DialogParent()), owner_(owner) {
  setWindowTitle(tr("Hotkey Settings"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(tr("Define Hotkeys"), this);
  auto* grid = new QGridLayout(group);
  // Rows 0 to kShortcutCount - 1 hold the operations. The crop, find and trim rows follow at
  // kShortcutCount, +1 and +2.
  for (int i = 0; i < kShortcutCount; ++i) {
    HotKeys[i] = new QKeySequenceEdit(group);
    HotKeys[i]->setObjectName(QString::fromLatin1(kControlNames[i]));
    AddLabelledKeyRow(grid, i, tr(kOperations[i]), HotKeys[i]);
    grid->addWidget(HotKeys[i], i, 1);
    // The filter lets plain Esc and Enter reach the dialog before the field records them as a
    // shortcut.
    HotKeys[i]->installEventFilter(this);
  }
  CropToolKey = new QKeySequenceEdit(group);
  CropToolKey->setObjectName(QStringLiteral("hkCropTool"));
  AddLabelledKeyRow(grid, kShortcutCount, tr("Switch the crop tool on or off"), CropToolKey);
  CropToolKey->installEventFilter(this);
  FindKey = new QKeySequenceEdit(group);
  FindKey->setObjectName(QStringLiteral("hkFind"));
  AddLabelledKeyRow(grid, kShortcutCount + 1, tr("Find text in the document"), FindKey);
  FindKey->installEventFilter(this);
  TrimToInkKey = new QKeySequenceEdit(group);
  TrimToInkKey->setObjectName(QStringLiteral("hkTrimToInk"));
  AddLabelledKeyRow(grid, kShortcutCount + 2, tr("Trim the crop area to its ink"), TrimToInkKey);
  TrimToInkKey->installEventFilter(this);
  layout->addWidget(group);
  auto* note = new QLabel(
      tr("You may change the hotkey for each operation or restore its default key combination."), this);
  note->setWordWrap(true);
  layout->addWidget(note);
  auto* buttons = new QHBoxLayout;
  DefaultsButton = new QPushButton(tr("Use Default"), this);
  OkButton = new QPushButton(tr("OK"), this);
  CancelButton = new QPushButton(tr("Cancel"), this);
  for (QPushButton* b : {DefaultsButton, OkButton, CancelButton}) b->setAutoDefault(false);
  OkButton->setDefault(true);
  buttons->addWidget(DefaultsButton);
  buttons->addStretch(1);
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons);
  connect(DefaultsButton, &QPushButton::clicked, this, &TShortcutSettingsDialog::OnDefaults);
  connect(OkButton, &QPushButton::clicked, this, &TShortcutSettingsDialog::OnOk);
  connect(CancelButton, &QPushButton::clicked, this, &TShortcutSettingsDialog::reject);

  // The defaults, then each value the Keys text holds in its place.
  TShortcutValues values = kDefaultShortcuts;
  // read receives how many values ParseKeys took from the Keys text. Only those replace defaults.
  // With a Keys text of five values, the first five come from it and the other eight stay at
  // kDefaultShortcuts.
  int read = 0;
  const TShortcutValues stored = ParseKeys(owner_.ViewerSettings().Keys, &read);
  std::copy_n(stored.begin(), read, values.begin());
  SetValues(values);
  // These three keys come from their own settings, not from the Keys text.
  CropToolKey->setKeySequence(ShortcutToKeySequence(owner_.ViewerSettings().CropToolKey));
  FindKey->setKeySequence(ShortcutToKeySequence(owner_.ViewerSettings().FindKey));
  TrimToInkKey->setKeySequence(ShortcutToKeySequence(owner_.ViewerSettings().TrimToInkKey));
}

TShortcutSettingsDialog::~TShortcutSettingsDialog() = default;

// A hotkey control takes every key typed into it; plain Esc and Enter are
// left to the dialog, which they cancel and confirm as in any other.
bool TShortcutSettingsDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad modifier is masked out, so the keypad's Enter counts as plain Enter. With Ctrl,
    // Shift or another modifier held, the key falls through and the field records it.
    if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      if (key->key() == Qt::Key_Escape) {
        // Returning true keeps the field from recording Esc as a shortcut.
        reject();
        return true;
      }
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // The press goes through the OK button's clicked signal, so the same checks as a mouse
        // click run.
        OkButton->click();
        return true;
      }
    }
  }
  // Every other event takes the dialog's usual path.
  return QDialog::eventFilter(watched, event);
}

TShortcutValues TShortcutSettingsDialog::Values() const {
  TShortcutValues values{};
  for (int i = 0; i < kShortcutCount; ++i) values[i] = KeySequenceToShortcut(HotKeys[i]->keySequence());
  return values;
}

void TShortcutSettingsDialog::SetValues(const TShortcutValues& values) {
  for (int i = 0; i < kShortcutCount; ++i) HotKeys[i]->setKeySequence(ShortcutToKeySequence(values[i]));
}

// "Trim to ink" has no default and is cleared. The crop and find keys take their default
// constants.
void TShortcutSettingsDialog::OnDefaults() {
  SetValues(kDefaultShortcuts);
  CropToolKey->setKeySequence(ShortcutToKeySequence(kDefaultCropToolKey));
  FindKey->setKeySequence(ShortcutToKeySequence(kDefaultFindKey));
  TrimToInkKey->setKeySequence(QKeySequence());
}

// Nothing is stored until CheckShortcuts accepts the set. On a refusal the message is shown and
// the dialog stays open for changes.
void TShortcutSettingsDialog::OnOk() {
  const TShortcutValues values = Values();
  const int cropToolKey = KeySequenceToShortcut(CropToolKey->keySequence());
  const int findKey = KeySequenceToShortcut(FindKey->keySequence());
  const int trimToInkKey = KeySequenceToShortcut(TrimToInkKey->keySequence());
  const QString refusal = CheckShortcuts(values, cropToolKey, findKey, trimToInkKey);
  if (!refusal.isEmpty()) {
    owner_.Dialogs().ShowMessage(this, owner_.ProgramName(), refusal);
    return;
  }
  // The settings are written before the Apply calls because those calls read them. ApplyFindKey
  // compares settings_.FindKey with the stored crop and trim keys, and ApplyTrimToInkKey takes
  // settings_.TrimToInkKey.
  owner_.ViewerSettingsToChange().Keys = KeysText(values);
  owner_.ViewerSettingsToChange().CropToolKey = cropToolKey;
  owner_.ViewerSettingsToChange().FindKey = findKey;
  owner_.ViewerSettingsToChange().TrimToInkKey = trimToInkKey;
  owner_.ApplyTrimToInkKey();
  // The crop tool item is null when the menu bar was destroyed.
  if (owner_.CropToolMenuItem()) owner_.CropToolMenuItem()->setShortcut(ShortcutToKeySequence(cropToolKey));
  // This call comes after the trim and crop items have their keys. Its SyncViewKeys then takes
  // every menu key from the page view's actions, the new crop key included.
  owner_.ApplyShortcuts(values);
  // The dialog closes as accepted only after the settings and menu items hold the new keys.
  accept();
}
