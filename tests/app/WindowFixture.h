// SPDX-License-Identifier: Apache-2.0
// What every test of the main window starts from: a test class derives from
// TWindowFixture and makes its windows with MakeWindow. Each window has
// scripted dialogs and its settings in a file of a private folder, and is
// shown and exposed before the test sees it; a window that is not shown
// fails the test at once, with a message saying so, rather than letting its
// checks fail later for no visible reason.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "app/MainWindow.h"
#include "tests/app/ScriptedDialogs.h"

// An image in the pixel format the tests compare in.
QImage Rgb(const QImage& image);

class TWindowFixture : public QObject {
 protected:
  TWindowFixture();
  ~TWindowFixture() override;

  // A window given args as its command line (args after the program name)
  // and startup as its start-up work, shown and exposed. The dialogs of
  // NextDialogs() (prepared by prepareDialogs_) answer its questions and
  // are dialogs_ from then on. prepareWindow_ runs on it before it is shown. When it is not exposed the
  // test has failed (the window is still returned, for the test to end).
  std::unique_ptr<TMainWindow> MakeWindow(const QStringList& args = {}, std::unique_ptr<TStartupWork> startup = nullptr);
  // The same with one file to open; an empty name opens nothing.
  std::unique_ptr<TMainWindow> MakeWindow(const QString& file);
  // The dialogs of the next window made: what is scripted here is there when
  // its constructor asks (a password prompt).
  TScriptedDialogs& NextDialogs();
  // The settings file of every window made (a private folder unless
  // UseSettingsFolder chose another).
  QString SettingsFile() const;
  void UseSettingsFolder(const QString& folder) { settingsFolder_ = folder; }
  // The engine's rendering of a page (the current one when page is 0) of
  // the window's document at dpi, as the tests compare it; null when the
  // engine drew nothing.
  static QImage RenderAt(TMainWindow& w, int dpi, int page = 0);
  // The adjust window's output resolution set as if chosen there, its other choices kept.
  static void ChooseOutputDpi(TMainWindow& w, int dpi);

  // The dialogs of the last window made.
  TScriptedDialogs* dialogs_ = nullptr;
  // Windows open in the one-page view (Single Page) unless the settings file
  // names a layout; the tests of the layouts turn this off to see the
  // default of a new settings file.
  bool onePageView_ = true;
  // Runs on each window before it is shown (a size, a sound player, a clock).
  std::function<void(TMainWindow&)> prepareWindow_;
  // Runs on each window's dialogs before the window is made (answers every
  // window of the test class is to get).
  std::function<void(TScriptedDialogs&)> prepareDialogs_;

 private:
  std::unique_ptr<QTemporaryDir> folder_;
  QString settingsFolder_;
  std::unique_ptr<TScriptedDialogs> nextDialogs_;
};
