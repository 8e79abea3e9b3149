/*
 * Turns the input state gathered by a window's recorder into one interaction record per frame and
 * passes it on for rollup and export. frame_started must come before the frame's work, since it
 * stores the CPU time that close_interaction later subtracts. An interaction normally closes at
 * present; one still open at the next frame start is closed there, and finish sends what remains
 * in the rollup.
 */
#include "oskel-tooling/interaction_feed.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "oskel-runtime/frame_profile.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

namespace {

// Applies no offset, so input times must come from the same clock as MonoInstant for the durations
// to hold.
MonoInstant instant_of(InputTime time) {
  return MonoInstant{std::chrono::seconds(time.seconds) + std::chrono::nanoseconds(time.nanos)};
}

}  // namespace

InteractionFeed::InteractionFeed(std::string route, ExportSink send)
    : m_route(std::move(route)), m_send(std::move(send)) {}

void InteractionFeed::frame_started(WindowRuntimeCore* core) {
  // A window's first input may come before anything else asked.
  if (export_state() == ExportState::undecided) perf_export_enabled(false);
  if (export_state() != ExportState::on) return;
  // Still open, the interaction belongs to a frame that was never
  // presented: it ends where the next frame begins.
  if (core) {
    const MonoInstant now = MonoInstant::clock::now();
    // One instant serves as both update end and submission, because this frame has neither. With
    // no open interaction the call returns early and leaves frame_cost alone, hence the separate
    // reset after it.
    close_interaction(*core, now, now);
    // What this frame costs belongs to the interaction it closes.
    core->hub.interaction_recorder.frame_cost = {};
  }
  // Taken after the close above, which still needs the previous frame's start value.
  m_cpu_at_start_ms = thread_cpu_ms();
}

void InteractionFeed::finish_interaction_at_present(WindowRuntimeCore& core,
                                                    MonoInstant update_ended,
                                                    MonoInstant submitted) {
  if (export_state() != ExportState::on) return;
  close_interaction(core, update_ended, submitted);
}

void InteractionFeed::close_interaction(WindowRuntimeCore& core, MonoInstant update_ended,
                                        MonoInstant submitted) {
  InteractionRecorder& recorder = core.hub.interaction_recorder;
  if (!recorder.open) return;
  InteractionRecord record;
  record.cpu_start_ms = m_cpu_at_start_ms;
  record.cpu_ms = thread_cpu_ms() - m_cpu_at_start_ms;
  // The frame's profile measured its update alone, the GPU's share left out.
  const FrameCost& cost = recorder.frame_cost;
  // cost refers to the recorder's own data, so it must be copied before frame_cost is reset below.
  // Without a measured profile, cpu_ms stays the difference since the frame start.
  if (cost.measured) {
    record.cpu_ms = cost.cpu_ms;
    record.view_ms = cost.phases.view_ms;
    record.commit_ms = cost.phases.commit_ms;
    record.layout_ms = cost.phases.layout_ms;
    record.text_ms = cost.phases.text_ms;
    record.paint_ms = cost.phases.paint_ms;
    record.apply_ms = cost.phases.apply_ms;
    // Saturates instead of wrapping: 5,000,000,000 commits are stored as 4,294,967,295.
    record.commits = static_cast<std::uint32_t>(std::min<std::uint64_t>(cost.commits, UINT32_MAX));
    record.shaped = static_cast<std::uint32_t>(std::min<std::uint64_t>(cost.shaped, UINT32_MAX));
  }
  record.input_at = instant_of(recorder.earliest_time);
  record.work_started_at = instant_of(recorder.first_start_time);
  record.update_ended_at = update_ended;
  record.handler_ms = recorder.handler_ms;
  record.route = m_names.intern(m_route);
  record.control = control_report_name(m_names, recorder.dominant.target, std::nullopt);
  record.action = recorder.dominant.name;
  // The next input opens the next interaction; the watched names stay.
  recorder.open = false;
  recorder.first_start_time = InputTime{};
  recorder.earliest_time = InputTime{};
  recorder.handler_ms = 0;
  recorder.dominant = {};
  recorder.frame_cost = {};
  m_holder.record = std::move(record);
  // No present time is given, so the interaction counts as presented when its work ended.
  if (auto closed = finish_interaction_rollup(m_holder, submitted, std::nullopt))
    export_interaction(std::move(*closed), core.tree.nodes, recorder.reuse_spans, m_names,
                       m_holder.rollup, MonoInstant::clock::now(), m_send);
}

void InteractionFeed::finish() {
  if (export_state() != ExportState::on) return;
  // Forced, so rows from a window shorter than 60 seconds are sent too.
  flush_interaction_rollup(m_holder.rollup, true, MonoInstant::clock::now(), m_send);
}

InteractionExportMaker interaction_feed_maker() {
  return [](std::string route) -> std::unique_ptr<InteractionExport> {
    return std::make_unique<InteractionFeed>(std::move(route));
  };
}

}  // namespace oskel
