#pragma once
// Whether a colour change of one node reaches the motion store, and how: a
// colour that already has a track is always steered through it (retargeted
// or snapped); a colour without one only gets a track when an existing node
// changes it while animations are allowed, starting from the old colour.

#include <optional>

#include "oskel-motion/scene.h"
#include "oskel-runtime/retained_node.h"

namespace oskel {

// `previous` and `target` are linear colours (the store's colour lanes).
void transition_node_color(MotionWorld& world, NodeId node, PropId prop,
                           const std::optional<Rgba>& previous, const Rgba& target, bool instant,
                           float duration, float bounce);

// The colour a node's content shows in: its text's, else its icon's tint.
std::optional<Color> node_content_color(const RetainedNode& node);

struct NodeColorMotion {
  bool snap = false;
  SpringSpec color;  // the colour spring
  float half_color_duration = 0.1f;
  SpringSpec motion;  // the node's motion spring, for the shadow geometry
};

// Everything a node paints in colour after its fill, by the same rule: the
// border and its bottom edge, the content colour, the hover and press fills,
// and the first four shadows (colour and geometry). `previous` is the node as
// the scene last showed it, none for a node new to the scene; shadows it had
// beyond the new list lose their tracks.
void sync_node_colors(MotionWorld& world, const RetainedNode& node, const RetainedNode* previous,
                      const NodeColorMotion& motion);

}  // namespace oskel
