// SPDX-License-Identifier: Apache-2.0
// The sounds the viewer plays after a save and in the settings dialog's test:
// a sound theme's event name or a .wav file through the desktop's sound
// service, and a .mid file through a MIDI player program. Without a sound
// service or a player nothing is heard and nothing is said.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QProcess;

class TSoundPlayer {
 public:
  TSoundPlayer();
  virtual ~TSoundPlayer();

  // Plays name: a .mid file (when it exists), a .wav file, or else the name
  // of a sound event. A MIDI file is remembered until Stop.
  void Play(const QString& name);
  // Stops what Play started.
  void Stop();
  // The MIDI file last started, until Stop.
  QString LastPlayedMidiFile() const { return lastMidi_; }
  // The event names of the installed sound theme, sorted.
  static QStringList ThemeEventNames();

 protected:
  // The sound service's three calls; quiet when there is no service.
  virtual void PlayEvent(const QString& eventName);
  virtual void PlayWaveFile(const QString& fileName);
  virtual void CancelSounds();

 private:
  struct TServiceContext;
  std::unique_ptr<TServiceContext> service_;
  std::unique_ptr<QProcess> midi_;
  QString lastMidi_;
};
