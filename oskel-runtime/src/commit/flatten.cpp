#include "commit/flatten.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/secret_string.h"
#include "commit/element_path.h"
#include "commit/memo_reuse.h"
#include "oskel-motion/stop.h"
#include "oskel-runtime/pixels_content.h"
#include "oskel-text/cached_layout.h"
#include "oskel-text/layout_hasher.h"
#include "oskel-text/text_measure.h"
#include "oskel-text/text_transform.h"
#include "oskel/edit_binding.h"

namespace oskel {

namespace {

constexpr std::string_view kLiveTextMessage =
    "live_text requires plain single-line text; use truncate_fade for overflow";

// A text box's record keeps its path: its edit model is the binding it holds.
bool can_take_over(const RetainedNode& previous, std::string_view path) {
  return !previous.taken && previous.path == path && !previous.edit && !previous.edit_binding &&
         (!previous.callbacks || !previous.callbacks->name);
}

std::string take_over(FlattenContext& cx, uint32_t previous_index, uint32_t new_index) {
  cx.moved_paths->emplace_back(previous_index, new_index);
  cx.cursor = previous_index + 1;
  return std::move((*cx.previous)[previous_index].path);
}

// The frame lays a live text out again without a commit, so it must be
// plain text on one line; fading out at the edge is the one overflow it may
// have, as that needs no other line.
void check_live_text(const Rc<ElementText>& slot, bool editable) {
  if (!slot || !slot->live_text) return;
  const ElementText& t = *slot;
  if (editable || t.secure || !t.runs.empty() || t.wrap || (t.truncate && !t.truncate_fade) ||
      t.max_lines != 0 || !(t.word_reveal_duration < 0))
    misuse_stop(kLiveTextMessage);
}

Appearance appearance_of(const Element& e) {
  Appearance a;
  a.fill = e.background_color;
  a.border_color = e.border_color;
  a.state_color_a = e.second_fill_color;
  a.state_color_b = e.further_paint_color;
  a.shape = {e.radii.top_left, e.radii.top_right, e.radii.bottom_right, e.radii.bottom_left};
  a.extras = e.extras;
  a.hover_styled = e.extras && e.extras->hover_transition;
  a.border_width = e.border_width;
  a.opacity = e.opacity_value;
  a.further_factor = e.second_factor;
  a.offset = e.offset_value;
  a.rotation = e.rotation_value;
  a.blur = e.blur_value;
  a.element_scale = e.element_scale_value;
  return a;
}

// The rare attributes of an element, or none when it has none; `inherited`
// is the parent's inheritable texts.
Rc<NodeRare> rare_of(const Element& e, const Appearance& appearance,
                     const std::optional<InheritableTexts>& inherited) {
  const std::optional<InheritableTexts>& texts =
      e.inheritable_texts ? e.inheritable_texts : inherited;
  const ElementExtras* extras = appearance.extras ? &*appearance.extras : nullptr;
  const bool anchored = extras && extras->anchor && extras->anchor->anchor_key;
  const bool aspect = extras && extras->aspect_ratio > 0;
  const bool scrolls = extras && extras->scroll_mode != ScrollMode::none;
  const bool sticky = extras && extras->sticky;
  const bool grows = extras && extras->growth;
  const bool own_frame_springs = extras && extras->frame_springs;
  const bool own_transition = e.layout_transition.kind == 1;
  if (!anchored && !aspect && !scrolls && !sticky && !grows && !e.flight_match && !e.label_text &&
      !e.tooltip_text && !e.presence_spec && !own_frame_springs && !own_transition &&
      !e.virtual_stack && !texts) {
    return {};
  }
  NodeRare rare;
  if (scrolls) {
    rare.scroll_mode = extras->scroll_mode;
    rare.scroll_axes = extras->scroll_axes;
  }
  if (sticky) {
    rare.sticky_edge = static_cast<uint8_t>(extras->sticky->edge);
    rare.sticky_inset = extras->sticky->inset;
    rare.sticky_to_bottom = extras->sticky->to_bottom;
  }
  if (grows) rare.growth = extras->growth;
  if (anchored) rare.anchor = extras->anchor;
  if (e.flight_match) {
    rare.flight_id = e.flight_match->id;
    rare.flight_spring = e.flight_match->flight_spring;
  }
  rare.label = e.label_text;
  rare.inheritable = texts;
  rare.tooltip = e.tooltip_text;
  rare.tooltip_on_overflow = e.tooltip_flag != 0;
  if (e.presence_spec) rare.presence = *e.presence_spec;
  if (own_frame_springs) rare.frame_springs = extras->frame_springs;
  if (own_transition)
    rare.own_transition = SpringSpec{e.layout_transition.duration, e.layout_transition.bounce};
  rare.list_b = e.virtual_stack;
  return Rc<NodeRare>::make(std::move(rare));
}

// The width-over-height of an image whose box gives only one of the two
// sides: the other follows the picture. None when the box gives both or
// neither, or sets its own ratio.
std::optional<float> image_ratio_of(const ElementExtras* extras, LayoutStyle& style) {
  if (!extras || !extras->content) return std::nullopt;
  ExpandedStyle scratch;
  const ExpandedStyle& read = layout_style_read(style, scratch);
  if (read.aspect_ratio) return std::nullopt;
  if (read.size.width.is_auto() == read.size.height.is_auto()) return std::nullopt;
  float ratio = 0;
  if (const auto* cell = dynamic_cast<const PixelsCell*>(extras->content->cell.get())) {
    const auto [width, height] = pixels_size(cell->pixels);
    if (width != 0 && height != 0) ratio = static_cast<float>(width) / static_cast<float>(height);
  }
  if (ratio > 0) layout_style_set(style, [&](ExpandedStyle& e) { e.aspect_ratio = ratio; });
  return ratio;
}

}  // namespace

void mask_secure_text(ElementText& text) {
  if (!text.secure) return;
  text.mask_pending = false;
  text.precomputed_key_valid = false;
  // A secure text takes no transform and keeps no source or precomputed key.
  merge_span_boundaries(text);
  text.bytes_key.reset();
  const bool empty = text.text.empty();
  kiv::wipe_string(text.text);
  if (!empty) {
    for (int i = 0; i < 12; ++i) text.text += "\u2022";
  }
  text.runs.clear();
  text.links.clear();
  text.range_pairs.clear();
  text.border_spans.clear();
  text.strike_spans.clear();
  text.line_kinds.clear();
  text.continued_paragraphs.clear();
  text.pills.clear();
  text.wrap = false;
  text.layout_mode = 0;
  text.max_lines = 0;
}

std::optional<TextKey> element_text_key(Rc<ElementText>& slot, const EditBinding* field,
                                        float scale) {
  if (!slot) return std::nullopt;
  // A single-line field keeps to one line whatever its text was told.
  if (field && field->single_line && slot->wrap) element_text_make_mut(slot).wrap = false;
  if (slot->secure) {
    ElementText& text = element_text_make_mut(slot);
    if (field) {
      // A field shows what its model shows: the model's own mask, or the
      // secret its owner chose to reveal.
      text.precomputed_key_valid = false;
      text.bytes_key.reset();
    } else {
      // Masked before the layout measures it (its key says nothing of
      // what it shows).
      text.mask_pending = true;
    }
    return TextKey{0, true};
  }
  // A case transform or border spans change what is laid out: the record
  // takes its shown form first, once (a transformed record keeps its source).
  if ((slot->transform != TextTransform::None && !slot->source) || !slot->border_spans.empty())
    merge_span_boundaries(element_text_make_mut(slot));
  const ElementText& t = *slot;
  uint64_t layout_key;
  if (t.precomputed_key_valid &&
      std::bit_cast<uint32_t>(t.precomputed_key_scale) == std::bit_cast<uint32_t>(scale)) {
    layout_key = t.precomputed_key;
  } else {
    layout_key = element_text_layout_key(t, scale);
    // Kept in the record for the measure and the text layout, which then need
    // not hash the text again; a record others hold is not copied for it.
    if (slot.strong_count() == 1) {
      ElementText& own = element_text_make_mut(slot);
      own.precomputed_key_valid = true;
      own.precomputed_key_scale = scale;
      own.precomputed_key = layout_key;
    }
  }
  // Everything else the measure and the layout of this text read.
  LayoutHasher h;
  h.write_u64(layout_key);
  h.write_flag(t.truncate);
  h.write_flag(t.truncate_fade);
  h.write_flag(t.wrap);
  h.write_flag(t.justify);
  h.write_flag(t.char_wrap);
  h.write_u64(t.layout_mode);
  h.write_u64(static_cast<uint8_t>(t.align));
  h.write_u64(t.truncate_mode);
  h.write_u64(t.max_lines);
  h.write_u64(static_cast<uint64_t>(t.transform));
  h.write_u64(t.line_kinds.size());
  for (const uint16_t kind : t.line_kinds) h.write_u64(kind);
  h.write_u64(t.pills.size());
  for (const PillSpan& pill : t.pills) {
    h.write_u64(pill.start);
    h.write_u64(pill.end);
    h.write_flag(pill.handle != 0);
    for (const float m : pill.measure) h.write_f32(m);
  }
  h.write_u64(t.decorations.size());
  for (const TextDecoration& d : t.decorations) {
    h.write_u64(d.start);
    h.write_u64(d.end);
    h.write_flag(d.has_border);
  }
  if (t.shared_source) {
    h.write_u64(t.shared_source->hash);
    h.write_u64(t.segment_key);
  }
  return TextKey{h.finish(), false};
}

std::pair<std::string, NodeId> assign_node_identity(std::string_view path, uint32_t new_index,
                                                    FlattenContext& cx) {
  const NodeList& previous = *cx.previous;
  const uint32_t limit = std::min<uint32_t>(cx.reuse_limit, static_cast<uint32_t>(previous.size()));
  if (cx.move_allowed && cx.cursor < limit && !path.empty() &&
      can_take_over(previous[cx.cursor], path)) {
    const NodeId id = previous[cx.cursor].node_id;
    return {take_over(cx, cx.cursor, new_index), id};
  }
  const auto found = cx.path_ids->find(path);
  if (found != cx.path_ids->end()) {
    const NodeId id = found->second;
    if (cx.move_allowed && cx.id_to_previous && !cx.id_to_previous->empty()) {
      const auto at = cx.id_to_previous->find(id);
      if (at && *at < limit && previous[*at].node_id == id && can_take_over(previous[*at], path)) {
        return {take_over(cx, *at, new_index), id};
      }
    }
    return {std::string(path), id};
  }
  const NodeId id = (*cx.id_counter)++;
  cx.path_ids->emplace(std::string(path), id);
  return {std::string(path), id};
}

LayoutStyle aspect_box_style(const AspectBox& box, float width, float height) {
  float w = height * box.ratio;
  w = std::isnan(w) ? width : std::min(width, w);
  w = std::max(w, 0.0f);
  return [&] {
    LayoutStyle style = box.style;
    layout_style_set(style, [&](ExpandedStyle& e) {
      e.size = {Length::pt(w), Length::pt(w / box.ratio)};
      e.aspect_ratio.reset();
      e.flex_basis = Length::automatic();
      e.flex_grow = 0;
      e.flex_shrink = 0;
    });
    return style;
  }();
}

void adjust_viewport_child_style(LayoutStyle& style, ViewportRelation relation, bool fill) {
  if (relation == ViewportRelation::none) return;
  layout_style_set(style, [&](ExpandedStyle& e) {
    const Length width = e.size.width;
    const bool full = width == Length::percent(1.0f);
    if (full || width.is_auto()) {
      // Sized by its content along the scrolling axis, so that it can
      // overflow; one that would have filled the viewport still covers it.
      e.size.width = Length::fr(0);
      if ((full || relation == ViewportRelation::sole_child) && e.min_size.width.is_auto()) {
        e.min_size.width = Length::percent(1.0f);
      }
    }
    e.flex_shrink = 0;
    if (fill && !e.align_self) {
      e.align_self = Alignment{AlignKeyword::start, AlignModifier::none};
    }
  });
}

LayoutStyle flatten_wrapper_style(const LayoutStyle& style, bool width_axis) {
  LayoutStyle out = style;
  layout_style_set(out, [&](ExpandedStyle& e) {
    e.size = e.max_size;
    if (e.min_size.width.is_auto()) e.min_size.width = Length::pt(0);
    if (e.min_size.height.is_auto()) e.min_size.height = Length::pt(0);
    e.aspect_ratio.reset();
    const Length along = width_axis ? e.max_size.width : e.max_size.height;
    e.flex_basis = along.is_auto() ? Length::pt(0) : Length::automatic();
    e.flex_grow = 1.0f;
    e.flex_shrink = 1.0f;
    e.align_self =
        kiv::flex::Alignment{kiv::flex::AlignKeyword::stretch, kiv::flex::AlignModifier::none};
  });
  return out;
}

namespace {

// Moves out of an owned element, copies out of a shared one.
template <class T>
T take(T& value, std::true_type) {
  return std::move(value);
}
template <class T>
T take(const T& value, std::false_type) {
  return value;
}

// An element's own curves hold for its subtree; an anchored element moves
// with what it is anchored to: it takes the curves of the first node with its
// anchor's key, else those of its parent.
Rc<TransitionCurves> transition_curves_for(const ElementExtras* extras,
                                           std::optional<uint32_t> parent, const NodeList& nodes) {
  if (extras && extras->curves) return extras->curves;
  if (extras && extras->anchor && extras->anchor->anchor_key) {
    const std::string& key = *extras->anchor->anchor_key;
    const auto target = std::find_if(nodes.begin(), nodes.end(),
                                     [&](const RetainedNode& n) { return n.key == key; });
    if (target != nodes.end() && target->curves) return target->curves;
  }
  return parent ? nodes[*parent].curves : Rc<TransitionCurves>{};
}

bool slides_content(const Element& e) {
  return e.props && e.props->slide_content;
}

// Inside a row's content an element that slides its content by itself
// takes the second mode; an anchored one moves with what it is anchored
// to, never with the row.
LayoutMotionMode motion_mode_of(const Element& e, const ElementExtras* extras,
                                LayoutMotionMode incoming) {
  const bool anchored = extras && extras->anchor && extras->anchor->anchor_key;
  if (!anchored) {
    return incoming == LayoutMotionMode::row_content && slides_content(e)
               ? LayoutMotionMode::flagged_row_content
               : incoming;
  }
  return incoming == LayoutMotionMode::flagged_row_content || slides_content(e)
             ? LayoutMotionMode::outside_rows
             : incoming;
}

// The owned children that make nodes: those before the first that ends
// the list.
size_t owned_shown(const std::vector<Element>& children) {
  const auto end = std::ranges::find_if(children, &Element::ends_children);
  return static_cast<size_t>(end - children.begin());
}

template <bool Owned>
FlattenResult flatten_impl(std::conditional_t<Owned, Element&, const Element&> element,
                           const FlattenInherited& inherited, std::string& path, LayoutStore& store,
                           NodeList& nodes, FlattenContext& cx) {
  using Own = std::bool_constant<Owned>;
  // The direct children of a viewport that scrolls across are restyled
  // here, so a memoised subtree recorded elsewhere would not fit.
  const bool memo_allowed = inherited.viewport == ViewportRelation::none;
  if (memo_allowed && element.memo_mark) {
    if (const auto reused = try_reuse_memo(element, inherited, path, store, nodes, cx)) {
      return {*reused, false};
    }
  }
  const auto index = static_cast<uint32_t>(nodes.size());
  // A memoised subtree built here is recorded for the next commit's reuse.
  std::optional<MemoEntry> memo;
  if (memo_allowed && element.memo_mark && element.memo_mark->valid &&
      element.memo_mark->snapshot && memo_equal(element, *element.memo_mark->snapshot)) {
    memo = MemoEntry{element.memo_mark->memo_id, index, 0,
                     inherited.parent ? nodes[*inherited.parent].curves : Rc<TransitionCurves>{},
                     memo_context_of(inherited, nodes)};
  }

  const size_t path_length = path.size();
  append_path_segment(
      path, element.key_text ? std::optional<std::string_view>(*element.key_text) : std::nullopt,
      inherited.child_index);
  auto [node_path, node_id] = assign_node_identity(path, index, cx);

  SpringSpec spring = inherited.spring;
  if (element.layout_transition.kind == 1) {
    spring = {element.layout_transition.duration, element.layout_transition.bounce};
  }

  LayoutStyle style = take(element.style, Own{});
  adjust_viewport_child_style(style, inherited.viewport, inherited.viewport_fill);
  Rc<ElementText> text = take(element.text, Own{});
  check_live_text(text, element.edit_binding != nullptr);
  const std::optional<TextKey> text_key =
      element_text_key(text, element.edit_binding.get(), inherited.scale);

  {
    RetainedNode node;
    node.parent = inherited.parent;
    node.path = std::move(node_path);
    node.key = take(element.key_text, Own{});
    node.appearance = appearance_of(element);
    node.kind = element.kind;
    node.node_id = node_id;
    node.text = std::move(text);
    node.callbacks = element.callbacks;
    node.props = element.props;
    if (element.edit_binding) {
      if constexpr (Owned)
        node.edit_binding = std::shared_ptr<const EditBinding>(std::move(element.edit_binding));
      else
        node.edit_binding = std::make_shared<const EditBinding>(*element.edit_binding);
    }
    node.rare = rare_of(
        element, node.appearance,
        inherited.parent ? nodes[*inherited.parent].rare_or_empty().inheritable : std::nullopt);
    const ElementExtras* extras = node.appearance.extras ? &*node.appearance.extras : nullptr;
    if (const std::optional<float> ratio = image_ratio_of(extras, style)) {
      NodeRare& rare = node.rare_make_mut();
      rare.image_ratio_computed = true;
      rare.image_ratio = *ratio;
    }
    node.transition = spring;
    node.scale = element.element_scale_value;
    node.motion_rate = element.motion_rate_value;
    node.loop = element.loop_spec;
    // A live text (for the stamp it last took) and content a producer
    // rewrites have a live record too, so that the live-value passes find
    // every node they serve by its record.
    const bool live_content = extras && extras->content && extras->content->signal;
    if (!element.live_bindings.empty() || (node.text && node.text->live_text) || live_content)
      node.live = std::make_shared<NodeLive>(NodeLive{element.live_bindings, {}});
    node.mode = motion_mode_of(element, extras, inherited.mode);
    if (inherited.parent) {
      const RetainedNode& parent = nodes[*inherited.parent];
      node.no_animation = parent.no_animation;
      node.inert = parent.inert;
    }
    node.curves = transition_curves_for(extras, inherited.parent, nodes);
    node.escape = extras && extras->escape;
    node.cache_root = extras && extras->cache_root;
    node.presence_tracked = element.presence_spec != nullptr;
    if (node.props) {
      const ElementProps& props = *node.props;
      if (props.disabled) node.inert = 1;
      if (props.no_animation) node.no_animation = 1;
      node.quick_springs = props.quick_springs;
      node.no_appear = props.no_appear;
      node.grow_only = props.grow_only;
      node.fold_reveal = props.fold_reveal;
    }
    if (extras && extras->aspect_ratio > 0) {
      node.rare_make_mut().aspect_box = AspectBox{extras->aspect_ratio, style};
      style = flatten_wrapper_style(style, inherited.horizontal);
    }
    nodes.push_back(std::move(node));
  }

  FlattenInherited down;
  down.parent = index;
  // The content of a virtual stack's row slides with the row's motion
  // instead of animating frame by frame.
  const LayoutMotionMode mode = nodes[index].mode;
  down.mode = mode == LayoutMotionMode::outside_rows && inherited.stack_parent
                  ? (slides_content(element) ? LayoutMotionMode::flagged_row_content
                                             : LayoutMotionMode::row_content)
                  : mode;
  down.stack_parent = element.virtual_stack != nullptr;
  down.spring = spring;
  down.scale = inherited.scale;
  const ElementExtras* extras = element.extras ? &*element.extras : nullptr;
  if (extras && extras->scroll_mode != ScrollMode::none &&
      extras->scroll_axes != ScrollAxes::vertical) {
    const size_t shared = element.shared_children ? element.shared_children->size() : 0;
    const bool both = extras->scroll_axes == ScrollAxes::both;
    const bool sole = shared + owned_shown(element.children) == 1;
    if (sole || !both) layout_set_direction(style, kiv::flex::FlexDirection::row);
    down.viewport = sole ? ViewportRelation::sole_child : ViewportRelation::one_of_several;
    down.viewport_fill = both;
  }
  const kiv::flex::FlexDirection direction = style.direction();
  down.horizontal = direction == kiv::flex::FlexDirection::row ||
                    direction == kiv::flex::FlexDirection::row_reverse;

  const size_t mark = store.child_stack.size();
  bool children_changed = false;
  uint64_t child_index = 0;
  if (element.shared_children) {
    for (const Element& child : *element.shared_children) {
      down.child_index = child_index++;
      const FlattenResult r = flatten_impl<false>(child, down, path, store, nodes, cx);
      store.child_stack.push_back(r.layout_index);
      children_changed |= r.changed;
    }
  }
  for (auto& child : element.children) {
    if (child.ends_children) break;
    down.child_index = child_index++;
    const FlattenResult r = flatten_impl<Owned>(child, down, path, store, nodes, cx);
    store.child_stack.push_back(r.layout_index);
    children_changed |= r.changed;
  }
  path.resize(path_length);

  MeasureRequest measure;
  if (text_key) {
    measure.measured = true;
    measure.identity = {text_key->key, text_key->secure};
    // A secure text's key never says what it shows; measure it every time.
    measure.force_remeasure = text_key->secure;
  }
  const UpsertResult upsert =
      layout_store_upsert(store, node_id, index, std::move(style), measure, mark, children_changed);
  nodes[index].layout_index = upsert.index;
  if (memo) {
    memo->count = static_cast<uint32_t>(nodes.size()) - index;
    cx.memo_entries->push_back(std::move(*memo));
  }
  return {upsert.index, upsert.dirty};
}

}  // namespace

FlattenResult flatten_elements(Element&& element, const FlattenInherited& inherited,
                               std::string& path, LayoutStore& store, NodeList& nodes,
                               FlattenContext& cx) {
  return flatten_impl<true>(element, inherited, path, store, nodes, cx);
}

FlattenResult flatten_shared_element(const Element& element, const FlattenInherited& inherited,
                                     std::string& path, LayoutStore& store, NodeList& nodes,
                                     FlattenContext& cx) {
  return flatten_impl<false>(element, inherited, path, store, nodes, cx);
}

}  // namespace oskel
