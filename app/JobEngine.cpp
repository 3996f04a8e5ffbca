// SPDX-License-Identifier: Apache-2.0
#include "app/JobEngine.h"

#include <QCoreApplication>

#include "api/Kestrel.h"

QString OpenDocumentForJob(TKestrel& api, const QString& fileName, const QString& password) {
  // Any result but 1 counts as failure, and the engine's error code goes into the message.
  if (api.OpenDocumentFile(fileName.toStdU16String(), password.toStdU16String()) != 1)
    return QCoreApplication::translate("JobEngine", "The document could not be opened (error %1).")
        .arg(api.TakeErrorCode());
  return {};
}
