#pragma once
// The main window's recording player: one recording plays at a time; the
// play button of the playing recording stops it, any other one stops it and
// starts itself, and the window's tick notices a recording that ended.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "kiv-os/audio_player.h"

namespace kiv::app {

struct Playback {
  std::optional<std::string> playing_audio{};  // the note's entry as written
  std::optional<os::AudioPlayer> player{};
};

using StartPlayback = std::function<Result<os::AudioPlayer>(const std::string& path)>;

// Stops and forgets what is playing (waits for the player thread).
void stop_playback(Playback& playback);

// A press on the play button of `entry`, which resolved to `path` in the
// vault's attachments (none: the recording is missing). A start that fails
// is written to `errors` as "kiv: <error>".
void press_play(Playback& playback, const std::string& entry,
                const std::optional<std::filesystem::path>& path, const StartPlayback& start,
                std::ostream& errors);

// The tick: true when the playing recording ended by itself and was cleared.
bool playback_ended(Playback& playback);

// Whether the note's transcript says something its body does not.
bool shows_transcript(std::string_view transcript, std::string_view body);

}  // namespace kiv::app
