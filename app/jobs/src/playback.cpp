/*
 * Plays one recording at a time and remembers whose it is. The entry and the player are set
 * together after a successful start and cleared together by stop_playback, which both a new press
 * and the end of the sound go through.
 */
#include "app-jobs/playback.h"

#include <ostream>

namespace kiv::app {

void stop_playback(Playback& playback) {
  playback.playing_audio.reset();
  if (playback.player) playback.player->stop();
  playback.player.reset();
}

void press_play(Playback& playback, const std::string& entry,
                const std::optional<std::filesystem::path>& path, const StartPlayback& start,
                std::ostream& errors) {
  // Copied before the stop clears it: pressing the entry that was playing then only stops it,
  // while another entry goes on to start.
  const std::optional<std::string> was = playback.playing_audio;
  stop_playback(playback);
  if (was == entry || !path) return;
  auto player = start(path->string());
  if (!player) {
    errors << "kiv: " << player.error().message << "\n";
    return;
  }
  playback.playing_audio = entry;
  playback.player.emplace(std::move(*player));
}

bool playback_ended(Playback& playback) {
  if (!playback.playing_audio || !playback.player || !playback.player->finished()) return false;
  stop_playback(playback);
  return true;
}

bool shows_transcript(std::string_view transcript, std::string_view body) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto trim = [&](std::string_view s) {
    const std::size_t first = s.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return std::string_view();
    return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
  };
  // A transcript that differs from the body only in outer whitespace is not worth showing.
  return !trim(transcript).empty() && trim(transcript) != trim(body);
}

}  // namespace kiv::app
