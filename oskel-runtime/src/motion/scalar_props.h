#pragma once
// The single-number properties a commit hands to the motion store beside
// the frame and opacity: the extra opacity (94), the element's own scale
// (89), the turn (4), the blur (5) and the amount that goes with an icon's
// tint (88). Each looks at its neutral value and the node's flags before it
// asks the store anything, so a plain node costs no look-up.

#include <cstddef>
#include <optional>
#include <span>

#include "oskel-motion/scene.h"
#include "oskel-runtime/node_id_map.h"
#include "oskel-runtime/retained_node.h"

namespace oskel {

struct WindowRuntimeCore;

struct ScalarPropsInput {
  const RetainedNode* counterpart = nullptr;  // the node as the last commit left it
  bool props_snap = false;                    // quiet, motion off, new to the scene or exiting
  bool late_snap = false;                     // an instant commit, or unseen without a flight id
  bool had_scene = false;                     // the scene knew the node before this commit
  uint32_t scene_index = 0;                   // the node's scene node
  SpringSpec motion;
  // The opacity's own transition, else the motion spring as one.
  Transition opacity_change;
};

// Properties 94, 89 and 4, in that order; sets the node's
// `prop94_returning` and `prop89_active`.
void sync_early_scalars(MotionWorld& world, RetainedNode& node, const ScalarPropsInput& in);

// Property 5, once the late snap applies.
void sync_blur(MotionWorld& world, const RetainedNode& node, const ScalarPropsInput& in);

// Property 88, for a node whose extras carry a colour of their own for its
// content (an icon's tint): the icon's turn.
void sync_override_amount(MotionWorld& world, const RetainedNode& node, bool late_snap,
                          bool had_scene, const SpringSpec& motion);

// The extra opacity a node paints with: its running track, else its own.
float node_extra_opacity(const MotionWorld& world, const RetainedNode& node);

// The node's own scale factor as painted: its track, else its own.
float node_element_scale(const MotionWorld& world, const RetainedNode& node);

// Where a walk over one frame's store events stands.
struct MarkedPropEntries {
  std::span<const StoreEvent> events;
  std::size_t at = 0;
};

// The next node whose extra opacity came back to rest this frame: a settle
// event of property 94 for a node still marked as heading back, whose
// marker did not start again since. None at the end of the events.
std::optional<uint32_t> next_marked_prop_entry(MarkedPropEntries& entries, const NodeList& nodes,
                                               const NodeIdMap& ids, const MotionStore& store);

// Unmarks every node `next_marked_prop_entry` yields and lets its marker go.
void release_group_rest_markers(WindowRuntimeCore& runtime, std::span<const StoreEvent> events);

}  // namespace oskel
