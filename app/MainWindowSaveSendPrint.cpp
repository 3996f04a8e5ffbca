// SPDX-License-Identifier: Apache-2.0
// What saving, sending and printing need of the window: the e-mail button's
// image for the mail program chosen, the send items and buttons that the
// controller names and the temporary folder.

#include "app/MainWindow.h"

#include "app/SendTo.h"
#include "platform/PlatformFile.h"

QString TMainWindow::TempFolder() const { return QString::fromStdU16String(PlatformTempFolder()); }

void TMainWindow::ShowEmailProgram() {
  const int emailImages[] = {20, 19, 33};
  if (Settings.EmailProgram < 0 || Settings.EmailProgram > 2) return;
  emailButtonImage_ = emailImages[Settings.EmailProgram];
  emailButton_->setIcon(ToolbarIcon(emailButtonImage_));
}

QAction* TMainWindow::SendTargetMenuItem(int target) const {
  return target >= 0 && target < SendTo::kTargetCount ? (this->*kSendTargetItems[target]).data() : nullptr;
}

QAction* TMainWindow::SendTargetButton(int target) const {
  return target >= 0 && target < int(sendButtons_.size()) ? sendButtons_[size_t(target)].data() : nullptr;
}
