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
  float margin_main_start = 0, margin_main_end = 0;
  float margin_cross_start = 0, margin_cross_end = 0;
  bool auto_main_start = false, auto_main_end = false;
  bool auto_cross_start = false, auto_cross_end = false;
  float pb_main = 0, pb_cross = 0;
  bool basis_from_content = false;
  float flex_basis = 0;
  float hypothetical_main = 0;
  float target_main = 0;
  bool frozen = false;
  float violation = 0;  // of min/max in the current round of flexing
  float hypothetical_cross = 0;
  float target_cross = 0;
  float baseline = 0;  // from the item's cross-start margin edge
  float offset_main = 0;
  float offset_cross = 0;

  float margins_main() const { return margin_main_start + margin_main_end; }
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

struct Container {
  LayoutTree* tree = nullptr;
  bool row = true;
  bool reverse_main = false;
  bool wrap = false;
  bool wrap_reverse = false;
  OptSize inner_known;  // content box, when known
  Size<AvailableSpace> inner_available;
};

// The space an item's content is sized into across the main axis. In a row
// that is the block axis, where content sizes do not depend on the space:
// leaving it indefinite keeps an item's requests (and cache keys) the same
// whether or not the row's height is known yet.
AvailableSpace cross_space_for(const Container& c, const Item& it) {
  if (c.row) return AvailableSpace::max_content();
  return get(c.inner_available, !c.row).minus(it.margins_cross());
}

// Min-content main size of an item's content, for its automatic minimum.
float content_min_main(const Container& c, const Item& it) {
  OptSize known = make_size<std::optional<float>>(c.row, std::nullopt, it.size_cross);
  Size<AvailableSpace> avail =
      make_size(c.row, AvailableSpace::min_content(), cross_space_for(c, it));
  LayoutInput in = size_request(known, it.parent, avail,
                                c.row ? RequestedAxis::horizontal : RequestedAxis::vertical);
  if (it.size_main) {
    // The item's own main size must not answer for its content; ask without
    // the cache, whose entries hold inherent sizes.
    in.sizing_mode = SizingMode::content_size;
    return get(compute_node_layout(*c.tree, it.node, in, {&it.box}).size, c.row);
  }
  return get(compute_child_layout(*c.tree, it.node, in, {&it.box}).size, c.row);
}

// A request for an item, carrying the box already resolved for it.
LayoutOutput item_layout(LayoutTree& tree, const Item& it, const LayoutInput& in,
                         const Style* style = nullptr) {
  return compute_child_layout(tree, it.node, in, {&it.box, style});
}

float ensure_min(const Container& c, Item& it) {
  if (!it.auto_min) return it.min_main.value_or(it.pb_main);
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

void resolve_flexible_lengths(const Container& c, std::pmr::vector<Item>& items,
                              const FlexLine& line, float inner_main, float gap) {
  const std::size_t n = line.end - line.begin;
  float used = gap * static_cast<float>(n > 0 ? n - 1 : 0);
  for (std::size_t i = line.begin; i < line.end; ++i) used += items[i].outer_hypothetical();
  if (used == inner_main) {
    // Nothing to share out: every item keeps its hypothetical size.
    for (std::size_t i = line.begin; i < line.end; ++i)
      items[i].target_main = items[i].hypothetical_main;
    return;
  }
  const bool growing = used < inner_main;

  // Items that cannot flex in this direction keep their hypothetical size.
  for (std::size_t i = line.begin; i < line.end; ++i) {
    Item& it = items[i];
    it.target_main = it.hypothetical_main;
    const float factor = growing ? it.grow : it.shrink;
    it.frozen = factor == 0 || (growing && it.flex_basis > it.hypothetical_main) ||
                (!growing && it.flex_basis < it.hypothetical_main);
    if (!growing && !it.frozen) ensure_min(c, it);
  }
  auto free_space = [&] {
    float s = gap * static_cast<float>(n > 0 ? n - 1 : 0);
    for (std::size_t i = line.begin; i < line.end; ++i) {
      const Item& it = items[i];
      s += (it.frozen ? it.target_main : it.flex_basis) + it.margins_main();
    }
    return inner_main - s;
  };
  const float initial_free = free_space();

  for (std::size_t round = 0; round <= n; ++round) {
    bool all_frozen = true;
    float factor_sum = 0;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      if (items[i].frozen) continue;
      all_frozen = false;
      factor_sum += growing ? items[i].grow : items[i].shrink;
    }
    if (all_frozen) break;
    float remaining = free_space();
    if (factor_sum < 1) {
      const float scaled = initial_free * factor_sum;
      if (std::fabs(scaled) < std::fabs(remaining)) remaining = scaled;
    }
    if (std::isfinite(remaining) && remaining != 0) {
      if (growing) {
        for (std::size_t i = line.begin; i < line.end; ++i) {
          Item& it = items[i];
          if (!it.frozen && factor_sum > 0)
            it.target_main = it.flex_basis + remaining * it.grow / factor_sum;
        }
      } else {
        float scaled_sum = 0;
        for (std::size_t i = line.begin; i < line.end; ++i)
          if (!items[i].frozen)
            scaled_sum += items[i].shrink * (items[i].flex_basis - items[i].pb_main);
        for (std::size_t i = line.begin; i < line.end; ++i) {
          Item& it = items[i];
          if (it.frozen) continue;
          const float scaled = it.shrink * (it.flex_basis - it.pb_main);
          it.target_main =
              scaled_sum > 0 ? it.flex_basis + remaining * scaled / scaled_sum : it.flex_basis;
        }
      }
    } else {
      for (std::size_t i = line.begin; i < line.end; ++i)
        if (!items[i].frozen) items[i].target_main = items[i].flex_basis;
    }
    // Fix min/max violations and freeze by the sign of the total violation.
    float total = 0;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      if (it.frozen) continue;
      const float clamped = clamp_main(c, it, it.target_main);
      it.violation = clamped - it.target_main;
      total += it.violation;
      it.target_main = clamped;
    }
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      if (it.frozen) continue;
      const float v = it.violation;
      if (total == 0 || (total > 0 && v > 0) || (total < 0 && v < 0)) it.frozen = true;
    }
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
bool height_is_all_a_row_lacked(const Container& c, const Box& box, const OptSize& known,
                                const std::pmr::vector<Item>& items,
                                const std::pmr::vector<FlexLine>& lines, float inner_cross,
                                Size<float> container) {
  if (!c.row || c.wrap || !known.width || known.height || lines.size() != 1) return false;
  const float pb = box.pb_vertical();
  if (lines[0].cross != inner_cross || nonneg(std::max(container.height, pb) - pb) != inner_cross)
    return false;
  for (const Item& it : items) {
    if (it.reads_parent_height) return false;
    const bool stretched = it.align_self.keyword == AlignKeyword::stretch && !it.size_cross &&
                           !it.auto_cross_start && !it.auto_cross_end;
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
bool height_is_all_a_column_lacks(const Container& c, const Style& style, const OptSize& known,
                                  const std::pmr::vector<Item>& items) {
  if (c.row || c.wrap || !known.width || known.height) return false;
  if (c.inner_available.height.kind == AvailableSpace::Kind::min_content) return false;
  if (style.gap.height.unit == Unit::percent) return false;
  for (const Item& it : items)
    if (it.reads_parent_height) return false;
  return true;
}

}  // namespace

LayoutOutput compute_flexbox_layout(LayoutTree& tree, NodeId node, const LayoutInput& input,
                                    Resolved resolved) {
  std::optional<Style> scratch;
  const Style& style = resolved.style ? *resolved.style : tree.style(node, scratch.emplace());
  // One scratch for every child's style: each answer is used before the next query.
  Style cscratch;
  std::optional<Box> own_box;
  if (!resolved.box) own_box = resolve_box(style, input.parent_size);
  const Box& box = resolved.box ? *resolved.box : *own_box;
  const Size<float> pb = box.pb();

  Container c;
  c.tree = &tree;
  c.row = style.flex_direction == FlexDirection::row ||
          style.flex_direction == FlexDirection::row_reverse;
  c.reverse_main = style.flex_direction == FlexDirection::row_reverse ||
                   style.flex_direction == FlexDirection::column_reverse;
  c.wrap = style.flex_wrap != FlexWrap::no_wrap;
  c.wrap_reverse = style.flex_wrap == FlexWrap::wrap_reverse;
  const bool row = c.row;

  OptSize known = input.known_dimensions;
  if (input.sizing_mode == SizingMode::inherent_size) {
    const OptSize styled = styled_size(box);
    if (!known.width) known.width = styled.width;
    if (!known.height) known.height = styled.height;
  }
  known = apply_aspect_ratio(known, box.aspect_ratio);
  if (known.width) known.width = std::max(*known.width, pb.width);
  if (known.height) known.height = std::max(*known.height, pb.height);
  if (input.run_mode == RunMode::compute_size && known.width && known.height)
    return LayoutOutput::from_size({*known.width, *known.height});

  if (known.width) c.inner_known.width = nonneg(*known.width - pb.width);
  if (known.height) c.inner_known.height = nonneg(*known.height - pb.height);
  auto inner_avail = [&](std::optional<float> k, AvailableSpace a, float outer) {
    return k ? AvailableSpace::definite(*k) : a.minus(outer);
  };
  c.inner_available = {inner_avail(c.inner_known.width, input.available_space.width,
                                   box.margin_horizontal() + pb.width),
                       inner_avail(c.inner_known.height, input.available_space.height,
                                   box.margin_vertical() + pb.height)};

  const float gap_w = nonneg(resolve_or_zero(style.gap.width, c.inner_known.width));
  const float gap_h = nonneg(resolve_or_zero(style.gap.height, c.inner_known.height));
  const float main_gap = row ? gap_w : gap_h;
  const float cross_gap = row ? gap_h : gap_w;

  // Gather the in-flow items.
  // Most containers hold a handful of items on one line: keep them on the
  // stack and go to the heap only beyond that.
  alignas(Item) std::byte local[4 * sizeof(Item) + 4 * sizeof(FlexLine) + 64];
  std::pmr::monotonic_buffer_resource arena(local, sizeof local);
  std::pmr::vector<Item> items(&arena);
  const std::uint32_t count = tree.child_count(node);
  bool any_absolute = false;
  items.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const NodeId child = tree.child(node, i);
    const Style& cs = tree.style(child, cscratch);
    if (cs.display == Display::none) {
      tree.set_unrounded_layout(child, Layout{});
      compute_hidden_layout(tree, child);
      continue;
    }
    if (cs.position == Position::absolute) {
      any_absolute = true;
      continue;
    }
    Item& it = items.emplace_back();
    it.node = child;
    it.box = resolve_box(cs, c.inner_known);
    it.reads_parent_height = reads_parent_height(cs);
    it.parent = {c.inner_known.width, it.reads_parent_height ? c.inner_known.height : std::nullopt};
    const Box& b = it.box;
    it.align_self = normalized(cs.align_self.value_or(style.align_items));
    if (!row && it.align_self.keyword == AlignKeyword::baseline)
      it.align_self.keyword = AlignKeyword::flex_start;
    it.relative = relative_offset(cs, c.inner_known);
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
    it.auto_min = !it.min_main.has_value();
    it.margin_main_start = row ? b.margin.left : b.margin.top;
    it.margin_main_end = row ? b.margin.right : b.margin.bottom;
    it.margin_cross_start = row ? b.margin.top : b.margin.left;
    it.margin_cross_end = row ? b.margin.bottom : b.margin.right;
    it.auto_main_start = row ? b.margin_auto.left : b.margin_auto.top;
    it.auto_main_end = row ? b.margin_auto.right : b.margin_auto.bottom;
    it.auto_cross_start = row ? b.margin_auto.top : b.margin_auto.left;
    it.auto_cross_end = row ? b.margin_auto.bottom : b.margin_auto.right;
    it.pb_main = get(b.pb(), row);
    it.pb_cross = get(b.pb(), !row);

    // A stretched item with an auto cross size takes the line's cross size;
    // with a single line of definite size that is known before sizing.
    std::optional<float> cross_for_content = it.size_cross;
    const auto inner_cross = get(c.inner_known, !row);
    if (!cross_for_content && !c.wrap && inner_cross &&
        it.align_self.keyword == AlignKeyword::stretch && !it.auto_cross_start &&
        !it.auto_cross_end)
      cross_for_content =
          clamp_opt(nonneg(*inner_cross - it.margins_cross()), it.min_cross, it.max_cross);

    // Flex base size.
    const bool content_box = cs.box_sizing == BoxSizing::content_box;
    const auto basis = resolve(cs.flex_basis, get(c.inner_known, row));
    if (basis && !std::isnan(*basis)) {
      it.flex_basis = nonneg(*basis) + (content_box ? it.pb_main : 0.0f);
    } else if (it.size_main) {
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
      const std::optional<float> cross_known =
          row && !it.size_cross && !b.aspect_ratio ? std::nullopt : cross_for_content;
      const AvailableSpace cross_space =
          cross_known ? AvailableSpace::definite(*cross_known) : cross_space_for(c, it);
      const OptSize k = make_size<std::optional<float>>(row, std::nullopt, cross_known);
      const LayoutOutput out =
          item_layout(tree, it,
                      size_request(k, it.parent, make_size(row, main_space, cross_space),
                                   row ? RequestedAxis::horizontal : RequestedAxis::vertical),
                      &cs);
      it.flex_basis = get(out.size, row);
    }
    it.flex_basis = std::max(it.flex_basis, it.pb_main);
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

  // Break into lines.
  const AvailableSpace main_space = get(c.inner_available, row);
  const float line_limit = main_space.is_definite()                               ? main_space.value
                           : main_space.kind == AvailableSpace::Kind::min_content ? 0.0f
                                                                                  : kInf;
  std::pmr::vector<FlexLine> lines(&arena);
  if (!c.wrap) {
    lines.push_back({0, items.size(), 0, 0});
  } else {
    std::size_t begin = 0;
    float used = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const float outer = items[i].outer_hypothetical();
      if (i > begin && used + main_gap + outer > line_limit) {
        lines.push_back({begin, i, 0, 0});
        begin = i;
        used = outer;
      } else {
        used += (i > begin ? main_gap : 0.0f) + outer;
      }
    }
    if (begin < items.size() || lines.empty()) lines.push_back({begin, items.size(), 0, 0});
  }

  // The container's inner main size, from its items when not known.
  float inner_main = 0;
  if (auto k = get(c.inner_known, row)) {
    inner_main = *k;
  } else {
    float longest = 0;
    for (const FlexLine& l : lines) {
      float s = 0;
      for (std::size_t i = l.begin; i < l.end; ++i)
        s += items[i].outer_hypothetical() + (i > l.begin ? main_gap : 0.0f);
      longest = std::max(longest, s);
    }
    auto min_content = [&] {
      float total = 0;
      for (std::size_t i = 0; i < items.size(); ++i) {
        Item& it = items[i];
        // A sized item contributes its size; others their min-content size.
        const float own =
            it.size_main ? std::max(clamp_opt(*it.size_main, it.min_main, it.max_main), it.pb_main)
            : it.shrink == 0 ? it.hypothetical_main
                             : ensure_min(c, it);
        const float m = own + it.margins_main();
        total = c.wrap ? std::max(total, m) : total + m + (i > 0 ? main_gap : 0.0f);
      }
      return total;
    };
    if (main_space.is_definite()) {
      inner_main = longest <= main_space.value
                       ? longest
                       : std::max(nonneg(main_space.value), std::min(longest, min_content()));
    } else if (main_space.kind == AvailableSpace::Kind::min_content) {
      inner_main = min_content();
    } else {
      inner_main = longest;
    }
    const float pbm = get(pb, row);
    inner_main =
        nonneg(clamp_opt(inner_main + pbm, get(box.min_size, row), get(box.max_size, row)) - pbm);
  }

  // A column measured for its height alone may settle its children in the
  // same pass (see below); any other container asked for its main size
  // alone leaves the cross axis for later.
  const bool column_may_settle = input.run_mode == RunMode::compute_size &&
                                 input.sizing_mode == SizingMode::inherent_size &&
                                 height_is_all_a_column_lacks(c, style, known, items);
  if (input.run_mode == RunMode::compute_size && !column_may_settle &&
      input.axis == (row ? RequestedAxis::horizontal : RequestedAxis::vertical)) {
    const float main = get(known, row).value_or(inner_main + get(pb, row));
    return LayoutOutput::from_size(make_size(row, main, get(known, !row).value_or(0.0f)));
  }

  for (const FlexLine& l : lines) resolve_flexible_lengths(c, items, l, inner_main, main_gap);

  // Hypothetical cross sizes (and baselines for baseline alignment).
  // Items resolve percentages against the container's definite size only: a
  // size found from the content would make every item's request (and cache
  // key) change whenever one sibling grows.
  for (Item& it : items) {
    if (it.size_cross) {
      it.hypothetical_cross = std::max(*it.size_cross, it.pb_cross);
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
          item_layout(tree, it,
                      size_request(k, it.parent, avail,
                                   row ? RequestedAxis::vertical : RequestedAxis::horizontal));
      it.hypothetical_cross =
          std::max(clamp_opt(get(out.size, !row), it.min_cross, it.max_cross), it.pb_cross);
    }
    it.target_cross = it.hypothetical_cross;
    if (it.align_self.keyword == AlignKeyword::baseline && !it.auto_cross_start) {
      const OptSize k = make_size<std::optional<float>>(row, it.target_main, it.hypothetical_cross);
      const LayoutOutput out =
          item_layout(tree, it,
                      layout_request(k, it.parent,
                                     make_size(row, AvailableSpace::definite(it.target_main),
                                               AvailableSpace::definite(it.hypothetical_cross))));
      it.baseline = it.margin_cross_start + out.first_baselines.y.value_or(it.hypothetical_cross);
    }
  }

  // Line cross sizes.
  const auto known_cross = get(c.inner_known, !row);
  for (FlexLine& l : lines) {
    if (!c.wrap && known_cross) {
      l.cross = *known_cross;
      continue;
    }
    float plain = 0, above = 0, below = 0;
    for (std::size_t i = l.begin; i < l.end; ++i) {
      const Item& it = items[i];
      const float outer = it.hypothetical_cross + it.margins_cross();
      if (it.align_self.keyword == AlignKeyword::baseline && !it.auto_cross_start) {
        above = std::max(above, it.baseline);
        below = std::max(below, outer - it.baseline);
      } else {
        plain = std::max(plain, outer);
      }
    }
    l.cross = std::max(plain, above + below);
  }
  if (!c.wrap && !known_cross && !lines.empty()) {
    const float pbc = get(pb, !row);
    lines[0].cross = nonneg(
        clamp_opt(lines[0].cross + pbc, get(box.min_size, !row), get(box.max_size, !row)) - pbc);
  }

  float inner_cross = 0;
  if (known_cross) {
    inner_cross = *known_cross;
  } else {
    for (std::size_t i = 0; i < lines.size(); ++i)
      inner_cross += lines[i].cross + (i ? cross_gap : 0.0f);
    const float pbc = get(pb, !row);
    inner_cross = nonneg(
        clamp_opt(inner_cross + pbc, get(box.min_size, !row), get(box.max_size, !row)) - pbc);
  }

  Size<float> container = make_size(row, inner_main + get(pb, row), inner_cross + get(pb, !row));
  if (known.width) container.width = *known.width;
  if (known.height) container.height = *known.height;

  // Align the lines (align-content); stretch grows them first.
  {
    float used = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) used += lines[i].cross + (i ? cross_gap : 0.0f);
    float free = inner_cross - used;
    Alignment ac = normalized(style.align_content);
    if (c.wrap && ac.keyword == AlignKeyword::stretch && free > 0) {
      for (FlexLine& l : lines) l.cross += free / static_cast<float>(lines.size());
      free = 0;
    }
    if (!c.wrap) free = inner_cross - (lines.empty() ? 0 : lines[0].cross);
    if (c.wrap_reverse) ac.keyword = swap_start_end(ac.keyword);
    const Distribution d = distribute(ac, free, lines.size());
    float cursor = d.leading;
    for (FlexLine& l : lines) {
      l.offset = cursor;
      cursor += l.cross + cross_gap + d.between;
    }
  }

  // Stretch, then place along both axes within each line.
  for (FlexLine& l : lines) {
    float line_baseline = 0;
    for (std::size_t i = l.begin; i < l.end; ++i)
      if (items[i].align_self.keyword == AlignKeyword::baseline && !items[i].auto_cross_start)
        line_baseline = std::max(line_baseline, items[i].baseline);

    std::size_t n = l.end - l.begin;
    float used = main_gap * static_cast<float>(n ? n - 1 : 0);
    int auto_margins = 0;
    for (std::size_t i = l.begin; i < l.end; ++i) {
      Item& it = items[i];
      if (it.align_self.keyword == AlignKeyword::stretch && !it.size_cross &&
          !it.auto_cross_start && !it.auto_cross_end)
        it.target_cross =
            std::max(clamp_opt(nonneg(l.cross - it.margins_cross()), it.min_cross, it.max_cross),
                     it.pb_cross);
      used += it.outer_target();
      auto_margins += it.auto_main_start + it.auto_main_end;
    }
    float free = inner_main - used;
    float auto_share = 0;
    Distribution d{};
    if (auto_margins > 0 && free > 0) {
      auto_share = free / static_cast<float>(auto_margins);
    } else {
      Alignment jc = normalized(style.justify_content);
      if (c.reverse_main) jc.keyword = swap_start_end(jc.keyword);
      d = distribute(jc, free, n);
    }
    float cursor = d.leading;
    for (std::size_t i = l.begin; i < l.end; ++i) {
      Item& it = items[i];
      cursor += it.margin_main_start + (it.auto_main_start ? auto_share : 0.0f);
      it.offset_main = cursor;
      cursor += it.target_main + it.margin_main_end + (it.auto_main_end ? auto_share : 0.0f) +
                main_gap + d.between;

      const float cross_free = l.cross - it.target_cross - it.margins_cross();
      const int cross_autos = it.auto_cross_start + it.auto_cross_end;
      float off = 0;
      if (cross_autos > 0) {
        const float share = std::max(cross_free, 0.0f) / static_cast<float>(cross_autos);
        off = it.auto_cross_start ? share : 0.0f;
      } else if (it.align_self.keyword == AlignKeyword::baseline) {
        off = line_baseline - it.baseline;
      } else {
        Alignment as = it.align_self;
        if (c.wrap_reverse) as.keyword = swap_start_end(as.keyword);
        off = align_offset(as, cross_free);
      }
      it.offset_cross = l.offset + it.margin_cross_start + off;
    }
  }

  LayoutOutput out = LayoutOutput::from_size(container);
  const float pb_h = box.pb_vertical();
  const bool settle =
      input.run_mode == RunMode::compute_size && input.sizing_mode == SizingMode::inherent_size &&
      (column_may_settle
           ? nonneg(std::max(container.height, pb_h) - pb_h) == inner_main
           : height_is_all_a_row_lacked(c, box, known, items, lines, inner_cross, container));
  if (input.run_mode == RunMode::compute_size && !settle) return out;

  // Final layout of each item, mapped from flow order to physical positions.
  const float main_size = get(container, row);
  const float cross_size = get(container, !row);
  const float main_start_pb =
      row ? box.padding.left + box.border.left : box.padding.top + box.border.top;
  const float main_end_pb =
      row ? box.padding.right + box.border.right : box.padding.bottom + box.border.bottom;
  const float cross_start_pb =
      row ? box.padding.top + box.border.top : box.padding.left + box.border.left;
  const float cross_end_pb =
      row ? box.padding.bottom + box.border.bottom : box.padding.right + box.border.right;
  Size<float> content{};
  // The first line gives the container's baseline: its first baseline-aligned
  // item, or else its first item.
  std::size_t baseline_item = lines.empty() ? 0 : lines[0].begin;
  if (!lines.empty())
    for (std::size_t i = lines[0].begin; i < lines[0].end; ++i)
      if (items[i].align_self.keyword == AlignKeyword::baseline) {
        baseline_item = i;
        break;
      }
  for (std::size_t li = 0; li < lines.size(); ++li) {
    for (std::size_t i = lines[li].begin; i < lines[li].end; ++i) {
      Item& it = items[i];
      const OptSize k = make_size<std::optional<float>>(row, it.target_main, it.target_cross);
      const LayoutOutput co =
          item_layout(tree, it,
                      layout_request(k, it.parent,
                                     make_size(row, AvailableSpace::definite(it.target_main),
                                               AvailableSpace::definite(it.target_cross))));
      const float m = c.reverse_main ? main_size - main_end_pb - it.offset_main - it.target_main
                                     : main_start_pb + it.offset_main;
      const float x_cross = c.wrap_reverse
                                ? cross_size - cross_end_pb - it.offset_cross - it.target_cross
                                : cross_start_pb + it.offset_cross;
      const float x = (row ? m : x_cross) + it.relative.x;
      const float y = (row ? x_cross : m) + it.relative.y;
      tree.set_unrounded_layout(it.node, make_layout(it.box, x, y, co.size));
      content.width = std::max(
          content.width, x + co.size.width + (row ? it.margin_main_end : it.margin_cross_end));
      content.height = std::max(
          content.height, y + co.size.height + (row ? it.margin_cross_end : it.margin_main_end));

      if (li == 0 && i == baseline_item) {
        out.first_baselines.y = y + co.first_baselines.y.value_or(co.size.height);
      }
    }
  }
  content.width += box.padding.right;
  content.height += box.padding.bottom;
  const Size<float> abs =
      !any_absolute ? Size<float>{} : layout_absolute_children(tree, node, style, box, container);
  out.content_size = {std::max(content.width, abs.width), std::max(content.height, abs.height)};
  if (settle) {
    // The children are placed for good: file the result under the request
    // the parent makes to lay this row out at the size it just measured, so
    // that request finds it instead of running the algorithm again.
    LayoutInput final_request = layout_request(
        OptSize{container.width, container.height}, input.parent_size,
        {AvailableSpace::definite(container.width), AvailableSpace::definite(container.height)});
    final_request.vertical_margins_are_collapsible = input.vertical_margins_are_collapsible;
    tree.cache_store(node, final_request, out);
    return LayoutOutput::from_size(container);
  }
  return out;
}

}  // namespace kiv::flex
