// SPDX-License-Identifier: Apache-2.0
#include "app/LinkHitTester.h"

#include <QProcess>
#include <QUrl>

void TLinkHitTester::SetLinks(int page, std::vector<TKestrelLink> links) {
  page_ = page;
  links_ = std::move(links);
}

const TKestrelLink* TLinkHitTester::LinkAt(QPointF point) const {
  // Searched from the end, so of overlapping links the one later in the list wins.
  for (auto it = links_.rbegin(); it != links_.rend(); ++it) {
    const TKestrelRect& b = it->Box;
    // Edges are inclusive: a point on an edge two links share goes to the later link.
    if (point.x() >= b.X && point.x() <= b.X + b.Width && point.y() >= b.Y && point.y() <= b.Y + b.Height)
      return &*it;
  }
  return nullptr;
}

TLinkHitTester::TAction TLinkHitTester::ActionFor(const TKestrelLink& link) {
  switch (link.Target.Kind) {
    case TKestrelTarget::kPage: return TAction::GoToPage;
    case TKestrelTarget::kUri:
      // An address that fails IsOpenableAddress is only shown, never opened.
      return IsOpenableAddress(QString::fromStdU16String(link.Target.Text)) ? TAction::OpenAddress
                                                                             : TAction::ShowOnly;
    case TKestrelTarget::kNone: return TAction::None;
    // Kinds other than these, such as links to other files, launches or other actions, are only
    // shown.
    default: return TAction::ShowOnly;
  }
}

QString TLinkHitTester::StatusText(const TKestrelLink& link) {
  const TKestrelTarget& t = link.Target;
  const QString text = QString::fromStdU16String(t.Text);
  switch (t.Kind) {
    case TKestrelTarget::kPage: return tr("Go to page %1").arg(t.Page);
    case TKestrelTarget::kUri: return text;
    case TKestrelTarget::kOtherFile:
      // The page is named only when the link gives one above 0.
      if (t.Page > 0) return tr("Link to page %1 of another file: %2").arg(QString::number(t.Page), text);
      return tr("Link to another file: %1").arg(text);
    case TKestrelTarget::kLaunch: return tr("Link to a file, not opened: %1").arg(text);
    case TKestrelTarget::kOtherAction: return tr("Link action not followed: %1").arg(text);
    default: return QString();
  }
}

bool TLinkHitTester::IsOpenableAddress(const QString& address) {
  // Tolerant mode accepts addresses as documents often write them, such as with spaces.
  const QUrl url(address, QUrl::TolerantMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  // mailto has no host; it needs a non-empty path, the mail address itself.
  if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")) &&
         !url.host().isEmpty();
}

bool TLinkHitTester::OpenAddress(const QString& address) const {
  if (!IsOpenableAddress(address)) return false;
  // The address as the opener gets it: parsed and written out encoded, so
  // that a space or a quote in a document's link stays inside it.
  const QString encoded = QString::fromLatin1(QUrl(address, QUrl::TolerantMode).toEncoded());
  // Started detached: the viewer does not wait for the opener or see how it ends, only whether it
  // started.
  return QProcess::startDetached(OpenerProgram, OpenerArguments(encoded));
}
