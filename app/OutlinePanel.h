// SPDX-License-Identifier: Apache-2.0
// The outline panel: the document's outline as a tree at the side of the
// page, each item opened as its /Count asks (above 0 open, else closed). A
// click on an item (or Enter on it) emits its target; the window goes there.
#pragma once

#include <QWidget>

#include <vector>

#include "api/Kestrel.h"

class QTreeWidget;
class QTreeWidgetItem;

class TOutlinePanel : public QWidget {
  Q_OBJECT
 public:
  explicit TOutlinePanel(QWidget* parent = nullptr);

  // Shows these items (as the engine gives them, in reading order); an
  // empty list empties the tree.
  void SetItems(const std::vector<TKestrelOutlineItem>& items);
  // No document outline to show: the window hides the panel then.
  bool IsEmpty() const { return targets_.empty(); }

  QTreeWidget* Tree() const { return tree_; }

 signals:
  void targetChosen(const TKestrelTarget& target);

 private:
  void Choose(QTreeWidgetItem* item);

  QTreeWidget* tree_;
  std::vector<TKestrelTarget> targets_;  // by the index each tree item keeps
};
