// SPDX-License-Identifier: Apache-2.0
#include "app/SendTo.h"

#include <QFile>
#include <QXmlStreamWriter>

namespace SendTo {

const TTarget kTargets[kTargetCount] = {
    {"Send to Microsoft &Word", "Send to Word", "Word", "soffice", "LibreOffice", TFlatKind::Text, 30, 30, 25},
    {"Send to Microsoft &Excel", "Send to Excel", "Excel", "soffice", "LibreOffice", TFlatKind::Spreadsheet, 30, 30,
     26},
    {"Send to Microsoft &PowerPoint", "Send to PowerPoint", "PowerPoint", "soffice", "LibreOffice",
     TFlatKind::Presentation, 30, 30, 27},
    {"Send to Microsoft &Visio", "Send to Visio", "Visio", "soffice", "LibreOffice", TFlatKind::Drawing, 30, 30, 28},
    {"Send to Microsoft Pu&blisher", "Send to Publisher", "Publisher", "soffice", "LibreOffice", TFlatKind::Drawing,
     72, 72, 29},
    {"Send to &Adobe Photoshop", "Send to Photoshop", "Photoshop", "gimp", "GIMP", TFlatKind::None, 0, 0, 30},
    {"Send to Adobe &Illustrator", "Send to Illustrator", "Illustrator", "inkscape", "Inkscape", TFlatKind::None, 0, 0,
     31},
    {"Send to &CorelDRAW", "Send to CorelDRAW", "CorelDRAW", "inkscape", "Inkscape", TFlatKind::None, 0, 0, 32},
};

const char* const kMailSubject = "Picture";
const char* const kMailBody = "Image";
// A reserved example domain: the user types the real address in the mail program.
const char* const kMailRecipient = "recipient@example.com";

QString FlatExtension(TFlatKind kind) {
  switch (kind) {
    case TFlatKind::Text: return QStringLiteral("fodt");
    case TFlatKind::Spreadsheet: return QStringLiteral("fods");
    case TFlatKind::Presentation: return QStringLiteral("fodp");
    case TFlatKind::Drawing: return QStringLiteral("fodg");
    case TFlatKind::None: break;
  }
  return QString();
}

namespace {

QString Points(double value) { return QString::number(value, 'f', 2) + QStringLiteral("pt"); }

const char* MimeType(TFlatKind kind) {
  switch (kind) {
    case TFlatKind::Text: return "application/vnd.oasis.opendocument.text";
    case TFlatKind::Spreadsheet: return "application/vnd.oasis.opendocument.spreadsheet";
    case TFlatKind::Presentation: return "application/vnd.oasis.opendocument.presentation";
    default: return "application/vnd.oasis.opendocument.graphics";
  }
}

}  // namespace

QByteArray FlatDocument(TFlatKind kind, const QByteArray& png, QSize pixels, double leftPoints, double topPoints) {
  const QString office = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
  QByteArray bytes;
  QXmlStreamWriter xml(&bytes);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeNamespace(office, QStringLiteral("office"));
  xml.writeNamespace(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0"), QStringLiteral("style"));
  xml.writeNamespace(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0"), QStringLiteral("text"));
  xml.writeNamespace(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0"), QStringLiteral("table"));
  xml.writeNamespace(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"), QStringLiteral("draw"));
  xml.writeNamespace(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"),
                     QStringLiteral("svg"));
  xml.writeNamespace(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"),
                     QStringLiteral("presentation"));
  xml.writeStartElement(QStringLiteral("office:document"));
  xml.writeAttribute(QStringLiteral("office:version"), QStringLiteral("1.2"));
  xml.writeAttribute(QStringLiteral("office:mimetype"), QString::fromLatin1(MimeType(kind)));

  // The picture's frame: placed from the page's top-left corner, not flowed with text.
  xml.writeStartElement(QStringLiteral("office:automatic-styles"));
  xml.writeStartElement(QStringLiteral("style:style"));
  xml.writeAttribute(QStringLiteral("style:name"), QStringLiteral("fr1"));
  xml.writeAttribute(QStringLiteral("style:family"), QStringLiteral("graphic"));
  xml.writeEmptyElement(QStringLiteral("style:graphic-properties"));
  xml.writeAttribute(QStringLiteral("style:horizontal-pos"), QStringLiteral("from-left"));
  xml.writeAttribute(QStringLiteral("style:horizontal-rel"), QStringLiteral("page"));
  xml.writeAttribute(QStringLiteral("style:vertical-pos"), QStringLiteral("from-top"));
  xml.writeAttribute(QStringLiteral("style:vertical-rel"), QStringLiteral("page"));
  xml.writeAttribute(QStringLiteral("style:wrap"), QStringLiteral("none"));
  xml.writeEndElement();  // style:style
  const bool pages = kind == TFlatKind::Presentation || kind == TFlatKind::Drawing;
  if (pages) {
    xml.writeStartElement(QStringLiteral("style:page-layout"));
    xml.writeAttribute(QStringLiteral("style:name"), QStringLiteral("PM1"));
    xml.writeEndElement();
  }
  xml.writeEndElement();  // office:automatic-styles
  if (pages) {
    xml.writeStartElement(QStringLiteral("office:master-styles"));
    xml.writeEmptyElement(QStringLiteral("style:master-page"));
    xml.writeAttribute(QStringLiteral("style:name"), QStringLiteral("Default"));
    xml.writeAttribute(QStringLiteral("style:page-layout-name"), QStringLiteral("PM1"));
    xml.writeEndElement();
  }

  auto frame = [&] {
    xml.writeStartElement(QStringLiteral("draw:frame"));
    xml.writeAttribute(QStringLiteral("draw:name"), QStringLiteral("Picture"));
    xml.writeAttribute(QStringLiteral("draw:style-name"), QStringLiteral("fr1"));
    if (kind == TFlatKind::Text) {
      xml.writeAttribute(QStringLiteral("text:anchor-type"), QStringLiteral("page"));
      xml.writeAttribute(QStringLiteral("text:anchor-page-number"), QStringLiteral("1"));
    }
    xml.writeAttribute(QStringLiteral("svg:x"), Points(leftPoints));
    xml.writeAttribute(QStringLiteral("svg:y"), Points(topPoints));
    // The picture's natural size: its pixels at 96 per inch.
    xml.writeAttribute(QStringLiteral("svg:width"), Points(pixels.width() * 72.0 / 96.0));
    xml.writeAttribute(QStringLiteral("svg:height"), Points(pixels.height() * 72.0 / 96.0));
    xml.writeStartElement(QStringLiteral("draw:image"));
    xml.writeTextElement(QStringLiteral("office:binary-data"), QString::fromLatin1(png.toBase64()));
    xml.writeEndElement();  // draw:image
    xml.writeEndElement();  // draw:frame
  };

  xml.writeStartElement(QStringLiteral("office:body"));
  switch (kind) {
    case TFlatKind::Text:
      xml.writeStartElement(QStringLiteral("office:text"));
      frame();
      xml.writeEmptyElement(QStringLiteral("text:p"));
      xml.writeEndElement();
      break;
    case TFlatKind::Spreadsheet:
      xml.writeStartElement(QStringLiteral("office:spreadsheet"));
      xml.writeStartElement(QStringLiteral("table:table"));
      xml.writeAttribute(QStringLiteral("table:name"), QStringLiteral("Sheet1"));
      xml.writeStartElement(QStringLiteral("table:shapes"));
      frame();
      xml.writeEndElement();
      xml.writeEmptyElement(QStringLiteral("table:table-column"));
      xml.writeStartElement(QStringLiteral("table:table-row"));
      xml.writeEmptyElement(QStringLiteral("table:table-cell"));
      xml.writeEndElement();
      xml.writeEndElement();  // table:table
      xml.writeEndElement();
      break;
    default:
      xml.writeStartElement(kind == TFlatKind::Presentation ? QStringLiteral("office:presentation")
                                                            : QStringLiteral("office:drawing"));
      xml.writeStartElement(QStringLiteral("draw:page"));
      xml.writeAttribute(QStringLiteral("draw:name"), QStringLiteral("page1"));
      xml.writeAttribute(QStringLiteral("draw:master-page-name"), QStringLiteral("Default"));
      frame();
      xml.writeEndElement();  // draw:page
      xml.writeEndElement();
      break;
  }
  xml.writeEndElement();  // office:body
  xml.writeEndElement();  // office:document
  xml.writeEndDocument();
  return bytes;
}

QString CreateStampedFile(const QString& folder, const QDateTime& when, const QString& extension, QString& error) {
  const QString stem = folder + QStringLiteral("PDF") + when.toString(QStringLiteral("yyyyMMddhhmmss"));
  QFile file;
  for (int n = 1; n <= 1000; ++n) {
    const QString name = stem + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + u'.' + extension;
    file.setFileName(name);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
      file.close();
      return name;
    }
    if (!file.exists()) break;  // not a name already taken: the folder refuses
  }
  error = file.errorString();
  return QString();
}

QStringList ProgramArguments(const TTarget& target, const QString& file) {
  // LibreOffice opens the flat file as a template: a new, untitled document.
  if (target.kind != TFlatKind::None) return {QStringLiteral("-n"), file};
  return {file};
}

QStringList MailArguments(const QString& file) {
  return {QStringLiteral("--subject"), QString::fromLatin1(kMailSubject),
          QStringLiteral("--body"),    QString::fromLatin1(kMailBody),
          QStringLiteral("--attach"),  file,
          QString::fromLatin1(kMailRecipient)};
}

QString MailExitReason(int status) {
  switch (status) {
    case 1: return QStringLiteral("it did not understand its arguments");
    case 2: return QStringLiteral("the picture was not found");
    case 3: return QStringLiteral("no mail program was found");
    case 4: return QStringLiteral("the mail program could not be started");
    case 5: return QStringLiteral("the picture could not be read");
    default: return QStringLiteral("it ended with status %1").arg(status);
  }
}

}  // namespace SendTo
