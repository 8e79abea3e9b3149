#include "oskel-runtime/cache_paint.h"

#include <algorithm>
#include <bit>

#include "motion/reveal_fade.h"
#include "motion/row_motion.h"
#include "oskel-motion/props.h"
#include "oskel-motion/scene.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/motion_sampling.h"
#include "oskel-runtime/pixels_content.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel-text/text_system.h"

namespace oskel {
namespace {

constexpr uint64_t kNoKey = 0x9e3779b97f4a7c15ull;

uint64_t mix(uint64_t h, uint64_t v) {
  return (std::rotl(h, 5) ^ v) * 0x517cc1b727220a95ull;
}

uint64_t bits(float v) {
  return std::bit_cast<uint32_t>(v);
}

uint64_t text_hash(std::string_view s) {
  return EnvHash().text(s).value();
}

void optional_key(EnvHash& h, const std::optional<std::string>& key) {
  if (key) {
    h.text(*key);
  } else {
    h.word(kNoKey);
  }
}

// Moving, or still settling after an offset was set outright.
bool scroll_moving(const ViewportScroll& s) {
  return s.spring_y_running || s.spring_x_running || s.momentum_y != 0 || s.momentum_x != 0 ||
         s.stack_moving || s.compensation_running || s.tail_return || s.settle_countdown != 0;
}

// Only while the loop is inside its time window: one waiting out its delay,
// played to its end or faded out after being switched off holds still.
bool loop_running(const WindowRuntimeCore& runtime, NodeId id) {
  const auto it = runtime.moves.loops.find(id);
  return it != runtime.moves.loops.end() &&
         track_live_at(it->second, motion_node_clock(runtime.motion.store, id));
}

bool in_text_flight(const WindowRuntimeCore& runtime, const std::string& path) {
  for (const TextFlight& f : runtime.moves.text_flights) {
    if (f.source_path == path || f.target_path == path) return true;
  }
  return false;
}

// Whether the node's picture may change this frame without a commit.
bool node_changing(const WindowRuntimeCore& runtime, uint32_t index) {
  const RetainedNode& node = runtime.tree.nodes[index];
  if (index >= runtime.tree.live_node_count || node.taken) return true;
  if (node_has_live_tracks(runtime.motion.store, node.node_id)) return true;
  const NodeRare& rare = node.rare_or_empty();
  if (rare.sticky_edge != 255 || rare.anchor || runtime.scroll.sticky.find(node.path)) return true;
  const ElementExtras* extras = node.appearance.extras.get();
  // A picture buffer is stamped by its version below; other content changes
  // unseen.
  const bool unstamped_content = extras && extras->content && !bound_pixels(*extras->content);
  if (extras &&
      (extras->anchor || unstamped_content || extras->effect_slot || extras->backdrop_blur > 0)) {
    return true;
  }
  if (node.loop && loop_running(runtime, node.node_id)) return true;
  if (const auto it = runtime.scroll.viewports.find(node.node_id);
      it != runtime.scroll.viewports.end() && scroll_moving(it->second)) {
    return true;
  }
  // A reveal on its way keeps moving the viewport it scrolls.
  for (const ScrollToKeyRequest& reveal : runtime.scroll.key_requests) {
    if (reveal.viewport == node.path) return true;
  }
  if (const auto place = row_paint_place(runtime, index); place && place->shift != 0) return true;
  if (node.text && node_reveal_fade(runtime, node)) return true;
  if (!runtime.moves.text_flights.empty() && in_text_flight(runtime, node.path)) return true;
  if (is_in_exiting_subtree(runtime, index)) return true;
  // A focused field blinks its caret; a link shows the pointer's state.
  if (node.edit && runtime.focus.focused_path == node.path) return true;
  if (node.text && !node.text->links.empty() &&
      (runtime.pointer.hover_target == node.path || runtime.focus.focused_path == node.path)) {
    return true;
  }
  return false;
}

// What the node itself paints, as far as a commit can change it. A cache
// root's place is left out: the layer moves with its origin.
uint64_t node_content_hash(const WindowRuntimeCore& runtime, uint32_t index, bool root) {
  const RetainedNode& node = runtime.tree.nodes[index];
  const Appearance& a = node.appearance;
  uint64_t h = mix(0x84222325cbf29ce4ull, node.node_id);
  for (const Color& c : {a.fill, a.border_color, a.state_color_a, a.state_color_b}) {
    h = mix(mix(mix(mix(h, bits(c.r)), bits(c.g)), bits(c.b)), bits(c.a));
  }
  for (const float v : a.shape) h = mix(h, bits(v));
  for (const float v : {a.offset[0], a.offset[1], a.border_width, a.opacity, a.further_factor,
                        a.blur, a.rotation, a.element_scale, node.scale}) {
    h = mix(h, bits(v));
  }
  h = mix(h, a.word);
  for (const uint8_t f : a.flags) h = mix(h, f);
  // Shared records are never changed in place: a new record is a new look.
  h = mix(h, reinterpret_cast<uintptr_t>(a.extras.get()));
  h = mix(h, reinterpret_cast<uintptr_t>(node.text.get()));
  h = mix(h, reinterpret_cast<uintptr_t>(node.text_layout.get()));
  h = mix(mix(h, node.text_cut.first), node.text_cut.second);
  if (a.extras && a.extras->content) {
    if (const Pixels* pixels = bound_pixels(*a.extras->content)) {
      const auto [id, version] = pixels_identity(*pixels);
      h = mix(mix(h, id), version);
    }
  }
  const std::array<float, 4>& r = node.window_rect;
  std::array<float, 2> at{};
  if (!root && node.parent) {
    const std::array<float, 4>& p = runtime.tree.nodes[*node.parent].window_rect;
    at = {r[0] - p[0], r[1] - p[1]};
  }
  for (const float v : {at[0], at[1], r[2] - r[0], r[3] - r[1]}) h = mix(h, bits(v));
  for (const float v : node.insets) h = mix(h, bits(v));
  if (node.edit) {
    h = mix(h, text_hash(node.edit->text));
    h = mix(mix(h, node.edit->caret), node.edit->anchor);
  }
  // Hover and press fills, and a hover-styled look, follow levels the
  // pointer sets without a commit.
  if (a.has_state_fill() || a.hover_styled) {
    for (const PropId prop : {prop::kHoverLevel, prop::kPressLevel}) {
      if (const auto v = scene_prop_current(runtime.motion, node.node_id, prop))
        h = mix(h, bits((*v)[0]));
    }
  }
  if (node.callbacks && node.callbacks->focus_fill)
    h = mix(h, runtime.focus.focused_path == node.path);
  return h;
}

}  // namespace

uint64_t paint_environment_hash(const WindowRuntimeCore& runtime) {
  EnvHash h;
  optional_key(h, runtime.pointer.hover_target);
  for (const auto& key : runtime.pointer.interaction_keys) optional_key(h, key);
  // A focus move repaints every layer: what a cached subtree shows for focus
  // (rings, focus fills, a field's caret) is not all stamped on its nodes.
  optional_key(h, runtime.focus.focused_path);
  h.byte(runtime.focus.focus_visible).byte(runtime.focus.pointer_focus);
  h.byte(runtime.paint.encode_srgb)
      .byte(runtime.window.accent_index)
      .byte(runtime.moves.motion_off);
  h.byte(runtime.keys.link_focus).word(runtime.keys.current_link);
  // The window's font families: every glyph of a layer changes with them.
  if (runtime.text) {
    h.text(runtime.text->default_family_list).text(runtime.text->monospace_family_list);
  } else {
    h.word(kNoKey).word(kNoKey);
  }
  h.real(runtime.window.device_scale);
  for (const SelectedRange& s : runtime.paint.selected) {
    h.word(s.node).word(s.start).word(s.end);
  }
  uint64_t scrolls = 0;
  for (const auto& [id, s] : runtime.scroll.viewports) {
    scrolls += EnvHash()
                   .word(id)
                   .word(std::bit_cast<uint64_t>(s.x))
                   .word(std::bit_cast<uint64_t>(s.y))
                   .byte(s.pinned_to_end)
                   .word(s.stack_moving)
                   .value();
  }
  h.word(scrolls);
  uint64_t fields = 0;
  for (const auto& [key, offset] : runtime.selection.field_scrolls) {
    fields += EnvHash().text(key).real(offset).value();
  }
  h.word(fields);
  return h.value();
}

void prepare_cache_frame(const WindowRuntimeCore& runtime, CacheFrame& frame) {
  const NodeList& nodes = runtime.tree.nodes;
  frame.any = false;
  for (const RetainedNode& node : nodes) {
    if (node.cache_root) {
      frame.any = true;
      break;
    }
  }
  frame.videos.clear();
  if (!frame.any) {
    frame.nodes = {};
    return;
  }
  frame.environment = paint_environment_hash(runtime);
  std::vector<CandidateInput> inputs(nodes.size());
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    const RetainedNode& node = nodes[i];
    CandidateInput& in = inputs[i];
    in.parent = node.parent;
    in.cache_root = node.cache_root != 0;
    // A detached node leaves the layers above it as an escaping one does.
    in.escape = node.escape != 0 || (node.appearance.extras && node.appearance.extras->detached);
  }
  // Only candidates are tested: the rest of the tree is painted directly.
  std::vector<uint8_t> candidate(nodes.size(), 0);
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    const auto& p = inputs[i].parent;
    candidate[i] = inputs[i].cache_root || (p && *p < i && candidate[*p]);
    if (!candidate[i]) continue;
    inputs[i].changing = node_changing(runtime, i);
    inputs[i].content_hash = node_content_hash(runtime, i, inputs[i].cache_root);
    // A video is cached with the frame it shows: its player steps now, once
    // for the frame, and a new picture is a new stamp.
    const ElementExtras* extras = nodes[i].appearance.extras.get();
    if (extras && extras->video) {
      CacheFrame::VideoStep& taken = frame.videos.emplace_back();
      taken.node = i;
      taken.step = surface_playback_step(extras->video, runtime.frame.frame_clock, true,
                                         runtime.live.window.waker);
      if (taken.step) {
        inputs[i].content_hash =
            surface_frame_hash(inputs[i].content_hash, extras->video.get(), taken.step->changes);
      }
    }
  }
  frame.nodes = cache_candidates(inputs);
}

const CacheFrame::VideoStep* cached_video_step(const CacheFrame& frame, uint32_t index) {
  const auto it = std::ranges::lower_bound(frame.videos, index, {}, &CacheFrame::VideoStep::node);
  return it != frame.videos.end() && it->node == index ? &*it : nullptr;
}

uint64_t cache_layer_key(uint64_t node_id) {
  const uint64_t k = mix(0x6a09e667f3bcc909ull, node_id);
  return k == 0 ? 1 : k;
}

uint64_t cache_layer_stamp(const CacheFrame& frame, uint32_t index) {
  return mix(frame.environment, frame.nodes.subtree_hash[index]);
}

}  // namespace oskel
