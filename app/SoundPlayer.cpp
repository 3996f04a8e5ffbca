// SPDX-License-Identifier: Apache-2.0
#include "app/SoundPlayer.h"

#include <canberra.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "platform/OnDemandLibrary.h"

namespace {
constexpr uint32_t kSoundId = 1;  // every sound of ours, so that one cancel stops them

// The sound theme library (and the audio decoders under it) is loaded when
// the first sound is played, not with the program.
struct TCanberra {
  decltype(&::ca_context_create) Create = nullptr;
  decltype(&::ca_context_destroy) Destroy = nullptr;
  decltype(&::ca_context_play) Play = nullptr;
  decltype(&::ca_context_cancel) Cancel = nullptr;
  bool Loaded = false;

  // Loaded is true only when all four functions are found, and the && chain stops at the first one
  // missing, leaving the later pointers null.
  TCanberra() {
    auto find = [](auto& function, const char* name) {
      return OnDemandFind(function, {"libcanberra.so.0", "libcanberra.so"}, name, "sounds are not played");
    };
    Loaded = find(Create, "ca_context_create") && find(Destroy, "ca_context_destroy") &&
             find(Play, "ca_context_play") && find(Cancel, "ca_context_cancel");
  }
};

// The function-local static is built once, on the first call, so the library is looked for only
// once however many sounds are played.
const TCanberra& Canberra() {
  static const TCanberra library;
  return library;
}
}  // namespace

struct TSoundPlayer::TServiceContext {
  ca_context* context = nullptr;
  bool tried = false;
  ~TServiceContext() {
    if (context) Canberra().Destroy(context);
  }
  // A context is tried for only on the first call; when the library did not load or create does
  // not return CA_SUCCESS, context stays null and is not tried again, so every later sound is
  // silent.
  ca_context* Get() {
    if (!tried) {
      tried = true;
      if (!Canberra().Loaded || Canberra().Create(&context) != CA_SUCCESS) context = nullptr;
    }
    return context;
  }
};

TSoundPlayer::TSoundPlayer() : service_(std::make_unique<TServiceContext>()) {}

TSoundPlayer::~TSoundPlayer() {
  // Stop ends a running player, terminating or killing it and waiting, before the QProcess is
  // destroyed.
  if (midi_) Stop();
}

void TSoundPlayer::Play(const QString& name) {
  const QString lower = name.toLower();
  // The lowercased name only has to contain ".mid", and this test comes before the .wav one, so
  // "Song.MID", "a.midi" and "x.mid.wav" all take the MIDI branch.
  if (lower.contains(QStringLiteral(".mid"))) {
    if (!QFileInfo(name).isFile()) return;
    // The first MIDI player found on the search path, started with the file
    // as an argument of its own (no shell between).
    for (const char* program : {"timidity", "fluidsynth"}) {
      const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
      if (path.isEmpty()) continue;
      // An earlier player is stopped only once a new one is found; with no file or no program,
      // whatever was playing goes on.
      if (midi_) Stop();
      midi_ = std::make_unique<QProcess>();
      midi_->setStandardOutputFile(QProcess::nullDevice());
      midi_->setStandardErrorFile(QProcess::nullDevice());
      QStringList arguments;
      // fluidsynth gets "-i" before the file, while timidity gets the file alone.
      if (QLatin1String(program) == QLatin1String("fluidsynth")) arguments << QStringLiteral("-i");
      arguments << name;
      midi_->start(path, arguments);
      lastMidi_ = name;
      return;
    }
    return;
  }
  if (lower.contains(QStringLiteral(".wav"))) {
    PlayWaveFile(name);
  } else {
    PlayEvent(name);
  }
}

void TSoundPlayer::Stop() {
  CancelSounds();
  if (midi_) {
    if (midi_->state() != QProcess::NotRunning) {
      midi_->terminate();
      // terminate asks the player to end; after a second without finishing, kill forces it, and
      // the wait goes up to one more second.
      if (!midi_->waitForFinished(1000)) {
        midi_->kill();
        midi_->waitForFinished(1000);
      }
    }
    midi_.reset();
  }
  lastMidi_.clear();
}

void TSoundPlayer::PlayEvent(const QString& eventName) {
  if (ca_context* c = service_->Get()) {
    Canberra().Play(c, kSoundId, CA_PROP_EVENT_ID, eventName.toUtf8().constData(), nullptr);
  }
}

void TSoundPlayer::PlayWaveFile(const QString& fileName) {
  if (ca_context* c = service_->Get()) {
    Canberra().Play(c, kSoundId, CA_PROP_MEDIA_FILENAME, QFile::encodeName(fileName).constData(), nullptr);
  }
}

void TSoundPlayer::CancelSounds() {
  // The context is read directly instead of through Get, so cancelling never creates a context or
  // loads the library.
  if (service_->context) Canberra().Cancel(service_->context, kSoundId);
}

// Each data location's freedesktop stereo folder is read; completeBaseName drops only the last
// suffix ("bell.oga" gives "bell"), and a name found in several locations is listed once.
QStringList TSoundPlayer::ThemeEventNames() {
  QStringList names;
  for (const QString& root : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
    const QDir dir(root + QStringLiteral("/sounds/freedesktop/stereo"));
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files)) {
      const QString name = file.completeBaseName();
      if (!names.contains(name)) names << name;
    }
  }
  names.sort();
  return names;
}
