#pragma once
// RetainedNode: what a window keeps of one element between commits. Views
// build fresh elements on every commit; flatten turns them into this list, in
// tree order (a parent precedes its descendants, the root is record 0), and
// every later stage (paint, pointer, focus, scroll, key index) reads it.
//
// Identity is the path and the NodeId derived from it: a node of the new list
// and one of the previous list are the same node exactly when their NodeIds
// are equal. Every side table of the window is keyed by NodeId.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "oskel-motion/loop.h"
#include "oskel-motion/store.h"
#include "oskel-text/text_system.h"
#include "oskel/edit_model.h"
#include "oskel/element.h"
#include "oskel/element_records.h"
#include "oskel/live_values.h"
#include "oskel/rc.h"

namespace oskel {

struct EditBinding;

// How a node moves with the rows of a virtual stack: outside any row, as a
// child of a row (or below one), or as such a child of a row whose element
// asks for its own motion.
enum class LayoutMotionMode : uint8_t {
  outside_rows = 0,
  row_content = 1,
  flagged_row_content = 2
};

// The positions of the appearance block's flag bytes.
enum class AppearanceFlag : uint8_t { flag_a = 2, flag_b = 4, top_layer = 5, trailing = 7 };

// The element's appearance values, copied whole at flatten; memo equality
// compares the block whole.
struct Appearance {
  Color fill;
  Color border_color;
  Color state_color_a;           // the hover fill; its alpha switches it on
  Color state_color_b;           // the press fill; its alpha switches it on
  std::array<float, 4> shape{};  // motion property 6: the corner radii
  std::array<float, 2> offset{};
  Rc<ElementExtras> extras;
  float border_width = 0;
  float opacity = 1.0f;
  float further_factor = 1.0f;
  float blur = 0;              // motion property 5
  float rotation = 0;          // motion property 4
  float element_scale = 1.0f;  // motion property 89
  uint32_t word = 0;
  std::array<uint8_t, 8> flags{};
  // The element's look follows the hover level even without a hover fill:
  // it declares a hover transition of its own.
  bool hover_styled = false;

  const Color& hover_fill() const { return state_color_a; }
  // The node takes a hover level: it paints a hover fill or is hover-styled.
  bool follows_hover() const { return state_color_a.a > 0 || hover_styled; }
  const Color& press_fill() const { return state_color_b; }
  bool has_state_fill() const { return state_color_a.a > 0 || state_color_b.a > 0; }
  bool flag(AppearanceFlag f) const { return flags[static_cast<uint8_t>(f)] != 0; }
  void set_flag(AppearanceFlag f, bool on) { flags[static_cast<uint8_t>(f)] = on ? 1 : 0; }
  bool appearance_flag_a() const { return flag(AppearanceFlag::flag_a); }
  bool appearance_flag_b() const { return flag(AppearanceFlag::flag_b); }
  // The subtree paints above the main tree.
  bool top_layer() const { return flag(AppearanceFlag::top_layer); }
  bool trailing() const { return flag(AppearanceFlag::trailing); }
};

// The largest box of `ratio` that fits the space a first layout gave.
struct AspectBox {
  float ratio = 0;
  LayoutStyle style;  // the style before the aspect-box variant replaced it
};

// The rarer attributes of a node, so that ordinary nodes stay small. A node
// without any has no record and readers take `node_rare_empty()`.
struct NodeRare {
  std::optional<AnchorSpec> anchor;
  std::shared_ptr<const std::string> flight_id;
  std::optional<SpringSpec> flight_spring;
  std::optional<std::string> label;
  // The element's own inheritable texts, else its parent's.
  std::optional<InheritableTexts> inheritable;
  std::optional<std::string> tooltip;  // the input help text
  // The element's tooltip flag: its tooltip is told only while its text is
  // cut short.
  bool tooltip_on_overflow = false;
  bool image_ratio_computed = false;
  float image_ratio = 0;
  std::optional<PresenceSpec> presence;
  std::optional<std::array<SpringSpec, 2>> frame_springs;  // across, down
  // The element's own layout transition, when it sets one rather than
  // inheriting its parent's: a row of a virtual stack springs its extent
  // by it; a row without one follows its stack's motion.
  std::optional<SpringSpec> own_transition;
  std::optional<AspectBox> aspect_box;
  ScrollMode scroll_mode = ScrollMode::none;
  ScrollAxes scroll_axes = ScrollAxes::vertical;
  uint8_t sticky_edge = 255;  // the edge a sticky node sticks to; 255 = not sticky
  float sticky_inset = 0;
  bool sticky_to_bottom = false;
  std::optional<GrowthSpec> growth;
  // Set on a virtual stack: the element's virtual-list record.
  std::shared_ptr<const VirtualStackSpec> list_b;
};

// Inline: most nodes have no rare record, and every pass over the tree asks.
inline const NodeRare& node_rare_empty() {
  static const NodeRare empty;
  return empty;
}

// An edit model owned by a node: a secure field's text (and composition) is
// zeroed when the model goes, not just freed.
struct EditModelWipe {
  void operator()(EditModel* model) const;
};
using RetainedEdit = std::unique_ptr<EditModel, EditModelWipe>;

// The refit record of a truncated text of a leaving node.
struct TextFit {
  uint64_t width_bits = 0;
  uint64_t word = 0;
};

// A node's live values: the bindings its element gave, each with the value
// it last applied, and the stamp of the live text the node took last.
struct NodeLive {
  std::vector<LiveBinding> bindings;
  LiveTextStamp text_stamp;
};

struct RetainedNode {
  std::optional<uint32_t> parent;
  std::optional<TextFit> text_fit;
  std::string path;
  std::optional<std::string> key;
  Appearance appearance;
  std::string_view kind = "group";
  NodeId node_id = 0;  // 0: not given an identity yet
  Rc<ElementText> text;
  TextLayout text_layout;
  bool text_truncated = false;               // text_layout shows `text` cut or clamped
  std::pair<uint64_t, uint64_t> text_cut{};  // bytes replaced by the ellipsis
  // The whole text ran more than half a pixel past its box when last laid
  // out: a truncating text shows the ellipsis then.
  bool text_overflows = false;
  float text_layout_width = -1;  // the content width text_layout was made for
  // A segment of a shared text: the source's layout (text_layout is its
  // whole line), whose glyph table the node draws only its segment from.
  Rc<SharedSourceLayout> text_source;
  RetainedEdit edit;
  // A text box's binding: where its edits go and whom they notify.
  std::shared_ptr<const EditBinding> edit_binding;
  Rc<ElementCallbacks> callbacks;
  Rc<ElementProps> props;
  Rc<NodeRare> rare;
  Rc<TransitionCurves> curves;
  std::array<float, 4> window_rect{};               // x0, y0, x1, y1 in window coordinates
  std::array<float, 4> rect{};                      // x, y, width, height relative to the parent
  std::array<float, 4> insets{};                    // pad left, top, right, bottom
  std::array<float, 4> scene_rect{-1, -1, -1, -1};  // the frame the scene was last given
  SpringSpec transition{0.3f, 0.0f};
  uint32_t layout_index = 0;
  float scale = 1.0f;
  float motion_rate = 1.0f;
  std::shared_ptr<const LoopSpec> loop;  // the element's repeating motion
  std::shared_ptr<NodeLive> live;        // none without live values
  // A growth element's base when its rows were last measured: what the base
  // lost since then is content that no longer paints below it.
  float growth_shrink_reference = 0;
  uint8_t quick_springs = 0;
  uint8_t no_animation = 0;
  uint8_t grow_only = 0;
  uint8_t fold_reveal = 0;
  uint8_t inert = 0;
  uint8_t prop89_active = 0;
  uint8_t prop94_returning = 0;
  // Shows without an entrance: set on a realised virtual row that was
  // already there before this commit.
  uint8_t no_appear = 0;
  // Read by the paint phase: painted outside every enclosing layer scope;
  // painted through a kept cache layer; its presence opacity is tracked
  // for the nodes below it.
  uint8_t escape = 0;
  uint8_t cache_root = 0;
  uint8_t presence_tracked = 0;
  uint8_t taken = 0;      // a tombstone left by memo reuse or remount
  uint8_t remounted = 0;  // built by the remount pass of this commit
  LayoutMotionMode mode = LayoutMotionMode::outside_rows;

  const NodeRare& rare_or_empty() const { return rare ? *rare : node_rare_empty(); }
  // The rare record to change: made with its defaults when the node has
  // none, copied first when another holder shares it.
  NodeRare& rare_make_mut() {
    if (!rare) rare = Rc<NodeRare>::make();
    return make_mut(rare);
  }
};

using NodeList = std::vector<RetainedNode>;

// A copy of a record: shared handles shared, owned parts (path, key, edit
// model, into wiping storage) copied.
RetainedNode copy_retained_node(const RetainedNode& node);

// Turns a record into the tombstone memo reuse leaves behind: identity,
// parent, rectangles, spring and layout index stay; everything else empties.
void make_tombstone(RetainedNode& node);

// Lets go of the shared source's layout a segment node drew from; until a
// layout hands it one again the node draws from its own layout.
void release_shared_source_result(RetainedNode& node);

}  // namespace oskel
