#include "oskel-tooling/gate_run.h"

#include <cstdlib>
#include <cstring>

#include "base/utf8.h"
#include "oskel-gate/checks.h"
#include "oskel-gate/report.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel-tooling/exit_with_message.h"

namespace oskel {

std::optional<GateRun> GateRun::from_environment(std::span<const ScriptEvent> script,
                                                 std::array<float, 2> viewport, double fps,
                                                 float scale) {
  const char* path = std::getenv("OSKEL_MOTION_GATE");
  // A value that is no text names no file: the run records nothing.
  if (!path || !kiv::is_valid_utf8(path)) return std::nullopt;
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

void GateRun::after_frame(WindowFrames& frames) {
  FrameReasons reasons;
  GateFrameInput input;
  if (const WindowRuntimeCore* core = frames.runtime_core()) {
    input = gate_frame_input(*core);
    reasons.scrolling = core->frame.wake_reasons.has(WakeReason::scroll);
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
  gate_record_raster(m_recording, gate_frame_raster(m_recording, frames.paint_list().instances,
                                                    input.glyphs, m_scale));
  m_recording.masked_rects.resize(m_recording.frame_count);
  if (input.masked) m_recording.masked_rects.back() = {true, *input.masked};
}

void GateRun::finish() {
  if (auto evidence = motion_gate_report("", m_recording, m_report_path); !evidence)
    exit_with_message(evidence.error().message);
  const std::vector<GateFinding> findings = motion_gate_check_all(m_recording);
  if (auto written = write_gate_report(m_report_path, findings); !written)
    exit_with_message(written.error().message);
}

}  // namespace oskel
