// SPDX-License-Identifier: Apache-2.0
// The window's settings commands and what follows from them: the General and
// Hotkey Settings dialogs, the keys the menu items take from the settings,
// the page view's keys given way to them, tips of the day, the about box, the
// .pdf file association and the launchers of the Help menu. The controller
// reaches the window's widgets through TWindowWidgets and the rest of the
// window through TSettingsAndShortcutsHost.
#pragma once

#include <QObject>
#include <QString>

#include "app/DesktopIntegration.h"
#include "app/ViewerSettings.h"

class QMainWindow;
class QProcess;
class QUrl;
class TKestrel;
class TOpenDocument;
class TSettingsDialogHost;
class TViewerDialogs;
struct TWindowWidgets;

// What the settings commands need of the window beyond its widgets.
class TSettingsAndShortcutsHost {
 public:
  // The engine of the open document (the association writes its sample with it).
  virtual TKestrel* PageEngine() const = 0;
  // The private temporary folder, with its trailing slash; empty when it could not be made.
  virtual QString TempFolder() const = 0;
  virtual void ShowStatus(const QString& text, bool quiet = false) = 0;
  // A run of a desktop program let go of when the window goes.
  virtual void KeepProgramRun(QProcess* process) = 0;

 protected:
  ~TSettingsAndShortcutsHost() = default;
};

class TSettingsAndShortcuts : public QObject {
  Q_OBJECT
 public:
  TSettingsAndShortcuts(QMainWindow& window, TSettingsDialogHost& dialogHost, TSettingsAndShortcutsHost& host,
                        const TWindowWidgets& widgets, TViewerSettings& settings, TViewerDialogs& dialogs,
                        TOpenDocument& document);
  ~TSettingsAndShortcuts() override;

  // Options > General Settings and Hotkey Settings, Help > About.
  void GeneralSettings();
  void HotkeySettings();
  void About();
  // Tools > Associate PDF extension.
  void AssociatePdfExtension();
  // The Help menu's launchers.
  void Launch(DesktopIntegration::TLauncher launcher);
  // Opens an address with the desktop's opener (xdg-open, the address its
  // one argument; the toolkit's own services where there is none); a
  // failure is said in the status bar when the opener reports it.
  void OpenWithDesktop(const QUrl& url);

  // The Keys setting to the menu items, and a set of values to them.
  void ApplyShortcutKeys();
  void ApplyShortcuts(const TShortcutValues& values);
  // The find item's shortcut: the user's FindKey, unless one of the other
  // shortcuts the user gave holds that key.
  void ApplyFindKey(const TShortcutValues& values);
  // "Trim to ink"'s items take the user's TrimToInkKey (the context menu's
  // only shows it).
  void ApplyTrimToInkKey();
  // Gives the page view's keys to their actions, except those the menus now hold.
  void SyncViewKeys();

  // Tips of the day: the start-up timer ran out, and tip n drawn on the background.
  void OnTipTimer();
  void ShowTipsOfTheDay(int n);

 private:
  QMainWindow& window_;
  TSettingsDialogHost& dialogHost_;
  TSettingsAndShortcutsHost& host_;
  const TWindowWidgets& widgets_;
  TViewerSettings& settings_;
  TViewerDialogs& dialogs_;
  TOpenDocument& document_;
};
