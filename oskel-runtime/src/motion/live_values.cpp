#include "oskel-runtime/live_state.h"

#include <algorithm>
#include <vector>

#include "commit/commit_text.h"
#include "oskel-motion/color.h"
#include "oskel-motion/curve.h"
#include "oskel-motion/props.h"
#include "oskel-motion/scene.h"
#include "oskel-runtime/pixels_watch.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel-text/text_transform.h"

// Like loops, live values move nodes between commits: a producer on any
// thread changes a signal, and the frame writes the new value into the
// node's scene node.

namespace oskel {
namespace {

// Calls `visit` on every node with a live record, in tree order: the live
// nodes the last commit counted, then the leaving nodes. A tree that no
// commit summed up (or one since changed by another commit) is counted here.
template <class Visit>
void for_each_bound(WindowRuntimeCore& runtime, Visit visit) {
  NodeList& nodes = runtime.tree.nodes;
  const auto live_end =
      static_cast<uint32_t>(std::min<size_t>(runtime.tree.live_node_count, nodes.size()));
  std::vector<uint32_t>& bound = runtime.live.bound;
  if (runtime.live.bound_serial != runtime.tree.commit_serial) {
    bound.clear();
    for (uint32_t i = 0; i < live_end; ++i)
      if (nodes[i].live) bound.push_back(i);
    runtime.live.bound_serial = runtime.tree.commit_serial;
  }
  for (const uint32_t i : bound)
    if (i < live_end && nodes[i].live && !nodes[i].taken) visit(nodes[i]);
  for (uint32_t i = live_end; i < nodes.size(); ++i)
    if (nodes[i].live && !nodes[i].taken) visit(nodes[i]);
}

bool has_live_text(const RetainedNode& node) {
  return node.text && node.text->live_text;
}

// The live values of the window's nodes, as the live-value pass sees them. A
// node with a live text gets a state record for the stamp it last took.
std::vector<LiveNode> live_nodes(WindowRuntimeCore& runtime) {
  std::vector<LiveNode> nodes;
  for_each_bound(runtime, [&](RetainedNode& node) {
    const bool text = has_live_text(node);
    if (text && !node.live) node.live = std::make_shared<NodeLive>();
    LiveNode live;
    live.node_id = node.node_id;
    live.in_scene = scene_node_index(runtime.motion, node.node_id).has_value();
    if (node.live) live.bindings = &node.live->bindings;
    if (text) {
      live.text = &node.text;
      live.text_stamp = &node.live->text_stamp;
    }
    live.extras = node.appearance.extras ? &*node.appearance.extras : nullptr;
    nodes.push_back(live);
  });
  return nodes;
}

Rgba linear_of(const LiveValue& value) {
  return {srgb_decode(value.v[0]), srgb_decode(value.v[1]), srgb_decode(value.v[2]), value.v[3]};
}

// Writes sampled values into the scene through the same setters the commit
// and the hover motion use.
class SceneLiveTarget final : public LiveTarget {
 public:
  explicit SceneLiveTarget(WindowRuntimeCore& runtime) : m_runtime(runtime) {}

  void apply(const LiveChange& change) override {
    MotionWorld& world = m_runtime.motion;
    const NodeId id = change.node_id;
    const float* v = change.value.v;
    const bool now = change.instant;
    const SpringSpec& s = change.spring;
    const auto scalar = [&](PropId prop, uint8_t kind) {
      if (now) {
        scene_set_scalar_now(world, id, prop, kind, v[0]);
      } else {
        scene_animate_scalar(world, id, prop, v[0], s.duration, s.bounce, kind);
      }
    };
    switch (change.kind) {
      case LiveKind::opacity:
        scalar(prop::kOpacity, value_kind::kOpacity);
        break;
      case LiveKind::scale:
        scalar(prop::kScale, value_kind::kScale);
        break;
      case LiveKind::blur:
        scalar(prop::kBlur, value_kind::kBlur);
        break;
      case LiveKind::offset:
        if (now) {
          scene_set_offset_now(world, id, v[0], v[1]);
        } else {
          scene_animate_offset(world, id, transition_spring(s.duration, s.bounce), v[0], v[1]);
        }
        break;
      case LiveKind::fill_color: {
        const Rgba color = linear_of(change.value);
        if (now) {
          scene_set_color_now(world, id, prop::kFillColor, color);
        } else {
          scene_animate_color(world, id, prop::kFillColor, color, s.duration, s.bounce);
        }
        // The node keeps the colour too: what paints it without a track.
        if (const auto index = m_runtime.tree.id_to_index.find(id);
            index && *index < m_runtime.tree.nodes.size())
          m_runtime.tree.nodes[*index].appearance.fill = Color{v[0], v[1], v[2], v[3]};
        break;
      }
      case LiveKind::frame: {
        // A frame in its parent as laid out; a list's row sits in the scene
        // by the list's content shift.
        float shift = 0;
        if (const auto index = scene_node_index(world, id)) {
          const std::uint32_t parent = world.scene.nodes[*index].parent;
          if (parent != kNone) shift = world.scene.nodes[parent].child_shift;
        }
        scene_set_node_frame(
            world, id, Rect{v[0], v[1] - shift, v[2], v[3]},
            now ? frame_transition_instant() : frame_transition_spring(s.duration, s.bounce));
        break;
      }
    }
  }

  // The node shows its new text at once: laid out again in the box it has,
  // without a commit.
  void text_replaced(uint64_t id, Rc<ElementText>& text) override {
    // The new string is the source: a case transform is applied to it as
    // the commit applies it to a built text.
    merge_span_boundaries(element_text_make_mut(text));
    const auto index = m_runtime.tree.id_to_index.find(id);
    if (!index || *index >= m_runtime.tree.nodes.size() || !m_runtime.text) return;
    relayout_live_text(*m_runtime.text, m_runtime.tree.nodes[*index],
                       m_runtime.window.device_scale);
  }

 private:
  WindowRuntimeCore& m_runtime;
};

}  // namespace

bool live_values_update(WindowRuntimeCore& runtime) {
  LiveWindow& window = runtime.live.window;
  window.now = runtime.frame.wall_time;
  std::vector<LiveNode> nodes = live_nodes(runtime);
  live_values_update(window, nodes);
  return window.live_pending;
}

bool live_values_advance(WindowRuntimeCore& runtime, bool force) {
  LiveWindow& window = runtime.live.window;
  window.now = runtime.frame.wall_time;
  std::vector<LiveNode> nodes = live_nodes(runtime);
  SceneLiveTarget target(runtime);
  return live_values_advance(window, nodes, target, force);
}

void live_values_wake(WindowRuntimeCore& runtime, std::function<void()> wake_target) {
  std::vector<LiveNode> nodes = live_nodes(runtime);
  // An image buffer another thread replaces is a live value of the window too.
  pixels_watch_wake(runtime.paint.watched_pixels, wake_target);
  live_values_wake(runtime.live.window, nodes, std::move(wake_target));
}

}  // namespace oskel
