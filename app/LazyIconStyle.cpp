// SPDX-License-Identifier: Apache-2.0
#include "app/LazyIconStyle.h"

#include <QPointer>
#include <QStyleOption>
#include <QWidget>

#include "app/DeferredIcon.h"

TLazyIconStyle::TLazyIconStyle() = default;

QIcon TLazyIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                   const QWidget* widget) const {
  // An option of a derived kind would lose its own fields in a copy.
  if (option && option->type != QStyleOption::SO_Default) return QProxyStyle::standardIcon(standardIcon, option, widget);
  const bool hasOption = option != nullptr;
  const QStyleOption copy = hasOption ? *option : QStyleOption();
  // A style or widget that has gone since gives the icon without it.
  return DeferredIcon([style = QPointer<const QStyle>(baseStyle()), standardIcon, hasOption, copy,
                       widget = QPointer<const QWidget>(widget)] {
    return style ? style->standardIcon(standardIcon, hasOption ? &copy : nullptr, widget.data()) : QIcon();
  });
}
