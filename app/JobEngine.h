// SPDX-License-Identifier: Apache-2.0
// The jobs that run on threads of their own (text recognition, crops of many
// pages, the page text read for screen readers) each open the window's document in an engine of their own: the
// window's engine serves the window meanwhile.
#pragma once

#include <QString>

class TKestrel;

// Opens fileName with password in api. Empty when open, else
// what the status bar says of the failure.
QString OpenDocumentForJob(TKestrel& api, const QString& fileName, const QString& password);
