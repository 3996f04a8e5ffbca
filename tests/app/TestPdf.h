// SPDX-License-Identifier: Apache-2.0
// Small PDF files written by the tests themselves, with a correct
// cross-reference table.
#pragma once

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace TestPdf {
// A document of pageCount pages, each widthPoints x heightPoints, page n showing "Page n"
// and a bar n x 40 points long.
QByteArray Make(int pageCount, double widthPoints = 612, double heightPoints = 792);
// The same with one page of each size (in points).
QByteArray Make(const QList<QSizeF>& pageSizes);
// A file of these objects, numbered from 1 (the first the catalog), with its
// cross-reference table and trailer.
QByteArray Assemble(const QList<QByteArray>& objects);
// A document of pageCount pages as Make gives them, except that page slowPage
// also draws `curves` tiny stroked curves all over it: a page that takes the
// engine a long time to draw.
QByteArray MakeSlow(int pageCount, int slowPage, int curves);
// A letter page that is one picture (150 dpi, grey, JPEG) of lines of text
// and has no text: each line in Liberation Sans of pixelSize pixels, centred
// in a band lineHeight pixels high, the first band top pixels down.
QByteArray ScannedLetter(const QStringList& lines, int pixelSize, int top, int lineHeight);
// Writes bytes to path; false when it cannot.
bool Write(const QString& path, const QByteArray& bytes);
}  // namespace TestPdf
