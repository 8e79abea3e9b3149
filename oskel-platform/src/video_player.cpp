/*
 * Keeps the playback state of video and audio players and puts the matching video frame on a
 * surface as the clock moves. video_start_playback advances a live video's clock, turns the
 * position into a frame number, decodes when that number changed and reports changes to the
 * callback. tick_videos does the clock work for audio players, which have no picture. state_mutex
 * guards the state and is released while decoding; start_mutex, taken before it, covers clock and
 * decoding together, so two surfaces don't use one decoder at once. An error stops playback and
 * puts up a grey frame.
 */
#include "oskel-platform/video_player.h"

#include <bit>
#include <cmath>
#include <limits>

#include "oskel-platform/exclusive_borrow.h"
#include "oskel-platform/media_clock.h"

namespace oskel {

namespace {

using PlayerList = std::vector<std::weak_ptr<VideoPlayer>>;

// The UI thread's players, held weakly: a player leaves with its last owner.
ExclusiveBorrow<PlayerList> borrow_players() {
  // One list for each thread, so tick_videos only reaches players made on the thread it runs on.
  thread_local PlayerList players;
  thread_local bool borrowed = false;
  return {players, borrowed, "the player list"};
}

// The players still alive, in the order they were made.
std::vector<std::shared_ptr<VideoPlayer>> live_players() {
  // The borrow ends on return, so a change callback run during a tick may make a new player, which
  // borrows the list again.
  auto players = borrow_players();
  return live_members(*players);
}

const char* unsupported(bool audio) {
  return audio ? "audio playback isn't supported on this platform yet"
               : "video playback isn't supported on this platform yet";
}

bool advancing(const VideoPlayerState& state) {
  return !state.loading && !state.error;
}

// Rounds toward the signed 64-bit range; NaN is 0.
std::int64_t saturated(double value) {
  if (std::isnan(value)) return 0;
  // The literal has no exact double and rounds to 2^63, the first value that doesn't fit, hence
  // >=. Converting a double outside the range would be undefined.
  if (value >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

// The caller holds state_mutex.
void fail_without_decoder(VideoPlayerState& state) {
  state.error = unsupported(state.is_audio);
  state.playing = false;
  ++state.changes;
}

void add_viewer(VideoPlayer& player, const std::shared_ptr<const void>& viewer) {
  std::lock_guard lock(player.viewers_mutex);
  // Runs before the null check, so a step without a viewer still clears out the expired ones.
  std::erase_if(player.viewers, [](const std::weak_ptr<const void>& v) { return v.expired(); });
  if (!viewer) return;
  for (const auto& known : player.viewers)
    if (!known.owner_before(viewer) && !viewer.owner_before(known)) return;
  player.viewers.push_back(viewer);
}

// The frame at the position: the last one at the end, never below 0.
std::int64_t frame_index(const VideoPlayerState& state) {
  // The small addend makes up for division error: 0.3 / 0.1 comes out just below 3 in doubles, and
  // floor alone would give frame 2.
  std::int64_t i = saturated(std::floor(state.position / state.frame_interval + 0.000001));
  // 10 s at 0.04 s gives 250 frames, so position 10 s, which computes as 250, is clamped to 249.
  // The minimum of 1 keeps the clamp range valid when the duration is 0 or NaN.
  const std::int64_t n =
      std::max<std::int64_t>(saturated(std::round(state.duration / state.frame_interval)), 1);
  return std::clamp<std::int64_t>(i, 0, n - 1);
}

// The surface's view of a platform player.
class PlatformSurfacePlayer final : public SurfacePlayer {
 public:
  explicit PlatformSurfacePlayer(std::shared_ptr<VideoPlayer> player)
      : m_player(std::move(player)) {}
  Step playback_step(NativeSurfaceShared& surface, double clock_time, bool live,
                     const std::shared_ptr<const void>& viewer) override {
    const auto step = video_start_playback(m_player, surface, clock_time, live, viewer);
    if (!step) return {};
    return {step->changes, step->needs_frame};
  }
  std::uint64_t changes() override {
    std::lock_guard lock(m_player->state_mutex);
    return m_player->state.changes;
  }
  const std::shared_ptr<VideoPlayer>& player() const { return m_player; }

 private:
  std::shared_ptr<VideoPlayer> m_player;
};

// Decodes and hands the surface the picture of frame `index`; a failure
// fails the player.
void show_decoded_frame(VideoPlayer& player, NativeSurfaceShared& surface, std::int64_t index) {
  // Runs with start_mutex held, which keeps the decoder to one caller, and with state_mutex free,
  // since it is locked below.
  auto picture = player.decoder->picture(index);
  if (picture) {
    DecodedPicture& p = *picture;
    auto shown =
        submit_video_frame(surface, std::move(p.plane0), std::move(p.plane1), p.width, p.height,
                           p.encoding, p.matrix, p.transfer, static_cast<std::uint64_t>(index));
    // A refusal by the surface becomes a failed picture, so both kinds of failure take the same
    // path below.
    if (!shown) picture = std::unexpected(shown.error());
  }
  std::lock_guard lock(player.state_mutex);
  if (!picture) {
    player.state.error = picture.error().message;
    player.state.playing = false;
  }
  // Counted for a new picture as well as for a failure, so that video_notify_change reports
  // either.
  ++player.state.changes;
}

}  // namespace

std::shared_ptr<NativeSurfaceShared> video_surface(std::shared_ptr<VideoPlayer> player) {
  auto surface = std::make_shared<NativeSurfaceShared>();
  if (player) surface->player = std::make_shared<PlatformSurfacePlayer>(std::move(player));
  return surface;
}

std::shared_ptr<VideoPlayer> video_player_of(NativeSurfaceShared& surface) {
  std::shared_ptr<SurfacePlayer> held;
  {
    std::lock_guard lock(surface.mutex);
    held = surface.player;
  }
  // The cast gives null both for a surface without a player and for a SurfacePlayer of another
  // type.
  const auto* platform = dynamic_cast<const PlatformSurfacePlayer*>(held.get());
  return platform ? platform->player() : nullptr;
}

kiv::Result<std::shared_ptr<VideoPlayer>> video_player_open(const std::filesystem::path& path,
                                                            bool looping) {
  std::unique_ptr<VideoDecoder> decoder = KIV_TRY(VideoDecoder::open(path));
  std::shared_ptr<VideoPlayer> player = video_player_make(false);
  // Filled in without state_mutex: so far only this thread's list knows the player.
  VideoPlayerState& s = player->state;
  s.loading = false;
  s.duration = decoder->duration();
  s.frame_interval = decoder->frame_interval();
  s.playing = true;
  s.looping = looping;
  player->decoder = std::move(decoder);
  return player;
}

std::shared_ptr<VideoPlayer> video_player_make(bool is_audio) {
  auto player = std::make_shared<VideoPlayer>();
  player->state.is_audio = is_audio;
  borrow_players()->push_back(player);
  return player;
}

void video_start(VideoPlayer& player) {
  {
    std::lock_guard start(player.start_mutex);
    std::lock_guard lock(player.state_mutex);
    // video_player_open clears loading, so its players pass untouched. One still loading here
    // fails with the unsupported message.
    if (player.state.loading && !player.state.error) fail_without_decoder(player.state);
  }
  video_notify_change(player);
}

void video_notify_change(VideoPlayer& player) {
  std::uint64_t changes = 0;
  {
    std::lock_guard lock(player.state_mutex);
    changes = player.state.changes;
  }
  std::shared_ptr<const std::function<void()>> callback;
  {
    std::lock_guard lock(player.callback_mutex);
    if (player.on_change && player.reported_changes != changes) {
      player.reported_changes = changes;
      // The callback is copied and called with no lock held, so it may read or change the player.
      // Recording the count first means the same count isn't reported twice.
      callback = player.on_change;
    }
  }
  if (callback && *callback) (*callback)();
  player.last_reported.store(changes);
}

void video_advance_clock(VideoPlayerState& state, double now) {
  if (!advancing(state)) return;
  if (state.pending_seek) {
    const double target = *state.pending_seek;
    // A seek past the end lands on the end; while the duration is NaN the target is taken as it
    // is.
    state.position = std::isnan(state.duration) ? target : std::min(target, state.duration);
    state.pending_seek.reset();
    // Without this the position would be worked out from the old anchor again and the seek undone.
    state.anchor.reset();
  }
  if (!state.playing) return;
  double p = state.position;
  if (state.anchor && state.anchor->first <= now) {
    // Measured from the anchor each time, so rounding doesn't add up: anchor {10, 2}, rate 1.5 and
    // now 12 give 5. A clock that has gone back sets a new anchor at the current position.
    p = state.anchor->second + state.rate * std::max(now - state.anchor->first, 0.0);
  } else {
    state.anchor = {now, state.position};
  }
  if (p >= state.duration) {
    if (state.duration > 0 && state.looping) {
      // The anchor stays as it was: with anchor {0, 0}, rate 1 and duration 4, now 9 gives 1 and
      // now 10 gives 2.
      p = std::fmod(p, state.duration);
    } else {
      p = state.duration;
      state.playing = false;
      state.ended = true;
      state.anchor.reset();
      ++state.changes;
    }
  }
  state.position = p;
}

VideoSnapshot video_snapshot(VideoPlayer& player) {
  std::lock_guard lock(player.state_mutex);
  const VideoPlayerState& s = player.state;
  VideoSnapshot out;
  out.kind = s.is_audio ? "audio" : "video";
  // The order decides: an error hides every other state, and "ended" shows only while nothing
  // plays.
  out.state = s.error     ? "failed"
              : s.loading ? "loading"
              : s.playing ? "playing"
              : s.ended   ? "ended"
                          : "ready";
  out.error = s.error;
  out.position = s.position;
  out.rate = s.rate;
  out.looping = s.looping;
  out.duration = s.duration;
  out.changes = s.changes;
  out.frame_requests = s.frame_requests;
  return out;
}

std::optional<PlaybackStep> video_start_playback(const std::shared_ptr<VideoPlayer>& player,
                                                 NativeSurfaceShared& surface, double clock_time,
                                                 bool live,
                                                 const std::shared_ptr<const void>& viewer) {
  if (!player) return std::nullopt;
  add_viewer(*player, viewer);
  if (player->state.is_audio) {
    if (live) video_start(*player);
    std::lock_guard lock(player->state_mutex);
    return PlaybackStep{player->state.changes, false};
  }
  if (live) {
    video_start(*player);
    std::lock_guard start(player->start_mutex);
    std::unique_lock state_lock(player->state_mutex);
    VideoPlayerState& state = player->state;
    video_advance_clock(state, clock_time);
    const std::int64_t i = frame_index(state);
    bool decode = false;
    // Several steps can fall within one frame: at 25 frames a second, a surface stepped 50 times a
    // second decodes on about every other step.
    if (!state.shown_frame || *state.shown_frame != i) {
      ++state.frame_requests;
      state.shown_frame = i;
      if (player->decoder && !state.error) {
        decode = true;
      } else if (!state.error) {
        fail_without_decoder(state);
      }
    }
    if (decode) {
      // show_decoded_frame locks state_mutex itself, so keeping it here would deadlock.
      // start_mutex stays held.
      state_lock.unlock();
      show_decoded_frame(*player, surface, i);
    }
  }
  bool placeholder = false;
  PlaybackStep step;
  {
    std::lock_guard lock(player->state_mutex);
    VideoPlayerState& state = player->state;
    // placeholder_shown lets the grey frame through once for a player.
    if (state.error && !state.placeholder_shown) placeholder = state.placeholder_shown = true;
    step = {state.changes, state.playing && !state.error};
  }
  if (placeholder) {
    // A grey frame in place of the video; a refusal by the surface changes nothing.
    constexpr std::uint32_t kWidth = 32, kHeight = 18;
    std::vector<std::uint8_t> grey(std::size_t{kWidth} * kHeight * 4, 70);
    // Every fourth byte, from index 3 on, is alpha and made opaque; blue, green and red stay at
    // 70.
    for (std::size_t i = 3; i < grey.size(); i += 4) grey[i] = 255;
    (void)submit_video_frame(surface, std::move(grey), {}, kWidth, kHeight, FrameEncoding::bgra, 0,
                             0, 0);
  }
  video_notify_change(*player);
  return step;
}

std::uint64_t video_frame_hash(std::uint64_t seed, const NativeSurfaceShared* surface,
                               VideoPlayer* player) {
  if (!surface || !player) return seed;
  std::uint64_t changes = 0;
  {
    std::lock_guard lock(player->state_mutex);
    changes = player->state.changes;
  }
  const auto s = reinterpret_cast<std::uintptr_t>(surface);
  const std::uint64_t swapped = std::rotl(static_cast<std::uint64_t>(s), 32);
  const std::uint64_t e = (swapped ^ changes) * 0x9E3779B97F4A7C15ull;
  // Adding makes the result independent of the order in which surfaces are folded in. The
  // surface's address goes into it, so values compare only within one run of the process.
  return seed + std::rotl(e, 31);
}

void tick_videos(double now, bool native_windows) {
  set_media_clock(now);
  // Strong references, so a player whose last owner lets go in a callback lives until the loop is
  // done.
  const std::vector<std::shared_ptr<VideoPlayer>> live = live_players();
  if (native_windows) return;
  for (const std::shared_ptr<VideoPlayer>& player : live) {
    if (!player->state.is_audio) continue;
    const std::optional<double> clock = media_clock();
    // Without a clock the position stands still, but changes made elsewhere are still reported
    // below.
    if (clock) {
      bool playing = false;
      {
        std::lock_guard lock(player->state_mutex);
        playing = player->state.playing;
      }
      if (playing) video_start(*player);
      std::lock_guard start(player->start_mutex);
      std::lock_guard lock(player->state_mutex);
      video_advance_clock(player->state, *clock);
    }
    video_notify_change(*player);
  }
}

}  // namespace oskel
