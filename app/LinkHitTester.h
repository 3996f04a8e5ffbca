// SPDX-License-Identifier: Apache-2.0
// The links of the page shown: which one is under a point of the page and
// what following it does. Internal links go to their page and position;
// an address is shown in the status bar while the pointer is over it and
// opened with the desktop's opener (xdg-open, started with an argument
// vector, never through a shell) when clicked, for the schemes of the web
// and mail only; a link to another file, or to an action, only says what it
// is. Nothing else runs.
#pragma once

#include <QCoreApplication>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <vector>

#include "api/Kestrel.h"

class TLinkHitTester {
  Q_DECLARE_TR_FUNCTIONS(TLinkHitTester)

 public:
  // The page's links, with boxes in the unit the points will be given in
  // (the viewer: inches from the top-left corner of the page as drawn).
  void SetLinks(int page, std::vector<TKestrelLink> links);
  int Page() const { return page_; }
  const std::vector<TKestrelLink>& Links() const { return links_; }

  // The link under a point, nullptr when none: of links that overlap, the
  // one drawn last (on top).
  const TKestrelLink* LinkAt(QPointF point) const;

  enum class TAction { None, GoToPage, OpenAddress, ShowOnly };
  // What a click on the link does.
  static TAction ActionFor(const TKestrelLink& link);
  // What the status bar says while the pointer is over the link.
  static QString StatusText(const TKestrelLink& link);
  // Whether an address may be handed to the opener: http, https, ftp and
  // mailto only, so that a document cannot have a local program or file
  // opened through a link.
  static bool IsOpenableAddress(const QString& address);

  // Opens the address with the opener program; false when the address is
  // refused or the program could not be started.
  bool OpenAddress(const QString& address) const;
  // The program and its arguments for an address: the address alone, which
  // starts with its scheme and so never reads as an option.
  QString OpenerProgram = QStringLiteral("xdg-open");
  QStringList OpenerArguments(const QString& address) const { return {address}; }

 private:
  int page_ = 0;
  std::vector<TKestrelLink> links_;
};
