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

// Whether two extras records paint the same colours, shadows, turn and
// extra opacity (two absent records do; a record shared by both does).
bool same_extra_visuals(const ElementExtras* a, const ElementExtras* b);

struct NodeColorMotion {
  bool snap = false;       // the late snap
  bool had_scene = false;  // the scene knew the node before this commit
  SpringSpec color;        // the colour spring
  float half_color_duration = 0.1f;
  SpringSpec motion;  // the node's motion spring, for the shadow geometry
};

// Everything a node paints in colour after its fill, by the same rule: the
// border and its bottom edge, the content colour (and the icon's turn that
// goes with its tint), the hover and press fills, the first four shadows
// (colour and geometry), a gradient's colours and the stroke's colour.
// `previous` is the node as the scene last showed it, none for a node new to
// the scene; shadows it had beyond the new list lose their tracks.
void sync_node_colors(MotionWorld& world, const RetainedNode& node, const RetainedNode* previous,
                      const NodeColorMotion& motion);

}  // namespace oskel
