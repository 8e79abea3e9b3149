/*
 * Builds the flat element list that the tooling reads from a window's runtime. The first pass
 * walks the element descriptions and merges each with its retained node, its animated properties
 * and its pointer state. The second pass appends an entry for each link and mark inside the text
 * elements, copied from the entry of the owning text. It therefore has to run after the first, on
 * the list built from the same runtime.
 */
#include "oskel-tooling/trace_elements.h"

#include "oskel-motion/props.h"
#include "oskel-runtime/element_descriptions.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/text_marks.h"

namespace oskel {

namespace {

// Reads only the first component of the property, which suits scalar properties; the fallback
// stands in when the scene has no current value for the node.
float motion_value(const MotionWorld& world, NodeId id, PropId prop, float fallback) {
  const auto value = scene_prop_current(world, id, prop);
  return value ? (*value)[0] : fallback;
}

// The opacity the paint draws with: the composed one, which carries an
// entering or leaving node's fade; the animated property before the scene
// composed the node.
float shown_opacity(const MotionWorld& world, NodeId id, float fallback) {
  if (const auto index = scene_node_index(world, id)) {
    const SceneNode& node = world.scene.nodes[*index];
    if (node.composed) return node.composed->opacity;
  }
  return motion_value(world, id, prop::kOpacity, fallback);
}

bool holds_secure_text(const RetainedNode& node) {
  return (node.text && node.text->secure) || (node.edit && node.edit->secure);
}

}  // namespace

std::vector<TraceElement> collect_trace_elements(const WindowRuntimeCore& runtime) {
  std::vector<TraceElement> list;
  list.reserve(runtime.tree.nodes.size());
  // Node index → entry index; nodes left out have none.
  std::vector<std::optional<std::uint32_t>> entry_of(runtime.tree.nodes.size());
  ElementDescriptions described =
      describe_elements(runtime, runtime.motion, runtime.paint.selected, frame_clock_now(runtime));
  while (std::optional<ElementDescription> d = described.next()) {
    const std::uint32_t i = d->node;
    const RetainedNode& node = runtime.tree.nodes[i];
    // A skipped node leaves its entry_of slot empty, so a child that names it as parent is listed
    // without one.
    if (node.taken) continue;
    TraceElement e;
    e.path = std::move(d->path);
    e.node_index = i;
    e.key = std::move(d->key);
    if (node.callbacks) e.name = node.callbacks->name;
    e.focusable = d->focusable;
    e.role = std::move(d->kind);
    // Translates a node index into a list index. Slots are filled as entries are added, so a
    // parent's index is smaller than its child's, which a walk up the parents can rely on to end.
    if (d->parent && *d->parent < entry_of.size()) e.parent = entry_of[*d->parent];
    // Drawn where the offset shows now; heading for where it comes to rest.
    e.target = d->rect;
    e.rect = d->rect;
    if (const auto offset = scene_offset_value(runtime.motion, node.node_id)) {
      e.rect[0] += (*offset)[0];
      e.rect[1] += (*offset)[1];
      // With a described x of 100, a current offset of 12 and a target offset of 0, rect starts at
      // 112 and target at 100. Without a target the current offset is used for both, so the two
      // rects agree.
      const auto heading = prop_target_pair(runtime.motion.store, node.node_id).value_or(*offset);
      e.target[0] += heading[0];
      e.target[1] += heading[1];
    }
    e.previous_rect = e.rect;
    // The offset of the element's own content: a viewport reports how far
    // it is scrolled, the rows inside it report their moves in their rects.
    if (const auto own = runtime.scroll.viewports.find(node.node_id);
        own != runtime.scroll.viewports.end())
      e.scroll = {static_cast<float>(own->second.x), static_cast<float>(own->second.y)};
    e.opacity = shown_opacity(runtime.motion, node.node_id, node.appearance.opacity);
    e.scale = motion_value(runtime.motion, node.node_id, prop::kScale, node.scale);
    e.blur = motion_value(runtime.motion, node.node_id, prop::kBlur, 0);
    e.turn = motion_value(runtime.motion, node.node_id, prop::kRotation, 0);
    // How far the element's hover and press fills show.
    e.hover = motion_value(runtime.motion, node.node_id, prop::kHoverLevel, 0);
    e.press = motion_value(runtime.motion, node.node_id, prop::kPressLevel, 0);
    e.drag_out =
        runtime.pointer.active_drag_out && runtime.pointer.active_drag_out->key == node.path;
    e.label = std::move(d->label);
    e.secure = holds_secure_text(node);
    // A secret never leaves the process through a tooling file.
    if (node.text && d->text && !d->text->empty()) e.text = std::move(d->text);
    e.selected = std::move(d->selected);
    if (node.text) e.color = node.text->color;
    if (const ElementExtras* x = node.appearance.extras ? &*node.appearance.extras : nullptr;
        x && x->icon && x->icon->icon) {
      e.icon = std::string(x->icon->icon->name);
      // Runs after the text color was stored, so on a node with both text and an icon the icon's
      // tint is the one reported.
      e.color = x->icon_tint;
    }
    e.fill = node.appearance.fill;
    e.focused = d->focused;
    e.focus_visible = d->focus_ring_shown;
    e.inert = d->inert;
    e.exiting = d->exiting;
    e.moving = d->moving;
    e.loop_phase = d->progress;
    // Taken before the push, when the list size is still the index this entry is about to get.
    entry_of[i] = static_cast<std::uint32_t>(list.size());
    list.push_back(std::move(e));
  }
  return list;
}

// New entries go at the end, so the indices held in existing parent fields stay valid. A part
// keeps the parent of its text element and is thus listed as that element's sibling.
void append_text_part_elements(const WindowRuntimeCore& runtime,
                               std::vector<TraceElement>& elements) {
  // Fixed before the loop, because the loop grows the list and must not visit the parts it adds.
  const std::size_t count = elements.size();
  for (std::size_t k = 0; k < count; ++k) {
    if (!elements[k].node_index) continue;
    const std::uint32_t index = *elements[k].node_index;
    const RetainedNode& node = runtime.tree.nodes[index];
    if (!node.text) continue;
    for (TextPartRecord& part : text_part_records(runtime, index)) {
      // A full copy, not a reference: the push below can reallocate the vector. State that is not
      // overwritten here, such as opacity, scale and fill, is taken from the owning text.
      TraceElement e = elements[k];
      const bool link = part.kind == TextPartRecord::Kind::link;
      // The index counts from zero within its kind, so the second link of "page/body" becomes
      // "page/body#link-1".
      e.path += (link ? "#link-" : "#mark-") + std::to_string(part.index);
      // The key names the whole text element; a part that kept it would answer to the same key, so
      // it is told apart by its path.
      e.key.reset();
      e.label.reset();
      e.text = std::move(part.text);
      if (link) {
        const TextSpan& span = node.text->links[part.index];
        e.role = std::string(span.name);
        e.name.reset();
        e.link_target = span.text;
      } else {
        e.role = "mark";
        e.name = node.text->marks[part.index].name;
      }
      const MarkRect& r = part.rect;
      // The part's rect comes as two corners and is stored as origin and size: 10, 20, 50, 36
      // becomes 10, 20, 40, 16. All three rects are equal, so a part shows no movement of its own.
      e.rect = e.target = e.previous_rect = {r[0], r[1], r[2] - r[0], r[3] - r[1]};
      e.hover = part.hovered ? 1.0f : 0.0f;
      e.press = part.pressed ? 1.0f : 0.0f;
      e.focusable = false;
      e.focused = e.focus_visible = part.focused;
      elements.push_back(std::move(e));
    }
  }
}

}  // namespace oskel
