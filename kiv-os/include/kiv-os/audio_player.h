#pragma once
// Playing an audio file on the default sound output: the file is decoded
// whole on the caller's thread, then a player thread owns the output stream
// until every sample was handed out or the player is stopped.

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "base/result.h"

namespace kiv::os {

class AudioPlayer {
 public:
  AudioPlayer(std::shared_ptr<std::atomic<bool>> finished, std::thread thread)
      : m_finished(std::move(finished)), m_thread(std::move(thread)) {}
  AudioPlayer(AudioPlayer&&) = default;
  AudioPlayer& operator=(AudioPlayer&&) = default;
  ~AudioPlayer() { stop(); }

  // The samples ran out, the device failed, or the player was stopped.
  bool finished() const { return m_finished->load(); }
  // Sets `finished` and waits for the player thread (at most about 200 ms).
  void stop();

 private:
  std::shared_ptr<std::atomic<bool>> m_finished;
  std::thread m_thread;
};

// Fails with "no sound output", the device's configuration error, the
// reading errors of audio_file.h, "could not play <path>: …" or "the player
// stopped".
Result<AudioPlayer> play_audio_file(const std::string& path);

inline void stop_audio_player(AudioPlayer& player) {
  player.stop();
}

}  // namespace kiv::os
