#include "oskel-tooling/gate_run.h"

#include <cstdlib>
#include <cstring>

#include "oskel-gate/checks.h"
#include "oskel-gate/report.h"
#include "oskel-tooling/exit_with_message.h"
#include "oskel-tooling/trace_elements.h"

namespace oskel {

namespace {

Rgba rgba(const Color& c) {
  return {c.r, c.g, c.b, c.a};
}

}  // namespace

std::optional<GateRun> GateRun::from_environment(std::span<const ScriptEvent> script,
                                                 std::array<float, 2> viewport, double fps,
                                                 float scale) {
  const char* path = std::getenv("OSKEL_MOTION_GATE");
  if (!path) return std::nullopt;
  GateRun run(path, script, scale);
  run.m_recording.viewport = viewport;
  run.m_recording.fps = fps;
  return run;
}

void GateRun::before_frame(double time) {
  // The same due test the replay uses, so each applied event gets a mark.
  while (m_next_event < m_script.size() && m_script[m_next_event].time <= time + 1e-9) {
    if (m_script[m_next_event].kind != ScriptEventKind::mark)
      m_recording.marks.push_back({m_recording.frame_count, "script"});
    ++m_next_event;
  }
}

GateFrameInput gate_frame_input(const WindowRuntimeCore& runtime) {
  GateFrameInput input;
  const std::vector<TraceElement> elements = collect_trace_elements(runtime);
  input.snapshots.reserve(elements.size());
  std::vector<float> opacity(elements.size(), 1);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const TraceElement& e = elements[i];
    // What the user sees fades with every ancestor.
    opacity[i] = e.opacity * (e.parent ? opacity[*e.parent] : 1.0f);
    NodeSnapshot s;
    s.loop_phase = e.loop_phase;
    if (e.parent) s.parent = *e.parent;
    s.path = e.path;
    s.text = e.text ? e.text : e.label;
    s.role = e.role;
    s.rect = e.target;
    s.visible_rect = e.rect;
    s.translation = {e.rect[0] - e.target[0], e.rect[1] - e.target[1]};
    s.fill = rgba(e.fill);
    s.opacity = opacity[i];
    s.scale = e.scale;
    s.focusable = e.focusable;
    s.exiting = e.exiting;
    input.snapshots.push_back(std::move(s));

    PaintSnapshot paint;
    paint.paint.fill = rgba(e.fill);
    if (e.color) paint.paint.text_color = rgba(*e.color);
    paint.paint.blur = e.blur;
    if (e.node_index && *e.node_index < runtime.nodes.size()) {
      const Appearance& look = runtime.nodes[*e.node_index].appearance;
      paint.paint.border = rgba(look.border_color);
      paint.paint.border_width = look.border_width;
      paint.paint.radius = look.shape[0];
    }
    paint.paint.z_order = static_cast<std::uint32_t>(i);  // tree order is paint order
    input.paints.emplace(PaintKey{e.path, e.exiting}, paint);
  }
  return input;
}

void GateRun::after_frame(WindowFrames& frames) {
  FrameReasons reasons;
  GateFrameInput input;
  if (const WindowRuntimeCore* core = frames.runtime_core()) {
    input = gate_frame_input(*core);
    reasons.scrolling = core->wake_reasons.has(WakeReason::scroll);
    // Only a frame that ran the view has commit reasons of its own.
    if (core->frame.commit_count != m_commits_seen) {
      m_commits_seen = core->frame.commit_count;
      reasons.reasons = core->frame.commit_reasons;
    }
  }
  m_recording.instant.push_back(reasons.reasons.has(CommitReason::instant) ? 1 : 0);
  reasons.reasons.bits &= 0x000f;  // poll, input, layout and read
  m_recording.frame_reasons.push_back(reasons);
  gate_record_frame(m_recording, input.snapshots, input.paints);
  gate_record_raster(m_recording,
                     gate_frame_raster(m_recording, frames.paint_list().instances, m_scale));
  m_recording.masked_rects.resize(m_recording.frame_count);
}

void GateRun::finish() {
  if (auto evidence = motion_gate_report("", m_recording, m_report_path); !evidence)
    exit_with_message(evidence.error().message);
  const std::vector<GateFinding> findings = motion_gate_check_all(m_recording);
  if (auto written = write_gate_report(m_report_path, findings); !written)
    exit_with_message(written.error().message);
}

}  // namespace oskel
