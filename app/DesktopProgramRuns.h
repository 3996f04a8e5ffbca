// SPDX-License-Identifier: Apache-2.0
// The runs of the desktop's mail and opener programs that the viewer starts
// (xdg-email, xdg-open): kept so that their status is read when they end, and
// let go of when the window goes, so that a program still being opened runs on.

#pragma once

#include <QList>
#include <QPointer>
#include <QProcess>

class TDesktopProgramRuns {
 public:
  // A started run; runs that have ended and been deleted are dropped.
  void Keep(QProcess* process);
  const QList<QPointer<QProcess>>& Processes() const { return processes_; }
  // Runs still going stop reporting to receiver and no longer belong to it.
  void Detach(QObject* receiver);

 private:
  QList<QPointer<QProcess>> processes_;
};
