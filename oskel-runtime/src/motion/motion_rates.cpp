#include "motion/motion_rates.h"

#include <algorithm>
#include <cmath>

#include "oskel-motion/loop.h"

namespace oskel {
namespace {

// As the store takes a rate: clamped before it multiplies down the subtree,
// so two negative rates never make a running one.
float clamped_rate(float rate) {
  if (!std::isfinite(rate)) return 1.0f;
  return rate > 0.0f ? rate : 0.0f;
}

}  // namespace

bool motion_rates_wanted(const WindowRuntimeCore& runtime, const NodeList& nodes) {
  return runtime.moves.rates_in_use != 0 ||
         std::any_of(nodes.begin(), nodes.end(),
                     [](const RetainedNode& n) { return n.motion_rate != 1.0f; });
}

void rebase_node_times(WindowRuntimeCore& runtime, const NodeList& nodes, std::vector<float>& rates,
                       bool only_known) {
  MotionWorld& world = runtime.motion;
  for (std::size_t i = rates.size(); i < nodes.size(); ++i) {
    const RetainedNode& node = nodes[i];
    // A leaving node's record keeps its element's rate: its exit runs on the
    // clock it ran on while shown.
    float rate = clamped_rate(node.motion_rate);
    if (node.parent && *node.parent < i) rate = clamped_rate(rate * rates[*node.parent]);
    rates.push_back(rate);
    if (only_known && !scene_node_index(world, node.node_id)) continue;

    const double before = motion_node_clock(world.store, node.node_id);
    motion_set_node_rate(world.store, node.node_id, rate);
    const double shift = motion_node_clock(world.store, node.node_id) - before;
    if (shift == 0.0) continue;  // a NaN difference counts as a change
    if (const auto reveal = runtime.moves.word_reveals.find(node.node_id);
        reveal != runtime.moves.word_reveals.end()) {
      for (auto& [offset, start] : reveal->second.pending) start += shift;
    }
    if (const auto loop = runtime.moves.loops.find(node.node_id);
        loop != runtime.moves.loops.end()) {
      loop_track_shift(loop->second, shift);
    }
  }
}

void note_rates_in_use(WindowRuntimeCore& runtime, const std::vector<float>& rates) {
  runtime.moves.rates_in_use =
      std::any_of(rates.begin(), rates.end(), [](float r) { return r != 1.0f; }) ? 1 : 0;
}

double node_motion_clock(const WindowRuntimeCore& runtime, NodeId node) {
  return runtime.moves.rates_in_use ? motion_node_clock(runtime.motion.store, node)
                                    : runtime.frame.frame_clock;
}

}  // namespace oskel
