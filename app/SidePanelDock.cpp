// SPDX-License-Identifier: Apache-2.0
#include "app/SidePanelDock.h"

#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>

namespace {

// The dock's close button sends a close event; a hide by the program sends none.
class TDockCloseWatcher final : public QObject {
 public:
  TDockCloseWatcher(QDockWidget* dock, std::function<void()> closedByUser)
      : QObject(dock), dock_(dock), closedByUser_(std::move(closedByUser)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close && dock_->isVisible()) closedByUser_();
    return false;
  }

 private:
  QDockWidget* dock_;
  std::function<void()> closedByUser_;
};

}  // namespace

QDockWidget* AddSidePanelDock(QMainWindow& window, const QString& title, const QString& objectName, QWidget* panel,
                              std::function<void()> closedByUser) {
  auto* dock = new QDockWidget(title, &window);
  dock->setObjectName(objectName);
  // A screen reader names the dock by its title and describes it as its panel.
  dock->setAccessibleName(title);
  dock->setAccessibleDescription(panel->accessibleDescription());
  dock->setFeatures(QDockWidget::DockWidgetClosable);
  dock->setAllowedAreas(Qt::LeftDockWidgetArea);
  dock->setWidget(panel);
  window.addDockWidget(Qt::LeftDockWidgetArea, dock);
  dock->hide();
  dock->installEventFilter(new TDockCloseWatcher(dock, std::move(closedByUser)));
  return dock;
}
