// SPDX-License-Identifier: Apache-2.0
// Where each document was left: its page and how it was fitted or zoomed,
// for the files last closed, kept in the settings file under the file's
// absolute path, so that a document opened again opens where it was left.
#pragma once

#include <QList>
#include <QString>

#include "app/ViewZoom.h"

class QSettings;

class TDocumentPlaces {
 public:
  struct TPlace {
    int Page = 1;
    TFitMode FitMode = TFitMode::FitWidth;
    bool Zoomed = false;
    // The page's resolution in dots per inch of layout units, while zoomed
    // or at actual size (0: none kept).
    double ZoomDpi = 0;
  };
  static constexpr int kFileCount = 100;

  // The place of fileName (made absolute); null when none is kept.
  const TPlace* Find(const QString& fileName) const;
  // Keeps place for fileName (made absolute) as the latest, forgetting the
  // oldest beyond kFileCount.
  void Remember(const QString& fileName, const TPlace& place);

  // "DocumentPlaces" of the store; entries that make no sense are skipped.
  void Load(QSettings& store);
  void Save(QSettings& store) const;

 private:
  struct TEntry {
    QString file;
    TPlace place;
  };
  QList<TEntry> entries_;  // the latest first
};
