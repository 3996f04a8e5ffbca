// SPDX-License-Identifier: Apache-2.0
// The open document's state, the password question and what goes with the
// document (places, recent files, history, the file watcher).

#include "app/OpenDocument.h"

#include <QCoreApplication>
#include <algorithm>

#include "api/Kestrel.h"
#include "app/ViewGeometry.h"
#include "app/ViewerDialogs.h"
#include "app/ViewerSettings.h"

namespace {

// The prompt's texts are the window's, as the user's language has them.
const char* const kPasswordTitle = QT_TRANSLATE_NOOP("TMainWindow", "PDF Password");
const char* const kPasswordPrompt =
    QT_TRANSLATE_NOOP("TMainWindow", "This PDF document is encrypted. Enter the password to open the document: ");
const char* const kPasswordWrong = QT_TRANSLATE_NOOP("TMainWindow", "The password was wrong. Try again.");

// The context must match the one in QT_TRANSLATE_NOOP above, or the texts show untranslated.
QString Translated(const char* text) { return QCoreApplication::translate("TMainWindow", text); }

}  // namespace

TOpenDocument::TOpenDocument(TViewerSettings& settings, TViewerDialogs& dialogs, QWidget& dialogParent)
    : settings_(settings), dialogs_(dialogs), dialogParent_(dialogParent), watcher_(new TDocumentFileWatcher(this)) {}

// Returns right after the first try unless the engine reports kErrorPassword. Then it prompts at
// most three times and stops early once the file loads or the error code is 0. After the loop, 1
// means loaded, 0 means the last error code was 0, and -1 means an error is still set, of whatever
// kind.
int TOpenDocument::OpenWithPassword(TKestrel& engine, const std::u16string& fileName, QString& password) {
  int loaded = engine.OpenDocumentFile(fileName, password.toStdU16String());
  int code = engine.TakeErrorCode();
  if (loaded == 1 || code != TKestrel::kErrorPassword) return loaded == 1 ? 1 : 0;
  QString answer;  // a cancelled prompt tries the previous answer again
  for (int attempts = 0; attempts < 3 && loaded != 1 && code != 0; ++attempts) {
    QString typed;  // never pre-filled with the previous answer
    // Asked again, the prompt says why.
    const QString prompt = attempts == 0 ? Translated(kPasswordPrompt)
                                         : Translated(kPasswordWrong) + u'\n' + Translated(kPasswordPrompt);
    // A cancelled prompt leaves answer as it was, so a cancel on the first prompt tries the empty
    // password.
    if (dialogs_.InputText(&dialogParent_, Translated(kPasswordTitle), prompt, typed, true)) answer = typed;
    loaded = engine.OpenDocumentFile(fileName, answer.toStdU16String());
    code = engine.TakeErrorCode();
    // The password is set even when this try fails, so the caller sees the last answer tried.
    password = answer;
  }
  if (loaded == 1) return 1;
  return code == 0 ? 0 : -1;
}

void TOpenDocument::Opened(const QString& file, const QString& password) {
  history_.Clear();
  file_ = file;
  password_ = password;
  watcher_->Watch(file_);
  settings_.AddRecentFile(file_);
}

// A pageCount of 0 counts as 1 page. A kept place on page 12 of a document now 10 pages long is
// dropped, so the document starts on page 1 and null is returned.
const TDocumentPlaces::TPlace* TOpenDocument::TakePages(int pageCount) {
  pageCount_ = std::max(pageCount, 1);
  currentPage_ = 1;
  // A document opened before opens where it was left.
  const TDocumentPlaces::TPlace* place = places_.Find(file_);
  if (place && place->Page > pageCount_) place = nullptr;
  if (place) currentPage_ = place->Page;
  return place;
}

// IsOpen tests folderAndName_, so the document counts as open only once this has run.
void TOpenDocument::Shown(const QString& tempFolder) { folderAndName_ = ViewGeometry::DocumentBase(tempFolder, file_); }

void TOpenDocument::Closed() {
  folderAndName_.clear();
  pageCount_ = 0;
  currentPage_ = 0;
  file_.clear();
  password_.clear();
  watcher_->Stop();
}

// For example, with page 9 shown and 5 pages after the reload, the current page becomes 5 and true
// is returned.
bool TOpenDocument::Reloaded(const QString& password, int pageCount) {
  password_ = password;
  pageCount_ = std::max(1, pageCount);
  if (currentPage_ <= pageCount_) return false;
  currentPage_ = pageCount_;
  return true;
}

// Many file changes during one reload lead to only one more reload, reported by EndReload.
bool TOpenDocument::BeginReload() {
  if (reloading_) {
    reloadAgain_ = true;
    return false;
  }
  reloading_ = true;
  return true;
}

bool TOpenDocument::EndReload() {
  reloading_ = false;
  const bool again = reloadAgain_;
  reloadAgain_ = false;
  return again;
}

// Nothing is kept until Shown has run and a page is current.
void TOpenDocument::RememberPlace(const TDocumentPlaces::TPlace& place) {
  if (file_.isEmpty() || folderAndName_.isEmpty() || currentPage_ < 1) return;
  places_.Remember(file_, place);
}

// removeAll drops every copy of the name from the list, not just the first.
void TOpenDocument::ForgetRecentFile(const QString& fileName) { settings_.RecentFiles.removeAll(fileName); }
