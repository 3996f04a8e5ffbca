// SPDX-License-Identifier: Apache-2.0
// The Save button and item for the Quick Save setting, and File > Recent Files.

#include "app/MainWindow.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>

#include "app/ToolbarImages.h"

// ---- Quick Save ----

void TMainWindow::ShowQuickSaveState() {
  saveButtonImage_ = Settings.QuickSaveEnabled ? 34 : 11;
  saveButton_->setIcon(ToolbarIcon(saveButtonImage_));
  if (SaveAsItem) SaveAsItem->setText(Settings.QuickSaveEnabled ? tr("Quick &Save") : tr("&Save As..."));
  if (saveAsAskingItem_) saveAsAskingItem_->setVisible(Settings.QuickSaveEnabled);
}

// ---- Recent files ----

void TMainWindow::ShowRecentFiles() {
  if (!RecentFilesMenu) return;  // gone with the menu bar
  RecentFilesMenu->clear();
  const QFontMetrics metrics(RecentFilesMenu->font());
  for (int i = 0; i < Settings.RecentFiles.size(); ++i) {
    const QString path = Settings.RecentFiles[i];
    // "&1" to "&9", then "1&0"; long paths are shortened in their middle.
    const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
    const QString shown = metrics.elidedText(QDir::toNativeSeparators(path), Qt::ElideMiddle, 60 * metrics.averageCharWidth());
    QAction* item = RecentFilesMenu->addAction(number + u' ' + QString(shown).replace(u'&', QStringLiteral("&&")));
    item->setToolTip(path);
    connect(item, &QAction::triggered, this, [this, path] { OpenRecentFile(path); });
  }
  RecentFilesMenu->setEnabled(!Settings.RecentFiles.isEmpty());
}

void TMainWindow::OpenRecentFile(const QString& fileName) {
  if (!QFileInfo(fileName).isFile()) {
    document_->ForgetRecentFile(fileName);
    ShowRecentFiles();
    Notify(tr("The file \"%1\" no longer exists; it is taken off the list of recent files.").arg(fileName));
    return;
  }
  document_->SetFileToOpen(fileName);
  Open(false);
}
