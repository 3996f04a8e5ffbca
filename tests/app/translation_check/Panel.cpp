// SPDX-License-Identifier: Apache-2.0
#include "tests/app/translation_check/Panel.h"

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Shown where the table is used, translated there.
const char* const kModes[] = {QT_TRANSLATE_NOOP("TPanel", "Fit Width"), QT_TRANSLATE_NOOP("TPanel", "Untranslated mode")};
const QString kBusy = QStringLiteral("Busy unmarked");          // caught where it is made
const QString kSettingsKey = QStringLiteral("Panel/Mode");      // never shown

}  // namespace

TPanel::TPanel(QWidget* parent) : QWidget(parent) {
  setWindowTitle(tr("Open"));                                   // marked and translated
  auto* label = new QLabel(QStringLiteral("Unmarked label"), this);  // caught
  label->setToolTip(tr("Marked but missing"));                  // caught: not in the .ts
  label->setObjectName(QStringLiteral("NotShownAtAll"));        // not a shown call
  auto* menu = new QMenu(this);
  menu->addAction(QIcon::fromTheme(QStringLiteral("document-open")), tr("Open"));  // icon name ignored
  menu->addAction(tr("Open"), this, [this] { setProperty("busy", QStringLiteral("yes")); });  // lambda body ignored
  auto* combo = new QComboBox(this);
  combo->addItem(tr("Open"), QStringLiteral("open-data"));      // item data ignored
  combo->addItems({QStringLiteral("Unmarked item"), QStringLiteral("PNG")});  // caught; PNG declared not shown
  combo->setItemText(0, tr(kModes[0]));
  const bool wide = width() > 100;
  ShowStatus(wide ? QStringLiteral("Wide unmarked") : tr("Open"));  // the literal branch caught
  ShowStatus(QStringLiteral("%1 / %2").arg(1).arg(2));          // no letters
  ShowStatus(tr("%n page(s)", nullptr, 3));                    // caught: one plural form only
  ShowStatus(tr("Page %1 of %2").arg(1).arg(2));                // caught: a placeholder lost
  QMessageBox::warning(this, QStringLiteral("Unmarked title"),  // caught
                       tr("Open"));
  auto* button = new QPushButton(QStringLiteral("Unmarked " "button"), this);  // caught, joined
  button->setText(QString::fromUtf8(u8"Unmarked \u00e4"));       // caught
  ShowStatus(kBusy);
  setProperty("key", kSettingsKey);
}

void TPanel::ShowStatus(const QString& text) { setToolTip(text); }
