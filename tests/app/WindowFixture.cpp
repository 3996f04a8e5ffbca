// SPDX-License-Identifier: Apache-2.0
#include "tests/app/WindowFixture.h"

#include <QCoreApplication>
#include <QSettings>
#include <QtTest>

#include "platform/Stream.h"
#include "api/Kestrel.h"

// Tests compare images in this one format, so pictures decoded from different sources compare
// pixel for pixel.
QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB888); }

// Settings go into the temporary folder by default, and that folder is removed along with the
// fixture.
TWindowFixture::TWindowFixture() : folder_(std::make_unique<QTemporaryDir>()), settingsFolder_(folder_->path()) {}
TWindowFixture::~TWindowFixture() = default;

QString TWindowFixture::SettingsFile() const { return settingsFolder_ + QStringLiteral("/settings.ini"); }

// prepareDialogs_ runs only when a fresh set is made. A test can therefore add answers on top of
// it before calling MakeWindow.
TScriptedDialogs& TWindowFixture::NextDialogs() {
  if (!nextDialogs_) {
    nextDialogs_ = std::make_unique<TScriptedDialogs>();
    if (prepareDialogs_) prepareDialogs_(*nextDialogs_);
  }
  return *nextDialogs_;
}

std::unique_ptr<TMainWindow> TWindowFixture::MakeWindow(const QStringList& args, std::unique_ptr<TStartupWork> startup) {
  NextDialogs();
  // The pointer is kept before ownership moves into the window, so dialogs_ is valid only while
  // that window lives.
  dialogs_ = nextDialogs_.get();
  auto store = std::make_unique<QSettings>(SettingsFile(), QSettings::IniFormat);
  if (onePageView_ && !store->contains(QStringLiteral("PageLayout")))
    store->setValue(QStringLiteral("PageLayout"), 0);
  auto window = std::make_unique<TMainWindow>(args, std::move(nextDialogs_), std::move(store), std::move(startup));
  if (prepareWindow_) prepareWindow_(*window);
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) {
    QTest::qFail("the test window was not shown: it was never exposed on the screen, so what the test "
                 "checks next would not be what a user sees",
                 __FILE__, __LINE__);
    // qFail only records the failure, so the window is still handed back for the test to end.
    return window;
  }
  // Pending events are handled so the window has laid itself out before the test looks at it.
  QCoreApplication::processEvents();
  return window;
}

std::unique_ptr<TMainWindow> TWindowFixture::MakeWindow(const QString& file) {
  return MakeWindow(file.isEmpty() ? QStringList() : QStringList{file});
}

void TWindowFixture::ChooseOutputDpi(TMainWindow& w, int dpi) {
  TCropTool::TAdjustChoices choices = w.Crop().AdjustChoices();
  choices.outputDpi = dpi;
  w.Crop().KeepAdjustChoices(choices);
}

QImage TWindowFixture::RenderAt(TMainWindow& w, int dpi, int page) {
  TMemoryStream stream;
  // Page 0 stands for the current page. Any render result other than 1 gives a null image, and the
  // image format is worked out from the bytes themselves.
  if (w.Engine().RenderPageToImageStream(page ? page : w.Document().CurrentPage(), 0, dpi, stream) != 1) return {};
  const std::string& bytes = stream.Bytes();
  return Rgb(QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())));
}
