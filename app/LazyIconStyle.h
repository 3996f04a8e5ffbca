// SPDX-License-Identifier: Apache-2.0
// The desktop's widget style, except that its standard icons are read from
// their files when first drawn or measured instead of when asked for. A menu
// bar and a toolbar each ask for the icon of their overflow button as they are
// made, and reading it sets up the icon theme and loads every image format
// plug-in, although that button only shows when the bar is too narrow.
#pragma once

#include <QIcon>
#include <QProxyStyle>

class TLazyIconStyle : public QProxyStyle {
 public:
  // The style that the application would use by itself.
  TLazyIconStyle();
  // An icon that asks the style underneath for the real one when first used;
  // the real one at once for an option of a derived kind.
  QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};
