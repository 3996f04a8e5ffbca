// SPDX-License-Identifier: Apache-2.0
#include "app/SendTo.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QXmlStreamWriter>
#include <vector>

namespace SendTo {

// The captions and hints are translated where they are shown ("SendTo").
const TTarget kTargets[kTargetCount] = {
    {QT_TRANSLATE_NOOP("SendTo", "Send to Microsoft &Word"), QT_TRANSLATE_NOOP("SendTo", "Send to Word"), "Word",
     "soffice", "LibreOffice Writer", TFlatKind::Text, 30, 30, 25},
    {QT_TRANSLATE_NOOP("SendTo", "Send to Microsoft &Excel"), QT_TRANSLATE_NOOP("SendTo", "Send to Excel"), "Excel",
     "soffice", "LibreOffice Calc", TFlatKind::Spreadsheet, 30, 30, 26},
    {QT_TRANSLATE_NOOP("SendTo", "Send to Microsoft &PowerPoint"), QT_TRANSLATE_NOOP("SendTo", "Send to PowerPoint"),
     "PowerPoint", "soffice", "LibreOffice Impress", TFlatKind::Presentation, 30, 30, 27},
    {QT_TRANSLATE_NOOP("SendTo", "Send to Microsoft &Visio"), QT_TRANSLATE_NOOP("SendTo", "Send to Visio"), "Visio",
     "soffice", "LibreOffice Draw", TFlatKind::Drawing, 30, 30, 28},
    {QT_TRANSLATE_NOOP("SendTo", "Send to Microsoft Pu&blisher"), QT_TRANSLATE_NOOP("SendTo", "Send to Publisher"),
     "Publisher", "soffice", "LibreOffice Draw", TFlatKind::Drawing, 72, 72, 29},
    {QT_TRANSLATE_NOOP("SendTo", "Send to &Adobe Photoshop"), QT_TRANSLATE_NOOP("SendTo", "Send to Photoshop"),
     "Photoshop", "gimp", "GIMP", TFlatKind::None, 0, 0, 30},
    {QT_TRANSLATE_NOOP("SendTo", "Send to Adobe &Illustrator"), QT_TRANSLATE_NOOP("SendTo", "Send to Illustrator"),
     "Illustrator", "inkscape", "Inkscape", TFlatKind::None, 0, 0, 31},
    {QT_TRANSLATE_NOOP("SendTo", "Send to &CorelDRAW"), QT_TRANSLATE_NOOP("SendTo", "Send to CorelDRAW"), "CorelDRAW",
     "inkscape", "Inkscape", TFlatKind::None, 0, 0, 32},
};

// Builds what is needed to hand a picture to another program: flat OpenDocument XML with the PNG
// embedded, time-stamped files created exclusively, the program names read from desktop entries,
// menu captions with distinct shortcut letters, and the argument lists for a target's program and
// for xdg-email. The functions share no state. A target's kind selects the branch taken in
// FlatExtension, FlatDocument, DesktopEntryIds and ProgramArguments. For None, the program's name
// selects the desktop entry instead.
const char* const kMailSubject = "Picture";
const char* const kMailBody = "Image";

// None breaks out of the switch, so it gets an empty string, as does any value outside the enum.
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

// Always two decimals and the unit, e.g. 30 gives "30.00pt" and 0.75 gives "0.75pt".
// QString::number ignores the locale, so the separator is always a point, as XML lengths need.
QString Points(double value) { return QString::number(value, 'f', 2) + QStringLiteral("pt"); }

// The default branch covers Drawing and also None, so None is labelled as graphics.
const char* MimeType(TFlatKind kind) {
  switch (kind) {
    case TFlatKind::Text: return "application/vnd.oasis.opendocument.text";
    case TFlatKind::Spreadsheet: return "application/vnd.oasis.opendocument.spreadsheet";
    case TFlatKind::Presentation: return "application/vnd.oasis.opendocument.presentation";
    default: return "application/vnd.oasis.opendocument.graphics";
  }
}

}  // namespace

// The writer fills bytes in memory, so nothing here can fail on I/O. The namespaces declared
// before the first start element are written on office:document. Elements are then named by their
// prefixed names.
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
  // Only presentations and drawings have pages of their own. They get a page layout PM1 and a
  // master page Default naming it, and each draw:page refers to that master page. Text and
  // spreadsheet documents get neither.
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

  // Captures xml and the arguments by reference and writes the one picture frame inside whatever
  // element is open when it is called. The frame uses style fr1, so it is placed from the page's
  // top-left corner. Only in a text document is it anchored to page 1. Elsewhere the enclosing
  // draw:page or table:shapes holds it.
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
    // Base64 output is plain ASCII, so fromLatin1 carries it over unchanged.
    xml.writeTextElement(QStringLiteral("office:binary-data"), QString::fromLatin1(png.toBase64()));
    xml.writeEndElement();  // draw:image
    xml.writeEndElement();  // draw:frame
  };

  xml.writeStartElement(QStringLiteral("office:body"));
  switch (kind) {
    case TFlatKind::Text:
      xml.writeStartElement(QStringLiteral("office:text"));
      frame();
      // In text, the frame sits directly in office:text, followed by one empty paragraph as the
      // document's only text.
      xml.writeEmptyElement(QStringLiteral("text:p"));
      xml.writeEndElement();
      break;
    case TFlatKind::Spreadsheet:
      xml.writeStartElement(QStringLiteral("office:spreadsheet"));
      // The frame lives in the sheet's table:shapes. Next comes one column and one row with one
      // empty cell, so the table has rows and columns.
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
      // Reached for Presentation and Drawing, and for None, which gets a drawing body. Each has
      // one page named page1 on master page Default.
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

// folder is joined to the name with no separator added, so it must end with one. Tries stem.ext,
// then stem-2.ext up to stem-1000.ext. NewOnly makes the open fail when the name exists, so a file
// already there is never reused or truncated. The file is left empty and readable and writable by
// its owner only.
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
    // A failed open on a name that does not exist means the folder itself refuses, for example
    // because it is missing or read-only. Every other name would fail too, so the loop stops
    // early. After 1000 taken names, error holds the last open's reason.
    if (!file.exists()) break;  // not a name already taken: the folder refuses
  }
  error = file.errorString();
  return QString();
}

// Office kinds map to their LibreOffice entry. Kind None goes by the executable. Inkscape has two
// ids, tried in the order listed. Any other program gets an empty list, so DesktopProgramName
// finds nothing.
QStringList DesktopEntryIds(const TTarget& target) {
  switch (target.kind) {
    case TFlatKind::Text: return {QStringLiteral("libreoffice-writer.desktop")};
    case TFlatKind::Spreadsheet: return {QStringLiteral("libreoffice-calc.desktop")};
    case TFlatKind::Presentation: return {QStringLiteral("libreoffice-impress.desktop")};
    case TFlatKind::Drawing: return {QStringLiteral("libreoffice-draw.desktop")};
    case TFlatKind::None: break;
  }
  if (QLatin1String(target.program) == QLatin1String("gimp")) return {QStringLiteral("gimp.desktop")};
  if (QLatin1String(target.program) == QLatin1String("inkscape")) {
    return {QStringLiteral("org.inkscape.Inkscape.desktop"), QStringLiteral("inkscape.desktop")};
  }
  return {};
}

namespace {

// An entry is a few kilobytes; anything far larger is not one.
constexpr qint64 kMostDesktopEntryBytes = 1 << 20;

// A value of a desktop entry with its escapes (\s \n \t \r \\) undone.
QString EntryValue(const QString& raw) {
  // Walks the raw text once. A backslash followed by s, n, t or r becomes the character it names,
  // and a backslash before any other character is dropped, so "\\" gives "\" and "\;" gives ";". A
  // lone backslash at the very end is kept as it is. For example, "a\sb" gives "a b".
  QString value;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] != u'\\' || i + 1 == raw.size()) {
      value += raw[i];
      continue;
    }
    const QChar next = raw[++i];
    value += next == u's' ? QChar(u' ') : next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t')
           : next == u'r' ? QChar(u'\r') : next;
  }
  return value;
}

// The keys Name[...] of a locale, best match first: lang_COUNTRY@MODIFIER,
// lang_COUNTRY, lang@MODIFIER, lang.
QStringList LocalisedNameKeys(const QString& locale) {
  // The encoding sits between the country and the modifier, so the modifier is taken from the
  // whole locale. For example, "pt_BR.UTF-8@latin" gives rest "pt_BR" and modifier "latin". The
  // keys are then Name[pt_BR@latin], Name[pt_BR], Name[pt@latin] and Name[pt].
  QString rest = locale.section(u'.', 0, 0);  // the encoding plays no part
  const QString modifier = locale.contains(u'@') ? locale.section(u'@', 1) : QString();
  rest = rest.section(u'@', 0, 0);
  const QString language = rest.section(u'_', 0, 0);
  const QString country = rest.contains(u'_') ? rest.section(u'_', 1) : QString();
  QStringList keys;
  auto add = [&keys](const QString& tag) {
    const QString key = QStringLiteral("Name[%1]").arg(tag);
    if (!keys.contains(key)) keys << key;
  };
  // An empty locale or one starting with "_" has no language, so no localised key is looked for
  // and the plain Name is used.
  if (language.isEmpty()) return keys;
  if (!country.isEmpty() && !modifier.isEmpty()) add(language + u'_' + country + u'@' + modifier);
  if (!country.isEmpty()) add(language + u'_' + country);
  if (!modifier.isEmpty()) add(language + u'@' + modifier);
  add(language);
  return keys;
}

}  // namespace

QString DesktopEntryName(const QString& file, const QString& locale) {
  QFile entry(file);
  // Files over 1 MiB are refused before reading, and at most that many bytes are read. This bounds
  // both the read and the split.
  if (!entry.open(QIODevice::ReadOnly) || entry.size() > kMostDesktopEntryBytes) return {};
  const QStringList wanted = LocalisedNameKeys(locale);
  QString name, type;
  // Starts one past the last rank, so any wanted key that matches beats "none yet".
  int bestLocalised = int(wanted.size());
  QString localised;
  bool inMainGroup = false, hidden = false;
  for (const QString& line : QString::fromUtf8(entry.read(kMostDesktopEntryBytes)).split(u'\n')) {
    const QString text = line.trimmed();
    if (text.isEmpty() || text.startsWith(u'#')) continue;
    if (text.startsWith(u'[')) {
      // Any group header switches the group. Keys count only while inside [Desktop Entry], so keys
      // of action groups and other groups cannot replace the entry's own name.
      inMainGroup = text == QStringLiteral("[Desktop Entry]");
      continue;
    }
    const qsizetype equals = text.indexOf(u'=');
    // Skips lines with no "=" and lines starting with "=", which have no key.
    if (!inMainGroup || equals <= 0) continue;
    const QString key = text.left(equals).trimmed();
    const QString value = EntryValue(text.mid(equals + 1).trimmed());
    if (key == QStringLiteral("Name")) {
      name = value;
    } else if (key == QStringLiteral("Type")) {
      type = value;
    } else if (key == QStringLiteral("Hidden")) {
      hidden = value == QStringLiteral("true");
    } else if (const qsizetype rank = wanted.indexOf(key); rank >= 0 && rank < bestLocalised && !value.isEmpty()) {
      bestLocalised = int(rank);
      localised = value;
    }
  }
  // Hidden counts only when its value is exactly "true". A localised name is returned only when
  // the entry also has a non-empty plain Name and is of type Application.
  if (hidden || type != QStringLiteral("Application") || name.isEmpty()) return {};
  return localised.isEmpty() ? name : localised;
}

QString DesktopProgramName(const TTarget& target, const QString& locale) {
  for (const QString& id : DesktopEntryIds(target)) {
    // The first folder that holds the id decides, as on the desktop: a user's
    // own entry hides the system's.
    const QString file = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
    // Returns whatever the first located entry yields, even an empty name for a hidden entry.
    // Later ids are then not tried.
    if (!file.isEmpty()) return DesktopEntryName(file, locale);
  }
  return {};
}

QString WithShortcutLetter(const QString& text, QSet<QChar>& taken) {
  QString escaped = text;
  // Doubling every "&" first makes the one inserted below the only single "&", so it marks the
  // shortcut.
  escaped.replace(u'&', QStringLiteral("&&"));
  // The words, the last first (it tells "LibreOffice Writer" from
  // "LibreOffice Calc"), each from its start.
  std::vector<std::pair<qsizetype, qsizetype>> words;
  // Words are runs of letters only, so digits and punctuation never become shortcuts. i is set to
  // end, the first non-letter, which the loop's ++i then skips.
  for (qsizetype i = 0; i < escaped.size(); ++i) {
    if (!escaped[i].isLetter()) continue;
    qsizetype end = i;
    while (end < escaped.size() && escaped[end].isLetter()) ++end;
    words.emplace_back(i, end);
    i = end;
  }
  for (auto word = words.rbegin(); word != words.rend(); ++word) {
    for (qsizetype i = word->first; i < word->second; ++i) {
      const QChar letter = escaped[i].toLower();
      if (taken.contains(letter)) continue;
      taken.insert(letter);
      // For example, "LibreOffice Writer" with taken {w} checks "Writer" first. "w" is taken, "r"
      // is free, so the result is "LibreOffice W&riter" and r joins taken.
      return escaped.insert(i, u'&');
    }
  }
  return escaped;
}

QChar ShortcutLetter(const QString& caption) {
  // Stops one short of the end, so a trailing "&" marks nothing. For example, "A&&B&c" skips the
  // pair and returns 'c'.
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] != u'&') return caption[i + 1].toLower();
    ++i;  // "&&" is an ampersand shown
  }
  return {};
}

QStringList ProgramArguments(const TTarget& target, const QString& file) {
  // LibreOffice opens the flat file as a template: a new, untitled document.
  if (target.kind != TFlatKind::None) return {QStringLiteral("-n"), file};
  return {file};
}

QStringList MailArguments(const QString& file) {
  // The subject and body are the untranslated constants above. With no recipient given, the mail
  // program leaves To: for the user.
  return {QStringLiteral("--subject"), QString::fromLatin1(kMailSubject),
          QStringLiteral("--body"),    QString::fromLatin1(kMailBody),
          QStringLiteral("--attach"),  file};
}

QString MailExitReason(int status) {
  switch (status) {
    case 1: return QCoreApplication::translate("SendTo", "it did not understand its arguments");
    case 2: return QCoreApplication::translate("SendTo", "the picture was not found");
    case 3: return QCoreApplication::translate("SendTo", "no mail program was found");
    case 4: return QCoreApplication::translate("SendTo", "the mail program could not be started");
    case 5: return QCoreApplication::translate("SendTo", "the picture could not be read");
    // Statuses 1 to 5 have their own reasons. Any other status, 0 included, is reported by its
    // number.
    default: return QCoreApplication::translate("SendTo", "it ended with status %1").arg(status);
  }
}

}  // namespace SendTo
