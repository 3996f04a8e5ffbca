#include "app/ViewerSettings.h"

#include <QSettings>

namespace {
constexpr int kOptionsLength = 11;
}

QString TViewerSettings::OptionsText() const {
  const bool flags[kOptionsLength] = {MenuBarTicked,        ToolBarTicked,         StatusBarTicked,
                                      ShowTipsAtStartup,    AllowPreviewCopySave,  QuickSaveEnabled,
                                      ShowResultOnStatusBar, PlaySoundOnSave,      SilentMode,
                                      MaximizeMainWindow,   MaximizePreviewWindow};
  QString text;
  for (bool f : flags) text += f ? u'1' : u'0';
  return text;
}

void TViewerSettings::ApplyOptionsText(const QString& options) {
  if (options.size() <= 10) return;
  bool* flags[kOptionsLength] = {nullptr,           &ToolBarTicked,         &StatusBarTicked,
                                 &ShowTipsAtStartup, &AllowPreviewCopySave, &QuickSaveEnabled,
                                 &ShowResultOnStatusBar, &PlaySoundOnSave,   &SilentMode,
                                 &MaximizeMainWindow, &MaximizePreviewWindow};
  for (int i = 1; i < kOptionsLength; ++i) *flags[i] = options.at(i) == u'1';
}

void TViewerSettings::Load(QSettings& store) {
  auto readInt = [&store](const char* name, int& field) {
    bool ok = false;
    const int v = store.value(QLatin1String(name)).toInt(&ok);
    if (store.contains(QLatin1String(name)) && ok) field = v;
  };
  auto readText = [&store](const char* name, QString& field) {
    if (store.contains(QLatin1String(name))) field = store.value(QLatin1String(name)).toString();
  };
  QString options;
  readText("Options", options);
  readText("AutoSaveFolder", AutoSaveFolder);
  readText("SoundFile", SoundFile);
  readInt("NamingConvention", NamingConvention);
  readInt("NamingLength", NamingLength);
  readInt("FileType", FileType);
  readText("Keys", Keys);
  readInt("EmailProgram", EmailProgram);
  readInt("EmailPicture", EmailPicture);
  readInt("Tips", Tips);
  ApplyOptionsText(options);
}

void TViewerSettings::Save(QSettings& store) const {
  store.setValue(QStringLiteral("Options"), OptionsText());
  store.setValue(QStringLiteral("AutoSaveFolder"), AutoSaveFolder);
  store.setValue(QStringLiteral("SoundFile"), SoundFile);
  store.setValue(QStringLiteral("NamingConvention"), NamingConvention);
  store.setValue(QStringLiteral("NamingLength"), NamingLength);
  store.setValue(QStringLiteral("FileType"), FileType);
  store.setValue(QStringLiteral("Keys"), Keys);
  store.setValue(QStringLiteral("EmailProgram"), EmailProgram);
  store.setValue(QStringLiteral("EmailPicture"), EmailPicture);
  store.setValue(QStringLiteral("Tips"), Tips);
  store.sync();
}

QSettings* NewViewerSettingsStore() {
  return new QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tesselby"),
                       QStringLiteral("Velomira"));
}
