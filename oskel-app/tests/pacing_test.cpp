// Frame pacing, the frame clock, surface statistics and surface acquire,
// checked on clock readings and played-back surface failures.

#include <gmock/gmock.h>

#include <cmath>
#include <deque>

#include "oskel-app/frame_clock.h"
#include "oskel-app/pacing.h"
#include "oskel-app/surface_acquire.h"
#include "oskel-app/surface_stats.h"
#include "oskel-render/gpu_choice.h"
#include "oskel-runtime/commit_budget.h"
#include "oskel-runtime/frame_profile.h"

namespace oskel {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const Instant kT0 = Instant{} + seconds(1000);

TEST(Pacing, OcclusionBacksOffUpToTwoSeconds) {
  // One variable goes through all the calls and carries the wait from one to the next: 250 ms
  // doubles to 500, 1000 and 2000, and the fifth call stays at 2000.
  Duration backoff = kRetryBackoff;
  std::vector<Duration> delays;
  for (int i = 0; i < 5; ++i)
    delays.push_back(next_frame_deadline(AcquireFailure::occluded, kT0, backoff) - kT0);
  EXPECT_THAT(delays, ::testing::ElementsAre(milliseconds(250), milliseconds(500), seconds(1),
                                             seconds(2), seconds(2)));
  // The 2 s reached above does not leak into other failures: a timeout is retried after 16 ms, an
  // outdated or refused surface after 250 ms.
  EXPECT_EQ(next_frame_deadline(AcquireFailure::timeout, kT0, backoff) - kT0, milliseconds(16));
  EXPECT_EQ(next_frame_deadline(AcquireFailure::outdated, kT0, backoff) - kT0, milliseconds(250));
  EXPECT_EQ(next_frame_deadline(AcquireFailure::refused, kT0, backoff) - kT0, milliseconds(250));
}

TEST(Pacing, RuntimeWakesNoSoonerThanOneFrameAfterTheLast) {
  const std::vector<double> soon{10.001}, later{11.0}, one{1.0};
  // The schedule holds the instant of runtime time 0, the wake times, a requested time and the
  // time of the last frame, in seconds. The wake at 10.001 is only 1 ms after the frame at 10.0,
  // so it is pushed back to 10.0 + 0.016667.
  WakeSchedule schedule{kT0, soon, std::nullopt, 10.0};
  EXPECT_EQ(*next_wake_instant(schedule) - kT0, seconds(10) + Duration(16'667'000));
  // A later wake is kept as it is; a requested time earlier than it wins.
  schedule.wake_times = later;
  EXPECT_EQ(*next_wake_instant(schedule) - kT0, seconds(11));
  schedule.requested_next = 10.5;
  EXPECT_EQ(*next_wake_instant(schedule) - kT0, milliseconds(10'500));
  // Virtual time never wakes the loop; neither does nothing scheduled.
  EXPECT_FALSE(next_wake_instant({std::nullopt, one, std::nullopt, 0}));
  // The start instant is set here, so the empty result comes from the empty wake list and the
  // missing request alone.
  EXPECT_FALSE(next_wake_instant({kT0, {}, std::nullopt, 0}));
}

TEST(Pacing, OnlyAnIdleWindowWithSpringsOnTheGpuTriesItsQuietStep) {
  struct Case {
    bool idle, hook_animating, gpu_motion;
    RuntimeWakeStep expected;
  };
  // Rows two, three and four each differ from the last row in one flag, which shows that every one
  // of the three conditions is needed for the quiet step.
  const Case cases[] = {
      {false, false, false, RuntimeWakeStep::redraw},
      {false, false, true, RuntimeWakeStep::redraw},
      {true, false, false, RuntimeWakeStep::redraw},
      {true, true, true, RuntimeWakeStep::redraw},
      {true, false, true, RuntimeWakeStep::quiet_step},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runtime_wake_step(c.idle, c.hook_animating, c.gpu_motion), c.expected)
        << "idle " << c.idle << ", hook animating " << c.hook_animating << ", GPU motion "
        << c.gpu_motion;
  }
}

TEST(Pacing, PresentPercentilesByNearestRank) {
  EXPECT_EQ(present_percentiles({5}), (PresentPercentiles{5, 5, 5}));
  // The samples come unsorted. In order they are 1, 2, 3, 4, and the nearest rank for the median
  // is ceil(0.5 * 4) = 2, which gives the sample 2 and not the average 2.5. The two higher
  // percentiles both land on rank 4.
  EXPECT_EQ(present_percentiles({4, 1, 3, 2}), (PresentPercentiles{2, 4, 4}));
  EXPECT_FALSE(present_percentiles({}));
}

// Records what the frame clock hands the frame tick.
class ClockProbe final : public WindowFrames {
 public:
  bool animating = false;
  // Neither value can come from a real tick, so a clock that never calls frame_tick fails the
  // checks on step and rest.
  double rest = -1, step = -1;
  Instant instant{};
  bool window_resized(float, float, float) override { return false; }
  // The rest comes first and the step second; swapping them would still satisfy the check on their
  // sum, so the test compares each by itself.
  bool frame_tick(double r, double s) override {
    rest = r;
    step = s;
    return animating;
  }
  bool wants_another_frame() const override { return animating; }
  void set_frame_instant(Instant t) override { instant = t; }
  bool has_pending_work() const override { return false; }
  const PaintList& paint_list() const override { return m_list; }
  std::array<float, 4> clear_color() const override { return {}; }
  WindowRequests& pending_requests() override { return m_requests; }

 private:
  PaintList m_list;
  WindowRequests m_requests;
};

TEST(FrameClock, IdleWindowsStepOnceAnimatingOnesFollowTheClock) {
  // An idle window gets one step of 1/120 s however long it slept. An animating one, or any window
  // in real time, follows the clock up to 0.25 s: after 1 s it gets a step of 1/120 and a rest of
  // about 0.2417. A gap shorter than a step, such as 4 ms, becomes the whole step with no rest.
  struct Case {
    bool animating;
    bool real_time;
    Duration elapsed;
    double step, rest;
  } cases[] = {
      {false, false, seconds(10), 1.0 / 120, 0},
      {true, false, seconds(1), 1.0 / 120, 0.25 - 1.0 / 120},
      {true, false, milliseconds(4), 0.004, 0},
      {false, true, seconds(3), 1.0 / 120, 0.25 - 1.0 / 120},
  };
  for (const auto& c : cases) {
    ClockProbe probe;
    probe.animating = c.animating;
    Instant previous = kT0;
    const FrameAdvance advance = advance_frame_clock(previous, probe, kT0 + c.elapsed, c.real_time);
    EXPECT_NEAR(probe.step, c.step, 1e-12);
    EXPECT_NEAR(probe.rest, c.rest, 1e-12);
    // The reported advance is what the tick was given, not what the clock showed: 0.25 for the row
    // with 1 s elapsed.
    EXPECT_DOUBLE_EQ(advance.dt, probe.step + probe.rest);
    EXPECT_EQ(probe.instant, kT0 + c.elapsed);
    // The previous reading moves to the new one in full even when time was cut off, so the dropped
    // part is not made up by the next frame.
    EXPECT_EQ(previous, kT0 + c.elapsed);
  }
}

TEST(FrameClock, SameOrEarlierReadingAdvancesNothing) {
  ClockProbe probe;
  probe.animating = true;
  Instant previous = kT0;
  EXPECT_EQ(advance_frame_clock(previous, probe, kT0, false).dt, 0);
  EXPECT_EQ(advance_frame_clock(previous, probe, kT0 - seconds(1), false).dt, 0);
  // A reading one second back must not pull the previous one with it, or the next normal reading
  // would count that second twice.
  EXPECT_EQ(previous, kT0);
}

TEST(SurfaceStats, ASpinningWindowWarnsOnceAfterTwoReports) {
  SurfaceStats stats("main", std::make_shared<SharedSurfaceReport>(), kT0);
  ::testing::internal::CaptureStderr();
  // Redraws 2 ms apart run from 0 to 3998 ms, which is 500 per second with no wake before them.
  // They go on past the 2 s that trigger the warning, so a repeated warning would show up in the
  // captured text.
  for (int i = 0; i < 2000; ++i) stats.redraw(false, kT0 + milliseconds(i * 2));
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed,
            "oskel: surface has spun for 2 s, a bug in Oskel: main: 500 redraws/s (500 unpaced), "
            "0 presents/s, 0 failed acquires/s (occluded 0, timeout 0, outdated 0), 0 skipped/s, "
            "0 loop turns/s (0 wakes); totals 0 presents, 0 failed, 0 skipped; pacing: idle\n");
}

TEST(SurfaceStats, EachPacingModeHasItsText) {
  const std::pair<PacingMode, const char*> cases[] = {
      {{PacingTag::idle, 0}, "idle"},
      {{PacingTag::display_link, 0}, "display link"},
      {{PacingTag::unpaced, 0}, "unpaced"},
      {{PacingTag::vsync, 0}, "vsync"},
      {{PacingTag::display_link_failed, 7}, "display link failed (7)"},
  };
  for (const auto& [mode, text] : cases) EXPECT_EQ(pacing_text(mode), text);
}

TEST(SurfaceStats, WokenRedrawsDoNotSpinAndOldRatesReadZero) {
  auto shared = std::make_shared<SharedSurfaceReport>();
  SurfaceStats stats("main", shared, kT0);
  for (int i = 0; i < 2500; ++i) {
    // The wake is announced before each redraw; that keeps 1000 redraws per second from counting
    // as unpaced.
    stats.set_woken();
    stats.redraw(false, kT0 + milliseconds(i));
  }
  EXPECT_EQ(stats.value(StatCounter::unpaced_redraws), 0u);
  // A tick less than a second after the last report makes none.
  stats.present(kT0 + milliseconds(2500));
  // Redraws run up to 2499 ms, so the last report is the one at 2000 ms. Rates come from that
  // report, while totals are current: the present at 2500 ms is already counted.
  const auto reported = surface_stats_snapshot(*shared, kT0 + milliseconds(2600));
  EXPECT_EQ(reported.reported_at, kT0 + milliseconds(2000));
  EXPECT_EQ(reported.rates[static_cast<int>(StatCounter::redraws)], 1000u);
  EXPECT_EQ(reported.totals[static_cast<int>(StatCounter::presents)], 1u);
  // Four seconds after the last report its rates no longer describe the window and read 0; the
  // totals stay.
  const auto stale = surface_stats_snapshot(*shared, kT0 + seconds(6));
  EXPECT_EQ(stale.rates[static_cast<int>(StatCounter::redraws)], 0u);
  EXPECT_EQ(stale.totals[static_cast<int>(StatCounter::redraws)], 2500u);
}

// Plays back a list of acquire results.
struct ScriptedSurface {
  // Each acquire takes one failure from the front; once the list is empty, acquires succeed.
  std::deque<kiv::gpu::SurfaceErrorKind> failures;
  int reconfigured = 0;
  bool refuse = false;
  SurfaceOps ops() {
    // Both callbacks hold a pointer to this object, so it must outlive the SurfaceOps it returns.
    return {[this]() -> std::expected<kiv::gpu::SurfaceTexture, kiv::gpu::SurfaceError> {
              if (failures.empty()) return kiv::gpu::SurfaceTexture{};
              auto kind = failures.front();
              failures.pop_front();
              return std::unexpected(kiv::gpu::SurfaceError{kind, "scripted"});
            },
            [this]() -> kiv::Result<void> {
              // Counted before the refusal, so the number means attempts and not successes.
              ++reconfigured;
              if (refuse) return kiv::fail(kiv::ErrorKind::io, "refused");
              return {};
            }};
  }
};

TEST(SurfaceAcquire, LostOnceReconfiguresOnceAndDraws) {
  SurfaceStats stats("main", std::make_shared<SharedSurfaceReport>(), kT0);
  ScriptedSurface surface{{kiv::gpu::SurfaceErrorKind::lost}};
  // The one allowed retry is used up here: the first acquire is lost, the surface is reconfigured,
  // and the second finds the list empty and succeeds. A lost surface is counted under outdated.
  EXPECT_TRUE(acquire_surface_texture(surface.ops(), 1, stats, kT0));
  EXPECT_EQ(surface.reconfigured, 1);
  EXPECT_EQ(stats.value(StatCounter::failed_outdated), 1u);
}

TEST(SurfaceAcquire, FailuresAreClassified) {
  using Kind = kiv::gpu::SurfaceErrorKind;
  // Only an outdated surface is reconfigured, and that happens even with no retry allowed. The
  // others give up at once although three retries are allowed, and an error of kind other is filed
  // as a timeout.
  struct Case {
    Kind kind;
    int allowed;
    AcquireFailure failure;
    int reconfigured;
    StatCounter counter;
  } cases[] = {
      {Kind::outdated, 0, AcquireFailure::outdated, 1, StatCounter::failed_outdated},
      {Kind::occluded, 3, AcquireFailure::occluded, 0, StatCounter::failed_occluded},
      {Kind::timeout, 3, AcquireFailure::timeout, 0, StatCounter::failed_timeout},
      {Kind::other, 3, AcquireFailure::timeout, 0, StatCounter::failed_timeout},
  };
  for (const auto& c : cases) {
    SurfaceStats stats("main", std::make_shared<SharedSurfaceReport>(), kT0);
    // The same failure is queued twice, so an unwanted second acquire would fail too and raise the
    // counter to 2.
    ScriptedSurface surface{{c.kind, c.kind}};
    auto result = acquire_surface_texture(surface.ops(), c.allowed, stats, kT0);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.failure);
    EXPECT_EQ(surface.reconfigured, c.reconfigured);
    EXPECT_EQ(stats.value(c.counter), 1u);
  }
}

TEST(SurfaceAcquire, ARefusedConfigurationIsReported) {
  SurfaceStats stats("main", std::make_shared<SharedSurfaceReport>(), kT0);
  // The list holds a single failure, so another acquire would succeed. The error therefore shows
  // that a refused configuration ends the attempt, even with two retries allowed, and that it
  // replaces the outdated failure.
  ScriptedSurface surface{{kiv::gpu::SurfaceErrorKind::outdated}, 0, true};
  auto result = acquire_surface_texture(surface.ops(), 2, stats, kT0);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), AcquireFailure::refused);
}

// The surface's format for sRGB-encoded and for linear output, and the
// format frames are drawn in.
TEST(SurfaceConfig, FormatFollowsTheOutputAndWhatTheSurfaceOffers) {
  using F = kiv::gpu::TextureFormat;
  namespace U = kiv::gpu::TextureUsage;
  struct Case {
    std::vector<F> offered;
    bool linear;
    F chosen;
    std::vector<F> views;
    F drawn;
  };
  const Case cases[] = {
      {{F::Bgra8Unorm, F::Bgra8UnormSrgb}, false, F::Bgra8UnormSrgb, {}, F::Bgra8UnormSrgb},
      {{F::Bgra8Unorm, F::Bgra8UnormSrgb}, true, F::Bgra8Unorm, {}, F::Bgra8Unorm},
      // Without a plain twin the images are sRGB and viewed in the twin.
      {{F::Bgra8UnormSrgb}, true, F::Bgra8UnormSrgb, {F::Bgra8Unorm}, F::Bgra8Unorm},
      {{F::Bgra8UnormSrgb}, false, F::Bgra8UnormSrgb, {}, F::Bgra8UnormSrgb},
      {{F::Rgba8Unorm}, false, F::Rgba8Unorm, {}, F::Rgba8Unorm},
      {{F::Rgba8Unorm}, true, F::Rgba8Unorm, {}, F::Rgba8Unorm},
  };
  for (const Case& c : cases) {
    auto config =
        surface_config_for({c.offered, {}, U::RenderAttachment | U::CopySrc}, 0, 48, c.linear);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->format, c.chosen);
    EXPECT_EQ(config->view_formats, c.views);
    EXPECT_EQ(render_target_format(*config, c.linear), c.drawn);
    // The width was passed as 0 and is raised to 1, since a surface cannot be configured with an
    // empty size.
    EXPECT_EQ(config->width, 1u);
    EXPECT_EQ(config->height, 48u);
    EXPECT_EQ(config->usage, U::RenderAttachment | U::CopySrc);
  }
  // CopySrc is asked for only when the surface offers it.
  EXPECT_EQ(surface_config_for({{F::Bgra8Unorm}, {}, U::RenderAttachment}, 8, 8, false)->usage,
            U::RenderAttachment);
  EXPECT_FALSE(surface_config_for({}, 8, 8, false));
}

// A transparent window whose surface offers post-multiplied alpha as its
// best transparent mode converts its frames, except on Metal; premultiplied
// or opaque composition needs no pass.
TEST(SurfaceConfig, OnlyAPostMultipliedTransparentWindowConvertsItsFrames) {
  using M = kiv::gpu::CompositeAlphaMode;
  struct Case {
    std::vector<M> offered;
    bool transparent;
    const char* backend;
    bool converts;
  };
  const Case cases[] = {
      {{M::Opaque, M::PostMultiplied}, true, "Vulkan", true},
      {{M::Opaque, M::PostMultiplied}, true, "Metal", false},
      {{M::Opaque, M::PostMultiplied}, false, "Vulkan", false},
      {{M::Opaque, M::PreMultiplied, M::PostMultiplied}, true, "Vulkan", false},
      {{M::Opaque, M::Inherit}, true, "Vulkan", false},
      {{M::Opaque}, true, "Vulkan", false},
  };
  for (const Case& c : cases) {
    // A surface with no transparent mode to offer falls back to Opaque, as in the last row, and
    // then needs no conversion.
    const M mode =
        c.transparent ? transparent_alpha_mode(c.offered).value_or(M::Opaque) : M::Opaque;
    EXPECT_EQ(window_needs_straight_alpha(c.transparent, mode, c.backend), c.converts)
        << c.backend << " transparent=" << c.transparent << " modes=" << c.offered.size();
  }
}

TEST(FrameProfile, EachFrameIsMeasuredFromItsStart) {
  FrameProfile off;
  frame_profile_start(off, 1);
  EXPECT_FALSE(frame_profile_finish(off, true, 1));

  FrameProfile profile;
  profile.enabled = true;
  EXPECT_FALSE(frame_profile_finish(profile, true, 0));  // nothing started
  set_thread_profiling(true);
  const auto spin_in = [](CommitPhase phase) {
    PhaseTimer timer(phase);
    // Volatile keeps the compiler from dropping the loop, so the phase takes measurable time.
    volatile double spin = 0;
    for (int i = 0; i < 200000; ++i) spin = spin + i;
  };
  spin_in(CommitPhase::view);  // before the frame: the frame's start takes it
  frame_profile_start(profile, 0.25);
  frame_profile_start(profile, 9);  // a frame already runs
  EXPECT_GT(profile.phases.view_ms, 0);
  spin_in(CommitPhase::paint);
  auto first = frame_profile_finish(profile, true, 0.5);
  set_thread_profiling(false);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->value, 0.25);
  EXPECT_EQ(first->frame, 0.5);
  EXPECT_GT(first->wall_ms, 0);
  EXPECT_GT(first->cpu_ms, 0);
  // The view time spent before the frame was moved into the profile at the start and is kept out
  // of the frame's own phases.
  EXPECT_EQ(first->phases.view_ms, 0);
  EXPECT_GT(first->phases.paint_ms, 0);
  EXPECT_LE(first->phases.paint_ms, first->wall_ms);
  spin_in(CommitPhase::paint);                 // not profiled
  EXPECT_EQ(take_profile_sums().paint_ms, 0);  // the finish took the frame's

  // The next frame starts afresh; without CPU measuring it reads 0 CPU.
  frame_profile_start(profile, 1);
  auto second = frame_profile_finish(profile, false, 2);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->value, 1);
  EXPECT_EQ(second->cpu_ms, 0);
  EXPECT_GE(second->idle_cpu_ms, 0);
  // A finish without CPU measuring leaves no end reading behind in the profile.
  EXPECT_FALSE(profile.end);
}

}  // namespace
}  // namespace oskel
