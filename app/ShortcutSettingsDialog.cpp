// SPDX-License-Identifier: Apache-2.0
#include "app/ShortcutSettingsDialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/MainWindow.h"

namespace {
const char* const kOperations[kShortcutCount] = {"Copy as text to clipboard",
                                                  "Copy as image to clipboard",
                                                  "Copy image and adjust image size in preview window",
                                                  "Save as image or text file",
                                                  "Send image as email attachment",
                                                  "Send as image to Microsoft Word",
                                                  "Send as image to Microsoft PowerPoint",
                                                  "Send as image to Microsoft Excel",
                                                  "Send as image to Microsoft Visio",
                                                  "Send as image to Microsoft Publisher",
                                                  "Send as image to Adobe Photoshop",
                                                  "Send as image to Adobe Illustrator",
                                                  "Send as image to CorelDRAW"};
const char* const kControlNames[kShortcutCount] = {"hkCopyText", "hkCopyImage", "hkCopyImageZoom", "hkSaveFile",
                                                    "hkEmail",    "hkWord",      "hkPPT",           "hkExcel",
                                                    "hkVisio",    "hkPublisher", "hkPS",            "hkIllustrator",
                                                    "hkCorel"};
}  // namespace

QString CheckShortcuts(const TShortcutValues& shortcuts, int cropToolKey, int findKey, int trimToInkKey) {
  std::vector<int> values(shortcuts.begin(), shortcuts.end());
  values.push_back(cropToolKey);
  values.push_back(findKey);
  values.push_back(trimToInkKey);
  for (int v : values) {
    if (v == kShortcutOpen) return QStringLiteral("Ctrl+O is in use by Open File operation.");
    if (v == kShortcutZoomTo) return QStringLiteral("Ctrl+T is in use by Zoom To Ratio operation.");
    if (v == kShortcutGoTo) return QStringLiteral("Ctrl+G is in use by Go To Page operation.");
  }
  int clash = -1;
  const int count = static_cast<int>(values.size());
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      // Operations without a shortcut do not clash with each other.
      if (values[i] != 0 && values[i] == values[j]) clash = i;
    }
  }
  if (clash < 0) return {};
  return QStringLiteral("Hotkey ") + ShortcutToKeySequence(values[clash]).toString(QKeySequence::PortableText) +
         QStringLiteral(" is in use by two differnt operations.");
}

TShortcutSettingsDialog::TShortcutSettingsDialog(TMainWindow& owner) : QDialog(&owner), owner_(owner) {
  setWindowTitle(QStringLiteral("Hotkey Settings"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Define Hotkeys"), this);
  auto* grid = new QGridLayout(group);
  for (int i = 0; i < kShortcutCount; ++i) {
    HotKeys[i] = new QKeySequenceEdit(group);
    HotKeys[i]->setObjectName(QString::fromLatin1(kControlNames[i]));
    grid->addWidget(new QLabel(QString::fromLatin1(kOperations[i]), group), i, 0);
    grid->addWidget(HotKeys[i], i, 1);
    HotKeys[i]->installEventFilter(this);
  }
  CropToolKey = new QKeySequenceEdit(group);
  CropToolKey->setObjectName(QStringLiteral("hkCropTool"));
  grid->addWidget(new QLabel(QStringLiteral("Switch the crop tool on or off"), group), kShortcutCount, 0);
  grid->addWidget(CropToolKey, kShortcutCount, 1);
  CropToolKey->installEventFilter(this);
  FindKey = new QKeySequenceEdit(group);
  FindKey->setObjectName(QStringLiteral("hkFind"));
  grid->addWidget(new QLabel(QStringLiteral("Find text in the document"), group), kShortcutCount + 1, 0);
  grid->addWidget(FindKey, kShortcutCount + 1, 1);
  FindKey->installEventFilter(this);
  TrimToInkKey = new QKeySequenceEdit(group);
  TrimToInkKey->setObjectName(QStringLiteral("hkTrimToInk"));
  grid->addWidget(new QLabel(QStringLiteral("Trim the crop area to its ink"), group), kShortcutCount + 2, 0);
  grid->addWidget(TrimToInkKey, kShortcutCount + 2, 1);
  TrimToInkKey->installEventFilter(this);
  layout->addWidget(group);
  auto* note = new QLabel(
      QStringLiteral("You may change the hotkey for each operation or restore its default key combination."), this);
  note->setWordWrap(true);
  layout->addWidget(note);
  auto* buttons = new QHBoxLayout;
  DefaultsButton = new QPushButton(QStringLiteral("Use Default"), this);
  OkButton = new QPushButton(QStringLiteral("OK"), this);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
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
  int read = 0;
  const TShortcutValues stored = ParseKeys(owner_.ViewerSettings().Keys, &read);
  std::copy_n(stored.begin(), read, values.begin());
  SetValues(values);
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
    if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      if (key->key() == Qt::Key_Escape) {
        reject();
        return true;
      }
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        OkButton->click();
        return true;
      }
    }
  }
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

void TShortcutSettingsDialog::OnDefaults() {
  SetValues(kDefaultShortcuts);
  CropToolKey->setKeySequence(ShortcutToKeySequence(kDefaultCropToolKey));
  FindKey->setKeySequence(ShortcutToKeySequence(kDefaultFindKey));
  TrimToInkKey->setKeySequence(QKeySequence());
}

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
  owner_.ViewerSettingsToChange().Keys = KeysText(values);
  owner_.ViewerSettingsToChange().CropToolKey = cropToolKey;
  owner_.ViewerSettingsToChange().FindKey = findKey;
  owner_.ViewerSettingsToChange().TrimToInkKey = trimToInkKey;
  owner_.ApplyTrimToInkKey();
  if (owner_.CropToolMenuItem()) owner_.CropToolMenuItem()->setShortcut(ShortcutToKeySequence(cropToolKey));
  owner_.ApplyShortcuts(values);
  accept();
}
