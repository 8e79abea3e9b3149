#pragma once
// Small synthetic recordings for the gate's tests: nodes are added by path,
// samples by frame, so each test spells out only the motion it is about.

#include <cstdint>
#include <string>
#include <vector>

#include "oskel-gate/checks.h"
#include "oskel-gate/recording.h"

namespace oskel::testing {

inline GateRecording recording(std::uint64_t frames, double fps = 60) {
  GateRecording rec;
  rec.viewport = {800, 600};
  rec.fps = fps;
  rec.frame_count = frames;
  rec.instant.assign(frames, 0);
  rec.frame_reasons.assign(frames, FrameReasons{});
  return rec;
}

inline std::uint64_t add_node(GateRecording& rec, const std::string& path,
                              std::optional<std::uint64_t> parent = std::nullopt) {
  GateNode& node = rec.nodes.emplace_back();
  node.path = path;
  node.parent = parent;
  rec.path_index[path] = rec.nodes.size() - 1;
  return rec.nodes.size() - 1;
}

// A sample drawn where its layout puts it, showing content.
inline GateSample& add_sample(GateRecording& rec, std::uint64_t node, std::uint64_t frame,
                              Rect4 rect, float opacity = 1) {
  GateNode& n = rec.nodes[node];
  n.samples.push_back(GateSample{.frame = frame,
                                 .rect = rect,
                                 .visible_rect = rect,
                                 .translation = {0, 0},
                                 .opacity = opacity,
                                 .scale = 1,
                                 .loop_phase = std::numeric_limits<float>::quiet_NaN(),
                                 .flags = sample_flag::shows});
  n.paints.emplace_back();
  return n.samples.back();
}

// A node that holds `rect` over frames [from, to).
inline std::uint64_t resting_node(GateRecording& rec, const std::string& path, std::uint64_t from,
                                  std::uint64_t to, Rect4 rect, float opacity = 1) {
  const std::uint64_t n = add_node(rec, path);
  for (std::uint64_t f = from; f < to; ++f) add_sample(rec, n, f, rect, opacity);
  return n;
}

inline std::vector<std::string> kinds_at(const std::vector<GateFinding>& findings) {
  std::vector<std::string> out;
  for (const GateFinding& f : findings)
    out.push_back(std::string(f.kind) + "@" + std::to_string(f.frame));
  return out;
}

}  // namespace oskel::testing
