// SPDX-License-Identifier: Apache-2.0
#include "app/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

#include <memory>

namespace Translations {

namespace {

// Where the build puts the compiled translations (app/CMakeLists.txt).
const QString kFolder = QStringLiteral(":/i18n");
const QString kPrefix = QStringLiteral("velomira_");

// The names a translation for a user's language may have, the most
// specific first: "pt-BR" -> "pt_BR", "pt"; "de_DE.UTF-8" -> "de_DE", "de".
QStringList Candidates(const QString& name) {
  QString full = name.left(name.indexOf(QRegularExpression(QStringLiteral("[.@]"))));
  full.replace(QLatin1Char('-'), QLatin1Char('_'));
  const QString language = full.left(full.indexOf(QLatin1Char('_'))).toLower();
  return full == language ? QStringList{language} : QStringList{full, language};
}

}  // namespace

QString ChooseLanguage(const QStringList& preferred, const QStringList& available) {
  for (const QString& name : preferred) {
    const QStringList candidates = Candidates(name);
    for (const QString& candidate : candidates)
      if (available.contains(candidate)) return candidate;
    if (candidates.last() == QLatin1String("en")) return {};
  }
  return {};
}

QStringList Available() {
  QStringList languages;
  const QStringList files = QDir(kFolder).entryList({kPrefix + QStringLiteral("*.qm")}, QDir::Files);
  for (const QString& file : files) languages << file.mid(kPrefix.size()).chopped(3);
  return languages;
}

QString InstallForDesktop(QCoreApplication& app) {
  const QString language = ChooseLanguage(QLocale::system().uiLanguages(), Available());
  if (language.isEmpty()) return {};
  // The translators belong to app once installed.
  auto ours = std::make_unique<QTranslator>(&app);
  if (!ours->load(kFolder + QLatin1Char('/') + kPrefix + language + QStringLiteral(".qm"))) return {};
  QCoreApplication::installTranslator(ours.release());
  // The toolkit's dialogs and buttons (Cancel, Yes, the file dialog) in the
  // same language; without the distribution's package they stay English.
  auto toolkit = std::make_unique<QTranslator>(&app);
  if (toolkit->load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(toolkit.release());
  return language;
}

}  // namespace Translations
