#pragma once
// Element: the value through which every view describes its interface.
//
// A view builds a fresh tree of elements on each commit; the commit reconciles
// it into retained nodes, the layout reads each element's style and the paint
// build its paint values. What almost every element has sits inline; what only
// some have lives in four optional shared records (text, extras, props,
// callbacks), made on first use and changed only through copy-on-write.
//
// Builders chain on temporaries and hand the same element on by rvalue
// reference, so a view reads as one expression per element and a chain moves
// the element once, into its parent:
//
//   Element row = Element()
//       .key("row").height(28).padding_x(8).gap(6).align_items(AlignKeyword::center)
//       .on_press<AppState>([](AppState& s, HandlerContext&, Point) { s.open(); })
//       .child(text_element("Groceries").color(palette[3]));
//
// Builders never fail on a bad number: they clamp it, ignore it or switch the
// property off. A chain returns a reference to the temporary it started from:
// store its result in an Element (never in auto&&), or reassign it to the
// same variable (`e = std::move(e).opacity(0.4f)`), which is safe.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oskel-layout/layout_style.h"
#include "oskel-motion/loop.h"
#include "oskel/element_records.h"
#include "oskel/geometry.h"
#include "oskel/handlers.h"
#include "oskel/live_binding.h"
#include "oskel/presence.h"
#include "oskel/rc.h"
#include "oskel/text_records.h"
#include "oskel/virtual_stack.h"

namespace oskel {

struct EditBinding;
struct MemoMark;
struct VirtualRowSource;
struct VirtualStackSpec;

// The style an element starts from. Unlike a fresh layout node, an element is
// positioned relative and does not shrink unless told to; align-self stays
// unset so the parent's alignment applies.
inline LayoutStyle element_default_style() {
  LayoutStyle style;
  layout_set_position(style, kiv::flex::Position::relative);
  style.flex_shrink = 0;
  return style;
}

// A record the commit derives from an element's contents; any change of the
// children discards it.
struct ContentsCache {
  virtual ~ContentsCache() = default;
};

// The id under which an element takes part in shared-element flights, and the
// spring its flight uses instead of the window's.
struct MatchedId {
  std::shared_ptr<const std::string> id;
  std::optional<SpringSpec> flight_spring;
};

// Two texts an element hands down to its whole subtree; a descendant that
// gives none of its own takes its parent's.
struct InheritableTexts {
  std::optional<std::string> first;
  std::optional<std::string> second;
  bool operator==(const InheritableTexts&) const = default;
};

struct SharedChildren;

// A text the program itself spells out: an element's kind is kept as a view
// of it, so only a literal (which lives as long as the program) will do.
struct StaticText {
  std::string_view text;
  consteval StaticText(const char* literal)  // NOLINT(google-explicit-constructor): a literal
      : text(literal) {}
};

struct Element {
  std::vector<LiveBinding> live_bindings;
  std::vector<Element> children;
  // Children shared with a memo scope's cache and the retained nodes; they
  // come before the owned `children` and are never changed in place.
  Rc<SharedChildren> shared_children;
  // Set on an element a memo scope handed back; appending a child drops it.
  Rc<MemoMark> memo_mark;
  // Fields a builder of the same name sets carry a suffix (key_text for
  // .key(), and so on): a member cannot share its name with a method.
  std::optional<std::string> key_text;
  std::optional<std::string> label_text;
  std::optional<std::string> tooltip_text;
  std::optional<InheritableTexts> inheritable_texts;
  Color background_color;
  Color border_color;
  Color second_fill_color;
  Color further_paint_color;
  CornerRadii radii;
  Rc<ElementExtras> extras;
  float border_width = 0;
  float opacity_value = 1.0f;
  float second_factor = 1.0f;
  std::array<float, 2> offset_value{};
  float rotation_value = 0;       // radians about the transform origin
  float blur_value = 0;           // points
  float element_scale_value = 1;  // the element's own scale factor
  float motion_rate_value = 1.0f;
  std::shared_ptr<const LoopSpec> loop_spec;  // a repeating motion, when asked for
  std::string_view kind = "group";
  Rc<ElementCallbacks> callbacks;
  Rc<ElementProps> props;
  LayoutStyle style = element_default_style();
  Rc<ElementText> text;
  Rc<ContentsCache> contents_cache;
  std::unique_ptr<PresenceSpec> presence_spec;
  std::unique_ptr<EditBinding> edit_binding;
  std::unique_ptr<MatchedId> flight_match;
  std::shared_ptr<const VirtualStackSpec> virtual_stack;
  LayoutTransition layout_transition;
  uint8_t secure = 0;
  uint8_t subtree_flag = 0;
  uint8_t tooltip_flag = 0;
  // Non-zero: the commit's key check passes over the element's own children,
  // whose keys are made unique elsewhere (a virtual stack's rows, by the
  // list's walk); their subtrees are still checked.
  uint32_t key_check_exempt = 0;
  // Set only by `end_of_children()`: as an owned child it ends its parent's
  // children; neither it nor any child after it makes a node.
  bool ends_children = false;

  Element();
  Element(Element&&) noexcept;
  Element& operator=(Element&&) noexcept;
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;
  ~Element();

  // A deep copy: children and owned records copied, shared records shared.
  Element clone() const;

  // --- identity and accessible texts
  Element&& key(std::string_view k) &&;
  Element&& label(std::string_view text) &&;
  Element&& tooltip(std::string_view text) &&;
  Element&& tooltip_with_shortcut(std::string_view label, std::string_view shortcut) &&;
  Element&& kind_name(StaticText name) &&;
  // Texts the element's subtree inherits (each may be left out).
  Element&& inheritable(std::optional<std::string> first, std::optional<std::string> second) &&;
  Element&& name(std::string_view name) &&;  // shared by a group of elements (callbacks)

  // --- inline paint values
  Element&& background(Color c) &&;
  Element&& second_fill(Color c) &&;
  Element&& further_color(Color c) &&;
  Element&& border(Color c, float width) &&;
  // The border's colour at the bottom: the ring turns from the border colour
  // at the top to this one (dashes too). Set it after `border`, which clears it.
  Element&& border_bottom_color(Color c) &&;
  Element&& radius(float r) &&;
  Element&& radius(CornerRadii r) &&;
  Element&& opacity(float o) &&;
  // Drawn moved by (x, y) points from where the layout puts it; a change
  // of offset moves it there with its spring.
  Element&& offset(float x, float y) &&;
  // Drawn turned by `radians`, blurred by `radius` points, or scaled by
  // `factor` about its transform origin; a change animates with the
  // element's spring unless a transition of its own is given.
  Element&& rotation(float radians) &&;
  Element&& blur(float radius) &&;
  Element&& element_scale(float factor) &&;
  Element&& rotation_transition(Transition t) &&;
  Element&& blur_transition(Transition t) &&;
  Element&& scale_transition(Transition t) &&;
  // A factor on the opacity (0 .. 1); once it is no longer set it fades
  // back to 1 before it lets go.
  Element&& extra_opacity(float factor) &&;

  // --- layout
  Element&& size(float width, float height) &&;
  Element&& width(float w) &&;
  Element&& height(float h) &&;
  Element&& min_width(float w) &&;
  Element&& min_height(float h) &&;
  Element&& max_width(float w) &&;
  Element&& fill() &&;  // width and height the whole of the parent's
  Element&& fill_width() &&;
  Element&& padding(float all) &&;
  Element&& padding_left(float x) &&;
  Element&& padding_right(float x) &&;
  Element&& padding_top(float y) &&;
  Element&& padding_bottom(float y) &&;
  Element&& padding_x(float x) &&;
  Element&& padding_y(float y) &&;
  Element&& margin_top(float y) &&;
  Element&& margin_x(float x) &&;
  Element&& gap(float g) &&;
  Element&& row() &&;
  Element&& column() &&;
  // Cross-axis alignment of the children, and main-axis distribution.
  Element&& align_items(AlignKeyword keyword, AlignModifier modifier = AlignModifier::none) &&;
  Element&& justify_content(AlignKeyword keyword, AlignModifier modifier = AlignModifier::none) &&;
  Element&& centred() &&;  // children centred on both axes
  Element&& grow(float g) &&;
  Element&& shrink(float s) &&;
  Element&& absolute(std::optional<float> left, std::optional<float> top,
                     std::optional<float> right, std::optional<float> bottom) &&;

  // --- children
  Element&& child(Element&& c) &&;
  Element&& push_child(std::optional<Element> c) &&;
  template <class Range>
  Element&& children_from(Range&& range) && {
    for (auto&& c : range) std::move(*this).child(std::move(c));
    return std::move(*this);
  }

  // --- text
  Element&& font(TextStyle style) &&;
  Element&& font_size(float size) &&;
  Element&& weight(float weight) &&;
  Element&& wrap() &&;
  // Where the lines of a wrapped text sit; a single line always starts.
  Element&& text_align(TextAlign align) &&;
  // The text shows the grapheme cluster of `source` that starts at byte
  // `segment_key`: the source is shaped once, as one line, so elements that
  // each show one of its clusters keep its kerning and ligatures. A key that
  // starts no cluster shows the element's own text.
  Element&& shared_source(SharedTextSource source, uint32_t segment_key) &&;
  Element&& color(Color c) &&;
  Element&& style_runs(std::vector<StyleRun> runs) &&;
  // Links over byte ranges of the text (of a text box: of its model's
  // text, beside the links its marks make).
  Element&& text_links(std::vector<TextSpan> links) &&;
  // Named byte ranges of the text that reveals and scripts can aim at.
  Element&& text_marks(std::vector<TextMark> marks) &&;
  Element&& single_line() &&;
  // A text box the view wants worked in as soon as it shows (a search
  // field that opens with its panel, an editor a command brings up): it
  // takes the keyboard when it comes into the tree, unless an element
  // leaving hands the focus on, and its undo steps outlive its leaving.
  // Other text boxes take the keyboard only when asked.
  Element&& keep_history() &&;
  Element&& truncate(TruncateAt at = TruncateAt::end) &&;
  Element&& truncate_fade() &&;
  // The text can be selected (and copied) with the pointer and select-all.
  Element&& selectable(bool on = true) &&;
  // The wash a selection of the text (or of a text box) is painted with.
  Element&& selection_color(Color c) &&;
  // The colours of the text's marks, selection, list markers, quote bars and
  // code boxes, whole (a text box shows its text in them too).
  Element&& edit_colors(const EditColors& colors) &&;
  // Byte ranges of the text that selection passes over and copying leaves out.
  Element&& skip_ranges(std::vector<std::pair<uint32_t, uint32_t>> ranges) &&;
  // A selection started inside this element stays inside it.
  Element&& selection_root(bool on = true) &&;
  // Copying takes slices of `source` instead of the shown text.
  Element&& copy_source(CopySource source) &&;
  // The element decides what a copy of a selection inside it puts on the
  // clipboard; returning none keeps the joined text.
  Element&& on_copy(CopyHandler handler) &&;
  template <class F>
  Element&& on_copy(F f) && {
    return std::move(*this).on_copy(CopyHandler(std::move(f)));
  }
  Element&& live_text(std::shared_ptr<TextCell> cell, std::shared_ptr<LiveSignal> signal) &&;
  // A link of the text activated (clicked, or Enter or Space on the link
  // that has keyboard focus): f(S&, cx, target).
  Element&& on_link(LinkHandler handler) &&;
  Element&& on_link_secondary(LinkSecondaryHandler handler) &&;
  template <class S, class F>
  Element&& on_link(F f) && {
    return std::move(*this).on_link(oskel::link_handler<S>(std::move(f)));
  }

  // --- text boxes
  Element&& hint(std::string_view text) &&;
  template <class S, class F>
  Element&& edits(F accessor) && {
    return std::move(*this).edit_accessor(oskel::edit_accessor<S>(std::move(accessor)));
  }
  Element&& edit_accessor(EditAccessor accessor) &&;
  // Enter that is not an edit; a change of the text; a key before the field
  // edits it (true takes it).
  template <class S, class F>
  Element&& on_submit(F f) && {
    return std::move(*this).on_submit(oskel::edit_notify<S>(std::move(f)));
  }
  Element&& on_submit(EditNotify handler) &&;
  template <class S, class F>
  Element&& on_change(F f) && {
    return std::move(*this).on_change(oskel::edit_notify<S>(std::move(f)));
  }
  Element&& on_change(EditNotify handler) &&;
  Element&& on_field_key(KeyHandler handler) &&;
  // A paste: a text box's is offered it before inserting; on the window's
  // root it takes pastes while no text box has focus. f(S&, cx, content)
  // returns true when it took the paste.
  template <class S, class F>
  Element&& on_paste(F f) && {
    return std::move(*this).on_paste(oskel::paste_handler<S>(std::move(f)));
  }
  Element&& on_paste(PasteHandler handler) &&;

  // --- extras
  Element&& shadow(BoxShadow s) &&;
  // Keeps the place of a shadow that is not drawn now, so that the ones
  // after it stay where they are in the list.
  Element&& shadow_gap() &&;
  Element&& drop_shadow(Color c, float y, float blur) &&;
  Element&& corner_radius(float r) &&;
  Element&& corner_radii(CornerRadii r) &&;
  Element&& dash(float dash, float gap) &&;
  Element&& stroke(Color c, float width, float second) &&;
  Element&& origin(float x, float y) &&;
  Element&& transform_origin(float x, float y) &&;
  Element&& icon_turn(float angle) &&;
  // What lies behind the element shows through it blurred by `radius` points
  // (frosted glass); 0 = none.
  Element&& backdrop_blur(float radius) &&;
  // The element's box is handed to the window's effect painter.
  Element&& effect_slot(EffectSlot slot) &&;
  // The element and its subtree are painted once into an offscreen layer and
  // the picture is reused while nothing in it changes.
  Element&& cache_root(bool on = true) &&;
  // The element is painted outside every layer and clip of its ancestors
  // (a pop-up over a clipped, faded parent), inside their turns only.
  Element&& escape(bool on = true) &&;
  // The element's own paint and its subtree are first added together, light
  // on light ("plus-lighter"), then laid over what lies below as one group.
  Element&& additive_blend(bool on = true) &&;
  // The element leaves every layer its ancestors open (their group opacity,
  // blur and clip compositions) but keeps the clip rectangle it inherits and
  // takes none of their turns.
  Element&& detached(bool on = true) &&;
  // The motion curves the element's subtree takes: anchored elements take
  // those of what they are anchored to, others their parent's.
  Element&& transition_curves(LayoutTransition first, LayoutTransition second) &&;
  Element&& presence_delay(float delay) &&;
  Element&& image(ContentBinding content) &&;
  Element&& image_fit(ContentBinding content, ImageFit fit) &&;
  // The image keeps its own pixel size (cut to the box when larger) unless
  // its fit stretches it to the box.
  Element&& image_natural_size(bool on = true) &&;
  // Where the image sits in the room its fit leaves (centred unless set).
  Element&& image_align(ImageAlign x, ImageAlign y) &&;
  Element&& shape_content(VectorShape shape) &&;
  // Draws the shape's strokes up to `progress` of their length, fading its
  // fills in over the last part (a check mark drawing itself).
  Element&& shape_progress(float progress) &&;
  // Pulls the icon's or the text's colour toward `c` by `amount` (0 ... 1).
  Element&& tint(Color c, float amount) &&;
  // Shows what plays on `surface` (a video player attached to it) in the
  // box, fitted inside and centred; none removes it.
  Element&& video(std::shared_ptr<NativeSurfaceShared> surface) &&;
  Element&& gradient(Gradient g) &&;

  // --- scrolling
  // A scroll viewport: its children may extend past it on `axes` and are
  // moved by the viewport's scroll offset and clipped to it.
  Element&& scroll(ScrollAxes axes = ScrollAxes::vertical) &&;
  // A vertical scroll viewport that follows the end of its content while
  // the user has not scrolled away from it.
  Element&& scroll_pinned_to_end() &&;
  // Fades content out over `points` towards an edge with more beyond it.
  Element&& edge_fade(float points) &&;
  // Keeps what the viewport shows at its top in place when content above it
  // changes size.
  Element&& scroll_anchoring() &&;
  // A reveal in this viewport stops `points` short of its edges, so the
  // revealed element keeps some of what surrounds it in sight.
  Element&& scroll_margin(float points) &&;
  // Stays `inset` points from an edge of its scroll viewport while it
  // scrolls, never leaving its parent's padded box.
  Element&& sticky(StickyEdge edge, float inset, bool to_bottom = false) &&;
  // Its rows' extents follow their measured sizes smoothly, so the content
  // below them and a scroll viewport pinned to its end slide instead of jump.
  Element&& growth(GrowthSpec spec) &&;
  // A virtual stack whose keyed children are its rows; rows not measured
  // yet count `estimated_row_height` points. The direct child of a vertical
  // scroll viewport.
  Element&& virtualize(float estimated_row_height) &&;
  // A virtual stack that builds its rows from `rows`; it takes no children.
  Element&& virtual_rows(float estimated_row_height, VirtualRowSource rows) &&;
  // On a virtual stack: hears which rows show whenever that changes.
  Element&& on_visible_rows(VisibleRowsHandler handler) &&;
  // On a virtual stack: brings the row keyed `row_key` into view (realising
  // it first), in the frame after the stack names a row it did not name at
  // its last commit.
  Element&& reveal_row(std::string row_key) &&;
  // On a virtual stack of child rows: brings the first row marked with
  // `marked_row` into view (realising it first), in the frame after another
  // row than before is marked; it takes the place of `reveal_row`.
  Element&& reveal_marked_row() &&;
  // As a row of a stack that reveals its marked row: this is the row.
  Element&& marked_row(bool on = true) &&;
  template <class S, class F>
  Element&& on_visible_rows(F f) && {
    return std::move(*this).on_visible_rows(on_visible_rows_state<S>(std::move(f)));
  }

  // --- interaction
  template <class S, class F>
  Element&& on_press(F f) && {
    return std::move(*this).on_press(on_state<S>(std::move(f)));
  }
  Element&& on_press(EventHandler handler) &&;
  template <class S, class F>
  Element&& on_hover_change(F f) && {
    return std::move(*this).on_hover_change(on_state<S>(std::move(f)));
  }
  Element&& on_hover_change(EventHandler handler) &&;
  // On the window's root: f(state, cx, focused) as the window gains or
  // loses the keyboard focus.
  template <class S, class F>
  Element&& on_window_focus(F f) && {
    return std::move(*this).on(
        &ElementProps::on_window_focus,
        EventHandler([f = std::move(f)](const StateAccess& access, HandlerContext& cx,
                                        Point flag) -> bool {
          if constexpr (std::is_void_v<std::invoke_result_t<const F&, S&, HandlerContext&, bool>>) {
            f(resolve_state<S>(access), cx, flag.x != 0);
            return true;
          } else {
            return f(resolve_state<S>(access), cx, flag.x != 0);
          }
        }));
  }
  // Read-back: f(state, cx, {x, y, width, height}) with the element's
  // rectangle in the window; the offset form, f(state, rect), with the
  // window's screen origin added. Each is heard when the rectangle first
  // shows and whenever it has moved by more than half a point since.
  template <class S, class F>
  Element&& on_rect(F f) && {
    return std::move(*this).on_rect(read_back_handler<S>(std::move(f)));
  }
  Element&& on_rect(ReadBackHandler handler) &&;
  template <class S, class F>
  Element&& on_offset_rect(F f) && {
    return std::move(*this).on_offset_rect(quiet_read_back_handler<S>(std::move(f)));
  }
  Element&& on_offset_rect(QuietReadBackHandler handler) &&;
  // What a drag out of the element carries, asked of the window's state.
  template <class S, class F>
  Element&& drag_out(F f) && {
    return std::move(*this).drag_out(oskel::value_provider<S, std::string>(std::move(f)));
  }
  Element&& drag_out(DragOutProvider provider) &&;
  // A scroll viewport: f(state, at_end) as it reaches or leaves its end;
  // f(state, away) as it moves farther from its end than its threshold or
  // comes back.
  template <class S, class F>
  Element&& on_scroll_end(F f) && {
    return std::move(*this).on_scroll_end(state_flag_handler<S>(std::move(f)));
  }
  Element&& on_scroll_end(StateFlagHandler handler) &&;
  template <class S, class F>
  Element&& on_scroll_away(F f) && {
    return std::move(*this).on_scroll_away(state_flag_handler<S>(std::move(f)));
  }
  Element&& on_scroll_away(StateFlagHandler handler) &&;
  // The same, away once more than `threshold` points (and more than the
  // viewport's own height) remain to its end.
  template <class S, class F>
  Element&& on_scroll_away(F f, float threshold) && {
    return std::move(*this).on_scroll_away(state_flag_handler<S>(std::move(f)), threshold);
  }
  Element&& on_scroll_away(StateFlagHandler handler, float threshold) &&;
  // Four values the paint phase read back for the element.
  template <class S, class F>
  Element&& on_paint_read(F f) && {
    return std::move(*this).on_paint_read(read_back_handler<S>(std::move(f)));
  }
  Element&& on_paint_read(ReadBackHandler handler) &&;
  // A scroll viewport: f(state, {x, y, x max, y max}) after a frame in which
  // its offsets or their limits changed.
  template <class S, class F>
  Element&& on_scroll(F f) && {
    return std::move(*this).on_scroll(quiet_read_back_handler<S>(std::move(f)));
  }
  Element&& on_scroll(QuietReadBackHandler handler) &&;
  // The element's painted rectangle goes into `signal` whenever it changes.
  Element&& live_rect(std::shared_ptr<LiveSignal> signal) &&;
  // The element's share of the text selection changed (it is on the way to
  // a selected text, or no longer is): f(state, cx, fields) -> changed.
  template <class S, class F>
  Element&& on_selection_change(F f) && {
    return std::move(*this).on_selection_change(selection_handler<S>(std::move(f)));
  }
  Element&& on_selection_change(SelectionHandler handler) &&;
  // Any other pointer slot: .on<AppState>(&ElementProps::on_drag, handler).
  template <class S, class F>
  Element&& on(EventHandler ElementProps::*slot, F f) && {
    return std::move(*this).on(slot, on_state<S>(std::move(f)));
  }
  Element&& on(EventHandler ElementProps::*slot, EventHandler handler) &&;
  Element&& cursor(CursorValue value) &&;
  // Input goes only to this element, what follows it and what is anchored
  // to it while it is shown (a dialog, a pop-over).
  Element&& modal() &&;
  // Modal, and Escape while its scope is active calls f(state, context).
  template <class S, class F>
  Element&& on_dismiss(F f) && {
    return std::move(*this).on_dismiss(
        on_state<S>([f = std::move(f)](S& state, HandlerContext& cx, Point) { f(state, cx); }));
  }
  Element&& on_dismiss(EventHandler handler) &&;
  Element&& press_scale(float s) &&;
  // Pressing it (where no handler of its own takes the press) moves the
  // window, as a title bar does; a double press toggles maximised.
  Element&& window_move_area(bool on = true) &&;
  // Turns the element and everything inside it off: no presses, hover,
  // focus or keys reach it, and Tab passes it by.
  Element&& disabled(bool on = true) &&;
  // Changes of the element and of everything inside it jump to their new
  // values instead of animating.
  Element&& no_animation(bool on = true) &&;
  // Its frame and offset springs run at 0.78 of their time: it keeps up
  // with what moves around it.
  Element&& quick_springs(bool on = true) &&;
  // It and the children that come in with it show at once, without an
  // entrance.
  Element&& no_appear(bool on = true) &&;
  // As a row of a virtual stack: it never shrinks below what shows of it
  // while it settles.
  Element&& grow_only(bool on = true) &&;
  // As a row of a virtual stack: it folds open as its content reveals.
  Element&& fold_reveal(bool on = true) &&;
  // As a row of a virtual stack, or inside one: each part below it slides
  // from where it showed by itself, instead of moving with the row's
  // content; an anchored element with it leaves the row's motion.
  Element&& slide_content(bool on = true) &&;
  // A ring of `width` points around its box, `offset` points out from it,
  // shown whether or not the element has focus; the keyboard focus ring
  // takes its place while the element shows that.
  Element&& outline(Color c, float width, float offset = 0) &&;
  Element&& hover_delay(uint64_t in_seconds, uint32_t in_nanos, uint64_t out_seconds,
                        uint32_t out_nanos) &&;

  // --- focus
  Element&& focus_ring(Color c, float width, float offset) &&;
  Element&& no_focus_ring() &&;
  Element&& focus_option(bool current) &&;
  // The colour it shows while focused; focusable, it takes focus under the
  // pointer (and gives it back when the pointer leaves for nothing else).
  Element&& focus_fill(Color c) &&;
  Element&& focusable(bool on = true) &&;
  // The window's default button: Enter pressed where nothing else takes it
  // presses this element.
  Element&& default_button(bool on = true) &&;
  // Four values focus and key dispatch keep for a value control; an element
  // with them takes the arrow keys and shows no default focus ring.
  Element&& focus_value(std::array<float, 4> values) &&;
  Element&& tab_index(int32_t index) &&;
  // Its focusable descendants form one Tab stop; arrows move inside it.
  Element&& focus_group() &&;
  // On a focus group: after each commit focus on another member moves to
  // the member marked `focus_option(true)`; a text field keeps it.
  Element&& group_follows_default(bool on = true) &&;
  // Arrow, Home, End or typed-letter navigation inside its focus group that
  // lands on it also presses it, so what the press shows follows the keys.
  Element&& follow_focus() &&;
  // When this element disappears while focus is inside it (or was last
  // there), focus moves into the element keyed `key`.
  Element&& focus_successor(std::string key) &&;
  // Offered keys while it or a descendant has focus, innermost first.
  Element&& on_key(KeyHandler handler) &&;
  Element&& on_key_release(KeyHandler handler) &&;
  // The raw key signals while it has focus, before any modifier key reaches
  // key handlers; the cleared signal when it loses focus.
  Element&& on_key_signal(KeySignalHandler handler) &&;
  // A value control (a slider): while it has focus, Left and Down step its
  // value by -1, Right and Up by +1, Page Up by +10, Page Down by -10;
  // f(S&, cx, step). Home and End jump to its ends: g(S&, cx, to_end).
  template <class S, class F>
  Element&& on_step(F f) && {
    return std::move(*this).on_step(oskel::step_handler<S>(std::move(f)));
  }
  Element&& on_step(StepHandler handler) &&;
  template <class S, class F>
  Element&& on_home_end(F f) && {
    return std::move(*this).on_home_end(oskel::end_handler<S>(std::move(f)));
  }
  Element&& on_home_end(EndHandler handler) &&;

  // --- motion and live values
  Element&& presence(PresenceSpec spec) &&;
  // A child that leaves while this element stays plays `spec`'s exit
  // instead of its own.
  Element&& child_exit(PresenceSpec spec) &&;
  Element&& spring_transition(float duration, float bounce) &&;
  // Its moves across follow `across` and its moves down `down`.
  Element&& frame_springs(SpringSpec across, SpringSpec down) &&;
  // Changes of the element's opacity play along `transition` (a tween on
  // its own curve, say) instead of the spring.
  Element&& opacity_transition(Transition transition) &&;
  // Changes of the element's offset, and the slide of content that moved
  // under it, follow `transition`'s spring instead of the motion's; any
  // other curve puts the offset there at once.
  Element&& offset_transition(Transition transition) &&;
  // The hover fill comes in along `enter` and goes along `leave`.
  Element&& hover_transition(Transition enter, Transition leave) &&;
  // While the pointer is over it, enclosing elements show no hover.
  Element&& hover_owner() &&;
  // How fast the element's motion runs against the window's clock (1 is
  // normal, 0.5 half speed, 0 paused); it multiplies down the subtree.
  Element&& motion_rate(float rate) &&;
  // A repeating motion for as long as views keep asking for it; a view built
  // again with an equal loop keeps the running one going. A pulse
  // (`Oscillate`) multiplies the element's opacity.
  Element&& loop(LoopSpec spec) &&;
  Element&& matched_id(std::string_view id, std::optional<SpringSpec> flight_spring = {}) &&;
  Element&& live(LiveBinding binding) &&;
};

// A list of children shared with a memo scope's cache, read as the list.
struct SharedChildren {
  std::vector<Element> elements;
  // Set when the list was made holding a focused text field, in any of its
  // elements or below them: the walks that carry focused fields over look
  // inside only then, and the commit's key check fails on it, so the commit
  // takes these children as its own instead of sharing them.
  uint8_t focused_edit = 0;

  auto begin() { return elements.begin(); }
  auto end() { return elements.end(); }
  auto begin() const { return elements.begin(); }
  auto end() const { return elements.end(); }
  size_t size() const { return elements.size(); }
  bool empty() const { return elements.empty(); }
  const Element& at(size_t i) const { return elements.at(i); }
};

// The list `elements` as shared children, its flag set from what they hold.
Rc<SharedChildren> make_shared_children(std::vector<Element> elements);

// Whether a text field in `element`'s subtree holds focus; a shared list
// answers by its flag.
bool has_focused_edit(const Element& element);

// What a memo scope remembers of an element it handed back: a copy of the
// element's own fields (children shared, not copied) and the identity of the
// cached result. The commit reuses the element's previous nodes while the
// element still equals its snapshot.
struct MemoMark {
  uint64_t memo_id = 0;
  bool valid = false;
  Rc<Element> snapshot;
  // The commit found the keys of the shared children unique; they never change.
  mutable bool keys_checked = false;
};

// The element's own props to change: made from the defaults when it has
// none, copied first when another element shares them.
ElementProps& props_make_mut_or_default(Element& element);

// Sets the layout transition to a spring; `flag` travels in the extras.
void set_spring_transition(Element& element, bool flag, float duration, float bounce);

}  // namespace oskel
