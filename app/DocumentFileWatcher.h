// SPDX-License-Identifier: Apache-2.0
// Watches the open document's file on disk and says when a new version of it
// is ready to be read: after the file changed and then stayed as it was (its
// size, its times and the file behind the name) for a moment. Programs that
// write documents (TeX, Typst, editors) either rewrite the file in place, in
// several writes, or write a new file and rename it over the old one; both are
// followed, and so is a file deleted and made again.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>

class TDocumentFileWatcher : public QObject {
  Q_OBJECT
 public:
  // How long the file must stay unchanged before it is reported, in
  // milliseconds: long enough for a program's writes to end, short enough
  // that the new version is shown within a second or so.
  static constexpr int kSettleMs = 400;

  explicit TDocumentFileWatcher(QObject* parent = nullptr, int settleMs = kSettleMs);

  // Starts watching path (a file that exists); the file as it is now is the
  // version shown. An empty path stops watching.
  void Watch(const QString& path);
  void Stop() { Watch(QString()); }
  const QString& Path() const { return path_; }
  // The file as it is now is the version shown or tried (a reload by hand):
  // only a later change is reported.
  void NoteCurrentVersion();
  // A change seen and not yet settled or reported.
  bool Pending() const { return settle_.isActive(); }

 signals:
  // The file differs from the version shown and stayed unchanged for the
  // settle time. Said once for each new version.
  void Settled();

 private:
  // What tells one version of the file from another.
  struct TStamp {
    bool exists = false;
    std::int64_t size = -1, modified = 0, changed = 0;  // times in nanoseconds
    std::uint64_t device = 0, inode = 0;
    bool operator==(const TStamp&) const = default;
  };
  TStamp StampNow() const;
  // Something happened to the file or its folder: the path is watched again
  // if the file behind it was replaced, and the settle time starts again.
  void OnChange();
  void OnSettleTimer();
  void WatchFileAgain();

  QFileSystemWatcher watcher_;
  QTimer settle_;
  QString path_;
  TStamp shown_;  // the version shown (or last tried)
  TStamp seen_;   // the file at the last change seen
};
