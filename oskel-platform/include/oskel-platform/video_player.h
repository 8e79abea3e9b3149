#pragma once
// Video and audio players: a playback clock, a status and a change counter
// shared with the native surface that shows them. A player opened from a
// video file decodes its pictures with FFmpeg as the clock reaches them; a
// player made without media fails at its first start, and a failed video
// shows a grey placeholder frame. The paint steps each painted player
// (`video_start_playback`); the frame driver moves audio players on once per
// frame (`tick_videos`), which also sets the thread's media clock.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "oskel-platform/video_decoder.h"
#include "oskel-render/native_surface.h"

namespace oskel {

// Behind the player's state mutex.
struct VideoPlayerState {
  bool loading = true;  // the media is not open: no clock, no frames
  std::optional<std::string> error;
  bool is_audio = false;
  double duration = 0, frame_interval = 0;  // seconds
  double position = 0;
  float rate = 1;
  bool playing = false, looping = false, ended = false;
  std::optional<double> pending_seek;
  // The clock time at which the clock was anchored, with the position then.
  std::optional<std::pair<double, double>> anchor;
  std::uint64_t changes = 0;  // every visible change
  std::optional<std::int64_t> shown_frame;
  std::uint64_t frame_requests = 0;
  bool placeholder_shown = false;
};

struct VideoPlayer {
  std::mutex start_mutex;                 // starting and advancing, one at a time
  std::unique_ptr<VideoDecoder> decoder;  // behind the start mutex; none without media
  std::mutex state_mutex;
  VideoPlayerState state;
  // The windows that painted the player.
  std::mutex viewers_mutex;
  std::vector<std::weak_ptr<const void>> viewers;
  // Called with no player lock held when `changes` moved on.
  std::mutex callback_mutex;
  std::shared_ptr<const std::function<void()>> on_change;
  std::uint64_t reported_changes = 0;
  std::atomic<std::uint64_t> last_reported{0};
};

// A loading player, listed on the calling thread.
std::shared_ptr<VideoPlayer> video_player_make(bool is_audio);
// A playing video player over the file at `path`, listed on the calling
// thread; an error when the file is not a video FFmpeg can decode.
kiv::Result<std::shared_ptr<VideoPlayer>> video_player_open(const std::filesystem::path& path,
                                                            bool looping = false);
// A surface that shows `player`: what an element's video setting takes.
std::shared_ptr<NativeSurfaceShared> video_surface(std::shared_ptr<VideoPlayer> player);
// The player a surface made by video_surface shows (none for other surfaces).
std::shared_ptr<VideoPlayer> video_player_of(NativeSurfaceShared& surface);

// Fails a loading player: there is no decoder on this platform.
void video_start(VideoPlayer& player);
void video_notify_change(VideoPlayer& player);
// The playback clock at clock time `now` (state mutex held).
void video_advance_clock(VideoPlayerState& state, double now);

struct VideoSnapshot {
  std::string kind;   // "video" or "audio"
  std::string state;  // "failed", "loading", "playing", "ended" or "ready"
  std::optional<std::string> error;
  double position = 0;
  float rate = 1;
  bool looping = false;
  double duration = 0;
  std::uint64_t changes = 0;
  std::uint64_t frame_requests = 0;
};
VideoSnapshot video_snapshot(VideoPlayer& player);

struct PlaybackStep {
  std::uint64_t changes = 0;
  bool needs_frame = false;  // playing without an error
};
// The paint's step for a surface showing `player` (none: nothing to do).
std::optional<PlaybackStep> video_start_playback(const std::shared_ptr<VideoPlayer>& player,
                                                 NativeSurfaceShared& surface, double clock_time,
                                                 bool live,
                                                 const std::shared_ptr<const void>& viewer);
// Mixes a surface's player into the paint's cache key.
std::uint64_t video_frame_hash(std::uint64_t seed, const NativeSurfaceShared* surface,
                               VideoPlayer* player);

// The frame driver's step: the media clock, then the audio players (not in
// a process with OS windows; video players move with the paint).
void tick_videos(double now, bool native_windows);

}  // namespace oskel
