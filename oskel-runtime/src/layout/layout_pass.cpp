/*
 * Runs the flex computation over a window's retained nodes, turns the parent-relative boxes into
 * window rectangles and then lays out text at the resulting widths. The computation runs once,
 * again if there are aspect boxes to size from the first result, and again if an anchored element
 * had to be limited. Anchored elements stand beside a target found earlier in the node list, and a
 * child adds its parent's window position, so write-back depends on list order: parents and
 * targets first. The scale helpers give an anchored element the scales found above its target.
 */
#include "oskel-runtime/layout_pass.h"

#include <algorithm>
#include <cmath>

#include "commit/commit_text.h"
#include "commit/flatten.h"
#include "layout/layout_adapter.h"
#include "motion/scalar_props.h"
#include "oskel-motion/stop.h"
#include "oskel-runtime/commit_budget.h"
#include "oskel-runtime/scroll_state.h"
#include "scroll/sticky.h"

namespace oskel {

namespace fx = kiv::flex;

namespace {

// Room kept free between an anchored element and the window edges. Limiting the size and choosing
// the position both use it and must agree, or an element cut to fit would still be judged too
// large.
constexpr float kViewportMargin = 8.0f;

// An anchor without a key counts as no anchor, so callers may dereference anchor_key whenever the
// result is not null.
const AnchorSpec* anchor_of(const RetainedNode& node) {
  const NodeRare& rare = node.rare_or_empty();
  return rare.anchor && rare.anchor->anchor_key ? &*rare.anchor : nullptr;
}

std::array<float, 4> shown_rect(const std::unordered_map<NodeId, ViewportScroll>* viewports,
                                const NodeList& nodes, uint32_t index, float window_width,
                                float window_height) {
  return viewports ? sticky_node_rect(nodes, *viewports, index, window_width, window_height)
                   : nodes[index].window_rect;
}

// A node's record in the store. An index the store does not hold is a fault
// of the commit that built the list: it stops here rather than read past it.
const LayoutNode& store_node(const LayoutStore& store, const RetainedNode& node) {
  if (node.layout_index >= store.nodes.size())
    misuse_stop("layout pass: a node's layout index lies outside the layout store");
  return store.nodes[node.layout_index];
}

// The ancestors are marked along with the node because their sizes can depend on its size. The
// index k counts in the retained list, while the style is set through the node's layout index.
void invalidate(LayoutStore& store, NodeList& nodes, uint32_t k, LayoutStyle style) {
  layout_store_set_style(store, nodes[k].layout_index, std::move(style));
  layout_store_mark_dirty_with_ancestors(store, nodes, k);
}

// Step 3: aspect boxes take the largest box of their ratio in the room the
// first computation gave them.
bool fit_aspect_boxes(LayoutStore& store, NodeList& nodes) {
  bool any = false;
  for (uint32_t k = 0; k < nodes.size(); ++k) {
    const NodeRare& rare = nodes[k].rare_or_empty();
    if (!rare.aspect_box) continue;
    const fx::Layout& l = store_node(store, nodes[k]).layout;
    invalidate(store, nodes, k, aspect_box_style(*rare.aspect_box, l.width, l.height));
    any = true;
  }
  return any;
}

// Step 6: an anchored element that fits on neither side of its target is
// limited to the larger space.
bool fit_anchored(const LayoutCx& cx, LayoutStore& store, NodeList& nodes) {
  // Reads the rectangles that write_back_layout left in the nodes, so that must have run first.
  // True means at least one style changed and the caller has to compute and write back again.
  bool any = false;
  for (uint32_t k = 0; k < nodes.size(); ++k) {
    const AnchorSpec* spec = anchor_of(nodes[k]);
    if (!spec || !spec->fit) continue;
    const auto j = anchor_target(nodes, k, *spec->anchor_key);
    if (!j) continue;
    // The target where it shows: scrolled, stuck, or beside its own anchor,
    // and through the scales of its ancestors.
    std::array<float, 4> rect =
        shown_rect(cx.viewports, nodes, *j, cx.window_width, cx.window_height);
    // The lower bound keeps the division by s below finite when a scale on the way is 0.
    const float s = std::max(anchor_inherited_scale(nodes, k), 0.001f);
    float gap = spec->gap;
    if (s != 1) {
      // Target, gap and needed size are all brought to scaled window units, so that they compare
      // with the window extent. The limit is divided by s at the end because the style holds
      // unscaled sizes.
      rect = ancestor_scaled_rect(nodes, cx.viewports, *j, rect, cx.window_width, cx.window_height);
      gap *= s;
    }
    const bool vertical = spec->side == AnchorSide::above || spec->side == AnchorSide::below;
    const float extent = vertical ? cx.window_height : cx.window_width;
    const float need = (vertical ? nodes[k].rect[3] : nodes[k].rect[2]) * s;
    const float low = vertical ? rect[1] : rect[0];
    const float high = vertical ? rect[3] : rect[2];
    const float before = low - gap - kViewportMargin;
    const float after = extent - kViewportMargin - (high + gap);
    const bool prefers_before = spec->side == AnchorSide::above || spec->side == AnchorSide::left;
    const float preferred = prefers_before ? before : after;
    const float other = prefers_before ? after : before;
    // Room on either side is enough, since anchored_position moves the element to the other side
    // when the preferred one is too small.
    if (need <= preferred || need <= other) continue;
    // A side whose room is NaN loses to the other one; std::max alone would return NaN if it came
    // first.
    const float larger = std::isnan(before)  ? after
                         : std::isnan(after) ? before
                                             : std::max(before, after);
    // For a target from 200 to 400 in a window 500 high with gap 4, there is 188 before and 88
    // after. An element needing 300 gets floor(187.5) = 187, and the slack lets it pass the margin
    // test when it is placed: 200 - 187 - 4 = 9, which is at least 8.
    const float limit = std::max(std::floor(larger - 0.5f), 0.0f) / s;
    LayoutStyle style = store_node(store, nodes[k]).style;
    layout_set_size(style, vertical ? kMaxHeight : kMaxWidth, limit);
    invalidate(store, nodes, k, std::move(style));
    any = true;
  }
  return any;
}

}  // namespace

// Only nodes before index are searched, and the first match wins if a key occurs twice. Write-back
// relies on this: a target's window rectangle is finished before the element beside it is placed.
std::optional<uint32_t> anchor_target(const NodeList& nodes, uint32_t index, std::string_view key) {
  for (uint32_t j = 0; j < index; ++j) {
    if (nodes[j].key && *nodes[j].key == key) return j;
  }
  return std::nullopt;
}

namespace {

// A node's scale: the element's, or, in the live form, the value the scale
// track of a node whose scale animates holds now.
float shown_scale(const RetainedNode& node, const MotionWorld* live) {
  return live && node.prop89_active ? node_element_scale(*live, node) : node.scale;
}

// Multiplies the scales of the target's ancestors, leaving out the target's own. With ancestors at
// 0.5 and 0.8, neither of them anchored, the result is 0.4. A node that opts out, has a scale of
// its own or animates its scale inherits nothing and gets 1, as does one whose target is not
// found.
float inherited_scale(const NodeList& nodes, uint32_t n, const MotionWorld* live) {
  const AnchorSpec* spec = anchor_of(nodes[n]);
  if (!spec || spec->no_inherit_scale || nodes[n].prop89_active || nodes[n].scale != 1.0f ||
      n == 0) {
    return 1.0f;
  }
  const auto target = anchor_target(nodes, n, *spec->anchor_key);
  if (!target) return 1.0f;
  float scale = 1.0f;
  for (auto at = nodes[*target].parent; at; at = nodes[*at].parent) {
    scale *= shown_scale(nodes[*at], live);
    // The tree above an anchored ancestor does not count; what that ancestor inherits through its
    // own target takes its place, and the climb ends here.
    if (anchor_of(nodes[*at])) return scale * inherited_scale(nodes, *at, live);
  }
  return scale;
}

}  // namespace

// This form uses the stored scale of an ancestor even while it animates; the form with a world
// reads the current value.
float anchor_inherited_scale(const NodeList& nodes, uint32_t n) {
  return inherited_scale(nodes, n, nullptr);
}

float anchor_inherited_scale(const MotionWorld& world, const NodeList& nodes, uint32_t n) {
  return inherited_scale(nodes, n, &world);
}

// Maps p, given as left, top, right and bottom, through the scales of the node's ancestors,
// outermost first; the node's own scale is not applied. The running transform is x -> s * (x - cx)
// + dx. One ancestor from 100 to 300 with scale 0.5 about its centre gives s = 0.5, cx = 200 and
// dx = 200, so x = 120 becomes 160.
std::array<float, 4> ancestor_scaled_rect(
    const NodeList& nodes, const std::unordered_map<NodeId, ViewportScroll>* viewports,
    uint32_t index, const std::array<float, 4>& p, float window_width, float window_height) {
  if (!nodes[index].parent) return p;
  thread_local std::vector<uint32_t> chain;
  chain.clear();
  for (auto at = nodes[index].parent; at; at = nodes[*at].parent) chain.push_back(*at);
  float s = 1, cx = 0, cy = 0, dx = 0, dy = 0;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const RetainedNode& a = nodes[*it];
    const bool anchored = anchor_of(a) != nullptr;
    if (anchored) {
      // An anchored ancestor is placed from its target, so the scales gathered above it in the
      // tree are dropped. Those it inherits come in through k.
      s = 1;
      cx = cy = dx = dy = 0;
    }
    const float k = a.scale * anchor_inherited_scale(nodes, *it);
    if (std::fabs(k - 1) <= 1e-5f) continue;
    const std::array<float, 4> r = shown_rect(viewports, nodes, *it, window_width, window_height);
    float ox = 0.5f, oy = 0.5f;
    if (anchored) {
      // Anchored elements scale about their top left corner, the point that anchored_position
      // chooses.
      ox = oy = 0;
    } else if (a.appearance.extras && a.appearance.extras->transform_origin) {
      ox = a.appearance.extras->transform_origin->x;
      oy = a.appearance.extras->transform_origin->y;
    }
    const float mx = r[0] + (r[2] - r[0]) * ox;
    const float my = r[1] + (r[3] - r[1]) * oy;
    // Moves the translation to where the transform so far puts the new origin. This has to happen
    // before s takes in k and before cx and cy are replaced.
    dx += s * (mx - cx);
    dy += s * (my - cy);
    s *= k;
    cx = mx;
    cy = my;
  }
  return {s * (p[0] - cx) + dx, s * (p[1] - cy) + dy, s * (p[2] - cx) + dx, s * (p[3] - cy) + dy};
}

// Returns the top left corner for an element of w by h beside t, which holds left, top, right and
// bottom, in a window of vw by vh. The side flips only if the opposite one has room for the whole
// element; otherwise the requested side stays.
std::array<float, 2> anchored_position(const AnchorSpec& spec, const std::array<float, 4>& t,
                                       float w, float h, float vw, float vh) {
  const float g = spec.gap;
  const float m = kViewportMargin;
  const bool vertical = spec.side == AnchorSide::above || spec.side == AnchorSide::below;
  float side = 0;
  switch (spec.side) {
    case AnchorSide::above:
      side = t[1] - h - g;
      if (side < m && t[3] + g + h <= vh - m) side = t[3] + g;
      break;
    case AnchorSide::below:
      side = t[3] + g;
      // For a target from 500 to 530, gap 4, height 100 and a window 600 high, below would end at
      // 634, past 592. Above starts at 396, so the element flips.
      if (side + h > vh - m && t[1] - h - g >= m) side = t[1] - h - g;
      break;
    case AnchorSide::left:
      side = t[0] - w - g;
      if (side < m && t[2] + g + w <= vw - m) side = t[2] + g;
      break;
    case AnchorSide::right:
      side = t[2] + g;
      if (side + w > vw - m && t[0] - w - g >= m) side = t[0] - w - g;
      break;
  }
  // The rest works on the other axis: s and e are the target's edges there, n the element's size
  // and v the window's.
  const float s = vertical ? t[0] : t[1];
  const float e = vertical ? t[2] : t[3];
  const float n = vertical ? w : h;
  const float v = vertical ? vw : vh;
  float a = 0;
  switch (spec.align) {
    case AnchorAlign::start:
      a = s;
      // Start and end alignment swap when the element would cross the margin and the other edge
      // leaves room. With s = 500, e = 560, n = 200 and v = 640 the start would end at 700, so the
      // element moves to 360.
      if (a + n > v - m && e - n >= m) a = e - n;
      break;
    case AnchorAlign::center:
      a = (s + e - n) / 2;
      break;
    case AnchorAlign::end:
      a = e - n;
      if (a < m && s + n <= v - m) a = s;
      break;
  }
  // The inner max keeps the upper bound from falling below the margin, so an element larger than
  // the window is pinned to the near margin: v = 300 and n = 400 give 8 instead of -108.
  a = std::min(std::max(v - n - m, m), std::max(a, m));
  side = std::max(side, m);
  return vertical ? std::array<float, 2>{a, side} : std::array<float, 2>{side, a};
}

// Must visit nodes in list order, since each box builds on the finished window rectangle of its
// parent and, if anchored, of its target. It also numbers new nodes and rebuilds the map from id
// to index.
void write_back_layout(LayoutCx& cx, const LayoutStore& store, NodeList& nodes) {
  cx.id_to_index->clear();
  // Layout nodes are far apart in memory and the loop is bound by reading
  // them: ask for each a few records ahead.
  constexpr uint32_t kAhead = 8;
  for (uint32_t b = 0; b < nodes.size(); ++b) {
    if (b + kAhead < nodes.size() && nodes[b + kAhead].layout_index < store.nodes.size()) {
      __builtin_prefetch(&store.nodes[nodes[b + kAhead].layout_index].layout);
    }
    RetainedNode& node = nodes[b];
    // Id 0 marks a node without a number yet. A path seen before gets its former id back, so what
    // is stored under the id still finds the element after a rebuild.
    if (node.node_id == 0) {
      const auto found = cx.path_ids->find(node.path);
      if (found != cx.path_ids->end()) {
        node.node_id = found->second;
      } else {
        node.node_id = (*cx.id_counter)++;
        cx.path_ids->emplace(node.path, node.node_id);
      }
    }
    cx.id_to_index->insert_or_assign(node.node_id, b);
    const fx::Layout& l = store_node(store, node).layout;
    node.rect = {l.x, l.y, l.width, l.height};
    node.insets = {l.inset_left, l.inset_top, l.inset_right, l.inset_bottom};
    float ox = 0, oy = 0;
    if (node.parent) {
      ox = nodes[*node.parent].window_rect[0];
      oy = nodes[*node.parent].window_rect[1];
    }
    float x = l.x + ox, y = l.y + oy;
    if (const AnchorSpec* spec = anchor_of(node); spec && b > 0) {
      if (const auto target = anchor_target(nodes, b, *spec->anchor_key)) {
        // Beside the target where it shows: scrolled, stuck or anchored itself.
        const std::array<float, 4> shown =
            shown_rect(cx.viewports, nodes, *target, cx.window_width, cx.window_height);
        const auto placed =
            anchored_position(*spec, shown, l.width, l.height, cx.window_width, cx.window_height);
        x = placed[0];
        y = placed[1];
        // The parent-relative position is rewritten to match the placement; the children follow
        // through window_rect.
        node.rect[0] = x - ox;
        node.rect[1] = y - oy;
      }
    }
    node.window_rect = {x, y, x + l.width, y + l.height};
  }
}

void forget_text_layouts(NodeList& nodes, LayoutStore& store) {
  for (RetainedNode& node : nodes) {
    node.text_layout = {};
    // No width in run_layout equals -1, as widths there are raised to at least 0, so the next run
    // shapes the text again.
    node.text_layout_width = -1;
  }
  layout_store_clear_dirty(store);
}

void compute_store_layout(LayoutCx& cx, LayoutStore& store, uint32_t root, NodeList& nodes) {
  StoreTree tree(store, nodes, *cx.text, cx.scale);
  // An unbounded height lets the content decide how tall the root gets, while the width stays
  // fixed to the window.
  const fx::AvailableSpace height = cx.unbounded_height
                                        ? fx::AvailableSpace::max_content()
                                        : fx::AvailableSpace::definite(cx.window_height);
  fx::compute_root_layout(tree, root, {fx::AvailableSpace::definite(cx.window_width), height});
}

void run_layout(LayoutCx& cx, LayoutStore& store, uint32_t root, NodeList& nodes) {
  if (cx.node_count) *cx.node_count = static_cast<uint32_t>(nodes.size());
  if (nodes.empty()) return;
  // A secret is never measured or shaped: what the layout sees is its mask.
  for (RetainedNode& node : nodes) {
    if (node.text && node.text->secure && node.text->mask_pending)
      mask_secure_text(element_text_make_mut(node.text));
  }
  // The whole pass is layout time, its text shaping included: the budget
  // line takes text out of it again.
  PhaseTimer timer(CommitPhase::layout);
  compute_store_layout(cx, store, root, nodes);
  if (fit_aspect_boxes(store, nodes)) compute_store_layout(cx, store, root, nodes);
  // fit_anchored compares the boxes written here. If it limits an element, a second write-back is
  // needed, because the new size can also move elements anchored to that one.
  write_back_layout(cx, store, nodes);
  if (fit_anchored(cx, store, nodes)) {
    compute_store_layout(cx, store, root, nodes);
    write_back_layout(cx, store, nodes);
  }
  TextCx text{cx.text, cx.text_layouts};
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    RetainedNode& node = nodes[i];
    if (!node.text) continue;
    float width = node.rect[2] - node.insets[0] - node.insets[2];
    // The negated comparison also turns NaN into 0. A NaN width would never equal the stored one,
    // and the text would be laid out anew in every run.
    if (!(width > 0)) width = 0;
    const bool kept = node.text_layout && node.text_layout_width == width;
    // Without a field there is no selection to follow: the text record
    // itself need not be read.
    if (kept && !node.edit && !node.edit_binding) continue;
    const std::optional<ShownBand> band = cx.viewports && node.text->text.size() >= kPieceLazyMin
                                              ? text_shown_band(nodes, i, *cx.viewports, cx.scale)
                                              : std::nullopt;
    // A carried node whose width did not change keeps its layout, unless
    // its selection or its viewport moved into text it has not shaped yet.
    if (kept) {
      const std::optional<PieceFocus> focus = text_piece_focus(node, band);
      if (!focus || layout_shapes_focus(*node.text_layout, *focus)) continue;
    }
    layout_element_text(text, node, width, cx.scale, band);
    node.text_layout_width = width;
  }
}

}  // namespace oskel
