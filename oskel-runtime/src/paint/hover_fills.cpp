/*
 * Drives the hover level, press level and press scale of nodes from the pointer, and mixes hover,
 * press and focus fills over a background. The update pass walks the nodes once, starting press
 * motion as it goes but only collecting hover changes. It then settles whether hover is frozen by
 * motion and applies the collected changes accordingly. The levels live as tracks in the motion
 * world under the node's id, where the fill functions read them back.
 */
#include "oskel-runtime/hover_fills.h"

#include "oskel-motion/props.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/hit_test.h"
#include "oskel-runtime/hover.h"
#include "oskel-runtime/paint_color.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {
namespace {

constexpr float kHoverLeave = 0.1f;
constexpr float kPressIn = 0.1f, kPressOut = 0.25f;
constexpr float kPressScaleIn = 0.1f, kPressScaleOut = 0.25f, kPressScaleBounce = 0.15f;

// `key` is `ancestor` or lies below it.
bool at_or_below(const std::string& key, const std::string& ancestor) {
  // The slash keeps siblings apart: "list/row1" lies below "list", but "list/row10" does not lie
  // below "list/row1".
  return key == ancestor ||
         (key.size() > ancestor.size() && key.starts_with(ancestor) && key[ancestor.size()] == '/');
}

// Reads a level by node id, with 0 when there is no value. A track resting at 0 gives the same
// number as no track, so callers that must tell them apart pass `tracked`.
float level_of(const MotionWorld& world, NodeId id, PropId prop, bool* tracked = nullptr) {
  const auto index = scene_node_index(world, id);
  if (tracked) *tracked = index && scene_has_track(world, *index, prop);
  const auto v = scene_prop_current(world, id, prop);
  return v ? (*v)[0] : 0.0f;
}

// A property's current value (its first lane) and whether it has a track;
// `rest` when it has none. One track lookup.
struct Level {
  float value = 0;
  bool tracked = false;
};
Level level_at(const MotionWorld& world, uint32_t scene_index, PropId prop, float rest) {
  const auto value = prop_current_scalar(world, scene_index, prop);
  if (!value) return {rest, false};
  return {*value, true};
}

const ElementExtras* extras_of(const RetainedNode& node) {
  return node.appearance.extras ? node.appearance.extras.get() : nullptr;
}

// The default hover: in at once, out over 0.1 s easing out.
HoverTransition default_hover_transition() {
  Easing ease;
  ease.kind = EasingKind::cubic_bezier;
  ease.x2 = 0.58f;
  ease.y2 = 1;
  return {transition_instant(), transition_tween(kHoverLeave, ease)};
}

bool enabled_for_input(const WindowRuntimeCore& runtime, uint32_t index) {
  return node_accepts_input(runtime, index) && !node_excluded(runtime, index);
}

bool hit_at_pointer(const WindowRuntimeCore& runtime, uint32_t index) {
  const auto& at = runtime.pointer.pointer_position;
  // Without a pointer position nothing is hit.
  return at && hit_test_node(runtime, index, (*at)[0], (*at)[1]);
}

// Sets the value outright for an instant transition and starts an animation for the others.
void head_for(MotionWorld& world, NodeId id, PropId prop, float target, const Transition& t,
              uint8_t kind) {
  if (t.kind == TransitionKind::instant) {
    scene_set_scalar_now(world, id, prop, kind, target);
  } else {
    scene_animate_scalar_with(world, id, prop, target, t, kind);
  }
}

Rgba over(const Rgba& bottom, const Color& srgb, float strength) {
  const Color c = linear_color(srgb);
  const float k = std::clamp(strength, 0.0f, 1.0f) * c.a;
  // Also keeps the division below from dividing by 0 when the background is fully transparent.
  if (!(k > 0)) return bottom;
  const float a = k + bottom[3] * (1 - k);
  const auto mix = [&](float top, float under) {
    return (top * k + under * bottom[3] * (1 - k)) / a;
  };
  return {mix(c.r, bottom[0]), mix(c.g, bottom[1]), mix(c.b, bottom[2]), a};
}

// A hover or press fill whose colour changed shows the colour on its way.
Color state_fill(const MotionWorld& world, NodeId id, PropId prop, const Color& srgb) {
  if (!prop_track_active(world.store, id, prop)) return srgb;
  const Rgba c = animated_color_or(world, id, prop, {0, 0, 0, 0});
  // The animated colour is linear, and over() decodes what it is given, so the channels are
  // encoded back here. Alpha has no such encoding.
  return {srgb_encode(c[0]), srgb_encode(c[1]), srgb_encode(c[2]), c[3]};
}

}  // namespace

// Finds the enabled hover owner under the pointer with the longest path. Among nested owners that
// is the innermost, as a child's path extends its parent's.
std::optional<uint32_t> hover_owner_at_pointer(const WindowRuntimeCore& runtime) {
  if (!runtime.pointer.pointer_position) return std::nullopt;
  std::optional<uint32_t> found;
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    const ElementExtras* extras = extras_of(node);
    if (!extras || !extras->hover_owner || node.taken) continue;
    if (!enabled_for_input(runtime, i) || !hit_at_pointer(runtime, i)) continue;
    // On equal length the later node in the list wins.
    if (!found || node.path.size() >= runtime.tree.nodes[*found].path.size()) found = i;
  }
  return found;
}

// Works out where a node's hover level should go without changing anything. `held` is the key of
// the pointer capture or null, and `owner` is the result of hover_owner_at_pointer, passed in so
// that a walk over the nodes finds it only once. Nothing comes back for a node that does not
// follow hover, is taken, is leaving or is not in the scene.
std::optional<HoverMotionState> hover_motion_state(const WindowRuntimeCore& runtime, uint32_t i,
                                                   const std::string* held,
                                                   std::optional<uint32_t> owner) {
  const RetainedNode& node = runtime.tree.nodes[i];
  if (!node.appearance.follows_hover() || node.taken) return std::nullopt;
  const auto scene_index = scene_node_index(runtime.motion, node.node_id);
  if (!scene_index || is_in_exiting_subtree(runtime, i)) return std::nullopt;
  HoverMotionState state;
  state.index = i;
  state.node_id = node.node_id;
  const bool enabled = enabled_for_input(runtime, i);
  if (enabled) {
    const bool hit = hit_at_pointer(runtime, i);
    // With capture_pressed set, the held node counts as pressed even when the pointer is no longer
    // over it.
    const bool pressed = held && *held == node.path && (runtime.pointer.capture_pressed || hit);
    // The tests after this can only take the hover away. With an owner at "card/button", the node
    // "card" is hit too but ends up inactive.
    state.active = hit || pressed;
    // A hover owner inside the element takes the hover from it.
    if (state.active && owner && *owner != i &&
        at_or_below(runtime.tree.nodes[*owner].path, node.path))
      state.active = false;
    // While something is held only it and its ancestors show hover.
    if (state.active && held && !at_or_below(*held, node.path)) state.active = false;
  }
  const ElementExtras* extras = extras_of(node);
  const HoverTransition curve =
      extras && extras->hover_transition ? *extras->hover_transition : default_hover_transition();
  state.transition = state.active ? curve.enter : curve.leave;
  const float target = state.active ? 1.0f : 0.0f;
  // Compares the value shown now, so a level still on its way to the target counts as needing
  // animation too.
  state.needs_animation =
      level_at(runtime.motion, *scene_index, prop::kHoverLevel, 0).value != target;
  // A disabled node letting go of its hover is marked, because the update pass lets that through
  // even while hover is frozen.
  state.leaving_disabled = !state.active && !enabled;
  return state;
}

// Tells whether some node in motion has a hover level away from its target. Disabled nodes letting
// go are left out, since freezing does not hold them.
bool hover_levels_held_by_motion(const WindowRuntimeCore& runtime) {
  const std::string* held = runtime.pointer.capture ? &runtime.pointer.capture->key : nullptr;
  std::optional<uint32_t> owner;
  bool owner_known = false;
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    if (!runtime.tree.nodes[i].appearance.follows_hover()) continue;
    // The owner search goes over the whole tree, so it runs only once a node that follows hover
    // turns up.
    if (!owner_known) {
      owner = hover_owner_at_pointer(runtime);
      owner_known = true;
    }
    const auto state = hover_motion_state(runtime, i, held, owner);
    if (state && state->needs_animation && !state->leaving_disabled && node_in_motion(runtime, i))
      return true;
  }
  return false;
}

namespace {

// The press level and press scale of one node head for pressed or not.
bool update_press_motion(WindowRuntimeCore& runtime, uint32_t i, bool pressed) {
  MotionWorld& world = runtime.motion;
  const RetainedNode& node = runtime.tree.nodes[i];
  // The scene index is found once here and serves the level reads below.
  const auto scene_index = scene_node_index(world, node.node_id);
  if (!scene_index) return false;
  bool changed = false;
  if (node.appearance.press_fill().a > 0) {
    const auto [now, tracked] = level_at(world, *scene_index, prop::kPressLevel, 0);
    const float target = pressed ? 1.0f : 0.0f;
    if (now != target && (tracked || pressed)) {
      // A first press has no track yet, so one is set at 0 to give the animation a value to start
      // from.
      if (!tracked)
        scene_set_scalar_now(world, node.node_id, prop::kPressLevel, value_kind::kOpacity, 0);
      scene_animate_scalar(world, node.node_id, prop::kPressLevel, target,
                           pressed ? kPressIn : kPressOut, 0, value_kind::kOpacity);
    }
    // Another frame while the press level is on its way.
    changed = level_at(world, *scene_index, prop::kPressLevel, 0).value != target;
  }
  const ElementProps* props = node.props ? node.props.get() : nullptr;
  if (props && props->press_scale_on) {
    // With reduced motion the target stays 1, so a press does not scale the node and a scale
    // already under way returns to rest.
    const float target = pressed && !runtime.window.reduce_motion ? props->press_scale : 1.0f;
    const auto [now, tracked] = level_at(world, *scene_index, prop::kPressScale, 1);
    if (now != target && (tracked || target != 1.0f)) {
      if (!tracked)
        scene_set_scalar_now(world, node.node_id, prop::kPressScale, value_kind::kScale, 1);
      // Pressing in has no bounce; the way back to 1 is slower and has one.
      if (target != 1.0f) {
        scene_animate_scalar(world, node.node_id, prop::kPressScale, target, kPressScaleIn, 0,
                             value_kind::kScale);
      } else {
        scene_animate_scalar(world, node.node_id, prop::kPressScale, 1.0f, kPressScaleOut,
                             kPressScaleBounce, value_kind::kScale);
      }
      // Reached while the scale is off its target and has a track or a target other than 1, so
      // callers keep hearing of change until it arrives.
      changed = true;
    }
  }
  return changed;
}

// Heads one node's hover level for its state's target, at once where
// nobody sees it.
void apply_hover_state(WindowRuntimeCore& runtime, const HoverMotionState& state,
                       const std::vector<uint8_t>*& unseen) {
  MotionWorld& world = runtime.motion;
  const float target = state.active ? 1.0f : 0.0f;
  // The pointer is the caller's own, so the first state that needs the mask fetches it for those
  // that follow.
  if (!unseen) unseen = &frame_cull_mask(runtime);
  if (state.index < unseen->size() && (*unseen)[state.index]) {
    scene_set_scalar_now(world, state.node_id, prop::kHoverLevel, value_kind::kOpacity, target);
    return;
  }
  head_for(world, state.node_id, prop::kHoverLevel, target, state.transition, value_kind::kOpacity);
}

}  // namespace

// Runs one pass over hover and press motion and returns whether it changed something or a press
// level is still on its way. It also leaves the frozen verdict in the pointer state.
bool update_hover_motion(WindowRuntimeCore& runtime, HoverMotionMode mode) {
  MotionWorld& world = runtime.motion;
  PointerState& p = runtime.pointer;
  // Taken out of the pointer state and handed back at the end, so its storage is reused from pass
  // to pass.
  std::vector<HoverMotionState> buffer = std::move(p.hover_motion_buffer);
  buffer.clear();
  // Read in place: a steady frame allocates nothing for hover.
  const std::string* held = p.capture ? &p.capture->key : nullptr;
  std::optional<uint32_t> owner;
  bool owner_known = false;
  bool changed = false;
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    const Appearance& a = node.appearance;
    const ElementProps* props = node.props ? node.props.get() : nullptr;
    const bool hover_level = a.follows_hover(), press_fill = a.press_fill().a > 0;
    const bool press_scale = props && props->press_scale_on;
    if (!hover_level && !press_fill && !press_scale) continue;
    if (node.taken || !scene_node_index(world, node.node_id)) continue;
    if (is_in_exiting_subtree(runtime, i)) continue;
    if (hover_level) {
      if (!owner_known) {
        owner = hover_owner_at_pointer(runtime);
        owner_known = true;
      }
      const auto state = hover_motion_state(runtime, i, held, owner);
      if (state && state->needs_animation) {
        buffer.push_back(*state);
      } else if (state && extras_of(node) && extras_of(node)->hover_transition) {
        // An element with its own hover transition keeps a hover level
        // from the start, so its colour transitions have a track to follow.
        bool tracked = false;
        level_of(world, node.node_id, prop::kHoverLevel, &tracked);
        if (!tracked)
          scene_set_scalar_now(world, node.node_id, prop::kHoverLevel, value_kind::kOpacity, 0);
      }
    }
    if (press_fill || press_scale) {
      const bool enabled = enabled_for_input(runtime, i);
      // Unlike hover, a press needs the capture to be on this very node; holding a child does not
      // press its parent.
      const bool pressed = enabled && held && *held == node.path &&
                           (p.capture_pressed || hit_at_pointer(runtime, i));
      // The call stands first in the expression so that an earlier change cannot short-circuit it
      // away.
      changed = update_press_motion(runtime, i, pressed) || changed;
    }
  }
  // The frozen mode settles the answer in advance; evaluate replaces it below with one worked out
  // from the current motion.
  bool frozen = mode == HoverMotionMode::frozen;
  if (mode == HoverMotionMode::evaluate) {
    std::optional<uint32_t> target;
    // During a capture or input motion, or without a pointer, no press target is looked up and the
    // check gets none.
    if (p.pointer_position && !p.capture && !p.input_motion)
      target = press_target_at(runtime, (*p.pointer_position)[0], (*p.pointer_position)[1]);
    const std::optional<HoverCandidates> candidates = hover_candidates(runtime);
    frozen = hover_frozen_by_motion(runtime, target, candidates ? &*candidates : nullptr, &buffer);
  }
  // Asked for on first need only: a steady frame changes no level.
  const std::vector<uint8_t>* unseen = nullptr;
  for (const HoverMotionState& state : buffer) {
    // While hover is frozen by motion only disabled elements let go.
    if (frozen && !state.leaving_disabled) continue;
    bool tracked = false;
    level_of(world, state.node_id, prop::kHoverLevel, &tracked);
    // A node without a track is already at 0: going inactive needs nothing, while going active
    // needs a track to start from.
    if (!tracked) {
      if (!state.active) continue;
      scene_set_scalar_now(world, state.node_id, prop::kHoverLevel, value_kind::kOpacity, 0);
    }
    apply_hover_state(runtime, state, unseen);
    changed = true;
  }
  buffer.clear();
  p.hover_motion_buffer = std::move(buffer);
  p.hover_frozen = frozen;
  return changed;
}

// Lays the hover fill and then the press fill over the background, each at its current level, so
// the press shows on top. At level 0 a fill leaves the background as it was. The result is linear,
// as the background must be.
Rgba hover_fills_over(const MotionWorld& world, NodeId id, const Appearance& a,
                      const Rgba& background) {
  constexpr PropId kHoverFillColor = 67;
  constexpr PropId kPressFillColor = 68;
  Rgba out = background;
  if (a.hover_fill().a > 0)
    out = over(out, state_fill(world, id, kHoverFillColor, a.hover_fill()),
               level_of(world, id, prop::kHoverLevel));
  if (a.press_fill().a > 0)
    out = over(out, state_fill(world, id, kPressFillColor, a.press_fill()),
               level_of(world, id, prop::kPressLevel));
  return out;
}

Rgba focus_fill_over(const WindowRuntimeCore& runtime, const RetainedNode& node,
                     const Rgba& background) {
  if (!node.callbacks || !node.callbacks->focus_fill) return background;
  // With no focused path the comparison is unequal, so the background comes back unchanged.
  if (runtime.focus.focused_path != node.path) return background;
  // The focus fill has no level of its own and is laid on at full strength at once.
  return over(background, *node.callbacks->focus_fill, 1);
}

}  // namespace oskel
