/*
 * Supplies one shared empty NodeRare and empties a retained node that is to stay in its list as a
 * placeholder.
 */
#include "oskel-runtime/retained_node.h"

namespace oskel {

const NodeRare& node_rare_empty() {
  static const NodeRare empty;
  return empty;
}

// The node keeps its slot, parent and node_id, so indexes into the list stay valid. Searches such
// as anchor_node skip it by its taken mark.
void make_tombstone(RetainedNode& node) {
  node.text_fit.reset();
  node.path.clear();
  node.key.reset();
  node.appearance = Appearance{};
  node.kind = "group";
  node.text = {};
  node.text_layout = {};
  node.edit.reset();
  node.callbacks = {};
  node.props = {};
  node.rare = {};
  node.curves = {};
  node.scale = 1.0f;
  node.motion_rate = 1.0f;
  node.quick_springs = node.no_animation = node.grow_only = node.fold_reveal = 0;
  node.inert = node.prop89_active = node.prop94_returning = node.no_appear = 0;
  node.carried_flags = {};
  node.mode = 0;
  node.taken = 1;
}

}  // namespace oskel
