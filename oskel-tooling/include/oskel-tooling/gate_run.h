#pragma once
// The motion gate inside a headless run: with OSKEL_MOTION_GATE set to a
// report path, every frame is folded into a recording (elements, paint,
// a colour raster, the scripted input applied before it); at the end the
// evidence and the report are written. Findings never change the exit
// status; a file that cannot be written ends the run with status 2.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "oskel-app/window_frames.h"
#include "oskel-gate/recording.h"
#include "oskel-tooling/script_events.h"

namespace oskel {

class GateRun {
 public:
  // Present only when OSKEL_MOTION_GATE is set.
  static std::optional<GateRun> from_environment(std::span<const ScriptEvent> script,
                                                 std::array<float, 2> viewport, double fps,
                                                 float scale);

  // Scripted input applied up to `time` (the frame about to run).
  void before_frame(double time);
  // What the frame just painted showed.
  void after_frame(WindowFrames& frames);
  // Writes the evidence and the report; exits with status 2 when it cannot.
  void finish();

  const GateRecording& recording() const { return m_recording; }

 private:
  GateRun(std::string report_path, std::span<const ScriptEvent> script, float scale)
      : m_report_path(std::move(report_path)), m_script(script), m_scale(scale) {}

  std::string m_report_path;
  std::span<const ScriptEvent> m_script;
  std::size_t m_next_event = 0;
  std::uint64_t m_commits_seen = 0;
  float m_scale;
  GateRecording m_recording;
};

// The window's elements and paint as the gate records them, the text glyphs
// of the paint list whose quads the raster may shrink to the ink, and the
// part of the window that no element explains (the help bubble).
struct GateFrameInput {
  std::vector<NodeSnapshot> snapshots;
  PaintMap paints;
  std::vector<RasterGlyphKey> glyphs;
  std::optional<Rect4> masked;
};
GateFrameInput gate_frame_input(const WindowRuntimeCore& runtime);

// How an element's effect compares with the recorder's reference effect
// (the record an effect starts from).
enum class EffectMatch : std::uint8_t { differs = 0, matches = 1, none = 2 };

// The box and blur properties an element's frame samples, one bit per row
// of the paint property table: a box's colours, corners and shadow blur when
// the element paints a box of its own, and its blur when its effect is the
// reference one (without an effect, when it paints a box). The other rows
// (text colour, border width, backdrop blur, effect, image) are always
// sampled.
std::uint16_t painted_property_mask(bool box, EffectMatch effect);

// The rows a frame leaves out of the element's series: the box and blur
// rows the mask does not name.
std::uint16_t painted_held_bits(std::uint16_t mask);

}  // namespace oskel
