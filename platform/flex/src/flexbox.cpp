// Flex layout after the CSS Flexible Box Layout algorithm: base sizes, line
// breaking, resolving flexible lengths with min/max freezing, cross sizes,
// alignment and auto margins.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory_resource>
#include <vector>

#include "alignment.h"
#include "box.h"
#include "container.h"

namespace kiv::flex {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

struct Item {
  NodeId node = 0;
  OptSize parent;  // what the item is told of the container's size
  Box box;
  Alignment align_self;
  Point<float> relative;
  float grow = 0;
  float shrink = 1;
  Overflow overflow_main = Overflow::visible;
  std::optional<float> size_main, size_cross;
  std::optional<float> min_main, max_main, min_cross, max_cross;
  bool auto_min = false;             // min_main still has to come from the content
  bool min_within_basis = false;     // that minimum is known not to exceed flex_basis
  bool min_from_content = false;     // the content was asked for that minimum
  bool reads_parent_height = false;  // percentages of the container's height
  bool cross_auto = true;            // the cross size style is auto (may stretch)
  bool size_cross_styled = false;    // the item's own styles fix its cross size
  float margin_main_start = 0, margin_main_end = 0;
  float margin_cross_start = 0, margin_cross_end = 0;
  bool auto_main_start = false, auto_main_end = false;
  bool auto_cross_start = false, auto_cross_end = false;
  float pb_main = 0, pb_cross = 0;
  bool basis_from_content = false;
  bool basis_definite = false;  // the flex-basis property gave a length
  float flex_basis = 0;
  float hypothetical_main = 0;
  float target_main = 0;
  bool frozen = false;
  float violation = 0;  // of min/max in the current round of flexing
  double fraction = 0;  // of the free space the item takes (see share_out_fractions)
  float hypothetical_cross = 0;
  std::optional<float> measured_cross;  // a column item's width, found before its height
  float target_cross = 0;
  float baseline = 0;  // from the item's cross-start margin edge
  float offset_main = 0;
  float offset_cross = 0;

  float margins_main() const { return margin_main_start + margin_main_end; }
  // Auto margins across the line take precedence over baseline alignment.
  bool baseline_aligned() const {
    return align_self.keyword == AlignKeyword::baseline && !auto_cross_start && !auto_cross_end;
  }
  bool stretched() const {
    return align_self.keyword == AlignKeyword::stretch && cross_auto && !auto_cross_start &&
           !auto_cross_end;
  }
  float margins_cross() const { return margin_cross_start + margin_cross_end; }
  float outer_hypothetical() const { return hypothetical_main + margins_main(); }
  float outer_target() const { return target_main + margins_main(); }
};

struct FlexLine {
  std::size_t begin = 0;
  std::size_t end = 0;
  float cross = 0;
  float offset = 0;
};

using Items = std::pmr::vector<Item>;
using Lines = std::pmr::vector<FlexLine>;

// The container as every step sees it: its style and box, its axes, and the
// space it lays its items out in.
struct Container {
  LayoutTree* tree = nullptr;
  const Style* style = nullptr;
  const Box* box = nullptr;
  bool row = true;
  bool reverse_main = false;
  bool wrap = false;
  bool wrap_reverse = false;
  OptSize known;         // border box, when known
  OptSize inner_known;   // content box, when known
  OptSize percent_base;  // what percentages inside resolve against
  // The content height is definite, or the parent will pass the height this
  // measurement finds as definite: a column's items then have definite heights.
  bool height_definite = false;
  Size<AvailableSpace> inner_available;
  float main_gap = 0;
  float cross_gap = 0;
  bool any_absolute = false;
  bool own_limits = true;  // the container's min and max apply (not so for its content alone)
};

// The space an item's content is sized into across the main axis. In a row
// that is the block axis, where content sizes do not depend on the space:
// leaving it indefinite keeps an item's requests (and cache keys) the same
// whether or not the row's height is known yet.
AvailableSpace cross_space_for(const Container& c, const Item& it) {
  if (c.row) return AvailableSpace::max_content();
  return get(c.inner_available, !c.row).minus(it.margins_cross());
}

// A request for an item, carrying the box already resolved for it.
LayoutOutput item_layout(LayoutTree& tree, const Item& it, const LayoutInput& in,
                         const Style* style = nullptr) {
  return compute_child_layout(tree, it.node, in, {&it.box, style});
}

// The width a column's item of auto width takes, found before its height:
// percentages inside the item (its children's padding and sizes) need it
// as a base, as Chromium gives it.
float column_item_width(const Container& c, const Item& it, const Style* style = nullptr) {
  const LayoutInput in =
      size_request({}, it.parent, {cross_space_for(c, it), AvailableSpace::max_content()},
                   RequestedAxis::horizontal);
  return std::max(
      clamp_opt(item_layout(*c.tree, it, in, style).size.width, it.min_cross, it.max_cross),
      it.pb_cross);
}

// Min-content main size of an item's content, for its automatic minimum.
// A column's item keeps the width it is measured at as its hypothetical
// cross size (see determine_hypothetical_cross_sizes).
float content_min_main(const Container& c, Item& it) {
  if (!c.row && !it.size_cross && !it.measured_cross) it.measured_cross = column_item_width(c, it);
  const std::optional<float> cross = it.size_cross ? it.size_cross : it.measured_cross;
  OptSize known = make_size<std::optional<float>>(c.row, std::nullopt, cross);
  Size<AvailableSpace> avail =
      make_size(c.row, AvailableSpace::min_content(), cross_space_for(c, it));
  LayoutInput in = size_request(known, it.parent, avail,
                                c.row ? RequestedAxis::horizontal : RequestedAxis::vertical);
  // A width this container found only for measuring may not be the one the
  // item is laid out at: it must not place its children ahead.
  if (!c.row && !it.size_cross) in.final_height = FinalHeight::unknown;
  if (it.size_main) {
    // The item's own main size must not answer for its content; ask without
    // the cache, whose entries hold inherent sizes.
    in.sizing_mode = SizingMode::content_size;
    return get(compute_node_layout(*c.tree, it.node, in, {&it.box}).size, c.row);
  }
  return get(compute_child_layout(*c.tree, it.node, in, {&it.box}).size, c.row);
}

// Whether an item's final height is definite: not when only this layout
// found it (a column's items in a container of indefinite height, unless a
// definite basis or height of their own set it; a row's items neither sized
// nor stretched), for the item must not resolve percentages against it. A
// stretched item's height is definite once its line is sized, even in a
// container of auto height.
bool final_height_definite(const Container& c, const Item& it) {
  if (c.row) return it.size_cross_styled || it.stretched();
  return c.height_definite || it.basis_definite || (it.size_main && !it.basis_from_content);
}

// A size request for an item that tells it how its height will be passed.
LayoutInput item_size_request(const Container& c, const Item& it, OptSize known,
                              Size<AvailableSpace> avail, RequestedAxis axis) {
  LayoutInput in = size_request(known, it.parent, avail, axis);
  in.final_height = final_height_definite(c, it) ? FinalHeight::definite : FinalHeight::found;
  return in;
}

// The space an item is laid out in at its final size.
Size<AvailableSpace> final_space(const Container& c, const Item& it, float main, float cross) {
  const AvailableSpace height = final_height_definite(c, it)
                                    ? AvailableSpace::definite(c.row ? cross : main)
                                    : AvailableSpace::max_content();
  const AvailableSpace width = AvailableSpace::definite(c.row ? main : cross);
  return {width, height};
}

float ensure_min(const Container& c, Item& it) {
  // No box is narrower than its padding and border, whatever its min says.
  if (!it.auto_min) return std::max(it.min_main.value_or(0.0f), it.pb_main);
  it.auto_min = false;
  float m = it.pb_main;
  if (it.overflow_main == Overflow::visible || it.overflow_main == Overflow::clip) {
    it.min_from_content = true;
    m = content_min_main(c, it);
    if (it.size_main) m = std::min(m, *it.size_main);
    if (it.max_main) m = std::min(m, *it.max_main);
  }
  it.min_main = std::max(m, it.pb_main);
  return *it.min_main;
}

float clamp_main(const Container& c, Item& it, float v) {
  if (it.max_main && v > *it.max_main) v = *it.max_main;
  // At or above the basis a minimum that cannot exceed it changes nothing:
  // growing items need not measure their content for it.
  if (it.auto_min && it.min_within_basis && v >= it.flex_basis) return v;
  const float lo = ensure_min(c, it);
  return std::max(v, lo);
}

// A length in the 1/64 px steps Chromium lays out in, rounded to the
// nearest step (halves away from zero).
float to_layout_unit(double v) {
  return static_cast<float>(std::round(v * 64.0) / 64.0);
}

// The same cut toward zero, as Chromium's fixed-point conversion cuts.
float to_layout_unit_cut(double v) {
  return static_cast<float>(std::trunc(v * 64.0) / 64.0);
}

// Step 6.4a/b after every freezing: the free space left by the frozen items'
// targets and the others' bases, and each unfrozen item's part of it. An
// item's part is its factor over the sum of the factors up to and including
// its own: shared out from the last item back, each takes its part of what
// the later ones left, the first takes the rest, and the steps sum exactly to
// the free space (as Chromium shares it). Returns the sum of the factors.
double share_out_fractions(Items& items, const FlexLine& line, bool growing, float inner_main,
                           float gap, float& free) {
  double factor_sum = 0, weighted_sum = 0;
  free = inner_main + gap;
  for (std::size_t i = line.begin; i < line.end; ++i) {
    Item& it = items[i];
    if (it.frozen) {
      free -= it.outer_target() + gap;
      continue;
    }
    it.target_main = it.hypothetical_main;
    const double factor = growing ? it.grow : it.shrink;
    factor_sum += factor;
    if (growing) {
      it.fraction = factor / factor_sum;
    } else {
      // Shrinking goes by the content-box base, scaled by the factor.
      const double weighted = factor * double{it.flex_basis - it.pb_main};
      weighted_sum += weighted;
      it.fraction = weighted / weighted_sum;
    }
    free -= it.flex_basis + it.margins_main() + gap;
  }
  return factor_sum;
}

// Step 6: the items' target main sizes within one line.
void resolve_flexible_lengths(const Container& c, Items& items, const FlexLine& line,
                              float inner_main) {
  const float gap = c.main_gap;
  const std::size_t n = line.end - line.begin;
  float used = gap * static_cast<float>(n > 0 ? n - 1 : 0);
  for (std::size_t i = line.begin; i < line.end; ++i) used += items[i].outer_hypothetical();
  if (used == inner_main) {
    // Nothing to share out: every item keeps its hypothetical size.
    for (std::size_t i = line.begin; i < line.end; ++i)
      items[i].target_main = items[i].hypothetical_main;
    return;
  }
  // 6.1: grow or shrink, by the hypothetical sizes.
  const bool growing = used < inner_main;

  // 6.2: items that cannot flex in this direction keep their hypothetical size.
  for (std::size_t i = line.begin; i < line.end; ++i) {
    Item& it = items[i];
    it.target_main = it.hypothetical_main;
    const float factor = growing ? it.grow : it.shrink;
    it.frozen = factor == 0 || (growing && it.flex_basis > it.hypothetical_main) ||
                (!growing && it.flex_basis < it.hypothetical_main);
    if (!growing && !it.frozen) ensure_min(c, it);
  }
  // 6.3: the initial free space.
  float free = 0;
  double factor_sum = share_out_fractions(items, line, growing, inner_main, gap, free);
  const float initial_free = free;

  // 6.4: until no item violates its min or max.
  for (std::size_t round = 0; round <= n; ++round) {
    // Factors summing below 1 take no more than that share of the space.
    if (factor_sum > 0 && factor_sum < 1) {
      const float scaled = to_layout_unit_cut(double{initial_free} * factor_sum);
      if (std::fabs(scaled) < std::fabs(free)) free = scaled;
    }
    if (growing ? free <= 0 : free >= 0) return;
    float total_violation = 0;
    for (std::size_t i = line.end; i-- > line.begin;) {
      Item& it = items[i];
      if (it.frozen) continue;
      float extra = free;
      if (it.fraction != 1.0) {
        const double e = double{free} * it.fraction;
        extra = std::isfinite(e) ? to_layout_unit(e) : 0.0f;
      }
      free -= extra;
      const float size = it.flex_basis + extra;
      it.target_main = clamp_main(c, it, size);
      it.violation = it.target_main - size;
      total_violation += it.violation;
    }
    if (total_violation == 0) return;
    // 6.4e: freeze the items whose violations have the sign of the total.
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      if (!it.frozen && (total_violation > 0 ? it.violation > 0 : it.violation < 0))
        it.frozen = true;
    }
    factor_sum = share_out_fractions(items, line, growing, inner_main, gap, free);
  }
}
// Whether a row measured with its width known and its height left open
// would come out the same when laid out with that height given: then the
// measuring pass can place the children for good. Knowing the height changes
// nothing for a single-line row unless an item has percentages of it, or an
// item stretched to the height would be asked differently (its aspect ratio
// turning the height into a basis, or its content minimum asked at that
// height), or the inner height does not survive the round trip through the
// border-box height exactly.
bool height_is_all_a_row_lacked(const Container& c, const Items& items, const Lines& lines,
                                float inner_cross, Size<float> container) {
  if (!c.row || c.wrap || !c.known.width || c.known.height || lines.size() != 1) return false;
  const float pb = c.box->pb_vertical();
  if (lines[0].cross != inner_cross || nonneg(std::max(container.height, pb) - pb) != inner_cross)
    return false;
  for (const Item& it : items) {
    if (it.reads_parent_height) return false;
    const bool stretched = it.align_self.keyword == AlignKeyword::stretch && !it.size_cross &&
                           it.cross_auto && !it.auto_cross_start && !it.auto_cross_end;
    if (stretched && (it.box.aspect_ratio || it.min_from_content)) return false;
  }
  return true;
}

// The same for a single-line column measured at a known width: its height
// is its main size, which the items' requests only see through percentages
// of it and through the kind of space they are sized in, which a known
// height gives as max-content, as an open one does unless it is
// min-content. Whether the inner height survives the round trip exactly is
// checked once it is known.
bool height_is_all_a_column_lacks(const Container& c, const Items& items) {
  if (c.row || c.wrap || !c.known.width || c.known.height) return false;
  if (c.inner_available.height.kind == AvailableSpace::Kind::min_content) return false;
  if (c.style->gap.height.unit == Unit::percent) return false;
  for (const Item& it : items)
    if (it.reads_parent_height) return false;
  return true;
}

// Steps 1 and 2: the container's axes, and the space its items are laid out
// in (the content box where known, else what the request offers).
Container set_up_container(LayoutTree& tree, const Style& style, const Box& box,
                           const LayoutInput& input, OptSize known) {
  Container c;
  c.tree = &tree;
  c.style = &style;
  c.box = &box;
  c.row = style.flex_direction == FlexDirection::row ||
          style.flex_direction == FlexDirection::row_reverse;
  c.reverse_main = style.flex_direction == FlexDirection::row_reverse ||
                   style.flex_direction == FlexDirection::column_reverse;
  c.wrap = style.flex_wrap != FlexWrap::no_wrap;
  c.wrap_reverse = style.flex_wrap == FlexWrap::wrap_reverse;
  c.known = known;
  c.own_limits = input.sizing_mode == SizingMode::inherent_size;
  c.inner_known = inner_known_size(known, box);
  c.percent_base = percentage_base(input, box, c.inner_known);
  c.height_definite = c.percent_base.height || (input.run_mode == RunMode::compute_size &&
                                                input.final_height == FinalHeight::definite);
  auto inner_avail = [&](std::optional<float> k, AvailableSpace a, float outer) {
    return k ? AvailableSpace::definite(*k) : a.minus(outer);
  };
  c.inner_available = {inner_avail(c.inner_known.width, input.available_space.width,
                                   box.margin_horizontal() + box.pb_horizontal()),
                       inner_avail(c.inner_known.height, input.available_space.height,
                                   box.margin_vertical() + box.pb_vertical())};
  const float gap_w = nonneg(resolve_or_zero(style.gap.width, c.percent_base.width));
  const float gap_h = nonneg(resolve_or_zero(style.gap.height, c.percent_base.height));
  c.main_gap = c.row ? gap_w : gap_h;
  c.cross_gap = c.row ? gap_h : gap_w;
  return c;
}

// An item's styles read along the container's axes.
void read_item_styles(const Container& c, Item& it, NodeId child, const Style& cs) {
  const bool row = c.row;
  it.node = child;
  it.box = resolve_box(cs, c.percent_base);
  it.reads_parent_height = reads_parent_height(cs);
  it.parent = {c.percent_base.width, it.reads_parent_height ? c.percent_base.height : std::nullopt};
  const Box& b = it.box;
  it.align_self = normalized(cs.align_self.value_or(c.style->align_items));
  it.relative = relative_offset(cs, c.percent_base);
  it.grow = std::max(0.0f, sanitize(cs.flex_grow));
  it.shrink = std::max(0.0f, sanitize(cs.flex_shrink));
  it.overflow_main = row ? cs.overflow.x : cs.overflow.y;
  const OptSize sized = apply_aspect_ratio(b.size, b.aspect_ratio);
  it.size_main = get(sized, row);
  it.size_cross = get(sized, !row);
  it.min_main = get(b.min_size, row);
  it.max_main = get(b.max_size, row);
  it.min_cross = get(b.min_size, !row);
  it.max_cross = get(b.max_size, !row);
  it.size_cross = clamp_opt(it.size_cross, it.min_cross, it.max_cross);
  // A percentage of an indefinite size acts as auto for sizing, yet it
  // still keeps the item from stretching.
  it.cross_auto = !it.size_cross && (row ? cs.size.height : cs.size.width).is_auto();
  it.size_cross_styled = it.size_cross.has_value();
  // A percentage minimum of an unknown size is zero, no automatic minimum.
  it.auto_min = !it.min_main && (row ? cs.min_size.width : cs.min_size.height).is_auto();
  it.margin_main_start = row ? b.margin.left : b.margin.top;
  it.margin_main_end = row ? b.margin.right : b.margin.bottom;
  it.margin_cross_start = row ? b.margin.top : b.margin.left;
  it.margin_cross_end = row ? b.margin.bottom : b.margin.right;
  it.auto_main_start = row ? b.margin_auto.left : b.margin_auto.top;
  it.auto_main_end = row ? b.margin_auto.right : b.margin_auto.bottom;
  it.auto_cross_start = row ? b.margin_auto.top : b.margin_auto.left;
  it.auto_cross_end = row ? b.margin_auto.bottom : b.margin_auto.right;
  // The flow starts at the physical end of a reversed axis, and so do the
  // margins that come first in it.
  if (c.reverse_main) {
    std::swap(it.margin_main_start, it.margin_main_end);
    std::swap(it.auto_main_start, it.auto_main_end);
  }
  if (c.wrap_reverse) {
    std::swap(it.margin_cross_start, it.margin_cross_end);
    std::swap(it.auto_cross_start, it.auto_cross_end);
  }
  it.pb_main = get(b.pb(), row);
  it.pb_cross = get(b.pb(), !row);
}

// Step 3: the item's flex base size and hypothetical main size.
void determine_flex_base_size(const Container& c, Item& it, const Style& cs) {
  const bool row = c.row;
  const Box& b = it.box;
  // A stretched item with an auto cross size takes the line's cross size;
  // with a single line of definite size that is known before sizing.
  std::optional<float> cross_for_content = it.size_cross;
  const auto inner_cross = get(c.inner_known, !row);
  if (!cross_for_content && it.cross_auto && !c.wrap && inner_cross &&
      it.align_self.keyword == AlignKeyword::stretch && !it.auto_cross_start && !it.auto_cross_end)
    cross_for_content =
        clamp_opt(nonneg(*inner_cross - it.margins_cross()), it.min_cross, it.max_cross);

  const bool content_box = cs.box_sizing == BoxSizing::content_box;
  const auto basis = resolve(cs.flex_basis, get(c.percent_base, row));
  if (basis && !std::isnan(*basis)) {
    it.basis_definite = true;
    it.flex_basis = nonneg(*basis) + (content_box ? it.pb_main : 0.0f);
  } else if (it.size_main && cs.flex_basis.unit != Unit::percent) {
    it.flex_basis = *it.size_main;
  } else if (b.aspect_ratio && cross_for_content) {
    it.flex_basis =
        row ? *cross_for_content * *b.aspect_ratio : *cross_for_content / *b.aspect_ratio;
  } else {
    it.basis_from_content = true;
    const AvailableSpace main_space =
        get(c.inner_available, row).kind == AvailableSpace::Kind::min_content
            ? AvailableSpace::min_content()
            : AvailableSpace::max_content();
    // A row item's width does not follow a height it is stretched to
    // (only an aspect ratio would make it), so only its own height is
    // passed: the request then stays the same in both passes.
    std::optional<float> cross_known =
        row && !it.size_cross && !b.aspect_ratio ? std::nullopt : cross_for_content;
    if (!row && !cross_known) {
      cross_known = column_item_width(c, it, &cs);
      it.measured_cross = cross_known;
    }
    const AvailableSpace cross_space =
        cross_known ? AvailableSpace::definite(*cross_known) : cross_space_for(c, it);
    const OptSize k = make_size<std::optional<float>>(row, std::nullopt, cross_known);
    LayoutInput in = item_size_request(c, it, k, make_size(row, main_space, cross_space),
                                       row ? RequestedAxis::horizontal : RequestedAxis::vertical);
    // Measured at a width found only for measuring, the item must not
    // place its children ahead: the width it is laid out at may differ,
    // and measuring it again there would move its children after it
    // filed their places.
    if (it.measured_cross) in.final_height = FinalHeight::unknown;
    // The basis is the content's size, before the item's own min and max
    // (and its own size, which a percentage basis of an indefinite size
    // passes over): ask past the cache, whose entries hold inherent sizes.
    // Containers with a min or max of their own are left to the cached
    // request (their basis stays clamped): asking them apart lays their
    // children out in passes the cache would skip.
    const bool own_limits = (it.min_main || it.max_main) && c.tree->child_count(it.node) == 0;
    if (it.size_main || own_limits) {
      in.sizing_mode = SizingMode::content_size;
      it.flex_basis = get(compute_node_layout(*c.tree, it.node, in, {&it.box, &cs}).size, row);
    } else if (it.min_main || it.max_main) {
      in.sizing_mode = SizingMode::content_size;
      it.flex_basis = get(item_layout(*c.tree, it, in, &cs).size, row);

    } else {
      it.flex_basis = get(item_layout(*c.tree, it, in, &cs).size, row);
    }
  }
  it.flex_basis = std::max(it.flex_basis, it.pb_main);
  // A column's item sized across to the line is measured at that width.
  if (!row && cross_for_content) it.size_cross = cross_for_content;
  const bool basis_is_size = !basis && it.size_main && it.flex_basis == *it.size_main;
  if ((it.basis_from_content || basis_is_size) && it.auto_min) {
    // A max-content basis is never below the min-content size, and the
    // automatic minimum never exceeds a specified size, so the minimum
    // only matters when shrinking; find it lazily.
    it.hypothetical_main =
        std::max(clamp_opt(it.flex_basis, std::nullopt, it.max_main), it.pb_main);
    it.min_within_basis = true;
  } else {
    it.hypothetical_main = clamp_main(c, it, it.flex_basis);
  }
  it.size_cross = cross_for_content ? cross_for_content : it.size_cross;
}

// Step 1 with step 3 for each item: the in-flow children become items
// with their base sizes; absolutely positioned ones are only noted.
void generate_flex_items(LayoutTree& tree, NodeId node, Container& c, Items& items) {
  // One scratch for every child's style: each answer is used before the next query.
  Style cscratch;
  items.reserve(tree.child_count(node));
  for_each_child(
      tree, node, cscratch,
      [&](NodeId child, const Style& cs) {
        Item& it = items.emplace_back();
        read_item_styles(c, it, child, cs);
        determine_flex_base_size(c, it, cs);
      },
      [&](NodeId, const Style&) { c.any_absolute = true; });
}

// Step 5: the items broken into lines (one line unless the container wraps).
void collect_flex_items_into_lines(const Container& c, const Items& items, Lines& lines) {
  // A row breaks at the width there is; a column only at a height of its
  // own (or its max-height): an auto height takes all items in one line.
  const AvailableSpace main_space = get(c.inner_available, c.row);
  float line_limit = kInf;
  if (!c.row) {
    const Box& box = *c.box;
    if (c.inner_known.height)
      line_limit = *c.inner_known.height;
    else if (box.max_size.height)
      line_limit = nonneg(*box.max_size.height - box.pb_vertical());
  } else if (main_space.is_definite()) {
    line_limit = main_space.value;
  } else if (main_space.kind == AvailableSpace::Kind::min_content) {
    line_limit = 0;
  }
  if (!c.wrap) {
    lines.push_back({0, items.size(), 0, 0});
    return;
  }
  std::size_t begin = 0;
  float used = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const float outer = items[i].outer_hypothetical();
    if (i > begin && used + c.main_gap + outer > line_limit) {
      lines.push_back({begin, i, 0, 0});
      begin = i;
      used = outer;
    } else {
      used += (i > begin ? c.main_gap : 0.0f) + outer;
    }
  }
  if (begin < items.size() || lines.empty()) lines.push_back({begin, items.size(), 0, 0});
}

// An item's outer content contribution to a row's width: under a
// max-content constraint its own width, else its content's; under a
// min-content one its own width, else its minimum. A definite flex basis
// holds it on a side the item cannot flex to (for a wrapping row's
// min-content width, which is its widest item's, it does not); then its
// min and max hold it. The flex basis counts for nothing else.
float main_content_contribution(const Container& c, Item& it, bool max_content) {
  float own;
  if (it.size_main) {
    own = *it.size_main;
  } else if (!max_content) {
    own = content_min_main(c, it);
  } else if (it.basis_from_content) {
    own = it.flex_basis;
  } else {
    const OptSize k{std::nullopt, it.size_cross};
    const LayoutInput in =
        size_request(k, it.parent, {AvailableSpace::max_content(), cross_space_for(c, it)},
                     RequestedAxis::horizontal);
    own = item_layout(*c.tree, it, in).size.width;
  }
  if (it.basis_definite && (max_content || !c.wrap)) {
    if (it.grow == 0) own = std::min(own, it.flex_basis);
    if (it.shrink == 0) own = std::max(own, it.flex_basis);
  }
  return std::max(clamp_opt(own, it.min_main, it.max_main), it.pb_main) + it.margins_main();
}

// Step 4: the container's inner main size, from its items when not known.
// A column's height is what its lines take; a row's width follows its
// items' content contributions (fitted into the space there is).
float determine_main_size(const Container& c, Items& items, const Lines& lines) {
  const bool row = c.row;
  if (auto k = get(c.inner_known, row)) return *k;
  const Box& box = *c.box;
  const float pbm = get(box.pb(), row);
  auto clamped = [&](float inner) {
    if (!c.own_limits) return inner;
    return nonneg(clamp_opt(inner + pbm, get(box.min_size, row), get(box.max_size, row)) - pbm);
  };
  if (!row) {
    float longest = 0;
    for (const FlexLine& l : lines) {
      float s = 0;
      for (std::size_t i = l.begin; i < l.end; ++i)
        s += items[i].outer_hypothetical() + (i > l.begin ? c.main_gap : 0.0f);
      longest = std::max(longest, s);
    }
    return clamped(longest);
  }
  // Items side by side; a wrapping row's min-content width is its widest
  // item's.
  auto intrinsic = [&](bool max_content) {
    float total = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const float m = main_content_contribution(c, items[i], max_content);
      total = c.wrap && !max_content ? std::max(total, m) : total + m + (i > 0 ? c.main_gap : 0.0f);
    }
    return total;
  };
  const AvailableSpace main_space = get(c.inner_available, row);
  if (main_space.kind == AvailableSpace::Kind::min_content) return clamped(intrinsic(false));
  float max_content = intrinsic(true);
  // A wrapping row's max-content width is never below its min-content width
  // (its widest item's content), which the flex bases may undercut.
  std::optional<float> min_content;
  if (c.wrap) min_content = intrinsic(false), max_content = std::max(max_content, *min_content);
  if (main_space.is_definite() && max_content > main_space.value) {
    if (!min_content) min_content = intrinsic(false);
    return clamped(std::max(nonneg(main_space.value), std::min(max_content, *min_content)));
  }
  return clamped(max_content);
}

// Step 7: each item's hypothetical cross size (and its baseline, for
// baseline alignment). Items resolve percentages against the container's
// definite size only: a size found from the content would make every
// item's request (and cache key) change whenever one sibling grows.
void determine_hypothetical_cross_sizes(const Container& c, Items& items) {
  const bool row = c.row;
  for (Item& it : items) {
    if (it.size_cross) {
      it.hypothetical_cross = std::max(*it.size_cross, it.pb_cross);
    } else if (it.measured_cross) {
      // Asking again could lay the item's children out at other sizes
      // after it placed them while its height was measured.
      it.hypothetical_cross = *it.measured_cross;
    } else if (it.box.aspect_ratio) {
      it.hypothetical_cross =
          row ? it.target_main / *it.box.aspect_ratio : it.target_main * *it.box.aspect_ratio;
      it.hypothetical_cross =
          std::max(clamp_opt(it.hypothetical_cross, it.min_cross, it.max_cross), it.pb_cross);
    } else {
      const OptSize k = make_size<std::optional<float>>(row, it.target_main, std::nullopt);
      const Size<AvailableSpace> avail =
          make_size(row, AvailableSpace::definite(it.target_main), cross_space_for(c, it));
      const LayoutOutput out =
          item_layout(*c.tree, it,
                      item_size_request(c, it, k, avail,
                                        row ? RequestedAxis::vertical : RequestedAxis::horizontal));
      it.hypothetical_cross =
          std::max(clamp_opt(get(out.size, !row), it.min_cross, it.max_cross), it.pb_cross);
    }
    it.target_cross = it.hypothetical_cross;
    if (it.baseline_aligned() && !row) {
      // Across a column the items have no baselines of their own; Chromium
      // synthesizes them at the border box's left edge, which is the far
      // edge of a column wrapping in reverse.
      it.baseline = it.margin_cross_start + (c.wrap_reverse ? it.hypothetical_cross : 0.0f);
    } else if (it.baseline_aligned()) {
      const OptSize k = make_size<std::optional<float>>(row, it.target_main, it.hypothetical_cross);
      Size<AvailableSpace> space = make_size(row, AvailableSpace::definite(it.target_main),
                                             AvailableSpace::definite(it.hypothetical_cross));
      if (!it.size_cross_styled) space.height = AvailableSpace::max_content();
      const LayoutOutput out = item_layout(*c.tree, it, layout_request(k, it.parent, space));
      // Wrapping in reverse, the flow runs up from the bottom: the baseline
      // is measured from there, and the items line up their descents.
      const float from_top = out.first_baselines.y.value_or(it.hypothetical_cross);
      it.baseline =
          it.margin_cross_start + (c.wrap_reverse ? it.hypothetical_cross - from_top : from_top);
    }
  }
}

// Step 8: each line's cross size; a single line is the container's own
// cross size when that is known, and within its min and max otherwise.
void calculate_line_cross_sizes(const Container& c, const Items& items, Lines& lines) {
  const auto known_cross = get(c.inner_known, !c.row);
  for (FlexLine& l : lines) {
    if (!c.wrap && known_cross) {
      l.cross = *known_cross;
      continue;
    }
    // Baselines may sit above the item (a child moved up), so the sums
    // start from nothing rather than from zero.
    float plain = 0, above = -kInf, below = -kInf;
    for (std::size_t i = l.begin; i < l.end; ++i) {
      const Item& it = items[i];
      const float outer = it.hypothetical_cross + it.margins_cross();
      if (it.baseline_aligned()) {
        above = std::max(above, it.baseline);
        below = std::max(below, outer - it.baseline);
      } else {
        plain = std::max(plain, outer);
      }
    }
    l.cross = above == -kInf ? plain : std::max(plain, above + below);
  }
  if (!c.wrap && !known_cross && !lines.empty() && c.own_limits) {
    const Box& box = *c.box;
    const float pbc = get(box.pb(), !c.row);
    lines[0].cross = nonneg(
        clamp_opt(lines[0].cross + pbc, get(box.min_size, !c.row), get(box.max_size, !c.row)) -
        pbc);
  }
}

// Step 15: the container's inner cross size, from its lines when not known.
float determine_container_cross_size(const Container& c, const Lines& lines) {
  if (const auto known_cross = get(c.inner_known, !c.row)) return *known_cross;
  float inner_cross = 0;
  // A wrapping column's min-content width is its widest item's, whatever
  // lines the items break into, and its max-content width all its lines:
  // in a definite space it fits between the two.
  float widest = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    inner_cross += lines[i].cross + (i ? c.cross_gap : 0.0f);
    widest = std::max(widest, lines[i].cross);
  }
  if (!c.row && c.inner_available.width.kind == AvailableSpace::Kind::min_content)
    inner_cross = widest;
  else if (!c.row && c.inner_available.width.is_definite())
    inner_cross = std::min(inner_cross, std::max(widest, c.inner_available.width.value));
  if (!c.own_limits) return inner_cross;
  const Box& box = *c.box;
  const float pbc = get(box.pb(), !c.row);
  return nonneg(clamp_opt(inner_cross + pbc, get(box.min_size, !c.row), get(box.max_size, !c.row)) -
                pbc);
}

// Steps 9 and 16: align-content stretches the lines into free cross space,
// or distributes that space around them. Like Chromium, lines are placed
// from the physical cross start (the last line first when wrapping in
// reverse) in 1/64 px steps; their offsets are physical.
void align_flex_lines(const Container& c, Lines& lines, float inner_cross) {
  if (lines.empty()) return;
  const Alignment ac = normalized(c.style->align_content);
  float free = 0;
  if (!c.wrap) {
    lines[0].cross = inner_cross;
  } else {
    free = inner_cross - c.cross_gap * static_cast<float>(lines.size() - 1);
    for (const FlexLine& l : lines) free -= l.cross;
    if (free >= 0 && ac.keyword == AlignKeyword::stretch) {
      StepShares share(free, lines.size());
      for (std::size_t k = 0; k < lines.size(); ++k)
        lines[c.wrap_reverse ? lines.size() - 1 - k : k].cross += share.next();
      free = 0;
    }
  }
  StepShares between = spread_between(ac, free, lines.size());
  float cursor = initial_offset(ac, free, lines.size(), c.wrap_reverse);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    FlexLine& l = lines[c.wrap_reverse ? lines.size() - 1 - k : k];
    l.offset = cursor;
    cursor += l.cross + c.cross_gap + between.next();
  }
}

// Step 12: free main space goes to auto margins, or else by justify-content.
// As Chromium places them: from the physical main start (the last item
// first in a reversed flow), in 1/64 px steps; the offsets are physical.
void distribute_main_axis_space(const Container& c, Items& items, const FlexLine& l,
                                float inner_main) {
  const std::size_t n = l.end - l.begin;
  float free = inner_main - c.main_gap * static_cast<float>(n ? n - 1 : 0);
  std::size_t auto_margins = 0;
  for (std::size_t i = l.begin; i < l.end; ++i) {
    free -= items[i].outer_target();
    auto_margins += std::size_t{items[i].auto_main_start} + items[i].auto_main_end;
  }
  const bool to_auto_margins = auto_margins > 0 && free > 0;
  StepShares auto_share = to_auto_margins ? StepShares(free, auto_margins) : StepShares();
  if (to_auto_margins) free = 0;
  const Alignment jc = normalized(c.style->justify_content);
  StepShares between = spread_between(jc, free, n);
  float cursor = initial_offset(jc, free, n, c.reverse_main);
  for (std::size_t k = 0; k < n; ++k) {
    Item& it = items[c.reverse_main ? l.end - 1 - k : l.begin + k];
    // The margins on the item's physical start and end sides.
    const bool flip = c.reverse_main;
    const bool auto_start = flip ? it.auto_main_end : it.auto_main_start;
    const bool auto_end = flip ? it.auto_main_start : it.auto_main_end;
    cursor += auto_start ? auto_share.next() : (flip ? it.margin_main_end : it.margin_main_start);
    it.offset_main = cursor;
    cursor += it.target_main;
    cursor += auto_end ? auto_share.next() : (flip ? it.margin_main_start : it.margin_main_end);
    cursor += between.next() + c.main_gap;
  }
}

// Steps 11, 13 and 14: each item's used cross size (stretched items with an
// auto cross size take the line's), then its place across the line: by auto
// margins, else by align-self. Offsets are physical, as the lines' are.
void align_items_in_line(const Container& c, Items& items, const FlexLine& l) {
  float line_baseline = -kInf;
  for (std::size_t i = l.begin; i < l.end; ++i)
    if (items[i].baseline_aligned()) line_baseline = std::max(line_baseline, items[i].baseline);
  const bool flip = c.wrap_reverse;
  for (std::size_t i = l.begin; i < l.end; ++i) {
    Item& it = items[i];
    if (it.align_self.keyword == AlignKeyword::stretch && !it.size_cross && it.cross_auto &&
        !it.auto_cross_start && !it.auto_cross_end)
      it.target_cross = std::max(
          clamp_opt(nonneg(l.cross - it.margins_cross()), it.min_cross, it.max_cross), it.pb_cross);
    const float space = l.cross - it.target_cross - it.margins_cross();
    const float margin_start = flip ? it.margin_cross_end : it.margin_cross_start;
    const bool auto_start = flip ? it.auto_cross_end : it.auto_cross_start;
    const bool auto_end = flip ? it.auto_cross_start : it.auto_cross_end;
    float off = 0;
    if (auto_start || auto_end) {
      const float margin_space = std::max(space, 0.0f);
      off = !auto_start ? 0.0f : auto_end ? share_of(margin_space, 2) : margin_space;
    } else if (it.align_self.keyword == AlignKeyword::baseline) {
      const float delta = line_baseline - it.baseline;
      off = flip ? space - delta : delta;
    } else {
      Alignment as = it.align_self;
      if (as.modifier == AlignModifier::safe && space < 0) as.keyword = AlignKeyword::start;
      switch (as.keyword) {
        case AlignKeyword::center:
          off = share_of(space, 2);
          break;
        case AlignKeyword::end:
          off = space;
          break;
        case AlignKeyword::flex_end:
          off = flip ? 0.0f : space;
          break;
        case AlignKeyword::start:
          off = 0;
          break;
        default:  // flex-start and stretch
          off = flip ? space : 0.0f;
          break;
      }
    }
    it.offset_cross = l.offset + margin_start + off;
  }
}

// Lays every item out at its final size and writes its box at the
// physical offsets found for it. Fills in the container's first baseline
// and returns the extent of the items' margin boxes.
Size<float> place_flex_items(const Container& c, Items& items, const Lines& lines,
                             LayoutOutput& out) {
  const bool row = c.row;
  const Box& box = *c.box;
  const float main_start_pb =
      row ? box.padding.left + box.border.left : box.padding.top + box.border.top;
  const float cross_start_pb =
      row ? box.padding.top + box.border.top : box.padding.left + box.border.left;
  Size<float> content{};
  // The physically first line (the last one when wrapping in reverse) gives
  // the container's baseline: its physically first baseline-aligned item in
  // a row, or else its physically first item (the last one of a reversed
  // flow), as Chromium picks them.
  std::size_t baseline_item = items.size();
  if (!lines.empty()) {
    const FlexLine& first = c.wrap_reverse ? lines.back() : lines.front();
    const std::size_t n = first.end - first.begin;
    auto nth = [&](std::size_t k) { return c.reverse_main ? first.end - 1 - k : first.begin + k; };
    if (n > 0) baseline_item = nth(0);
    for (std::size_t k = 0; row && k < n; ++k)
      if (items[nth(k)].baseline_aligned()) {
        baseline_item = nth(k);
        break;
      }
  }
  for (std::size_t li = 0; li < lines.size(); ++li) {
    for (std::size_t i = lines[li].begin; i < lines[li].end; ++i) {
      Item& it = items[i];
      const OptSize k = make_size<std::optional<float>>(row, it.target_main, it.target_cross);
      const LayoutOutput co = item_layout(
          *c.tree, it,
          layout_request(k, it.parent, final_space(c, it, it.target_main, it.target_cross)));
      const float m = main_start_pb + it.offset_main;
      const float x_cross = cross_start_pb + it.offset_cross;
      const float x = (row ? m : x_cross) + it.relative.x;
      const float y = (row ? x_cross : m) + it.relative.y;
      c.tree->set_unrounded_layout(it.node, make_layout(it.box, x, y, co.size));
      content.width = std::max(content.width, x + co.size.width + it.box.margin.right);
      content.height = std::max(content.height, y + co.size.height + it.box.margin.bottom);

      if (i == baseline_item) {
        // Relative offsets move the box after layout, not its baseline.
        out.first_baselines.y = y - it.relative.y + co.first_baselines.y.value_or(co.size.height);
      }
    }
  }
  return content;
}

// Flex layout proper, once the box and the known dimensions are settled.
LayoutOutput flexbox_steps(LayoutTree& tree, NodeId node, const LayoutInput& input,
                           const Style& style, const Box& box, OptSize known) {
  const Size<float> pb = box.pb();

  Container c = set_up_container(tree, style, box, input, known);
  const bool row = c.row;
  // Most containers hold a handful of items on one line: keep them on the
  // stack and go to the heap only beyond that.
  alignas(Item) std::byte local[4 * sizeof(Item) + 4 * sizeof(FlexLine) + 64];
  std::pmr::monotonic_buffer_resource arena(local, sizeof local);
  Items items(&arena);
  generate_flex_items(tree, node, c, items);
  Lines lines(&arena);
  collect_flex_items_into_lines(c, items, lines);
  const float inner_main = determine_main_size(c, items, lines);

  // A column measured for its height alone may settle its children in the
  // same pass (see below); any other container asked for its main size
  // alone leaves the cross axis for later.
  const bool may_settle = input.run_mode == RunMode::compute_size &&
                          input.sizing_mode == SizingMode::inherent_size &&
                          input.final_height != FinalHeight::unknown;
  const bool column_may_settle = may_settle && height_is_all_a_column_lacks(c, items);
  if (input.run_mode == RunMode::compute_size && !column_may_settle &&
      input.axis == (row ? RequestedAxis::horizontal : RequestedAxis::vertical)) {
    const float main = get(known, row).value_or(inner_main + get(pb, row));
    return LayoutOutput::from_size(make_size(row, main, get(known, !row).value_or(0.0f)));
  }

  for (const FlexLine& l : lines) resolve_flexible_lengths(c, items, l, inner_main);
  determine_hypothetical_cross_sizes(c, items);
  calculate_line_cross_sizes(c, items, lines);
  const float inner_cross = determine_container_cross_size(c, lines);
  Size<float> container = make_size(row, inner_main + get(pb, row), inner_cross + get(pb, !row));
  if (known.width) container.width = *known.width;
  if (known.height) container.height = *known.height;
  align_flex_lines(c, lines, inner_cross);
  for (const FlexLine& l : lines) {
    distribute_main_axis_space(c, items, l, inner_main);
    align_items_in_line(c, items, l);
  }

  LayoutOutput out = LayoutOutput::from_size(container);
  const float pb_h = box.pb_vertical();
  const bool settle =
      may_settle &&
      (column_may_settle ? nonneg(std::max(container.height, pb_h) - pb_h) == inner_main
                         : height_is_all_a_row_lacked(c, items, lines, inner_cross, container));
  if (input.run_mode == RunMode::compute_size && !settle) return out;

  Size<float> content = place_flex_items(c, items, lines, out);
  content.width += box.padding.right;
  content.height += box.padding.bottom;
  const Size<float> abs =
      !c.any_absolute ? Size<float>{} : layout_absolute_children(tree, node, style, box, container);
  out.content_size = {std::max(content.width, abs.width), std::max(content.height, abs.height)};
  if (settle) {
    // The children are placed for good: file the result under the request
    // the parent makes to lay this container out at the size it just
    // measured, so that request finds it instead of running the algorithm
    // again. The parent said whether it passes that height as definite or
    // as one it found; either way this pass laid the children out as that
    // request will (a column's items took definite heights when told so).
    const AvailableSpace height = input.final_height == FinalHeight::definite
                                      ? AvailableSpace::definite(container.height)
                                      : AvailableSpace::max_content();
    LayoutInput final_request =
        layout_request(OptSize{container.width, container.height}, input.parent_size,
                       {AvailableSpace::definite(container.width), height});
    final_request.vertical_margins_are_collapsible = input.vertical_margins_are_collapsible;
    tree.cache_store(node, final_request, out);
    return LayoutOutput::from_size(container);
  }
  return out;
}

}  // namespace

LayoutOutput compute_flexbox_layout(LayoutTree& tree, NodeId node, const LayoutInput& input,
                                    Resolved resolved) {
  return compute_container(tree, node, input, resolved, flexbox_steps);
}

}  // namespace kiv::flex
