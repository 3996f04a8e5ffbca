// SPDX-License-Identifier: Apache-2.0
#include "tests/app/AccessibleNames.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QMetaEnum>
#include <QWidget>

namespace AccessibleNames {
namespace {

// Deeper than any window of the viewer nests its widgets.
constexpr int kDeepest = 64;

QString RoleName(QAccessible::Role role) {
  const char* key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
  return key ? QString::fromLatin1(key) : QString::number(role);
}

// The controls of a dialog that hold a value the user sets.
bool IsFieldRole(QAccessible::Role role) {
  switch (role) {
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
      return true;
    default:
      return false;
  }
}

// Roles a user presses, types into or moves through: the fields, buttons,
// tabs, menu items and documents.
bool IsControlRole(QAccessible::Role role) {
  switch (role) {
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::PageTabList:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::Document:
      return true;
    default:
      return IsFieldRole(role);
  }
}

// Lists, trees and tables name their items from their data, and a combo
// box's items are in its closed popup: the walk stops at them.
bool HoldsItems(QAccessible::Role role) {
  return role == QAccessible::List || role == QAccessible::Tree || role == QAccessible::Table ||
         role == QAccessible::ComboBox;
}

// "QLineEdit#FindText" for a widget or action with an object name, else
// its class and its place among its parent's children ("QCheckBox[3]"); the
// role and place for an item without an object of its own.
QString Step(QAccessibleInterface* iface, int index) {
  const QObject* object = iface->object();
  if (!object) return QStringLiteral("%1[%2]").arg(RoleName(iface->role())).arg(index);
  const QString type = QString::fromLatin1(object->metaObject()->className());
  if (!object->objectName().isEmpty()) return type + u'#' + object->objectName();
  return QStringLiteral("%1[%2]").arg(type).arg(index);
}

class TWalk {
 public:
  explicit TWalk(bool fieldsNeedDescription) : fields_(fieldsNeedDescription) {}

  void Check(QAccessibleInterface* iface, const QString& path) {
    const QAccessible::Role role = iface->role();
    const QString name = iface->text(QAccessible::Name).trimmed();
    const QString what = QStringLiteral("%1 (%2) at %3").arg(path.section(QStringLiteral(" / "), -1), RoleName(role), path);
    if (name.isEmpty()) found_ << QStringLiteral("no name: ") + what;
    if (fields_ && IsFieldRole(role) && iface->text(QAccessible::Description).trimmed().isEmpty())
      found_ << QStringLiteral("no description: \"%1\" ").arg(name) + what;
  }

  void Walk(QAccessibleInterface* iface, const QString& path, int depth) {
    if (depth > kDeepest) return;
    const int count = iface->childCount();
    for (int i = 0; i < count; ++i) {
      QAccessibleInterface* child = iface->child(i);
      if (!child || !child->isValid() || child->state().invisible) continue;
      const QString childPath = path + QStringLiteral(" / ") + Step(child, i);
      const QAccessible::Role role = child->role();
      if (IsControlRole(role) || child->state().focusable) Check(child, childPath);
      if (!HoldsItems(role)) Walk(child, childPath, depth + 1);
    }
  }

  // A menu is walked whether or not it is open: its items are what a user
  // meets when it opens.
  void WalkMenu(QMenu* menu, const QString& path) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(menu);
    if (!iface) return;
    QString menuPath = path + QStringLiteral(" / ") + Step(iface, 0).section(u'[', 0, 0);
    if (!menu->title().isEmpty()) menuPath += QStringLiteral("(%1)").arg(menu->title());
    for (int i = 0; i < iface->childCount(); ++i) {
      QAccessibleInterface* item = iface->child(i);
      const auto* action = item ? qobject_cast<const QAction*>(item->object()) : nullptr;
      if (!action || !action->isVisible() || action->isSeparator()) continue;
      Check(item, menuPath + QStringLiteral(" / ") + Step(item, i));
    }
  }

  QStringList found_;

 private:
  bool fields_;
};

}  // namespace

QStringList Missing(QWidget* top, bool fieldsNeedDescription) {
  TWalk walk(fieldsNeedDescription);
  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(top);
  if (!root) return {QStringLiteral("no accessible interface for the window")};
  const QString rootPath = Step(root, 0).section(u'[', 0, 0);
  walk.Walk(root, rootPath, 0);
  for (QMenu* menu : top->findChildren<QMenu*>()) walk.WalkMenu(menu, rootPath);
  walk.found_.removeDuplicates();
  return walk.found_;
}

}  // namespace AccessibleNames
