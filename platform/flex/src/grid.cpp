// CSS grid layout: the steps in order (explicit grid, placement, column
// and row sizing) and the items laid out in their areas, with gaps,
// alignment and baselines; absolutely positioned children last.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <vector>

#include "container.h"
#include "grid_parts.h"

namespace kiv::flex {
namespace grid_layout {
namespace {

// The in-flow children become items; absolutely positioned ones are kept
// for the end.
void collect_grid_items(NodeId node, Grid& g, std::vector<GridItem>& items,
                        std::vector<NodeId>& absolute) {
  const Style& style = *g.style;
  for_each_child(
      *g.tree, node, g.cscratch,
      [&](NodeId child, const Style& cs) {
        GridItem it;
        it.node = child;
        it.row_place = cs.grid_row;
        it.col_place = cs.grid_column;
        it.justify = normalized(cs.justify_self.value_or(style.justify_items));
        it.align = normalized(cs.align_self.value_or(style.align_items));
        auto percent = [](Length a, Length b, Length c) {
          return a.unit == Unit::percent || b.unit == Unit::percent || c.unit == Unit::percent;
        };
        it.percent_width = percent(cs.size.width, cs.min_size.width, cs.max_size.width);
        it.percent_height = percent(cs.size.height, cs.min_size.height, cs.max_size.height);
        items.push_back(it);
      },
      [&](NodeId child, const Style&) { absolute.push_back(child); });
}

// An item sized by a percentage of an area whose tracks depend on their
// content shares no baseline on that axis, and aligns at the start, when
// the grid's size there is known (its width) or set by its styles (its
// height), as Chromium decides.
void drop_cyclic_baselines(const Grid& g, std::vector<GridItem>& items) {
  auto content_sized = [](const std::vector<Track>& t, int start, int span) {
    for (int i = start; i < start + span; ++i) {
      const TrackSize& f = t[static_cast<std::size_t>(i)].fn;
      if (f.min.kind == Kind::auto_ || f.min.kind == Kind::min_content ||
          f.min.kind == Kind::max_content || f.max.kind == Kind::auto_ ||
          f.max.kind == Kind::min_content || f.max.kind == Kind::max_content ||
          f.max.kind == Kind::fr)
        return true;
    }
    return false;
  };
  const bool known_width = g.inner_known.width.has_value();
  const bool styled_height = styled_size(*g.box).height.has_value();
  for (GridItem& it : items) {
    if (it.justify.keyword == AlignKeyword::baseline && it.percent_width && known_width &&
        content_sized(g.cols, it.col, it.col_span))
      it.justify.keyword = AlignKeyword::start;
    if (it.align.keyword == AlignKeyword::baseline && it.percent_height && styled_height &&
        content_sized(g.rows, it.row, it.row_span))
      it.align.keyword = AlignKeyword::start;
  }
}

// The track sizing algorithm for the columns, from the items' min- and
// max-content widths; an unknown width follows the tracks, within the
// container's min and max and the space there is.
bool has_flexible_tracks(const std::vector<Track>& tracks) {
  return std::any_of(tracks.begin(), tracks.end(), [](const Track& t) { return t.flexible(); });
}

bool has_percent_tracks(const std::vector<Track>& tracks) {
  for (const Track& t : tracks)
    if (t.fn.min.kind == Kind::percent || t.fn.max.kind == Kind::percent) return true;
  return false;
}

void size_grid_columns(Grid& g, std::vector<GridItem>& items, const LayoutInput& input) {
  const Box& box = *g.box;
  const float pb_w = box.pb_horizontal();
  const OptSize inner_known = g.inner_known;
  // An item's percentages resolve against its grid area, which the columns
  // being sized do not know yet: they count as auto (or zero) here.
  Contribution width_of = [&](GridItem& it) {
    if (!it.have_widths) {
      it.box = resolve_box(g.tree->style(it.node, g.cscratch), OptSize{});
      const float m = it.box.margin_horizontal();
      const OptSize k{styled_size(it.box).width, std::nullopt};
      const LayoutInput lo =
          size_request(k, OptSize{}, {AvailableSpace::min_content(), AvailableSpace::max_content()},
                       RequestedAxis::horizontal);
      const LayoutInput hi =
          size_request(k, OptSize{}, {AvailableSpace::max_content(), AvailableSpace::max_content()},
                       RequestedAxis::horizontal);
      it.min_w = compute_child_layout(*g.tree, it.node, lo).size.width + m;
      it.max_w = compute_child_layout(*g.tree, it.node, hi).size.width + m;
      it.have_widths = true;
    }
    const float bare = it.box.pb_horizontal() + it.box.margin_horizontal();
    if (!g.tree->style(it.node, g.cscratch).min_size.width.is_auto()) {
      const float minimum =
          styled_size(it.box).width
              ? it.min_w
              : std::max(it.box.min_size.width.value_or(0.0f), it.box.pb_horizontal()) +
                    it.box.margin_horizontal();
      return ItemContribution{minimum, it.min_w, it.max_w, std::nullopt};
    }
    if (styled_size(it.box).width) return ItemContribution{it.min_w, it.min_w, it.max_w, {}};
    return ItemContribution{it.min_w, it.min_w, it.max_w, bare};
  };
  const bool stretch_cols = normalized(g.style->justify_content).keyword == AlignKeyword::stretch;
  const AvailableSpace col_space =
      inner_known.width ? AvailableSpace::definite(*inner_known.width)
                        : (input.available_space.width.kind == AvailableSpace::Kind::min_content
                               ? AvailableSpace::min_content()
                               : AvailableSpace::max_content());
  size_tracks({&g.cols, g.col_gap, col_space, stretch_cols}, items, true, width_of);
  if (inner_known.width) {
    g.inner_w = *inner_known.width;
    return;
  }
  float inner_w = g.col_gap * static_cast<float>(g.cols.empty() ? 0 : g.cols.size() - 1);
  for (const Track& t : g.cols) inner_w += t.base;
  const AvailableSpace limit = input.available_space.width.minus(box.margin_horizontal() + pb_w);
  // Fit-content: the max-content width, but no wider than the space there
  // is unless the min-content width needs more; then the min and max.
  float fit = inner_w;
  if (limit.is_definite() && fit > limit.value) {
    std::vector<Track> probe = g.cols;
    size_tracks({&probe, g.col_gap, AvailableSpace::min_content(), stretch_cols}, items, true,
                width_of);
    float min_w = g.col_gap * static_cast<float>(probe.empty() ? 0 : probe.size() - 1);
    for (const Track& t : probe) min_w += t.base;
    fit = std::max(nonneg(limit.value), std::min(min_w, inner_w));
  }
  float clamped = nonneg(clamp_opt(fit + pb_w, box.min_size.width, box.max_size.width) - pb_w);
  // Percentage columns and gaps likewise resolve against the width found.
  const bool percent_cols = has_percent_tracks(g.cols) || g.style->gap.width.unit == Unit::percent;
  if (clamped != inner_w || percent_cols) {
    inner_w = clamped;
    g.col_gap = nonneg(resolve_or_zero(g.style->gap.width, inner_w));
    size_tracks({&g.cols, g.col_gap, AvailableSpace::definite(inner_w), stretch_cols}, items, true,
                width_of);
  }
  g.inner_w = inner_w;
}

// Each item's width, from its columns: stretched over them, or its own.
// Its percentages resolve against its grid area; the area's height is not
// known before the rows are sized.
void resolve_item_widths(Grid& g, std::vector<GridItem>& items) {
  for (GridItem& it : items) {
    const Style& cs = g.tree->style(it.node, g.cscratch);
    const float area = g.col_pos[static_cast<std::size_t>(it.col + it.col_span - 1)] +
                       g.cols[static_cast<std::size_t>(it.col + it.col_span - 1)].base -
                       g.col_pos[static_cast<std::size_t>(it.col)];
    it.box = resolve_box(cs, OptSize{area, std::nullopt});
    it.parent = OptSize{area, std::nullopt};
    const OptSize styled = styled_size(it.box);
    const float room = nonneg(area - it.box.margin_horizontal());
    if (styled.width) {
      // No box is narrower than its padding and border.
      it.size.width = std::max(*styled.width, it.box.pb_horizontal());
    } else if (it.justify.keyword == AlignKeyword::stretch && !it.box.margin_auto.left &&
               !it.box.margin_auto.right && !(it.box.aspect_ratio && styled.height)) {
      it.size.width = std::max(clamp_opt(room, it.box.min_size.width, it.box.max_size.width),
                               it.box.pb_horizontal());
    } else {
      // The space offered holds the item's margins: the item takes them off.
      it.size.width =
          compute_child_layout(
              *g.tree, it.node,
              size_request({std::nullopt, styled.height}, it.parent,
                           {AvailableSpace::definite(area), AvailableSpace::max_content()},
                           RequestedAxis::horizontal))
              .size.width;
    }
  }
}

// An item's outer height at its width, as both of its row contributions.
std::pair<float, float> item_height_contribution(LayoutTree& tree, GridItem& it) {
  const float m = it.box.margin_vertical();
  const float h =
      compute_child_layout(
          tree, it.node,
          size_request({it.size.width, std::nullopt}, it.parent,
                       {AvailableSpace::definite(it.size.width), AvailableSpace::max_content()},
                       RequestedAxis::vertical))
          .size.height;
  return {h + m, h + m};
}

// Items of one row aligned by baseline share the lowest baseline: the row
// must hold each one moved down by the difference (its shim).
void set_baseline_shims(Grid& g, std::vector<GridItem>& items) {
  std::vector<float> ascents(items.size(), -kInf);
  std::vector<float> row_ascent(g.rows.size(), -kInf);
  for (std::size_t i = 0; i < items.size(); ++i) {
    GridItem& it = items[i];
    it.baseline_shim = 0;
    if (it.align.keyword != AlignKeyword::baseline || it.row_span != 1 || it.box.margin_auto.top ||
        it.box.margin_auto.bottom)
      continue;
    const OptSize known{it.size.width, styled_size(it.box).height};
    const LayoutOutput o = compute_child_layout(
        *g.tree, it.node,
        layout_request(known, it.parent,
                       {AvailableSpace::definite(it.size.width), AvailableSpace::max_content()}));
    ascents[i] = it.box.margin.top + o.first_baselines.y.value_or(o.size.height);
    float& a = row_ascent[static_cast<std::size_t>(it.row)];
    a = std::max(a, ascents[i]);
  }
  for (std::size_t i = 0; i < items.size(); ++i)
    if (ascents[i] != -kInf)
      items[i].baseline_shim = row_ascent[static_cast<std::size_t>(items[i].row)] - ascents[i];
}

// The track sizing algorithm for the rows, from the items' heights at
// their widths; an unknown height follows the tracks within min and max.
void size_grid_rows(Grid& g, std::vector<GridItem>& items) {
  const Box& box = *g.box;
  const float pb_h = box.pb_vertical();
  set_baseline_shims(g, items);
  const Contribution height_of = [&](GridItem& it) {
    auto [lo, hi] = item_height_contribution(*g.tree, it);
    const float shim = it.baseline_shim;
    if (!g.tree->style(it.node, g.cscratch).min_size.height.is_auto()) {
      const float minimum =
          styled_size(it.box).height
              ? lo
              : std::max(it.box.min_size.height.value_or(0.0f), it.box.pb_vertical()) +
                    it.box.margin_vertical();
      return ItemContribution{minimum + shim, lo + shim, hi + shim, std::nullopt};
    }
    if (styled_size(it.box).height) return ItemContribution{lo + shim, lo + shim, hi + shim, {}};
    return ItemContribution{lo + shim, lo + shim, hi + shim,
                            it.box.pb_vertical() + it.box.margin_vertical() + shim};
  };
  const bool stretch_rows = normalized(g.style->align_content).keyword == AlignKeyword::stretch;
  const AvailableSpace row_space = g.inner_known.height
                                       ? AvailableSpace::definite(*g.inner_known.height)
                                       : AvailableSpace::max_content();
  size_tracks({&g.rows, g.row_gap, row_space, stretch_rows}, items, false, height_of);
  if (g.inner_known.height) {
    g.inner_h = *g.inner_known.height;
    return;
  }
  float inner_h = g.row_gap * static_cast<float>(g.rows.empty() ? 0 : g.rows.size() - 1);
  for (const Track& t : g.rows) inner_h += t.base;
  const float clamped =
      nonneg(clamp_opt(inner_h + pb_h, box.min_size.height, box.max_size.height) - pb_h);
  // Percentage rows and gaps counted as auto (and zero) for the height;
  // found, they resolve against it and the rows are sized again. So are
  // flexible rows, which share the height found by their factors.
  const bool percent_rows = has_percent_tracks(g.rows) || g.style->gap.height.unit == Unit::percent;
  if (clamped != inner_h || percent_rows || has_flexible_tracks(g.rows)) {
    inner_h = clamped;
    g.row_gap = nonneg(resolve_or_zero(g.style->gap.height, inner_h));
    size_tracks({&g.rows, g.row_gap, AvailableSpace::definite(inner_h), stretch_rows}, items, false,
                height_of);
  }
  g.inner_h = inner_h;
}

// Lays every item out in its area, aligned by its self-alignment or auto
// margins, and writes its box. Fills in the container's first baseline and
// returns the extent of the items' margin boxes.
Size<float> lay_out_grid_items(Grid& g, std::vector<GridItem>& items, LayoutOutput& out) {
  LayoutTree& tree = *g.tree;
  struct Placed {
    float ax, aw, ay, ah;
    Point<float> rel;
    LayoutOutput co;
  };
  std::vector<Placed> placed;
  placed.reserve(items.size());
  // The items at their final sizes first: baseline alignment needs them all.
  for (GridItem& it : items) {
    const auto last_col = static_cast<std::size_t>(it.col + it.col_span - 1);
    const auto last_row = static_cast<std::size_t>(it.row + it.row_span - 1);
    const float ax = g.col_pos[static_cast<std::size_t>(it.col)];
    const float aw = g.col_pos[last_col] + g.cols[last_col].base - ax;
    const float ay = g.row_pos[static_cast<std::size_t>(it.row)];
    const float ah = g.row_pos[last_row] + g.rows[last_row].base - ay;
    // The area is whole now: percentages of its height resolve too.
    const OptSize area{aw, ah};
    const Style& cs = tree.style(it.node, g.cscratch);
    if (reads_parent_height(cs)) {
      it.box = resolve_box(cs, area);
      it.parent = area;
    }
    const Point<float> rel = relative_offset(cs, area);
    const Box& b = it.box;
    const OptSize styled = styled_size(b);
    float h;
    if (styled.height) {
      h = std::max(*styled.height, b.pb_vertical());
    } else if (it.align.keyword == AlignKeyword::stretch && !b.margin_auto.top &&
               !b.margin_auto.bottom && !(b.aspect_ratio && styled.width)) {
      h = std::max(
          clamp_opt(nonneg(ah - b.margin_vertical()), b.min_size.height, b.max_size.height),
          b.pb_vertical());
    } else {
      h = item_height_contribution(tree, it).first - b.margin_vertical();
    }
    const LayoutOutput co = compute_child_layout(
        tree, it.node,
        layout_request({it.size.width, h}, it.parent,
                       {AvailableSpace::definite(it.size.width), AvailableSpace::definite(h)}));
    placed.push_back({ax, aw, ay, ah, rel, co});
  }
  // Items aligned by baseline in the same row share the lowest of their
  // baselines (a box without one has it at its bottom edge).
  auto baseline_aligned = [](const GridItem& it) {
    return it.align.keyword == AlignKeyword::baseline && !it.box.margin_auto.top &&
           !it.box.margin_auto.bottom;
  };
  auto ascent = [](const GridItem& it, const Placed& p) {
    return it.box.margin.top + p.co.first_baselines.y.value_or(p.co.size.height);
  };
  std::vector<float> row_ascent(g.rows.size(), -kInf);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (baseline_aligned(items[i])) {
      float& a = row_ascent[static_cast<std::size_t>(items[i].row)];
      a = std::max(a, ascent(items[i], placed[i]));
    }
  // Items justified by baseline that start in one column line up the left
  // edges of their borders (a box's baseline across is its border's start
  // edge).
  auto column_baseline_aligned = [](const GridItem& it) {
    return it.justify.keyword == AlignKeyword::baseline && !it.box.margin_auto.left &&
           !it.box.margin_auto.right;
  };
  std::vector<float> col_ascent(g.cols.size(), -kInf);
  for (const GridItem& it : items)
    if (column_baseline_aligned(it)) {
      float& a = col_ascent[static_cast<std::size_t>(it.col)];
      a = std::max(a, it.box.margin.left);
    }

  // The grid's first baseline comes from its first row with items: the
  // baseline its items share when some align by it, else that of the item
  // in the row's first column.
  std::size_t baseline_item = items.size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (baseline_item == items.size()) {
      baseline_item = i;
      continue;
    }
    const GridItem& a = items[i];
    const GridItem& b = items[baseline_item];
    const bool a_shares = baseline_aligned(a), b_shares = baseline_aligned(b);
    if (std::tuple(a.row, !a_shares, a.col) < std::tuple(b.row, !b_shares, b.col))
      baseline_item = i;
  }

  Size<float> content{};
  for (std::size_t idx = 0; idx < items.size(); ++idx) {
    const GridItem& it = items[idx];
    const Placed& p = placed[idx];
    const Box& b = it.box;
    auto place = [](float start, float area, float size, float m0, float m1, bool auto0, bool auto1,
                    Alignment a) {
      const float free = area - size - m0 - m1;
      if (auto0 && auto1) return start + m0 + std::max(free, 0.0f) / 2;
      if (auto0) return start + m0 + std::max(free, 0.0f);
      if (auto1) return start + m0;
      return start + m0 + align_offset(a, free);
    };
    float x = place(p.ax, p.aw, it.size.width, b.margin.left, b.margin.right, b.margin_auto.left,
                    b.margin_auto.right, it.justify);
    float y = place(p.ay, p.ah, p.co.size.height, b.margin.top, b.margin.bottom, b.margin_auto.top,
                    b.margin_auto.bottom, it.align);
    if (baseline_aligned(it)) y += row_ascent[static_cast<std::size_t>(it.row)] - ascent(it, p);
    if (column_baseline_aligned(it))
      x += col_ascent[static_cast<std::size_t>(it.col)] - b.margin.left;
    tree.set_unrounded_layout(it.node, make_layout(b, x + p.rel.x, y + p.rel.y, p.co.size));
    if (idx == baseline_item)
      out.first_baselines.y = y + p.co.first_baselines.y.value_or(p.co.size.height);
    content.width = std::max(content.width, x + p.co.size.width + b.margin.right);
    content.height = std::max(content.height, y + p.co.size.height + b.margin.bottom);
  }
  return content;
}

// The track sizes left on the container for those who draw its lines.
void record_grid_info(const Grid& g, NodeId node) {
  GridInfo info;
  for (const Track& t : g.cols) info.columns.push_back(t.base);
  for (const Track& t : g.rows) info.rows.push_back(t.base);
  info.column_gap = g.col_gap;
  info.row_gap = g.row_gap;
  g.tree->set_grid_info(node, std::move(info));
}

// The edges (start, end) of the area an absolutely positioned child's
// lines bound on one axis; a side that names no line is the padding edge
// (`lo`, `hi`). Placed items before line 1 shifted the tracks, and auto-fit
// may have dropped some: the lines of dropped tracks meet where they were,
// a start line after the gap that stayed, an end line before it.
std::pair<float, float> absolute_area_edges(std::pair<std::optional<int>, std::optional<int>> lines,
                                            int shift, const std::vector<int>& removed,
                                            const std::vector<Track>& t,
                                            const std::vector<float>& pos, float lo, float hi,
                                            float content_start) {
  const int n = static_cast<int>(t.size());
  auto place = [&](std::optional<int> l) -> std::optional<int> {
    if (!l) return std::nullopt;
    int k = *l + shift;
    if (!removed.empty() && k >= 0 && k < static_cast<int>(removed.size()))
      k -= removed[static_cast<std::size_t>(k)];
    if (k < 0 || k > n) return std::nullopt;
    return k;
  };
  // A line opens the track after it and closes the one before it; a grid
  // without tracks still has its first line, at its content's start.
  auto opening = [&](int k) {
    if (n == 0) return content_start;
    return k < n ? pos[static_cast<std::size_t>(k)]
                 : pos[static_cast<std::size_t>(n - 1)] + t.back().base;
  };
  auto closing = [&](int k) {
    if (n == 0) return content_start;
    return k > 0 ? pos[static_cast<std::size_t>(k - 1)] + t[static_cast<std::size_t>(k - 1)].base
                 : pos[0];
  };
  std::pair<float, float> e{lo, hi};
  if (const auto s = place(lines.first)) e.first = opening(*s);
  if (const auto f = place(lines.second)) e.second = closing(*f);
  // A line past the padding edge it is paired with leaves an empty area
  // at that line.
  if (e.second < e.first) e.second = e.first;
  return e;
}

// Lays out the absolutely positioned children against the grid areas their
// lines name. Returns the extent they reach.
Size<float> lay_out_grid_absolute_children(Grid& g, NodeId node, const std::vector<GridItem>& items,
                                           const std::vector<NodeId>& absolute, Size<float> size) {
  const Box& box = *g.box;
  const auto [row_shift, col_shift] = placement_shifts(g, items);
  std::vector<AbsoluteChild> slots;
  slots.reserve(absolute.size());
  for (NodeId c : absolute) {
    const Style& cs = g.tree->style(c, g.cscratch);
    const auto [x0, x1] =
        absolute_area_edges(absolute_lines(cs.grid_column, g.explicit_col_count, g.col_names),
                            col_shift, g.col_removed, g.cols, g.col_pos, box.border.left,
                            size.width - box.border.right, box.border.left + box.padding.left);
    const auto [y0, y1] =
        absolute_area_edges(absolute_lines(cs.grid_row, g.explicit_row_count, g.row_names),
                            row_shift, g.row_removed, g.rows, g.row_pos, box.border.top,
                            size.height - box.border.bottom, box.border.top + box.padding.top);
    AbsoluteChild slot{c, Rect<float>{x0, x1, y0, y1}, Point<float>{x0, y0}, {}, {}};
    // Between two insets an absolutely positioned box takes no alignment
    // from its parent's justify-items or align-items (auto is normal there);
    // in its area it does.
    const bool x_insets = !cs.inset.left.is_auto() && !cs.inset.right.is_auto();
    const bool y_insets = !cs.inset.top.is_auto() && !cs.inset.bottom.is_auto();
    slot.justify = x_insets ? cs.justify_self : cs.justify_self.value_or(g.style->justify_items);
    slot.align = y_insets ? cs.align_self : cs.align_self.value_or(g.style->align_items);
    slots.push_back(slot);
  }
  return layout_absolute_children(*g.tree, node, *g.style, box, size, slots);
}

// Grid layout proper, once the box and the known dimensions are settled.
LayoutOutput grid_steps(LayoutTree& tree, NodeId node, const LayoutInput& input, const Style& style,
                        const Box& box, OptSize known) {
  const Size<float> pb = box.pb();

  Grid g;
  g.tree = &tree;
  g.style = &style;
  g.box = &box;
  g.known = known;
  g.inner_known = inner_known_size(known, box);
  define_explicit_grid(g);
  std::vector<GridItem> items;
  std::vector<NodeId> absolute;
  collect_grid_items(node, g, items, absolute);
  place_items_in_grid(g, items);
  drop_cyclic_baselines(g, items);

  // Columns first; each item's width follows from its columns, and the rows
  // from the items' heights then.
  size_grid_columns(g, items, input);
  if (input.run_mode == RunMode::compute_size && input.axis == RequestedAxis::horizontal)
    return LayoutOutput::from_size(
        {known.width.value_or(g.inner_w + pb.width), known.height.value_or(0)});
  g.col_pos = track_offsets(g.cols, g.col_gap, g.inner_w, normalized(style.justify_content),
                            box.padding.left + box.border.left);
  resolve_item_widths(g, items);
  size_grid_rows(g, items);
  g.row_pos = track_offsets(g.rows, g.row_gap, g.inner_h, normalized(style.align_content),
                            box.padding.top + box.border.top);

  LayoutOutput out = LayoutOutput::from_size({g.inner_w + pb.width, g.inner_h + pb.height});
  if (known.width) out.size.width = *known.width;
  if (known.height) out.size.height = *known.height;
  if (input.run_mode == RunMode::compute_size) return out;

  const Size<float> content = lay_out_grid_items(g, items, out);
  record_grid_info(g, node);
  const Size<float> abs = absolute.empty()
                              ? Size<float>{}
                              : lay_out_grid_absolute_children(g, node, items, absolute, out.size);
  out.content_size = {std::max(content.width + box.padding.right, abs.width),
                      std::max(content.height + box.padding.bottom, abs.height)};
  return out;
}

}  // namespace
}  // namespace grid_layout

LayoutOutput compute_grid_layout(LayoutTree& tree, NodeId node, const LayoutInput& input,
                                 Resolved resolved) {
  return compute_container(tree, node, input, resolved, grid_layout::grid_steps);
}

}  // namespace kiv::flex
