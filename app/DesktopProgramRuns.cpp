// SPDX-License-Identifier: Apache-2.0
#include "app/DesktopProgramRuns.h"

void TDesktopProgramRuns::Keep(QProcess* process) {
  // A QPointer turns null when its QProcess is deleted, so ended runs are dropped here and the
  // list does not grow.
  processes_.removeIf([](const QPointer<QProcess>& p) { return p.isNull(); });
  processes_.append(process);
}

void TDesktopProgramRuns::Detach(QObject* receiver) {
  for (const QPointer<QProcess>& process : processes_) {
    if (process && process->state() != QProcess::NotRunning) {
      process->disconnect(receiver);
      // Without a parent, the run outlives the receiver's deletion.
      process->setParent(nullptr);
    }
  }
}
