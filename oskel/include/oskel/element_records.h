#pragma once
// The four optional shared records of an element. Each is absent until a
// builder first needs it, then made from its default; it is shared with the
// retained nodes of the commit and changed only through copy-on-write access
// (make_mut on its Rc slot), so a change through one holder never shows
// through another.

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/secret_string.h"
#include "oskel-motion/curve.h"
#include "oskel/geometry.h"
#include "oskel/handlers.h"
#include "oskel/icon_record.h"
#include "oskel/live_signal.h"
#include "oskel/pointer_records.h"
#include "oskel/presence.h"
#include "oskel/rc.h"
#include "oskel/selection_value.h"
#include "oskel/text_records.h"

namespace oskel {

// The colours a text paints its marks, selection and block decorations
// with; a text box hands its own block to the text it shows.
struct EditColors {
  // Bullets and numbers; absent: the text colour at alpha 0.68.
  std::optional<Color> marker_color;
  // Under a link, at alpha 0.65; absent: the link colour.
  std::optional<Color> link_underline_color;
  // White at 20 %: views on light backdrops give their own wash.
  Color selection{1.0f, 1.0f, 1.0f, 0.2f};
  // The box behind a code paragraph, a shade stronger than the code style
  // behind each of its lines and behind a code mark.
  Color code_block_color{0.14653283f, 0.16828993f, 0.20715415f, 0.16f};
  Color code_background{0.1086394f, 0.1265462f, 0.1588609f, 0.12f};
  Color link{0.04412286f, 0.33469918f, 0.92246437f, 1.0f};
  Color quote_bar_color{0.16334027f, 0.2224187f, 0.31523275f, 0.45f};
  bool operator==(const EditColors&) const = default;
};

// A live text: the cell holding the text and the signal whose value stamps it.
struct LiveTextBinding {
  std::shared_ptr<TextCell> cell;
  std::shared_ptr<LiveSignal> signal;
};

// The fields of a text record; ElementText adds the wiping of secure text.
// Where a wrapped text's lines sit in its box.
enum class TextAlign : uint8_t { start = 0, center = 1, end = 2 };
// Which part of a text too wide for its box gives way to the ellipsis.
enum class TruncateAt : uint8_t { end = 0, middle = 1, start = 2 };

struct ElementTextFields {
  // Content key the commit computes and stores; never taken for secure text.
  bool precomputed_key_valid = false;
  float precomputed_key_scale = 0;
  uint64_t precomputed_key = 0;
  // Given with the text by its maker; holds only while `text` is the buffer
  // and length it was given for (read through element_text_bytes_key), and
  // whoever changes `text` afterwards drops it.
  std::optional<TextBytesKey> bytes_key;
  const char* bytes_key_data = nullptr;
  size_t bytes_key_size = 0;

  TextStyle style;
  std::string text;
  std::vector<StyleRun> runs;
  std::vector<TextSpan> links;
  std::vector<TextMark> marks;
  // Called with the target of a link activated by a click or a key; the
  // secondary one also with the window point it opens at.
  LinkHandler on_link;
  LinkSecondaryHandler on_link_secondary;
  std::vector<std::pair<uint32_t, uint32_t>> range_pairs;  // byte ranges
  std::vector<BorderSpan> border_spans;
  std::vector<StrikeSpan> strike_spans;
  std::vector<TextDecoration> decorations;
  std::vector<uint16_t> line_kinds;  // low byte LineKind, high byte list level
  std::vector<uint32_t> continued_paragraphs;
  std::vector<PillSpan> pills;
  EditColors edit_colors;
  Color color = kWhite;  // the icon tint follows it
  std::optional<LiveTextBinding> live_text;
  // The content changes without the view being built (a live text is laid
  // out again in its box as its value moves): a relayout measures it again
  // rather than trusting what it measured before, and a list row holding it
  // is built again rather than remounted.
  bool relayout = false;
  std::optional<Color> pill_color;  // default pill text colour
  float word_reveal_duration = -1.0f;
  // The words of a revealing text keep their arrival times but paint whole
  // at once, for a text that shows its own entrance.
  bool no_reveal_fade = false;

  uint64_t max_lines = 0;  // line limit; 0 = none. Truncation clears it.
  // The element shows the grapheme segment of this source that starts at
  // byte `segment_key`.
  std::optional<SharedTextSource> shared_source;
  uint32_t segment_key = 0;
  // The string before the case transform and its offset map, kept by the
  // span merge beside the transformed `text`.
  std::optional<TextSource> source;

  bool wrap = false;
  bool truncate = false;
  // Fade truncation: the text is cut at the width like `truncate`, so it
  // never measures wider than offered. Truncation clears it.
  bool truncate_fade = false;
  bool justify = false;  // only when wrapping
  bool secure = false;
  // The shown text must still be replaced by the secure mask before it is
  // laid out.
  bool mask_pending = false;
  // The text can be selected and copied; `skip_ranges` (ascending byte
  // ranges of the shown text) are passed over by selection and copying.
  bool selectable = false;
  std::vector<std::pair<uint32_t, uint32_t>> skip_ranges;
  std::optional<CopySource> copy_source;
  bool char_wrap = false;
  uint8_t layout_mode = 0;  // bit 0 set: a line may break between any two clusters
  TextAlign align = TextAlign::start;
  uint8_t truncate_mode = 0;  // a TruncateAt

  TruncateAt truncate_at() const { return static_cast<TruncateAt>(truncate_mode); }
  TextTransform transform = TextTransform::None;
};

// The text's bytes key, while the text is the one it was given for.
inline const TextBytesKey* element_text_bytes_key(const ElementTextFields& t) {
  if (!t.bytes_key || t.secure || t.bytes_key_data != t.text.data() ||
      t.bytes_key_size != t.text.size())
    return nullptr;
  return &*t.bytes_key;
}

inline void element_text_set_bytes_key(ElementTextFields& t, const TextBytesKey& key) {
  t.bytes_key = key;
  t.bytes_key_data = t.text.data();
  t.bytes_key_size = t.text.size();
}

struct ElementText : ElementTextFields {
  ElementText() = default;
  // A copy holds another buffer: the bytes key stays with the original, so
  // that a later text in a reused buffer never finds it.
  ElementText(const ElementText& other) : ElementTextFields(other) { bytes_key.reset(); }
  ElementText(ElementText&&) = default;
  // A revealed secure text holds the secret itself: whatever replaces or
  // ends it wipes it first, rather than just freeing it.
  ElementText& operator=(const ElementText& other) {
    if (this != &other) {
      wipe_secret();
      ElementTextFields::operator=(other);
      bytes_key.reset();
    }
    return *this;
  }
  ElementText& operator=(ElementText&& other) noexcept {
    if (this != &other) {
      wipe_secret();
      ElementTextFields::operator=(std::move(other));
    }
    return *this;
  }
  ~ElementText() { wipe_secret(); }

 private:
  void wipe_secret() {
    if (!secure) return;
    kiv::wipe_string(text);
    if (source) kiv::wipe_string(source->text);
  }
};

inline constexpr uint8_t kShadowGap = 2;

struct BoxShadow {
  float x = 0, y = 0, blur = 0, spread = 0;
  Color color;
  bool inset = false;
  // kShadowGap: an empty place in the list; the shadows after it keep their
  // places, and a shadow that comes into it shows at once.
  uint8_t presence = 1;
  bool operator==(const BoxShadow&) const = default;
};

struct GradientStop {
  float offset = 0;
  Color color;
  bool operator==(const GradientStop&) const = default;
};

// Gradient kinds. Vertical runs top to bottom. Linear takes its angle from
// the first geometry value: 0 runs bottom to top, a quarter turn left to
// right, a half turn top to bottom. Radial takes centre x, y and radii x, y
// in points from the box's top-left.
inline constexpr uint32_t kGradientVertical = 0;
inline constexpr uint32_t kGradientLinear = 1;
inline constexpr uint32_t kGradientRadial = 2;

// 2 to 8 stops sorted by offset; kind 1 with pi/2 first turns it a quarter turn.
struct Gradient {
  static constexpr size_t kMaxStops = 8;
  std::array<GradientStop, kMaxStops> stops{};
  uint8_t stop_count = 0;
  uint32_t kind = 0;
  float geometry[4] = {0, 0, 0, 0};
  bool operator==(const Gradient&) const = default;
};

// A built-in vector icon (see icon_set.h); none draws nothing.
struct IconHandle {
  const Icon* icon = nullptr;
  bool operator==(const IconHandle&) const = default;
};

// A polygon, closed by itself, filled with `color`.
struct FilledPath {
  std::vector<Point> points;  // at least three
  Color color;
};

// A polyline `width` shape units wide; a closed one joins its last point to
// its first.
struct StrokedPath {
  std::vector<Point> points;
  Color color;
  float width = 1;
  bool closed = false;
  bool round_caps = false;
};

using ShapeItem = std::variant<FilledPath, StrokedPath>;

// Whether a shape keeps its proportions in the element's box or is
// stretched to it.
enum class ShapeSizing : uint32_t { natural = 0, stretch = 1 };

// Fills and strokes, drawn in order, and their frame (x, y, width, height in
// shape units), painted as the element's content.
struct VectorShape {
  std::vector<ShapeItem> items;
  float frame[4] = {0, 0, 0, 0};
  ShapeSizing sizing = ShapeSizing::natural;
};

// Content that a producer rewrites in place, and the signal it notifies.
struct ContentBinding {
  std::shared_ptr<ContentCell> cell;
  std::shared_ptr<LiveSignal> signal;
  uint64_t word = 0;
};

struct Stroke {
  Color color;
  float width = 0;
  float second = 0;
  bool operator==(const Stroke&) const = default;
};

// How an image fills its box: whole inside it, covering it (cut at the
// edges), or stretched to it.
enum class ImageFit : uint8_t { contain = 0, cover = 1, fill = 2 };
inline constexpr ImageFit kImageFitDefault = ImageFit::fill;
// Where an image smaller than its box sits in it, on one axis.
enum class ImageAlign : uint8_t { start = 0, centre = 1, end = 2 };

// A colour an icon's or a text's own colour is pulled toward, by `amount`
// (0 = not at all, 1 = all the way).
struct ContentTint {
  Color color;
  float amount = 0;
  bool operator==(const ContentTint&) const = default;
};

// Where an anchored element sits against the element its key names.
enum class AnchorSide : uint8_t { above = 0, below = 1, left = 2, right = 3 };
enum class AnchorAlign : uint8_t { start = 0, center = 1, end = 2 };

struct AnchorSpec {
  std::optional<std::string> anchor_key;  // the target's key or key path; none = not anchored
  float gap = 0;                          // points between the target's edge and the element
  bool fit = false;                       // limit the element's size when it fits on neither side
  bool no_inherit_scale = false;          // keep the element's own scale, not the target's
  AnchorAlign align = AnchorAlign::start;
  AnchorSide side = AnchorSide::below;
  bool operator==(const AnchorSpec&) const = default;
};

// An element that stays `inset` points from an edge of its scroll viewport
// while the viewport scrolls, within its parent's padded box. With
// `to_bottom` the inset is measured to the element's bottom edge.
enum class StickyEdge : uint8_t { top = 0, bottom = 1, left = 2 };
struct StickySpec {
  float inset = 0;
  bool to_bottom = false;
  StickyEdge edge = StickyEdge::top;
  bool operator==(const StickySpec&) const = default;
};

// The scroll viewport kind of an element: `pinned` follows the end of its
// content; `none` does not scroll.
enum class ScrollMode : uint8_t { plain = 0, pinned = 1, none = 2 };
enum class ScrollAxes : uint8_t { vertical = 0, horizontal = 1, both = 2 };

// Whether a pinned viewport above a growth element compensates its own
// frame motion while the rows grow.
enum class GrowthMode : uint8_t { compensated = 0, uncompensated = 2 };

// A growth element: its rows' extents follow their measured sizes on a
// spring of `duration` seconds and `bounce` instead of jumping.
struct GrowthSpec {
  float duration = 0.3f;
  float bounce = 0;
  GrowthMode mode = GrowthMode::compensated;
  bool operator==(const GrowthSpec&) const = default;
};

struct HoverTransition {
  Transition enter;
  Transition leave;
  bool operator==(const HoverTransition&) const = default;
};

// A place in the paint stream that an effect painter outside the framework
// fills: its size parameter in points, four parameters handed to the painter,
// whether it reads what lies behind it, and the effect's identifier.
struct EffectSlot {
  float radius = 0;
  std::array<float, 4> data{};
  bool reads_backdrop = false;
  uint32_t word = 0;
  bool operator==(const EffectSlot&) const = default;
};

// The shared record of a native surface (a video plane); its player and
// frames belong to the renderer and the platform's players.
struct NativeSurfaceShared;

struct ElementExtras {
  std::vector<BoxShadow> shadows;
  uint32_t rounded_shape = 0;  // 0 none, 1 rounded rectangle
  float rounded_radius = 0;
  std::optional<IconHandle> icon;
  Color icon_tint = kWhite;
  std::optional<ContentTint> tint;
  std::optional<Gradient> gradient;
  Rc<VectorShape> shape_content;
  std::optional<ContentBinding> content;
  // A video shown in the element's box, fitted inside it and centred.
  std::shared_ptr<NativeSurfaceShared> video;
  std::optional<Color> border_override;
  bool dash = false;
  float dash_length = 0, gap_length = 0;
  std::optional<CornerRadii> corner_radii;  // per-corner radii of the rounded shape
  std::optional<Stroke> stroke;
  std::optional<Point> origin;
  std::optional<Point> transform_origin;  // fractions of the box
  float icon_turn = 0;                    // radians
  float backdrop_blur = 0;                // points; what lies behind shows blurred
  std::optional<EffectSlot> effect_slot;
  bool cache_root = false;  // painted through a cache layer
  // Painted outside every layer and clip its ancestors open (a pop-up),
  // keeping only their turns.
  bool escape = false;
  bool additive_blend = false;  // composed light on light before its opacity
  // Painted outside the layers its ancestors open, keeping the inherited
  // clip rectangle but not their turns.
  bool detached = false;
  // The motion curves handed down to the nodes below it.
  Rc<TransitionCurves> curves;
  float presence_delay = 0;  // seconds
  // How a child of this element goes when it leaves while the element
  // stays; without one each child exits by its own presence.
  std::optional<PresenceSpec> child_exit_spec;
  // Springs of its own for moves across and down, in place of the one the
  // element inherits.
  std::optional<std::array<SpringSpec, 2>> frame_springs;
  uint8_t layout_transition_flag = 0;
  ImageFit image_fit = kImageFitDefault;
  // Shown at one device pixel per image pixel, cut to the box when larger;
  // a stretching fit wins.
  bool image_natural_size = false;
  ImageAlign image_align_x = ImageAlign::centre, image_align_y = ImageAlign::centre;
  // How much of the vector shape's strokes is drawn, 0 ... 1.
  float shape_progress = 1;
  std::optional<AnchorSpec> anchor;
  // Width over height of the largest box the element keeps inside the room
  // its first layout gives it; 0 = none.
  float aspect_ratio = 0;
  ScrollMode scroll_mode = ScrollMode::none;
  ScrollAxes scroll_axes = ScrollAxes::vertical;
  // Points over which a scroll viewport fades its content out towards an
  // edge with more content beyond it; 0 = no fade.
  float edge_fade = 0;
  // A scroll viewport that keeps the element under its top in place when
  // content above it changes.
  bool scroll_anchoring = false;
  // Room a reveal leaves between the revealed element and the viewport's
  // edges, in points.
  float scroll_margin = 0;
  std::optional<StickySpec> sticky;
  std::optional<GrowthSpec> growth;
  // On a virtual stack of child rows: it brings in the first row that marks
  // itself, each time another row does. On a row: this is the row.
  bool reveals_marked_row = false;
  bool marked_row = false;
  // How a change of opacity plays when it should not follow the spring.
  std::optional<Transition> opacity_transition;
  // The spring a change of offset follows instead of the motion's.
  std::optional<Transition> offset_transition;
  // How changes of the turn, the blur and the element's own scale play when
  // they should not follow the spring.
  std::optional<Transition> rotation_transition;
  std::optional<Transition> blur_transition;
  std::optional<Transition> scale_transition;
  // A factor on the element's opacity that fades back to 1 when it goes.
  std::optional<float> extra_opacity;
  // Enclosing elements show no hover while the pointer is over this one.
  bool hover_owner = false;
  // How the hover fill comes in and goes; without one it shows at once and
  // fades out over 0.1 s.
  std::optional<HoverTransition> hover_transition;
};

// The pointer shapes an element can ask for. The windowing layer maps the
// standard ones to the desktop's cursor theme; `Hidden` is the window's
// invisible cursor and `Image` a cursor made from an encoded image.
enum class CursorKind : std::uint8_t {
  Default = 0,
  Pointer = 1,
  Text = 2,
  Grab = 3,
  Grabbing = 4,
  NotAllowed = 5,
  Move = 6,
  ColResize = 7,
  RowResize = 8,
  Crosshair = 9,
  Hidden = 10,
  Image = 11,
};

// The element's cursor as its props record stores it: a tagged value of four
// words, the kind (-1 when the element sets none) and, for an image cursor,
// the encoded image (any format the image decoders read, drawn at half its
// pixel size in points) and its hotspot in points. Made from a kind, read
// back as one.
class CursorValue {
 public:
  using ImageBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

  constexpr CursorValue() = default;      // none: the parent's cursor applies
  constexpr CursorValue(CursorKind kind)  // NOLINT(google-explicit-constructor): reads as a kind
      : m_variant(static_cast<std::int64_t>(kind)) {}
  static CursorValue image(ImageBytes bytes, float hotspot_x, float hotspot_y) {
    CursorValue v(CursorKind::Image);
    v.m_image = std::move(bytes);
    v.m_hotspot = {hotspot_x, hotspot_y};
    return v;
  }

  static CursorValue none() { return {}; }
  bool is_none() const { return m_variant < 0; }
  // The kind, or nothing when the element sets none.
  std::optional<CursorKind> kind() const {
    if (is_none()) return std::nullopt;
    return static_cast<CursorKind>(m_variant);
  }
  const ImageBytes& image_bytes() const { return m_image; }
  std::array<float, 2> hotspot() const { return m_hotspot; }
  // Images are equal by content, hotspots bit for bit.
  bool operator==(const CursorValue& other) const {
    if (m_variant != other.m_variant) return false;
    if (std::bit_cast<std::uint64_t>(m_hotspot) != std::bit_cast<std::uint64_t>(other.m_hotspot))
      return false;
    if (m_image == other.m_image) return true;
    return m_image && other.m_image && *m_image == *other.m_image;
  }

 private:
  std::int64_t m_variant = -1;
  ImageBytes m_image;
  std::array<float, 2> m_hotspot{};
};
static_assert(sizeof(CursorValue) == 32);

// A ring drawn around the element's box whenever it shows: colour, width
// and offset from the box in points. The colour can be animated.
struct ElementOutline {
  Color color;
  float width = 0;
  float offset = 0;
  bool operator==(const ElementOutline&) const = default;
};

struct ElementProps {
  CursorValue cursor;
  bool press_scale_on = false;
  float press_scale = 0;
  EventHandler on_press;
  EventHandler on_double_press;
  EventHandler on_secondary_press;
  EventHandler on_hover;
  EventHandler on_hover_change;
  float hover_delay_in = 0, hover_delay_out = 0;  // seconds
  EventHandler on_pointer_move;
  EventHandler on_drag;
  EventHandler on_drag_start;
  EventHandler on_drag_end;
  // Pointer input beyond the plain slots (pointer_records.h).
  DragOutProvider drag_out;
  std::optional<float> drag_threshold;  // distance that starts a drag out; 8 when unset
  Rc<CanvasHandlers> canvas;
  Rc<DropTarget> drop_target;
  // Escape while the element's modal scope is active (having one makes it modal).
  EventHandler on_dismiss;
  // A press on it that nothing else takes moves the window; two close ones
  // toggle it maximised.
  bool window_move_area = false;
  // A disabled element and everything inside it take no pointer input, no
  // focus and no keys; what lies below it in the window can take the press.
  bool disabled = false;
  // Its changes and those of everything inside it jump instead of animating.
  bool no_animation = false;
  // Its frame and offset springs run at 0.78 of their time.
  bool quick_springs = false;
  // It shows without an entrance of its own: no fade-in, unfold or word
  // reveal, and neither do the children that come in with it.
  bool no_appear = false;
  // As a row of a virtual stack: it never shrinks below what shows of it.
  bool grow_only = false;
  // As a row of a virtual stack: it folds open as its content reveals.
  bool fold_reveal = false;
  // As a row of a virtual stack, or inside one: each part below it slides
  // from where it showed by itself instead of following the row's content;
  // an anchored element with it takes no part in the row's motion.
  bool slide_content = false;
  // Present while the outline is on.
  std::optional<ElementOutline> outline;

  // While a modal element is shown, input reaches only it, what follows it
  // in the tree and what is anchored to it. Stored as a choice byte whose
  // value 2 means not modal.
  uint8_t modal_setting = 2;
  // The element bounds a text selection: one selection never leaves it.
  bool selection_root = false;
  // Replaces the copied text of a selection lying inside the element.
  CopyHandler on_copy;
  // On the window's root (or a modal scope's): a paste with no text box
  // focused.
  PasteHandler on_paste;
  // On the window's root: the window gained (x = 1) or lost (x = 0) the
  // keyboard focus.
  EventHandler on_window_focus;
  // Read-back: the element's rectangle in the window, and with the window's
  // screen origin added, each time it moved by more than half a point.
  ReadBackHandler on_rect;
  QuietReadBackHandler on_offset_rect;
  // A scroll viewport reached or left its end; moved farther from its end
  // than its threshold, or came back.
  StateFlagHandler on_scroll_end;
  StateFlagHandler on_scroll_away;
  // How far from its end (points) the viewport counts as away, besides its
  // own height; NaN: its height alone.
  float scroll_away_threshold = std::numeric_limits<float>::quiet_NaN();
  // Four values the paint phase read back for the element.
  ReadBackHandler on_paint_read;
  // A scroll viewport's offsets and their limits (x, y, x max, y max),
  // heard after a frame in which one of them changed.
  QuietReadBackHandler on_scroll;
  // Takes the element's painted rectangle (x, y, width, height, as paint
  // reads give it) whenever it changes; views read it without a commit.
  std::shared_ptr<LiveSignal> live_rect;
  // Its share of the window's text selection changed.
  SelectionHandler on_selection_change;

  bool modal() const { return modal_setting != 2; }
};

struct FocusRing {
  Color color;
  float width = 0;
  float offset = 0;
  bool operator==(const FocusRing&) const = default;
};

// The element's focus options: nine flag bytes in the callbacks record, one
// named bool each, all false by default, in byte order. The focus builders
// set the first, third and fifth from a bool, the fourth and ninth to true
// and the seventh when the ring is switched off. Focus and key dispatch
// read them.
struct FocusFlags {
  bool focusable = false;              // takes keyboard focus
  bool press_keeps_focus = false;      // a press on it leaves the focus where it is
  bool is_default = false;             // the window's default button (Enter presses it)
  bool focus_group = false;            // its focusable descendants form one Tab stop
  bool group_default = false;          // its group's selected member (`focus_option`)
  bool group_follows_default = false;  // on a group: focus moves to the selected member
  bool no_focus_ring = false;          // no ring while focused (`no_focus_ring`)
  bool press_keeps_selection = false;  // a press keeps the text selection (and focus)
  bool follow_focus = false;           // keyboard focus arriving on it presses it
  bool operator==(const FocusFlags&) const = default;

  // The nine bytes as the record lays them out, first flag first.
  std::array<std::uint8_t, 9> bytes() const {
    return std::bit_cast<std::array<std::uint8_t, 9>>(*this);
  }
};
static_assert(sizeof(FocusFlags) == 9);

// Which of an element's key handler slots holds which handler.
enum class KeySlot : uint8_t { key = 0, key_release = 1 };

struct ElementCallbacks {
  std::optional<std::string> name;
  // The own key of the element that takes focus when this one disappears
  // while focus is inside it.
  std::optional<std::string> focus_successor;
  std::array<KeyHandler, 5> key_handlers;  // by KeySlot
  KeySignalHandler on_key_signal;
  // Below 0 never a Tab stop; above 0 first, ascending; 0 after those.
  int32_t tab_index = 0;
  std::optional<FocusRing> focus_ring;
  std::optional<std::array<float, 4>> focus_value;
  // Painted while the element is focused; a focusable element with one
  // takes focus when the pointer moves onto it, and shows no default ring.
  std::optional<Color> focus_fill;
  // A value control's arrow, page, Home and End keys while it has focus.
  StepHandler on_step;
  EndHandler on_home_end;
  uint32_t word = 0;
  FocusFlags focus_flags;
};

// Defaults that first use clones.
const ElementExtras& default_extras();
const ElementProps& default_props();
const ElementCallbacks& default_callbacks();

// Copies that share handlers and signals and copy everything else.
ElementText clone_element_text(const ElementText& text);
ElementExtras clone_element_extras(const ElementExtras& extras);
ElementProps clone_element_props(const ElementProps& props);
ElementCallbacks clone_element_callbacks(const ElementCallbacks& callbacks);

// Copy-on-write access by record; the slot must hold a record, except for
// the props, which an element without them gets as a copy of the default.
inline ElementText& element_text_make_mut(Rc<ElementText>& slot) {
  return make_mut(slot);
}
inline ElementExtras& extras_make_mut(Rc<ElementExtras>& slot) {
  return make_mut(slot);
}
inline ElementProps& props_make_mut(Rc<ElementProps>& slot) {
  if (!slot) slot = make_rc<ElementProps>(clone_element_props(default_props()));
  return make_mut(slot);
}
inline ElementCallbacks& callbacks_make_mut(Rc<ElementCallbacks>& slot) {
  return make_mut(slot);
}

}  // namespace oskel
