// SPDX-License-Identifier: Apache-2.0
#include "app/OutlinePanel.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The tree keeps each item's index into the targets here.
constexpr int kIndexRole = Qt::UserRole + 1;

}  // namespace

TOutlinePanel::TOutlinePanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("OutlinePanel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("OutlineTree"));
  tree_->setAccessibleName(tr("Outline"));
  tree_->setAccessibleDescription(tr("The document's bookmarks: choosing one goes to its place"));
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
  tree_->setUniformRowHeights(true);
  // A click on an item leaves the keyboard with the page (its arrows, Home,
  // End and copy keys); Tab still reaches the tree.
  tree_->setFocusPolicy(Qt::TabFocus);
  tree_->header()->setStretchLastSection(true);
  layout->addWidget(tree_);
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { Choose(item); });
  connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { Choose(item); });
}

void TOutlinePanel::SetItems(const std::vector<TKestrelOutlineItem>& items) {
  tree_->clear();
  targets_.clear();
  targets_.reserve(items.size());
  // The last item of each depth: the parent of the next deeper one.
  std::vector<QTreeWidgetItem*> parents;
  std::vector<std::pair<QTreeWidgetItem*, bool>> opened;
  for (const TKestrelOutlineItem& item : items) {
    const size_t depth = std::min<size_t>(size_t(std::max(item.Depth, 0)), parents.size());
    parents.resize(depth);
    QString title = QString::fromStdU16String(item.Title).simplified();
    auto* node = depth == 0 ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(parents.back());
    node->setText(0, title);
    node->setToolTip(0, title);
    node->setData(0, kIndexRole, int(targets_.size()));
    targets_.push_back(item.Target);
    parents.push_back(node);
    if (item.HasChildren) opened.emplace_back(node, item.Count > 0);
  }
  // Opened once the tree is whole: an open item inside a closed one stays
  // open for when its parent is opened.
  for (auto& [node, open] : opened) node->setExpanded(open);
}

void TOutlinePanel::Choose(QTreeWidgetItem* item) {
  if (!item) return;
  const int index = item->data(0, kIndexRole).toInt();
  if (index >= 0 && size_t(index) < targets_.size()) emit targetChosen(targets_[size_t(index)]);
}
