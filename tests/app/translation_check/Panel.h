// SPDX-License-Identifier: Apache-2.0
// A tiny panel whose texts the translation check's own test looks at.
#pragma once

#include <QWidget>

class TPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TPanel(QWidget* parent = nullptr);
  void ShowStatus(const QString& text);
};
