/*
 * Builds and copies nodes of a UI tree through chained setters: each is called on an rvalue,
 * writes its value and hands the same element back. Common values sit inline in the element, while
 * rarer ones go to the extras, callbacks, props and text records, which are made on first use and
 * copied before a write when shared. Most text and field setters do nothing when the element has
 * no text or edit binding, so those must exist before the setters run. Later calls overwrite
 * earlier ones and a few reset related values, so the order in a chain matters. Adding a child
 * drops the parent's cached contents and carries the child's subtree flag upwards.
 */
#include "oskel/element.h"

#include <algorithm>
#include <cmath>

#include "oskel/edit_binding.h"
#include "oskel/virtual_stack.h"

namespace oskel {

Element::Element() = default;
// Must stay noexcept: the move assignment below destroys the element before rebuilding it with
// this constructor, so a throw there would leave no live object behind.
Element::Element(Element&&) noexcept = default;
// Builders hand the same element back, so `e = std::move(e).opacity(0.4f)`
// assigns an element to itself: that must leave it as it is.
// Taking the source out first keeps `e = std::move(e.children[0])` sound:
// destroying the old element would otherwise destroy the source with it.
Element& Element::operator=(Element&& other) noexcept {
  // Without this test the element would be moved into the temporary and back, which is needless
  // work for a builder chain that ends where it began.
  if (this == &other) return *this;
  Element taken(std::move(other));
  // From here to the placement new no live element exists at this address. All that can fail must
  // have been done before this line.
  this->~Element();
  ::new (this) Element(std::move(taken));
  return *this;
}
Element::~Element() = default;

// Copies field by field, so a new field of Element has to be added here too or clones will
// silently carry its default. Children, presence_spec, edit_binding and flight_match are
// duplicated. The extras, callbacks, props and text records are shared with the clone until a
// setter on either side writes through its make_mut helper.
Element Element::clone() const {
  Element e;
  e.live_bindings = live_bindings;
  e.children.reserve(children.size());
  // Recurses through the whole subtree, so the cost grows with the number of descendants and the
  // stack depth with the depth of the tree.
  for (const Element& c : children) e.children.push_back(c.clone());
  e.shared_children = shared_children;
  e.memo_mark = memo_mark;
  e.key_text = key_text;
  e.label_text = label_text;
  e.tooltip_text = tooltip_text;
  e.inheritable_texts = inheritable_texts;
  e.background_color = background_color;
  e.border_color = border_color;
  e.second_fill_color = second_fill_color;
  e.further_paint_color = further_paint_color;
  e.radii = radii;
  e.extras = extras;
  e.border_width = border_width;
  e.opacity_value = opacity_value;
  e.second_factor = second_factor;
  e.offset_value = offset_value;
  e.rotation_value = rotation_value;
  e.blur_value = blur_value;
  e.element_scale_value = element_scale_value;
  e.motion_rate_value = motion_rate_value;
  e.loop_spec = loop_spec;
  e.kind = kind;
  e.callbacks = callbacks;
  e.props = props;
  e.style = style;
  e.text = text;
  e.contents_cache = contents_cache;
  // Uniquely owned records need a copy of their own, and an absent one stays absent. For
  // edit_binding this also keeps the two elements apart, because setters change the binding in
  // place with no copy-on-write step.
  if (presence_spec) e.presence_spec = std::make_unique<PresenceSpec>(*presence_spec);
  if (edit_binding) e.edit_binding = std::make_unique<EditBinding>(*edit_binding);
  if (flight_match) e.flight_match = std::make_unique<MatchedId>(*flight_match);
  // Sharing the pointer works because the setters never edit a published spec: they copy it,
  // change the copy and swap the pointer.
  e.virtual_stack = virtual_stack;
  e.layout_transition = layout_transition;
  e.secure = secure;
  e.subtree_flag = subtree_flag;
  e.tooltip_flag = tooltip_flag;
  e.key_check_exempt = key_check_exempt;
  e.ends_children = ends_children;
  return e;
}

namespace {

// First use makes the record from its default; then copy-on-write.
ElementExtras& extras_of(Element& e) {
  // Making the record costs an allocation, so many setters test e.extras first and return early
  // when asked for a value that means "off". The returned reference belongs to e.extras and should
  // be used at once, not stored.
  if (!e.extras) e.extras = make_rc<ElementExtras>(clone_element_extras(default_extras()));
  return extras_make_mut(e.extras);
}
// The same scheme for the callbacks record. Its users have no early return for "off" values, so
// focusable(false) on a fresh element still makes the record.
ElementCallbacks& callbacks_of(Element& e) {
  if (!e.callbacks)
    e.callbacks = make_rc<ElementCallbacks>(clone_element_callbacks(default_callbacks()));
  return callbacks_make_mut(e.callbacks);
}

float non_negative(float r) {
  // Infinity passes through: -3 gives 0, 4 gives 4, infinity stays infinity.
  return r > 0 ? r : 0;
}  // NaN gives 0

// Shared end of font, font_size and weight. The sync call comes last so that it sees the new
// style; an element without text is left untouched.
void set_text_style(Element& e, TextStyle style) {
  if (!e.text) return;
  element_text_make_mut(e.text).style = std::move(style);
  element_sync_edit_text(e);
}

}  // namespace

// --- identity and accessible texts

Element&& Element::key(std::string_view k) && {
  key_text.emplace(k);
  return std::move(*this);
}

Element&& Element::label(std::string_view t) && {
  label_text.emplace(t);
  return std::move(*this);
}

Element&& Element::inheritable(std::optional<std::string> first,
                               std::optional<std::string> second) && {
  // Replaces the pair as a whole, so passing nullopt for one text also clears a value set for it
  // earlier.
  inheritable_texts = InheritableTexts{std::move(first), std::move(second)};
  return std::move(*this);
}

Element&& Element::tooltip(std::string_view t) && {
  tooltip_text.emplace(t);
  tooltip_flag = 0;
  return std::move(*this);
}

// Joins the two with a pair of spaces: "Save" and "Ctrl+S" become "Save  Ctrl+S". The reserve
// covers exactly that length, 4 + 2 + 6 = 12, so the appends don't need to grow the string.
Element&& Element::tooltip_with_shortcut(std::string_view l, std::string_view shortcut) && {
  std::string t;
  t.reserve(l.size() + 2 + shortcut.size());
  t.append(l).append("  ").append(shortcut);
  tooltip_text = std::move(t);
  tooltip_flag = 0;
  return std::move(*this);
}

Element&& Element::kind_name(StaticText n) && {
  kind = n.text;
  return std::move(*this);
}

// Kept in the callbacks record rather than inline, so naming an element makes that record if it
// has none.
Element&& Element::name(std::string_view n) && {
  callbacks_of(*this).name.emplace(n);
  return std::move(*this);
}

// --- inline paint values

Element&& Element::background(Color c) && {
  background_color = c;
  return std::move(*this);
}

Element&& Element::second_fill(Color c) && {
  second_fill_color = c;
  return std::move(*this);
}

Element&& Element::further_color(Color c) && {
  further_paint_color = c;
  return std::move(*this);
}

Element&& Element::border(Color c, float width) && {
  border_color = c;
  border_width = width;
  // Drops a colour set by border_bottom_color, so that call has to come after border to have an
  // effect. Extras are touched only if present, since without them there is nothing to reset.
  if (extras) extras_make_mut(extras).border_override.reset();
  return std::move(*this);
}

Element&& Element::border_bottom_color(Color c) && {
  extras_of(*this).border_override = c;
  return std::move(*this);
}

// Sets the inline radii. The corner_radius and corner_radii setters further down keep their own
// values in the extras and don't change these.
Element&& Element::radius(float r) && {
  radii = {r, r, r, r};
  return std::move(*this);
}

Element&& Element::radius(CornerRadii r) && {
  radii = r;
  return std::move(*this);
}

Element&& Element::opacity(float o) && {
  opacity_value = o;
  return std::move(*this);
}

Element&& Element::offset(float x, float y) && {
  offset_value = {x, y};
  return std::move(*this);
}

Element&& Element::rotation(float radians) && {
  // A NaN or infinite angle becomes 0, no rotation, so it can't spread into later arithmetic.
  rotation_value = std::isfinite(radians) ? radians : 0.0f;
  return std::move(*this);
}

Element&& Element::blur(float radius) && {
  // The finite test comes before the maximum, so infinity gives 0 rather than an endless blur: -2
  // gives 0, infinity gives 0, 6 stays 6.
  blur_value = std::isfinite(radius) ? std::max(radius, 0.0f) : 0.0f;
  return std::move(*this);
}

Element&& Element::element_scale(float factor) && {
  // A non-finite factor falls back to 1, the unscaled size, while a negative one is cut to 0: NaN
  // gives 1, -0.5 gives 0.
  element_scale_value = std::isfinite(factor) ? std::max(factor, 0.0f) : 1.0f;
  return std::move(*this);
}

Element&& Element::rotation_transition(Transition t) && {
  extras_of(*this).rotation_transition = t;
  return std::move(*this);
}

Element&& Element::blur_transition(Transition t) && {
  extras_of(*this).blur_transition = t;
  return std::move(*this);
}

Element&& Element::scale_transition(Transition t) && {
  extras_of(*this).scale_transition = t;
  return std::move(*this);
}

Element&& Element::extra_opacity(float factor) && {
  // The finite test is needed because std::clamp hands a NaN straight back. 1.7 gives 1 and -0.2
  // gives 0, while both infinities give 1.
  extras_of(*this).extra_opacity = std::isfinite(factor) ? std::clamp(factor, 0.0f, 1.0f) : 1.0f;
  return std::move(*this);
}

// --- layout

Element&& Element::size(float w, float h) && {
  layout_set_size(style, kWidth, w);
  layout_set_size(style, kHeight, h);
  return std::move(*this);
}

Element&& Element::width(float w) && {
  layout_set_size(style, kWidth, w);
  return std::move(*this);
}

Element&& Element::height(float h) && {
  layout_set_size(style, kHeight, h);
  return std::move(*this);
}

Element&& Element::min_width(float w) && {
  layout_set_size(style, kMinWidth, w);
  return std::move(*this);
}

Element&& Element::min_height(float h) && {
  layout_set_size(style, kMinHeight, h);
  return std::move(*this);
}

Element&& Element::max_width(float w) && {
  layout_set_size(style, kMaxWidth, w);
  return std::move(*this);
}

Element&& Element::fill() && {
  // The value is a fraction, so 1.0 stands for the full extent; layout_set_size would take the
  // same number as a length.
  layout_set_size_fraction(style, kWidth, 1.0f);
  layout_set_size_fraction(style, kHeight, 1.0f);
  return std::move(*this);
}

Element&& Element::fill_width() && {
  layout_set_size_fraction(style, kWidth, 1.0f);
  return std::move(*this);
}

Element&& Element::padding(float all) && {
  for (PaddingSlot slot : {kPaddingLeft, kPaddingRight, kPaddingTop, kPaddingBottom})
    layout_set_padding(style, slot, all);
  return std::move(*this);
}

Element&& Element::padding_left(float x) && {
  layout_set_padding(style, kPaddingLeft, x);
  return std::move(*this);
}

Element&& Element::padding_right(float x) && {
  layout_set_padding(style, kPaddingRight, x);
  return std::move(*this);
}

Element&& Element::padding_top(float y) && {
  layout_set_padding(style, kPaddingTop, y);
  return std::move(*this);
}

Element&& Element::padding_bottom(float y) && {
  layout_set_padding(style, kPaddingBottom, y);
  return std::move(*this);
}

Element&& Element::padding_x(float x) && {
  layout_set_padding(style, kPaddingLeft, x);
  layout_set_padding(style, kPaddingRight, x);
  return std::move(*this);
}

Element&& Element::padding_y(float y) && {
  layout_set_padding(style, kPaddingTop, y);
  layout_set_padding(style, kPaddingBottom, y);
  return std::move(*this);
}

// The shortcut for 0 holds only while the style is compact. Once it is expanded the 0 is written,
// which is how an earlier margin gets cleared.
Element&& Element::margin_top(float y) && {
  // Margins are 0 by default: a 0 leaves a compact style compact.
  if (y == 0 && style.is_compact()) return std::move(*this);
  layout_style_set(style, [&](ExpandedStyle& e) { e.margin.top = Length::pt(y); });
  return std::move(*this);
}

Element&& Element::margin_x(float x) && {
  // The same shortcut as in margin_top: an expanded style still takes the 0, on both sides at
  // once.
  if (x == 0 && style.is_compact()) return std::move(*this);
  layout_style_set(style,
                   [&](ExpandedStyle& e) { e.margin.left = e.margin.right = Length::pt(x); });
  return std::move(*this);
}

Element&& Element::gap(float g) && {
  layout_set_gap(style, g);
  return std::move(*this);
}

Element&& Element::row() && {
  layout_set_direction(style, kiv::flex::FlexDirection::row);
  return std::move(*this);
}

Element&& Element::column() && {
  layout_set_direction(style, kiv::flex::FlexDirection::column);
  return std::move(*this);
}

Element&& Element::align_items(AlignKeyword keyword, AlignModifier modifier) && {
  layout_set_align_items(style, {keyword, modifier});
  return std::move(*this);
}

Element&& Element::justify_content(AlignKeyword keyword, AlignModifier modifier) && {
  layout_set_justify_content(style, {keyword, modifier});
  return std::move(*this);
}

Element&& Element::centred() && {
  // Centres along both flex axes, so the result is the same for a row and a column. A later
  // align_items or justify_content replaces its half.
  return std::move(*this).align_items(AlignKeyword::center).justify_content(AlignKeyword::center);
}

Element&& Element::grow(float g) && {
  layout_set_flex_grow(style, g);
  return std::move(*this);
}

Element&& Element::shrink(float s) && {
  layout_set_flex_shrink(style, s);
  return std::move(*this);
}

Element&& Element::absolute(std::optional<float> left, std::optional<float> top,
                            std::optional<float> right, std::optional<float> bottom) && {
  // With no inset given, a compact style needs just the position changed and can skip the expanded
  // form. An expanded style takes the long way, which also resets insets from an earlier call to
  // automatic.
  if (!left && !top && !right && !bottom && style.is_compact()) {
    layout_set_position(style, kiv::flex::Position::absolute);
    return std::move(*this);
  }
  // A missing edge and an edge of 0 differ: nullopt leaves that side automatic, whereas 0 pins it
  // to the container's edge.
  auto inset = [](std::optional<float> v) { return v ? Length::pt(*v) : Length::automatic(); };
  layout_style_set(style, [&](ExpandedStyle& e) {
    // The inset is filled in the order left, right, top, bottom, while the parameters run left,
    // top, right, bottom. Swapping two of them still compiles, so take care when editing.
    e.inset = {inset(left), inset(right), inset(top), inset(bottom)};
    e.position = kiv::flex::Position::absolute;
  });
  return std::move(*this);
}

// --- children

// Most elements hold a handful of children: start with room for four rather
// than growing through one and two.
static void reserve_first_children(std::vector<Element>& children) {
  // Acts on a vector that has never allocated, so room already reserved, as by clone, is kept.
  if (children.capacity() == 0) children.reserve(4);
}

Element&& Element::child(Element&& c) && {
  // Both describe the children as they were, so they have to go before the list changes.
  contents_cache.reset();
  memo_mark.reset();
  // Passes the flag up one level at the moment of adding. A child must therefore have its own
  // descendants, or its virtualize call, before it is handed to its parent; changing it later
  // doesn't raise the flag here.
  subtree_flag |= c.subtree_flag;
  reserve_first_children(children);
  // May move the existing children to a new buffer, so references to them don't survive this call.
  children.push_back(std::move(c));
  return std::move(*this);
}

// Like child, but takes an optional so that a conditional child fits in a chain. With nullopt no
// child is added, yet contents_cache and memo_mark are still dropped.
Element&& Element::push_child(std::optional<Element> c) && {
  contents_cache.reset();
  memo_mark.reset();
  if (!c) return std::move(*this);
  if (c->subtree_flag) subtree_flag = 1;
  reserve_first_children(children);
  children.push_back(std::move(*c));
  return std::move(*this);
}

// --- text

Element&& Element::font(TextStyle s) && {
  set_text_style(*this, std::move(s));
  return std::move(*this);
}

Element&& Element::font_size(float size) && {
  if (!text) return std::move(*this);
  // Works on a copy because the text record may be shared with a clone. set_text_style then writes
  // the whole style back through copy-on-write, leaving the other style fields as they were.
  TextStyle s = text->style;
  s.font_size = size;
  set_text_style(*this, std::move(s));
  return std::move(*this);
}

Element&& Element::weight(float w) && {
  if (!text) return std::move(*this);
  TextStyle s = text->style;
  s.weight = w;
  set_text_style(*this, std::move(s));
  return std::move(*this);
}

Element&& Element::wrap() && {
  if (text) element_text_make_mut(text).wrap = true;
  return std::move(*this);
}

Element&& Element::text_align(TextAlign align) && {
  if (text) element_text_make_mut(text).align = align;
  return std::move(*this);
}

Element&& Element::shared_source(SharedTextSource source, uint32_t segment_key) && {
  // The source and its segment key are set as a pair, so the key always goes with the source given
  // in the same call.
  if (text) {
    ElementText& t = element_text_make_mut(text);
    t.shared_source = std::move(source);
    t.segment_key = segment_key;
  }
  return std::move(*this);
}

Element&& Element::color(Color c) && {
  if (text) element_text_make_mut(text).color = c;
  // One colour serves both text and icon. The icon test only reads the record, so shared extras
  // aren't copied for an element without an icon; an icon added after this call doesn't get the
  // tint.
  if (extras && extras->icon) extras_make_mut(extras).icon_tint = c;
  element_sync_edit_text(*this);
  return std::move(*this);
}

Element&& Element::text_links(std::vector<TextSpan> links) && {
  // For an editable element the binding holds the links, and the sync call follows the write. The
  // text record is written directly only when there is no binding.
  if (edit_binding) {
    edit_binding->links = std::move(links);
    element_sync_edit_text(*this);
    return std::move(*this);
  }
  if (text) element_text_make_mut(text).links = std::move(links);
  return std::move(*this);
}

Element&& Element::text_marks(std::vector<TextMark> marks) && {
  if (text) element_text_make_mut(text).marks = std::move(marks);
  return std::move(*this);
}

Element&& Element::style_runs(std::vector<StyleRun> runs) && {
  if (edit_binding) {
    edit_binding->runs = std::move(runs);
    element_sync_edit_text(*this);
    return std::move(*this);
  }
  if (!text) return std::move(*this);
  ElementText& t = element_text_make_mut(text);
  // The given runs are combined with the pills already in the text, so pills have to be in place
  // before this call.
  t.runs = style_runs_with_pills(runs, t.pills);
  return std::move(*this);
}

// Applies to editable elements only. The flag goes to both the binding and its snapshot, and this
// must happen before the display text is rebuilt below, since that is made from the snapshot.
Element&& Element::single_line() && {
  if (!edit_binding) return std::move(*this);
  edit_binding->single_line = true;
  edit_binding->snapshot.single_line = true;
  if (!text) return std::move(*this);
  ElementText& t = element_text_make_mut(text);
  t.wrap = false;
  t.char_wrap = false;
  const EditStateSnapshot& s = edit_binding->snapshot;
  if (s.secure && !s.revealed) {
    // Clears the old characters before the assignment, which could otherwise free or reuse the
    // buffer with them still in memory.
    kiv::wipe_string(t.text);
    t.text = edit_display_text(s);
  }
  return std::move(*this);
}

// Has no way to switch the flag back off, and does nothing without an edit binding.
Element&& Element::keep_history() && {
  if (edit_binding) edit_binding->keep_history = true;
  return std::move(*this);
}

Element&& Element::truncate(TruncateAt at) && {
  if (edit_binding) return std::move(*this);  // editable text is never truncated
  if (text) {
    ElementText& t = element_text_make_mut(text);
    // Truncation and wrapping exclude each other, so both kinds of wrapping and any earlier line
    // limit are reset. A wrap call made later in the chain turns wrapping on again.
    t.wrap = false;
    t.char_wrap = false;
    t.truncate = true;
    t.truncate_fade = false;
    t.max_lines = 0;
    t.truncate_mode = static_cast<uint8_t>(at);
  }
  // A flex item normally won't get narrower than its content. Allowing it to shrink and setting
  // the minimum width to 0 lets it become narrower than its text, without which there would be
  // nothing to cut. This is applied even if the element has no text.
  layout_set_flex_shrink(style, 1.0f);
  layout_set_size(style, kMinWidth, 0.0f);
  return std::move(*this);
}

Element&& Element::truncate_fade() && {
  if (edit_binding || !text) return std::move(*this);
  // Has to run before the flag is set, because truncate clears truncate_fade. It also uses the
  // default position, replacing one chosen by an earlier truncate call.
  std::move(*this).truncate();
  element_text_make_mut(text).truncate_fade = true;
  return std::move(*this);
}

// Looks at the links and the cursor as they are now, so text_links should come before it. A cursor
// call afterwards simply overrides the choice made here. Passing false leaves the cursor alone.
Element&& Element::selectable(bool on) && {
  // Secure text never offers its characters to a selection.
  if (!text || edit_binding || text->secure) return std::move(*this);
  element_text_make_mut(text).selectable = on;
  if (!on) return std::move(*this);
  // Selectable text shows the I-beam unless the element chose a cursor; a
  // pointing hand over a text with links gives way to it too (the links
  // keep the hand themselves).
  const CursorValue cursor = props ? props->cursor : CursorValue::none();
  if (cursor.is_none() || (cursor == CursorKind::Pointer && !text->links.empty()))
    props_make_mut_or_default(*this).cursor = CursorKind::Text;
  return std::move(*this);
}

Element&& Element::skip_ranges(std::vector<std::pair<uint32_t, uint32_t>> ranges) && {
  if (text) element_text_make_mut(text).skip_ranges = std::move(ranges);
  return std::move(*this);
}

Element&& Element::selection_color(Color c) && {
  // Changes a single colour of the set, while edit_colors replaces the whole set. Called in the
  // order selection_color, edit_colors, the first has no effect.
  if (edit_binding) edit_binding->edit_colors.selection = c;
  if (text) element_text_make_mut(text).edit_colors.selection = c;
  element_sync_edit_text(*this);
  return std::move(*this);
}

Element&& Element::edit_colors(const EditColors& colors) && {
  if (edit_binding) edit_binding->edit_colors = colors;
  if (text) element_text_make_mut(text).edit_colors = colors;
  element_sync_edit_text(*this);
  return std::move(*this);
}

Element&& Element::selection_root(bool on) && {
  props_make_mut_or_default(*this).selection_root = on;
  return std::move(*this);
}

Element&& Element::copy_source(CopySource source) && {
  if (text) element_text_make_mut(text).copy_source = std::move(source);
  return std::move(*this);
}

Element&& Element::on_copy(CopyHandler handler) && {
  props_make_mut_or_default(*this).on_copy = std::move(handler);
  return std::move(*this);
}

Element&& Element::drag_out(DragOutProvider provider) && {
  props_make_mut_or_default(*this).drag_out = std::move(provider);
  return std::move(*this);
}

Element&& Element::live_text(std::shared_ptr<TextCell> cell,
                             std::shared_ptr<LiveSignal> signal) && {
  // Unlike the other text setters this one makes a text record when there is none, so it can turn
  // a plain element into a text.
  if (!text) text = make_rc<ElementText>();
  ElementText& t = element_text_make_mut(text);
  t.live_text = LiveTextBinding{std::move(cell), std::move(signal)};
  t.relayout = true;
  return std::move(*this);
}

// --- text boxes

Element&& Element::hint(std::string_view t) && {
  // Without an edit binding the hint is dropped, not kept for later; the same goes for the
  // accessor, submit, change and field key setters below.
  if (edit_binding) edit_binding->hint.assign(t);
  return std::move(*this);
}

Element&& Element::edit_accessor(EditAccessor accessor) && {
  if (edit_binding) edit_binding->accessor = std::move(accessor);
  return std::move(*this);
}

Element&& Element::on_submit(EditNotify handler) && {
  if (edit_binding) edit_binding->on_submit = std::move(handler);
  return std::move(*this);
}

Element&& Element::on_change(EditNotify handler) && {
  if (edit_binding) edit_binding->on_change = std::move(handler);
  return std::move(*this);
}

Element&& Element::on_field_key(KeyHandler handler) && {
  if (edit_binding) edit_binding->on_key = std::move(handler);
  return std::move(*this);
}

Element&& Element::on_paste(PasteHandler handler) && {
  // The handler goes to one place only: the binding of an editable element, or else the props. If
  // the binding were added after this call, the handler would stay in the props.
  if (edit_binding) {
    edit_binding->on_paste = std::move(handler);
  } else {
    props_make_mut_or_default(*this).on_paste = std::move(handler);
  }
  return std::move(*this);
}

// --- extras

Element&& Element::shadow(BoxShadow s) && {
  // Shadows add up in call order; there is no setter here that replaces an earlier one.
  extras_of(*this).shadows.push_back(s);
  return std::move(*this);
}

Element&& Element::shadow_gap() && {
  // A fully transparent entry that takes up a place in the list, so a shadow added after it lands
  // one index later than it otherwise would.
  BoxShadow gap;
  gap.color = {0, 0, 0, 0};
  gap.presence = kShadowGap;
  extras_of(*this).shadows.push_back(gap);
  return std::move(*this);
}

Element&& Element::drop_shadow(Color c, float y, float blur) && {
  extras_of(*this).shadows.push_back(BoxShadow{0, y, blur, 0, c, false});
  return std::move(*this);
}

namespace {

// A scrolling axis lets the content overflow the viewport without the
// content's size growing the viewport (overflow scroll: no automatic
// minimum size on that axis).
void set_scroll_overflow(LayoutStyle& style, ScrollAxes axes) {
  // Tests for the opposite axis so that the remaining mode switches both on: vertical gives x
  // false and y true, horizontal gives x true and y false.
  const bool x = axes != ScrollAxes::vertical;
  const bool y = axes != ScrollAxes::horizontal;
  layout_style_set(style, [&](ExpandedStyle& engine) {
    // The axis that doesn't scroll is written as visible instead of being skipped, so
    // scroll(vertical) fully undoes an earlier scroll(horizontal).
    engine.overflow.x = x ? kiv::flex::Overflow::scroll : kiv::flex::Overflow::visible;
    engine.overflow.y = y ? kiv::flex::Overflow::scroll : kiv::flex::Overflow::visible;
  });
}

}  // namespace

Element&& Element::scroll(ScrollAxes axes) && {
  ElementExtras& x = extras_of(*this);
  x.scroll_mode = ScrollMode::plain;
  x.scroll_axes = axes;
  set_scroll_overflow(style, axes);
  return std::move(*this);
}

// Writes the same mode and axes as scroll, so whichever of the two is called last decides. Pinning
// always means the vertical axis alone.
Element&& Element::scroll_pinned_to_end() && {
  ElementExtras& x = extras_of(*this);
  x.scroll_mode = ScrollMode::pinned;
  x.scroll_axes = ScrollAxes::vertical;
  set_scroll_overflow(style, ScrollAxes::vertical);
  return std::move(*this);
}

Element&& Element::edge_fade(float points) && {
  extras_of(*this).edge_fade = std::isfinite(points) ? std::max(points, 0.0f) : 0.0f;
  return std::move(*this);
}

Element&& Element::scroll_anchoring() && {
  extras_of(*this).scroll_anchoring = true;
  return std::move(*this);
}

Element&& Element::scroll_margin(float points) && {
  extras_of(*this).scroll_margin = std::isfinite(points) ? std::max(points, 0.0f) : 0.0f;
  return std::move(*this);
}

Element&& Element::sticky(StickyEdge edge, float inset, bool to_bottom) && {
  // A negative inset is kept, unlike the scroll margin and edge fade above, where it becomes 0; a
  // non-finite one becomes 0.
  extras_of(*this).sticky = StickySpec{std::isfinite(inset) ? inset : 0.0f, to_bottom, edge};
  return std::move(*this);
}

Element&& Element::growth(GrowthSpec spec) && {
  // The follow spring is evaluated every frame; a bad one must not stop the
  // program there, long after the view that made it.
  if (!std::isfinite(spec.duration) || !(spec.duration > 0)) spec.duration = GrowthSpec{}.duration;
  // Written as a negated comparison so that NaN, for which every comparison is false, is caught
  // too: 1, -1 and NaN become 0, while 0.9 and -0.9 stay.
  if (!(std::fabs(spec.bounce) < 1)) spec.bounce = 0;
  extras_of(*this).growth = spec;
  return std::move(*this);
}

// Starts a fresh spec, so rows, a row to reveal or a visible-rows handler set earlier are lost. It
// has to come first: the row setters below return without effect until a stack exists.
Element&& Element::virtualize(float estimated_row_height) && {
  const float estimate =
      std::isfinite(estimated_row_height) ? std::max(estimated_row_height, 0.0f) : 0.0f;
  auto spec = std::make_shared<VirtualStackSpec>();
  spec->estimated_row_height = estimate;
  virtual_stack = std::move(spec);
  subtree_flag = 1;  // the commit's walk looks for stacks below flagged elements
  // The walk renames duplicate row keys and reports them as the list's.
  key_check_exempt = 1;
  return std::move(*this);
}

Element&& Element::virtual_rows(float estimated_row_height, VirtualRowSource rows) && {
  // Gives the stack its estimate, subtree flag and key exemption; the rows are then put into a
  // copy of that spec.
  std::move(*this).virtualize(estimated_row_height);
  auto spec = std::make_shared<VirtualStackSpec>(*virtual_stack);
  spec->rows = std::make_shared<const VirtualRowSource>(std::move(rows));
  virtual_stack = std::move(spec);
  return std::move(*this);
}

Element build_source_row(const VirtualRowSource& source, StateRef state, size_t index) {
  // The builder that takes a state wins when both are set, and the state is ignored otherwise. A
  // source without build_for_state must therefore have build.
  if (source.build_for_state) return source.build_for_state(state, index);
  return source.build(index);
}

Element&& Element::reveal_row(std::string row_key) && {
  if (!virtual_stack) return std::move(*this);  // only a virtual stack has rows
  // Copied before the change because clones hold the same spec; editing it in place would alter
  // their rows as well.
  auto spec = std::make_shared<VirtualStackSpec>(*virtual_stack);
  spec->reveal_row = std::move(row_key);
  virtual_stack = std::move(spec);
  return std::move(*this);
}

Element&& Element::reveal_marked_row() && {
  if (!virtual_stack) return std::move(*this);  // only a virtual stack has rows
  // Stored in the extras, not in the spec, so a later virtualize call doesn't clear it, whereas it
  // does clear a key given to reveal_row.
  extras_of(*this).reveals_marked_row = true;
  return std::move(*this);
}

Element&& Element::marked_row(bool on) && {
  // The pattern of the on/off setters below: true makes the record if needed, and false is written
  // only where a record exists and might hold an earlier true. Switching off what was never on
  // costs no allocation.
  if (on || extras) extras_of(*this).marked_row = on;
  return std::move(*this);
}

Element&& Element::on_visible_rows(VisibleRowsHandler handler) && {
  if (!virtual_stack) return std::move(*this);  // only a virtual stack has rows
  auto spec = std::make_shared<VirtualStackSpec>(*virtual_stack);
  spec->visible_rows = std::move(handler);
  virtual_stack = std::move(spec);
  return std::move(*this);
}

Element&& Element::corner_radius(float r) && {
  ElementExtras& x = extras_of(*this);
  x.rounded_shape = 1;
  x.rounded_radius = non_negative(r);
  // Per-corner values from corner_radii would contradict the uniform radius, so they go.
  x.corner_radii.reset();
  return std::move(*this);
}

Element&& Element::corner_radii(CornerRadii r) && {
  CornerRadii clamped{non_negative(r.top_left), non_negative(r.top_right),
                      non_negative(r.bottom_right), non_negative(r.bottom_left)};
  ElementExtras& x = extras_of(*this);
  x.corner_radii = clamped;
  x.rounded_shape = 1;
  // The single radius becomes the largest corner: {4, 8, 0, -2} is clamped to {4, 8, 0, 0} and
  // gives 8. It is taken after clamping, so a NaN corner can't upset the maximum.
  x.rounded_radius =
      std::max({clamped.top_left, clamped.top_right, clamped.bottom_right, clamped.bottom_left});
  return std::move(*this);
}

Element&& Element::dash(float d, float g) && {
  // Dashes need both lengths positive and finite. dash(4, 0) counts as off and stores 0 for both
  // lengths, so no half-set pattern remains.
  const bool on = d > 0 && g > 0 && std::isfinite(d) && std::isfinite(g);
  if (!on && !extras) return std::move(*this);
  ElementExtras& x = extras_of(*this);
  x.dash = on;
  x.dash_length = on ? d : 0;
  x.gap_length = on ? g : 0;
  return std::move(*this);
}

Element&& Element::stroke(Color c, float width, float second) && {
  extras_of(*this).stroke = Stroke{c, width, second};
  return std::move(*this);
}

Element&& Element::origin(float x, float y) && {
  extras_of(*this).origin = Point{x, y};
  return std::move(*this);
}

Element&& Element::transform_origin(float x, float y) && {
  // The centre, (0.5, 0.5), is treated as not set, as is a point with a non-finite coordinate.
  // Both clear an origin set earlier instead of storing a value.
  const bool set = std::isfinite(x) && std::isfinite(y) && !(x == 0.5f && y == 0.5f);
  if (set) {
    extras_of(*this).transform_origin = Point{x, y};
    return std::move(*this);
  }
  if (extras) extras_make_mut(extras).transform_origin.reset();
  return std::move(*this);
}

Element&& Element::icon_turn(float angle) && {
  // Cleaned up before the shortcut, so a NaN angle counts as 0 and makes no record on a fresh
  // element.
  if (!std::isfinite(angle)) angle = 0;
  if (angle == 0 && !extras) return std::move(*this);
  extras_of(*this).icon_turn = angle;
  return std::move(*this);
}

Element&& Element::backdrop_blur(float radius) && {
  const float r = std::isfinite(radius) && radius > 0 ? radius : 0;
  if (r == 0 && !extras) return std::move(*this);
  extras_of(*this).backdrop_blur = r;
  return std::move(*this);
}

Element&& Element::effect_slot(EffectSlot slot) && {
  // Only the radius is adjusted; the other fields of the slot are stored as given. The separate
  // finite test is needed because NaN < 0 is false.
  if (!std::isfinite(slot.radius) || slot.radius < 0) slot.radius = 0;
  extras_of(*this).effect_slot = slot;
  return std::move(*this);
}

Element&& Element::cache_root(bool on) && {
  if (!on && !extras) return std::move(*this);
  extras_of(*this).cache_root = on;
  return std::move(*this);
}

Element&& Element::escape(bool on) && {
  if (!on && !extras) return std::move(*this);
  extras_of(*this).escape = on;
  return std::move(*this);
}

Element&& Element::additive_blend(bool on) && {
  if (!on && !extras) return std::move(*this);
  extras_of(*this).additive_blend = on;
  return std::move(*this);
}

Element&& Element::detached(bool on) && {
  if (!on && !extras) return std::move(*this);
  extras_of(*this).detached = on;
  return std::move(*this);
}

Element&& Element::transition_curves(LayoutTransition first, LayoutTransition second) && {
  // Both transitions live in one small record and are replaced together; changing one means
  // passing the other again.
  extras_of(*this).curves = Rc<TransitionCurves>::make(TransitionCurves{first, second});
  return std::move(*this);
}

Element&& Element::presence_delay(float delay) && {
  extras_of(*this).presence_delay = std::isfinite(delay) && delay > 0 ? delay : 0;
  return std::move(*this);
}

Element&& Element::image(ContentBinding content) && {
  // Also resets the fit, so calling image after image_fit loses the fit chosen there.
  return std::move(*this).image_fit(std::move(content), kImageFitDefault);
}

Element&& Element::image_fit(ContentBinding content, ImageFit fit) && {
  ElementExtras& x = extras_of(*this);
  x.content = std::move(content);
  x.image_fit = fit;
  return std::move(*this);
}

Element&& Element::image_natural_size(bool on) && {
  if (!on && !extras) return std::move(*this);
  extras_of(*this).image_natural_size = on;
  return std::move(*this);
}

Element&& Element::image_align(ImageAlign x, ImageAlign y) && {
  ElementExtras& e = extras_of(*this);
  e.image_align_x = x;
  e.image_align_y = y;
  return std::move(*this);
}

Element&& Element::video(std::shared_ptr<NativeSurfaceShared> surface) && {
  // A null surface clears a video set earlier, and on an element without extras there is none to
  // clear.
  if (!surface && !extras) return std::move(*this);
  extras_of(*this).video = std::move(surface);
  return std::move(*this);
}

Element&& Element::shape_content(VectorShape shape) && {
  // An empty shape means no shape: the stored one is removed rather than replaced by an empty
  // record.
  if (shape.items.empty()) {
    if (extras) extras_make_mut(extras).shape_content.reset();
    return std::move(*this);
  }
  extras_of(*this).shape_content = make_rc<VectorShape>(std::move(shape));
  return std::move(*this);
}

Element&& Element::shape_progress(float progress) && {
  // Tests for NaN alone because clamp copes with infinities: NaN gives 1, the complete shape,
  // infinity gives 1 and negative infinity gives 0.
  const float p = std::isnan(progress) ? 1.0f : std::clamp(progress, 0.0f, 1.0f);
  if (p == 1 && !extras) return std::move(*this);
  extras_of(*this).shape_progress = p;
  return std::move(*this);
}

Element&& Element::tint(Color c, float amount) && {
  const float a = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
  // An amount of 0 removes the tint whatever the colour, and a non-finite amount counts as 0. An
  // amount of 1.5 is stored as 1.
  if (a == 0) {
    if (extras) extras_make_mut(extras).tint.reset();
    return std::move(*this);
  }
  extras_of(*this).tint = ContentTint{c, a};
  return std::move(*this);
}

Element&& Element::gradient(Gradient g) && {
  extras_of(*this).gradient = g;
  return std::move(*this);
}

// --- interaction

Element&& Element::on_press(EventHandler handler) && {
  props_make_mut_or_default(*this).on_press = std::move(handler);
  // A pressable group becomes a button, while any other kind is kept. A kind_name call after this
  // one still has the last word.
  if (kind == "group") kind = "button";
  return std::move(*this);
}

// One setter for many events: slot is a pointer to the handler member to fill. It writes the
// handler and nothing else, so filling on_press this way doesn't change the kind as the method
// above does.
Element&& Element::on(EventHandler ElementProps::*slot, EventHandler handler) && {
  props_make_mut_or_default(*this).*slot = std::move(handler);
  return std::move(*this);
}

Element&& Element::on_hover_change(EventHandler handler) && {
  props_make_mut_or_default(*this).on_hover_change = std::move(handler);
  return std::move(*this);
}

Element&& Element::on_rect(ReadBackHandler handler) && {
  props_make_mut_or_default(*this).on_rect = std::move(handler);
  return std::move(*this);
}

Element&& Element::on_offset_rect(QuietReadBackHandler handler) && {
  props_make_mut_or_default(*this).on_offset_rect = std::move(handler);
  return std::move(*this);
}

Element&& Element::on_scroll_end(StateFlagHandler handler) && {
  props_make_mut_or_default(*this).on_scroll_end = std::move(handler);
  return std::move(*this);
}

// Leaves the threshold as it is; the overload below sets both.
Element&& Element::on_scroll_away(StateFlagHandler handler) && {
  props_make_mut_or_default(*this).on_scroll_away = std::move(handler);
  return std::move(*this);
}

Element&& Element::on_scroll_away(StateFlagHandler handler, float threshold) && {
  // This local reference hides the member of the same name, which is the counted handle to the
  // record.
  ElementProps& props = props_make_mut_or_default(*this);
  props.on_scroll_away = std::move(handler);
  props.scroll_away_threshold = threshold;
  return std::move(*this);
}

Element&& Element::on_paint_read(ReadBackHandler handler) && {
  props_make_mut_or_default(*this).on_paint_read = std::move(handler);
  return std::move(*this);
}

Element&& Element::on_scroll(QuietReadBackHandler handler) && {
  props_make_mut_or_default(*this).on_scroll = std::move(handler);
  return std::move(*this);
}

Element&& Element::live_rect(std::shared_ptr<LiveSignal> signal) && {
  props_make_mut_or_default(*this).live_rect = std::move(signal);
  return std::move(*this);
}

Element&& Element::on_selection_change(SelectionHandler handler) && {
  props_make_mut_or_default(*this).on_selection_change = std::move(handler);
  return std::move(*this);
}

Element&& Element::modal() && {
  props_make_mut_or_default(*this).modal_setting = 0;
  return std::move(*this);
}

Element&& Element::on_dismiss(EventHandler handler) && {
  ElementProps& props = props_make_mut_or_default(*this);
  props.on_dismiss = std::move(handler);
  // The same value as modal writes, so an element with a dismiss handler needs no separate modal
  // call.
  props.modal_setting = 0;
  return std::move(*this);
}

Element&& Element::cursor(CursorValue value) && {
  props_make_mut_or_default(*this).cursor = value;
  return std::move(*this);
}

Element&& Element::press_scale(float s) && {
  // A scale of 1 would change nothing, so it counts as off, as do 0, negative and non-finite
  // values. Off touches the props only if they exist already.
  if (s > 0 && std::isfinite(s) && s != 1.0f) {
    ElementProps& p = props_make_mut_or_default(*this);
    p.press_scale_on = true;
    p.press_scale = s;
    return std::move(*this);
  }
  if (props) {
    ElementProps& p = props_make_mut(props);
    p.press_scale_on = false;
    p.press_scale = s;
  }
  return std::move(*this);
}

Element&& Element::disabled(bool on) && {
  // The props counterpart of the extras pattern: false is written only over an existing record, to
  // undo an earlier true.
  if (on || props) props_make_mut_or_default(*this).disabled = on;
  return std::move(*this);
}

Element&& Element::no_animation(bool on) && {
  if (on || props) props_make_mut_or_default(*this).no_animation = on;
  return std::move(*this);
}

Element&& Element::quick_springs(bool on) && {
  if (on || props) props_make_mut_or_default(*this).quick_springs = on;
  return std::move(*this);
}

Element&& Element::no_appear(bool on) && {
  if (on || props) props_make_mut_or_default(*this).no_appear = on;
  return std::move(*this);
}

Element&& Element::grow_only(bool on) && {
  if (on || props) props_make_mut_or_default(*this).grow_only = on;
  return std::move(*this);
}

Element&& Element::fold_reveal(bool on) && {
  if (on || props) props_make_mut_or_default(*this).fold_reveal = on;
  return std::move(*this);
}

Element&& Element::slide_content(bool on) && {
  if (on || props) props_make_mut_or_default(*this).slide_content = on;
  return std::move(*this);
}

Element&& Element::window_move_area(bool on) && {
  if (on || props) props_make_mut_or_default(*this).window_move_area = on;
  return std::move(*this);
}

Element&& Element::hover_delay(uint64_t in_seconds, uint32_t in_nanos, uint64_t out_seconds,
                               uint32_t out_nanos) && {
  // Added up in double and narrowed at the end, so the nanoseconds keep their precision until
  // then: 0 seconds and 250000000 nanoseconds give 0.25.
  const float in = static_cast<float>(static_cast<double>(in_seconds) + in_nanos / 1e9);
  const float out = static_cast<float>(static_cast<double>(out_seconds) + out_nanos / 1e9);
  // With both delays 0 a fresh element needs no record; existing props take the zeros, which
  // clears earlier delays.
  if (in == 0 && out == 0 && !props) return std::move(*this);
  ElementProps& p = props_make_mut_or_default(*this);
  p.hover_delay_in = in;
  p.hover_delay_out = out;
  return std::move(*this);
}

Element&& Element::outline(Color c, float width, float offset) && {
  props_make_mut_or_default(*this).outline = ElementOutline{c, width, offset};
  return std::move(*this);
}

// --- focus

Element&& Element::focus_ring(Color c, float width, float offset) && {
  ElementCallbacks& cb = callbacks_of(*this);
  cb.focus_ring = FocusRing{c, width, offset};
  // The ring and the flag are kept opposite: setting a ring lifts the ban, and no_focus_ring
  // removes the ring and sets it. The last call wins.
  cb.focus_flags.no_focus_ring = false;
  return std::move(*this);
}

Element&& Element::no_focus_ring() && {
  ElementCallbacks& cb = callbacks_of(*this);
  cb.focus_ring.reset();
  cb.focus_flags.no_focus_ring = true;
  return std::move(*this);
}

Element&& Element::focus_option(bool current) && {
  // Written for false as well, so an option that is no longer the current one loses the mark.
  callbacks_of(*this).focus_flags.group_default = current;
  return std::move(*this);
}

Element&& Element::focus_fill(Color c) && {
  callbacks_of(*this).focus_fill = c;
  return std::move(*this);
}

Element&& Element::focusable(bool on) && {
  callbacks_of(*this).focus_flags.focusable = on;
  return std::move(*this);
}

Element&& Element::default_button(bool on) && {
  callbacks_of(*this).focus_flags.is_default = on;
  return std::move(*this);
}

Element&& Element::focus_value(std::array<float, 4> values) && {
  callbacks_of(*this).focus_value = values;
  return std::move(*this);
}

Element&& Element::tab_index(int32_t index) && {
  callbacks_of(*this).tab_index = index;
  return std::move(*this);
}

Element&& Element::on_step(StepHandler handler) && {
  callbacks_of(*this).on_step = std::move(handler);
  return std::move(*this);
}

Element&& Element::on_home_end(EndHandler handler) && {
  callbacks_of(*this).on_home_end = std::move(handler);
  return std::move(*this);
}

Element&& Element::focus_group() && {
  callbacks_of(*this).focus_flags.focus_group = true;
  return std::move(*this);
}

Element&& Element::group_follows_default(bool on) && {
  callbacks_of(*this).focus_flags.group_follows_default = on;
  return std::move(*this);
}

Element&& Element::follow_focus() && {
  callbacks_of(*this).focus_flags.follow_focus = true;
  return std::move(*this);
}

Element&& Element::focus_successor(std::string key) && {
  callbacks_of(*this).focus_successor = std::move(key);
  return std::move(*this);
}

Element&& Element::on_key(KeyHandler handler) && {
  // The enum value is the index into the handler array, so a slot holds one handler and a second
  // on_key replaces the first. Presses and releases have separate slots.
  callbacks_of(*this).key_handlers[static_cast<size_t>(KeySlot::key)] = std::move(handler);
  return std::move(*this);
}

Element&& Element::on_key_release(KeyHandler handler) && {
  callbacks_of(*this).key_handlers[static_cast<size_t>(KeySlot::key_release)] = std::move(handler);
  return std::move(*this);
}

Element&& Element::on_key_signal(KeySignalHandler handler) && {
  callbacks_of(*this).on_key_signal = std::move(handler);
  return std::move(*this);
}

Element&& Element::on_link(LinkHandler handler) && {
  // Needs an existing text; on an element without one the handler is dropped.
  if (text) element_text_make_mut(text).on_link = std::move(handler);
  return std::move(*this);
}

Element&& Element::on_link_secondary(LinkSecondaryHandler handler) && {
  if (text) element_text_make_mut(text).on_link_secondary = std::move(handler);
  return std::move(*this);
}

// --- motion and live values

Element&& Element::presence(PresenceSpec spec) && {
  presence_spec = std::make_unique<PresenceSpec>(spec);
  return std::move(*this);
}

Element&& Element::frame_springs(SpringSpec across, SpringSpec down) && {
  // Index 0 is the spring for across and index 1 the one for down; readers of the array depend on
  // this order.
  extras_of(*this).frame_springs = std::array{across, down};
  return std::move(*this);
}

Element&& Element::child_exit(PresenceSpec spec) && {
  extras_of(*this).child_exit_spec = spec;
  return std::move(*this);
}

Element&& Element::motion_rate(float rate) && {
  motion_rate_value = rate;
  return std::move(*this);
}

Element&& Element::loop(LoopSpec spec) && {
  // The spec is const once stored, so clones can share it without copying.
  loop_spec = std::make_shared<const LoopSpec>(std::move(spec));
  return std::move(*this);
}

Element&& Element::spring_transition(float duration, float bounce) && {
  set_spring_transition(*this, false, duration, bounce);
  return std::move(*this);
}

Element&& Element::offset_transition(Transition transition) && {
  extras_of(*this).offset_transition = transition;
  return std::move(*this);
}

Element&& Element::opacity_transition(Transition transition) && {
  extras_of(*this).opacity_transition = transition;
  return std::move(*this);
}

Element&& Element::hover_transition(Transition enter, Transition leave) && {
  extras_of(*this).hover_transition = HoverTransition{enter, leave};
  return std::move(*this);
}

Element&& Element::hover_owner() && {
  extras_of(*this).hover_owner = true;
  return std::move(*this);
}

Element&& Element::matched_id(std::string_view id, std::optional<SpringSpec> flight_spring) && {
  // Makes its own copy of the id, so the view may end after the call. Clones get their own
  // MatchedId but share the string inside it.
  flight_match = std::make_unique<MatchedId>(
      MatchedId{std::make_shared<const std::string>(id), flight_spring});
  return std::move(*this);
}

Element&& Element::live(LiveBinding binding) && {
  // Bindings pile up, in contrast to most setters here, where a second call replaces the first.
  live_bindings.push_back(std::move(binding));
  return std::move(*this);
}

// Makes the props from their default on first use and unshares them before returning, so a write
// never reaches a clone. The reference belongs to element.props and is meant for immediate use.
ElementProps& props_make_mut_or_default(Element& element) {
  if (!element.props) element.props = make_rc<ElementProps>(clone_element_props(default_props()));
  return make_mut(element.props);
}

void set_spring_transition(Element& element, bool flag, float duration, float bounce) {
  element.layout_transition = LayoutTransition{1, duration, bounce};
  // With flag false and no extras there is no mark to clear, so no record is made. This is the
  // path spring_transition takes on a fresh element.
  if (!flag && !element.extras) return;
  // Reading first avoids copying shared extras for nothing, and a value other than 1 is left as it
  // stands. So true always stores 1, while false only turns a 1 into 0.
  if (!flag && element.extras->layout_transition_flag != 1) return;
  extras_of(element).layout_transition_flag = flag ? 1 : 0;
}

}  // namespace oskel
