/*
 * Writes a motion trace of a live window, one record per drawn frame, and gathers present times
 * and frame counts alongside it. window_trace_maker returns the factory that opens the trace and
 * hands the writer to a WindowMotionTrace. Presents, pacing and frame notices are optional inputs:
 * each fills its own slot in that writer when it is attached or first heard. The trace is finished
 * when the object is destroyed.
 */
#include "oskel-tooling/window_trace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "oskel-app/post_to_window.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-app/surface_stats.h"
#include "oskel-tooling/motion_trace.h"

namespace oskel {

namespace {

// The window's reports of presents that reached the screen.
class CollectedPresents final : public PresentSource {
 public:
  explicit CollectedPresents(PresentCollector collect) : m_collect(std::move(collect)) {}
  void collect(std::vector<PresentedFrame>& out) override {
    // The buffer is a member so its storage is reused; clearing it first keeps presents of an
    // earlier call from being reported twice. Results are appended to out, whose existing entries
    // stay.
    m_seen.clear();
    m_collect(m_seen);
    for (const kiv::gpu::PresentedImage& image : m_seen)
      out.push_back({image.present_id, image.at});
  }

 private:
  PresentCollector m_collect;
  std::vector<kiv::gpu::PresentedImage> m_seen;
};

// The frame observer's notices, summed: frame turns, and presents that
// followed input with how many of them missed one display refresh.
struct HeardFrames {
  std::uint64_t turns = 0, presents = 0, late = 0;
  double worst_ms = 0;
};

std::string heard_text(const HeardFrames& heard) {
  char worst[32];
  std::snprintf(worst, sizeof worst, "%.1f", heard.worst_ms);
  return std::to_string(heard.turns) + " frame turns, " + std::to_string(heard.presents) +
         " presents after input, " + std::to_string(heard.late) + " late (worst " + worst +
         " ms past a refresh)";
}

class WindowMotionTrace final : public FrameTrace {
 public:
  explicit WindowMotionTrace(MotionTraceWriter writer) : m_writer(std::move(writer)) {}
  ~WindowMotionTrace() override { finish_motion_trace(m_writer); }

  void attach_presents(PresentCollector collect,
                       std::chrono::steady_clock::time_point origin) override {
    // An empty collector leaves the present slot unset, and the later steps test that slot: frames
    // then carry no present id and wait_present_times returns at once.
    if (!collect) return;
    m_writer.present.emplace();
    m_writer.present->origin = origin;
    m_writer.present->source = std::make_unique<CollectedPresents>(std::move(collect));
  }

  void frame_drawn(WindowFrames& frames, double frame_ms, double cpu_ms,
                   std::optional<std::uint64_t> present_id) override {
    // A window that draws no element tree has nothing to trace.
    auto* elements = frames_as<RuntimeFramesBase>(frames);
    if (!elements) return;
    // A frame follows the one before it without a gap while the window
    // animates; after an idle stretch its interval means nothing.
    const FrameHints hints{.target_ms = std::nullopt,
                           .present_id = m_writer.present ? present_id : std::nullopt,
                           .continuous = m_animating};
    write_motion_trace(m_writer, *elements, hints, frame_ms, cpu_ms);
    // Set after the write, so the flag tells the next frame whether this one asked for a
    // successor. If frame 1 wants another and frame 2 does not, frame 2 is written as continuous
    // and frame 3 is not. The first frame never is.
    m_animating = elements->wants_another_frame();
  }

  void attach_pacing(std::shared_ptr<SharedSurfaceReport> pacing) override {
    // The closure shares ownership of the report and takes its snapshot when called, so the text
    // holds the figures of that moment, not those at attachment.
    m_writer.pacing = [pacing = std::move(pacing)] {
      return pacing_summary_text(surface_stats_snapshot(*pacing, std::chrono::steady_clock::now()));
    };
  }

  void frame_notice(const FrameNotice& notice) override {
    if (!m_heard) {
      // Created on the first notice, so a trace that hears none leaves the observed slot unset.
      // The closure shares the counters with this object and reads their latest values when
      // called.
      m_heard = std::make_shared<HeardFrames>();
      m_writer.observed = [heard = m_heard] { return heard_text(*heard); };
    }
    HeardFrames& heard = *m_heard;
    if (notice.kind == FrameNoticeKind::turn_ended) ++heard.turns;
    // Only presents that carry a lateness are counted. Values of 0, 4.2 and none give two
    // presents, one late, with a worst of 4.2.
    if (notice.kind != FrameNoticeKind::presented || !notice.late_ms) return;
    ++heard.presents;
    if (*notice.late_ms > 0) ++heard.late;
    heard.worst_ms = std::max(heard.worst_ms, *notice.late_ms);
  }

  void wait_present_times(std::chrono::milliseconds limit) override {
    // Without a present source there is nothing to wait for, and the sink is not flushed either.
    if (!m_writer.present) return;
    for (const std::string& line : drain_present_times(*m_writer.present, limit))
      m_writer.sink.write_line(line);
    m_writer.sink.flush();
  }

 private:
  MotionTraceWriter m_writer;
  bool m_animating = false;
  std::shared_ptr<HeardFrames> m_heard;
};

}  // namespace

std::string pacing_summary_text(const SurfaceReport& report) {
  auto total = [&](StatCounter c) {
    return std::to_string(report.totals[static_cast<std::size_t>(c)]);
  };
  // Three separate counters make up the one failed figure: 2 occluded, 1 timeout and 0 outdated
  // read as 3 failed acquires.
  const std::uint64_t failed =
      report.totals[static_cast<std::size_t>(StatCounter::failed_occluded)] +
      report.totals[static_cast<std::size_t>(StatCounter::failed_timeout)] +
      report.totals[static_cast<std::size_t>(StatCounter::failed_outdated)];
  return total(StatCounter::redraws) + " redraws (" + total(StatCounter::unpaced_redraws) +
         " unpaced), " + total(StatCounter::presents) + " presents, " + std::to_string(failed) +
         " failed acquires, " + total(StatCounter::skipped) +
         " skipped; pacing: " + pacing_text(report.pacing);
}

FrameTraceMaker window_trace_maker() {
  return [](const std::string& path, float width, float height, double hz, float scale,
            bool trace_all) -> kiv::Result<std::unique_ptr<FrameTrace>> {
    auto opened = open_motion_trace(path, "wall", width, height, hz, scale);
    // A failure to open goes back to the caller unchanged, and no trace object is made.
    if (!opened) return std::unexpected(opened.error());
    opened->trace_all = trace_all;
    return std::make_unique<WindowMotionTrace>(std::move(*opened));
  };
}

}  // namespace oskel
