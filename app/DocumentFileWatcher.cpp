// SPDX-License-Identifier: Apache-2.0
#include "app/DocumentFileWatcher.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

TDocumentFileWatcher::TDocumentFileWatcher(QObject* parent, int settleMs) : QObject(parent) {
  settle_.setSingleShot(true);
  settle_.setInterval(settleMs);
  connect(&settle_, &QTimer::timeout, this, &TDocumentFileWatcher::OnSettleTimer);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &TDocumentFileWatcher::OnChange);
  // A rename over the file or a delete takes the file's watch away with the
  // old file; the folder's changes tell when the name is back.
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &TDocumentFileWatcher::OnChange);
}

void TDocumentFileWatcher::Watch(const QString& path) {
  settle_.stop();
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  path_ = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
  shown_ = seen_ = TStamp();
  if (path_.isEmpty()) return;
  watcher_.addPath(QFileInfo(path_).absolutePath());
  WatchFileAgain();
  NoteCurrentVersion();
}

void TDocumentFileWatcher::NoteCurrentVersion() {
  shown_ = seen_ = StampNow();
}

TDocumentFileWatcher::TStamp TDocumentFileWatcher::StampNow() const {
  TStamp stamp;
  struct stat st {};
  if (path_.isEmpty() || ::stat(QFile::encodeName(path_).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return stamp;
  stamp.exists = true;
  stamp.size = st.st_size;
  stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  return stamp;
}

void TDocumentFileWatcher::WatchFileAgain() {
  if (!path_.isEmpty() && !watcher_.files().contains(path_) && QFileInfo::exists(path_)) watcher_.addPath(path_);
}

void TDocumentFileWatcher::OnChange() {
  if (path_.isEmpty()) return;
  WatchFileAgain();
  const TStamp now = StampNow();
  // The folder changes with every file written beside the document (a TeX
  // run writes several): only a change of the document itself counts, and
  // does not put off one that is settling.
  if (now == seen_) return;
  seen_ = now;
  settle_.start();
}

void TDocumentFileWatcher::OnSettleTimer() {
  WatchFileAgain();
  const TStamp now = StampNow();
  if (now != seen_) {
    // Still being written.
    seen_ = now;
    settle_.start();
    return;
  }
  if (!now.exists || now == shown_) return;
  shown_ = now;
  emit Settled();
}
