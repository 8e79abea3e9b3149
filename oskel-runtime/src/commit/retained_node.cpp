/*
 * Copies a retained node, empties one into a tombstone, and destroys its edit model. Copying
 * leaves the source intact and clones the edit model, while a tombstone drops its content in place
 * and keeps its slot in the node list. The deleter wipes the text of a secure edit model before
 * the memory is freed.
 */
#include "oskel-runtime/retained_node.h"

#include "base/secret_string.h"

namespace oskel {

void EditModelWipe::operator()(EditModel* model) const {
  // The wipe must precede the delete, which would free the buffers with their characters still in
  // them. The model must not be null, as it is read here unchecked.
  if (model->secure) {
    kiv::wipe_string(model->text);
    if (model->composition) kiv::wipe_string(model->composition->text);
  }
  delete model;
}

// Copies field by field, so a field added to RetainedNode must be added here too or the copy
// silently keeps its default.
RetainedNode copy_retained_node(const RetainedNode& n) {
  RetainedNode c;
  c.parent = n.parent;
  c.text_fit = n.text_fit;
  c.path = n.path;
  c.key = n.key;
  c.appearance = n.appearance;
  c.kind = n.kind;
  c.node_id = n.node_id;
  c.text = n.text;
  c.text_layout = n.text_layout;
  c.text_truncated = n.text_truncated;
  c.text_cut = n.text_cut;
  c.text_overflows = n.text_overflows;
  c.text_layout_width = n.text_layout_width;
  c.text_source = n.text_source;
  // A new EditModel gives the copy its own text and composition; node and copy can then be edited
  // or destroyed independently.
  if (n.edit) c.edit = RetainedEdit(new EditModel(*n.edit));
  c.edit_binding = n.edit_binding;
  c.callbacks = n.callbacks;
  c.props = n.props;
  c.rare = n.rare;
  c.curves = n.curves;
  c.window_rect = n.window_rect;
  c.rect = n.rect;
  c.insets = n.insets;
  c.scene_rect = n.scene_rect;
  c.transition = n.transition;
  c.layout_index = n.layout_index;
  c.scale = n.scale;
  c.motion_rate = n.motion_rate;
  c.loop = n.loop;
  c.live = n.live;
  c.growth_shrink_reference = n.growth_shrink_reference;
  c.quick_springs = n.quick_springs;
  c.no_animation = n.no_animation;
  c.grow_only = n.grow_only;
  c.fold_reveal = n.fold_reveal;
  c.inert = n.inert;
  c.prop89_active = n.prop89_active;
  c.prop94_returning = n.prop94_returning;
  c.no_appear = n.no_appear;
  c.escape = n.escape;
  c.cache_root = n.cache_root;
  c.presence_tracked = n.presence_tracked;
  c.taken = n.taken;
  c.remounted = n.remounted;
  c.mode = n.mode;
  return c;
}

void release_shared_source_result(RetainedNode& node) {
  node.text_source = {};
}

// Parent, node_id, layout_index and the rectangles keep their old values; only content, callbacks,
// motion settings and flags are reset. Anything still needed from the node must be moved out
// first.
void make_tombstone(RetainedNode& node) {
  node.text_fit.reset();
  node.path.clear();
  node.key.reset();
  // Copied from a kept empty record: building a fresh one on the stack for
  // every carried node costs more than the rest of the tombstone together.
  static const Appearance kNoAppearance;
  node.appearance = kNoAppearance;
  node.kind = "group";
  node.text = {};
  node.text_layout = {};
  release_shared_source_result(node);
  node.edit.reset();
  node.edit_binding.reset();
  node.callbacks = {};
  node.props = {};
  node.rare = {};
  node.curves = {};
  node.scale = 1.0f;
  node.motion_rate = 1.0f;
  node.loop.reset();
  node.live.reset();
  node.quick_springs = node.no_animation = node.grow_only = node.fold_reveal = 0;
  node.inert = node.prop89_active = node.prop94_returning = node.no_appear = 0;
  node.escape = node.cache_root = node.presence_tracked = 0;
  node.remounted = 0;
  node.mode = LayoutMotionMode::outside_rows;
  node.taken = 1;
}

}  // namespace oskel
