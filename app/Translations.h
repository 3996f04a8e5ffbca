// SPDX-License-Identifier: Apache-2.0
// The viewer speaks the desktop's language: the translation of its own texts
// built into its resources, and the toolkit's own for its dialogs and
// standard buttons.
#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace Translations {

// The language to speak for the user's languages in order of preference
// (as QLocale::uiLanguages gives them, "de-DE", "en-US", ...): the first one
// that is either English, the language the texts are written in, or one of
// available (language codes such as "de"). An empty string means English.
QString ChooseLanguage(const QStringList& preferred, const QStringList& available);

// The languages the viewer has a translation of, from its resources.
QStringList Available();

// Installs on app the translators for the desktop's languages
// (QLocale::system().uiLanguages(), which follows LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG): ours and the toolkit's for the chosen language.
// Nothing is installed when the desktop prefers English or a language we
// have no translation of. The language installed, empty for English.
QString InstallForDesktop(QCoreApplication& app);

}  // namespace Translations
