// SPDX-License-Identifier: Apache-2.0
#include "app/DocumentPlaces.h"

#include <QFileInfo>
#include <QSettings>

namespace {

// Two names of one file, relative or not, compare equal only after both are made absolute here;
// Find and Remember both go through it.
QString AbsolutePath(const QString& fileName) { return QFileInfo(fileName).absoluteFilePath(); }

// The fit modes as the settings file has always kept them.
constexpr int kStoredFitPage = 1, kStoredActualSize = 2, kStoredFitWidth = 3;

// Every path returns a stored number: FitWidth, and any value outside the three cases, falls out
// of the switch to kStoredFitWidth, so ActualSize gives kStoredActualSize and FitWidth gives
// kStoredFitWidth.
int StoredFitMode(TFitMode mode) {
  switch (mode) {
    case TFitMode::FitPage: return kStoredFitPage;
    case TFitMode::ActualSize: return kStoredActualSize;
    case TFitMode::FitWidth: break;
  }
  return kStoredFitWidth;
}

// False for a number that names no fit mode.
bool FitModeFromStored(int stored, TFitMode& mode) {
  // The inverse of StoredFitMode; mode is left untouched when false is returned, and Load then
  // rejects the row instead of using a stale mode.
  switch (stored) {
    case kStoredFitPage: mode = TFitMode::FitPage; return true;
    case kStoredActualSize: mode = TFitMode::ActualSize; return true;
    case kStoredFitWidth: mode = TFitMode::FitWidth; return true;
    default: return false;
  }
}

}  // namespace

const TDocumentPlaces::TPlace* TDocumentPlaces::Find(const QString& fileName) const {
  const QString path = AbsolutePath(fileName);
  for (const TEntry& entry : entries_) {
    if (entry.file == path) return &entry.place;
  }
  return nullptr;
}

void TDocumentPlaces::Remember(const QString& fileName, const TPlace& place) {
  const QString path = AbsolutePath(fileName);
  // Any earlier entry for the path is removed before the prepend, so each file is kept at most
  // once and one opened again moves to the front; with 100 files kept, a new one makes 101 and the
  // trim drops the last, the oldest.
  entries_.removeIf([&path](const TEntry& entry) { return entry.file == path; });
  entries_.prepend({path, place});
  while (entries_.size() > kFileCount) entries_.removeLast();
}

void TDocumentPlaces::Load(QSettings& store) {
  // Entries already held are dropped first, so Load replaces the list rather than merging into it.
  entries_.clear();
  const int count = store.beginReadArray(QStringLiteral("DocumentPlaces"));
  // Reading stops once kFileCount rows are accepted; skipped rows do not count toward it.
  for (int i = 0; i < count && entries_.size() < kFileCount; ++i) {
    store.setArrayIndex(i);
    TEntry entry;
    entry.file = store.value(QStringLiteral("File")).toString();
    // dpiOk starts true because ZoomDpi may be absent, as Save leaves it for 0; ZoomDpi then keeps
    // its default 0.
    bool pageOk = false, fitNumberOk = false, dpiOk = true;
    entry.place.Page = store.value(QStringLiteral("Page")).toInt(&pageOk);
    const int storedFit = store.value(QStringLiteral("FitMode")).toInt(&fitNumberOk);
    const bool fitOk = fitNumberOk && FitModeFromStored(storedFit, entry.place.FitMode);
    entry.place.Zoomed = store.value(QStringLiteral("Zoomed")).toBool();
    if (store.contains(QStringLiteral("ZoomDpi")))
      entry.place.ZoomDpi = store.value(QStringLiteral("ZoomDpi")).toDouble(&dpiOk);
    // A row is kept only with a file name, a whole page of at least 1, a known fit mode and a
    // ZoomDpi from 0 to 100000 that is above 0 when Zoomed; a Zoomed row without ZoomDpi is
    // skipped.
    const bool sane = !entry.file.isEmpty() && pageOk && entry.place.Page >= 1 && fitOk && dpiOk &&
                      entry.place.ZoomDpi >= 0 && entry.place.ZoomDpi <= 100000 && (!entry.place.Zoomed || entry.place.ZoomDpi > 0);
    // The array is latest first, so the first row of a path wins over later duplicates.
    if (sane && !Find(entry.file)) entries_.append(entry);
  }
  store.endArray();
}

void TDocumentPlaces::Save(QSettings& store) const {
  // The group is cleared first so that rows beyond the new size, left from a longer earlier list,
  // do not stay in the store.
  store.remove(QStringLiteral("DocumentPlaces"));
  store.beginWriteArray(QStringLiteral("DocumentPlaces"), static_cast<int>(entries_.size()));
  for (int i = 0; i < entries_.size(); ++i) {
    store.setArrayIndex(i);
    const TEntry& entry = entries_[i];
    store.setValue(QStringLiteral("File"), entry.file);
    store.setValue(QStringLiteral("Page"), entry.place.Page);
    store.setValue(QStringLiteral("FitMode"), StoredFitMode(entry.place.FitMode));
    store.setValue(QStringLiteral("Zoomed"), entry.place.Zoomed);
    // ZoomDpi is written only when above 0, so a 0 reads back through the missing-key path in
    // Load.
    if (entry.place.ZoomDpi > 0) store.setValue(QStringLiteral("ZoomDpi"), entry.place.ZoomDpi);
  }
  store.endArray();
}
