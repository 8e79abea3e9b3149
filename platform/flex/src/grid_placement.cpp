// Grid placement: templates with their repeats written out, named and
// numbered lines resolved to tracks, automatic placement (sparse and dense,
// row and column flow) and the implicit grid's tracks.

#include <algorithm>
#include <limits>
#include <vector>

#include "grid_parts.h"

namespace kiv::flex::grid_layout {
namespace {

// Resolves one axis' placement into (start line, span) when definite; a
// start of INT_MIN means auto. Lines are 0-based; negative numbers count
// back from the end of the explicit grid.
struct Span {
  int start = std::numeric_limits<int>::min();
  int span = 1;
  bool definite() const { return start != std::numeric_limits<int>::min(); }
};

// The size a track counts with when repetitions are fitted: its maximum
// when definite, else its minimum when definite (never below it), else 0.
float fitting_size(const TrackSize& t, std::optional<float> basis) {
  auto definite = [&](TrackBreadth b) -> std::optional<float> {
    if (b.kind == TrackBreadth::Kind::points) return nonneg(b.value);
    if (b.kind == TrackBreadth::Kind::percent && basis) return nonneg(percent_of(b.value, *basis));
    return std::nullopt;
  };
  const auto lo = definite(t.min);
  if (const auto hi = definite(t.max)) return lo ? std::max(*hi, *lo) : *hi;
  return lo.value_or(0.0f);
}

ExpandedTemplate expand_template(const std::vector<TrackListEntry>& list,
                                 std::optional<float> inner, std::optional<float> max_inner,
                                 std::optional<float> min_inner, float gap) {
  ExpandedTemplate out;
  const TrackListEntry* automatic = nullptr;
  for (const TrackListEntry& e : list)
    if (e.repetition != Repetition::count && !e.tracks.empty() && !automatic) automatic = &e;
  int count = 1;
  if (automatic) {
    const std::optional<float> room = inner ? inner : max_inner;
    const std::optional<float> basis = inner ? inner : (max_inner ? max_inner : min_inner);
    float fixed = 0;
    int fixed_tracks = 0;
    for (const TrackListEntry& e : list) {
      if (&e == automatic) continue;
      const int n = std::max<int>(1, e.repeat);
      for (const TrackSize& t : e.tracks) fixed += fitting_size(t, basis) * static_cast<float>(n);
      fixed_tracks += n * static_cast<int>(e.tracks.size());
    }
    float per = 0;
    for (const TrackSize& t : automatic->tracks) per += fitting_size(t, basis);
    const int m = static_cast<int>(automatic->tracks.size());
    auto total = [&](int k) {
      const int tracks = fixed_tracks + k * m;
      return fixed + per * static_cast<float>(k) +
             gap * static_cast<float>(std::max(tracks - 1, 0));
    };
    const int limit = std::max(1, (kMaxTracks - fixed_tracks) / m);
    if (per + gap * static_cast<float>(m) > 0) {
      if (room)
        while (count < limit && total(count + 1) <= *room + 1e-3f) ++count;
      else if (min_inner)
        while (count < limit && total(count) < *min_inner - 1e-3f) ++count;
    }
  }
  for (const TrackListEntry& e : list) {
    if (&e == automatic) {
      out.auto_first = static_cast<int>(out.tracks.size());
      out.auto_tracks = static_cast<int>(e.tracks.size());
      out.auto_count = count;
      out.auto_fit = e.repetition == Repetition::auto_fit;
    }
    const int n = &e == automatic ? count : std::max<int>(1, e.repeat);
    const int first = static_cast<int>(out.tracks.size());
    for (int r = 0; r < n; ++r)
      out.tracks.insert(out.tracks.end(), e.tracks.begin(), e.tracks.end());
    if (e.line_names.empty() || e.tracks.empty()) continue;
    // Every repetition names its own lines; the line between two
    // repetitions carries the closing names of one and the opening of the next.
    const int per = static_cast<int>(e.tracks.size());
    const int named = std::min<int>(static_cast<int>(e.line_names.size()), per + 1);
    for (int r = 0; r < n; ++r)
      for (int j = 0; j < named; ++j) {
        const auto line = static_cast<std::size_t>(first + r * per + j);
        if (out.line_names.size() <= line) out.line_names.resize(line + 1);
        for (const std::string& name : e.line_names[static_cast<std::size_t>(j)])
          out.line_names[line].push_back(name);
      }
  }
  return out;
}

// The 1-based line a named placement refers to, or 0 when there is none.
int named_line(const GridPlacement& g, bool is_start, const AxisNames& names) {
  for (const GridTemplateArea& a : *names.areas) {
    if (a.name != g.name) continue;
    if (names.rows) return is_start ? a.row_start : a.row_end;
    return is_start ? a.column_start : a.column_end;
  }
  int seen = 0;
  const int nth = std::max<int>(1, g.value);
  for (std::size_t i = 0; i < names.lines->size(); ++i) {
    const auto& line = (*names.lines)[i];
    // A line counts once however many times it carries the name.
    if (std::find(line.begin(), line.end(), g.name) != line.end() && ++seen == nth)
      return static_cast<int>(i) + 1 + (static_cast<int>(i) >= names.shift_from ? names.shift : 0);
  }
  return 0;
}

Span resolve_span(Line<GridPlacement> p, int explicit_tracks, const AxisNames& names) {
  using PK = GridPlacement::Kind;
  // Named lines become numbered ones; unknown names act as auto.
  for (int side = 0; side < 2; ++side) {
    GridPlacement& g = side == 0 ? p.start : p.end;
    if (g.kind != PK::named) continue;
    const int n = named_line(g, side == 0, names);
    g = n > 0 ? GridPlacement::line(static_cast<std::int16_t>(n)) : GridPlacement{};
  }
  auto line = [&](int k) { return k > 0 ? k - 1 : explicit_tracks + 1 + k; };
  const bool s_line = p.start.kind == PK::line && p.start.value != 0;
  const bool e_line = p.end.kind == PK::line && p.end.value != 0;
  auto span_of = [](GridPlacement g) { return g.kind == PK::span ? std::max<int>(1, g.value) : 1; };
  Span r;
  if (s_line && e_line) {
    int a = line(p.start.value), b = line(p.end.value);
    if (b < a) std::swap(a, b);
    r.start = a;
    r.span = std::max(1, b - a);
  } else if (s_line) {
    r.start = line(p.start.value);
    r.span = span_of(p.end);
  } else if (e_line) {
    r.span = span_of(p.start);
    r.start = line(p.end.value) - r.span;
  } else {
    r.span = std::max(span_of(p.start), span_of(p.end));
  }
  // Like browsers, keep the implicit grid to a bounded number of tracks so
  // a stray line number cannot make a grid of a billion cells.
  r.span = std::min(r.span, kMaxTracks);
  if (r.definite()) r.start = std::clamp(r.start, -kMaxTracks, kMaxTracks - r.span);
  return r;
}

class Occupancy {
 public:
  explicit Occupancy(int columns) : m_columns(std::max(columns, 1)) {}
  bool free(int r, int c, int rs, int cs) const {
    if (c < 0 || c + cs > m_columns) return false;
    for (int y = r; y < r + rs; ++y)
      for (int x = c; x < c + cs; ++x)
        if (y < rows() && m_cells[static_cast<std::size_t>(y * m_columns + x)]) return false;
    return true;
  }
  void take(int r, int c, int rs, int cs) {
    while (rows() < r + rs)
      m_cells.resize(m_cells.size() + static_cast<std::size_t>(m_columns), false);
    for (int y = r; y < r + rs; ++y)
      for (int x = c; x < c + cs && x < m_columns; ++x)
        m_cells[static_cast<std::size_t>(y * m_columns + x)] = true;
  }
  int rows() const { return static_cast<int>(m_cells.size()) / m_columns; }
  int columns() const { return m_columns; }

 private:
  int m_columns;
  std::vector<bool> m_cells;
};

// Places items in "primary" (the flow direction's tracks) and "secondary"
// coordinates; a column flow swaps the axes around this function.
void auto_place(std::vector<GridItem>& items, bool column_flow, bool dense, int explicit_rows,
                int explicit_cols, const AxisNames& row_names, const AxisNames& col_names) {
  // Work in flow coordinates: flow rows run along the flow.
  auto prim = [&](GridItem& it) -> std::pair<int*, int*> {
    return column_flow ? std::pair{&it.col, &it.col_span} : std::pair{&it.row, &it.row_span};
  };
  auto sec = [&](GridItem& it) -> std::pair<int*, int*> {
    return column_flow ? std::pair{&it.row, &it.row_span} : std::pair{&it.col, &it.col_span};
  };
  const int explicit_prim = column_flow ? explicit_cols : explicit_rows;
  const int explicit_sec = column_flow ? explicit_rows : explicit_cols;
  std::vector<Span> ps(items.size()), ss(items.size());
  int offset_p = 0, offset_s = 0, sec_count = explicit_sec;
  for (std::size_t i = 0; i < items.size(); ++i) {
    GridItem& it = items[i];
    ps[i] = column_flow ? resolve_span(it.col_place, explicit_prim, col_names)
                        : resolve_span(it.row_place, explicit_prim, row_names);
    ss[i] = column_flow ? resolve_span(it.row_place, explicit_sec, row_names)
                        : resolve_span(it.col_place, explicit_sec, col_names);
    if (ps[i].definite()) offset_p = std::max(offset_p, -ps[i].start);
    if (ss[i].definite()) offset_s = std::max(offset_s, -ss[i].start);
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (ss[i].definite())
      sec_count = std::max(sec_count, ss[i].start + offset_s + ss[i].span);
    else
      sec_count = std::max(sec_count, ss[i].span);
  }
  // Items locked to a flow row may open new tracks across the flow; room
  // for all of them is reserved up front and the used part kept after.
  int reserve = sec_count;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (ps[i].definite() && !ss[i].definite()) reserve = std::min(reserve + ss[i].span, kMaxTracks);
  Occupancy occ(reserve);
  std::vector<bool> done(items.size(), false);
  auto set = [&](std::size_t i, int p, int s) {
    *prim(items[i]).first = p;
    *prim(items[i]).second = ps[i].span;
    *sec(items[i]).first = s;
    *sec(items[i]).second = ss[i].span;
    occ.take(p, s, ps[i].span, ss[i].span);
    done[i] = true;
  };
  // 1. Fully positioned items.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (ps[i].definite() && ss[i].definite())
      set(i, ps[i].start + offset_p, ss[i].start + offset_s);
  // 2. Items locked to a flow row.
  std::vector<int> row_cursor;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (done[i] || !ps[i].definite()) continue;
    const int p = ps[i].start + offset_p;
    if (static_cast<int>(row_cursor.size()) <= p)
      row_cursor.resize(static_cast<std::size_t>(p) + 1, 0);
    int s = dense ? 0 : row_cursor[static_cast<std::size_t>(p)];
    while (!occ.free(p, s, ps[i].span, ss[i].span) && s + ss[i].span <= reserve) ++s;
    if (s + ss[i].span > reserve) s = 0;  // no room: overlap at the start rather than lose it
    set(i, p, s);
    row_cursor[static_cast<std::size_t>(p)] = s + ss[i].span;
    sec_count = std::max(sec_count, s + ss[i].span);
  }
  // 3. The rest, scanning from the cursor.
  int cp = 0, cs = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (done[i]) continue;
    if (dense) cp = cs = 0;
    const int span_p = ps[i].span, span_s = ss[i].span;
    if (ss[i].definite()) {
      const int s = ss[i].start + offset_s;
      if (s < cs && !dense) ++cp;
      while (!occ.free(cp, s, span_p, span_s)) ++cp;
      set(i, cp, s);
      cs = s + span_s;
      continue;
    }
    for (;;) {
      if (cs + span_s > sec_count) {
        ++cp;
        cs = 0;
        continue;
      }
      if (occ.free(cp, cs, span_p, span_s)) break;
      ++cs;
    }
    set(i, cp, cs);
    cs += span_s;
  }
}

std::vector<Track> make_tracks(const std::vector<TrackSize>& explicit_tracks,
                               const std::vector<TrackSize>& auto_tracks, int count) {
  std::vector<Track> tracks(static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (i < explicit_tracks.size())
      tracks[i].fn = explicit_tracks[i];
    else if (!auto_tracks.empty())
      tracks[i].fn = auto_tracks[(i - explicit_tracks.size()) % auto_tracks.size()];
  }
  return tracks;
}

// auto-fit: the repeated tracks no item occupies go away, and with them
// the gap they would have added. Returns, for each line before the
// collapse, how many tracks before it went (empty when none did), so that
// lines named later (by absolutely positioned children) find their place.
std::vector<int> collapse_empty_repetitions(std::vector<Track>& tracks,
                                            std::vector<GridItem>& items, const ExpandedTemplate& t,
                                            int shift, bool columns) {
  const int first = t.auto_first + shift;
  const int end =
      std::min<int>(first + t.auto_count * t.auto_tracks, static_cast<int>(tracks.size()));
  std::vector<bool> used(tracks.size(), false);
  for (const GridItem& it : items) {
    const int start = columns ? it.col : it.row;
    const int span = columns ? it.col_span : it.row_span;
    for (int i = std::max(start, 0); i < start + span && i < static_cast<int>(used.size()); ++i)
      used[static_cast<std::size_t>(i)] = true;
  }
  std::vector<int> removed_before(tracks.size() + 1, 0);
  std::vector<Track> kept;
  kept.reserve(tracks.size());
  for (int i = 0; i < static_cast<int>(tracks.size()); ++i) {
    const bool drop = i >= first && i < end && !used[static_cast<std::size_t>(i)];
    removed_before[static_cast<std::size_t>(i) + 1] =
        removed_before[static_cast<std::size_t>(i)] + (drop ? 1 : 0);
    if (!drop) kept.push_back(tracks[static_cast<std::size_t>(i)]);
  }
  if (kept.size() == tracks.size()) return {};
  for (GridItem& it : items) {
    int& start = columns ? it.col : it.row;
    start -= removed_before[static_cast<std::size_t>(
        std::clamp(start, 0, static_cast<int>(tracks.size())))];
  }
  tracks = std::move(kept);
  return removed_before;
}

}  // namespace

// The lines (0-based, before any shift) an absolutely positioned child's
// placement names on one axis; nothing for a side that is auto, names a
// line that does not exist, or spans from such a side: that side is the
// padding edge. A span counts from the other side's line.
std::pair<std::optional<int>, std::optional<int>> absolute_lines(Line<GridPlacement> p,
                                                                 int explicit_tracks,
                                                                 const AxisNames& names) {
  using PK = GridPlacement::Kind;
  for (int side = 0; side < 2; ++side) {
    GridPlacement& g = side == 0 ? p.start : p.end;
    if (g.kind != PK::named) continue;
    const int n = named_line(g, side == 0, names);
    g = n > 0 ? GridPlacement::line(static_cast<std::int16_t>(n)) : GridPlacement{};
  }
  auto line = [&](const GridPlacement& g) -> std::optional<int> {
    if (g.kind != PK::line || g.value == 0) return std::nullopt;
    return g.value > 0 ? g.value - 1 : explicit_tracks + 1 + g.value;
  };
  auto span = [](const GridPlacement& g) {
    return g.kind == PK::span ? std::max<int>(1, g.value) : 0;
  };
  std::optional<int> a = line(p.start), b = line(p.end);
  if (a && b && *b < *a) std::swap(a, b);
  if (a && !b && span(p.end)) b = *a + span(p.end);
  if (b && !a && span(p.start)) a = *b - span(p.start);
  return {a, b};
}

namespace {

// The names an axis' placements can refer to. Names from inside repeats
// are folded into the template's expanded list, moved past the automatic
// repeat's extra repetitions.
AxisNames names_for(ExpandedTemplate& t, const std::vector<std::vector<std::string>>* lines,
                    const std::vector<GridTemplateArea>* areas, bool is_rows) {
  AxisNames n{lines, areas, is_rows};
  if (t.auto_first >= 0) {
    n.shift_from = t.auto_first + t.auto_tracks;
    n.shift = (t.auto_count - 1) * t.auto_tracks;
  }
  if (t.line_names.empty()) return n;
  for (std::size_t i = 0; i < lines->size(); ++i) {
    const int at = static_cast<int>(i) + (static_cast<int>(i) >= n.shift_from ? n.shift : 0);
    const auto line = static_cast<std::size_t>(at);
    if (t.line_names.size() <= line) t.line_names.resize(line + 1);
    for (const std::string& name : (*lines)[i]) t.line_names[line].push_back(name);
  }
  n.lines = &t.line_names;
  n.shift_from = std::numeric_limits<int>::max();
  n.shift = 0;
  return n;
}

}  // namespace

// The explicit grid: templates with their repeats written out, extended by
// the areas, and the line names placements refer to.
void define_explicit_grid(Grid& g) {
  const Style& style = *g.style;
  const Box& box = *g.box;
  const Size<float> pb = box.pb();
  g.col_gap = nonneg(resolve_or_zero(style.gap.width, g.inner_known.width));
  g.row_gap = nonneg(resolve_or_zero(style.gap.height, g.inner_known.height));
  auto inner_bound = [](std::optional<float> bound, float pb_axis) {
    return bound ? std::optional<float>(nonneg(*bound - pb_axis)) : std::nullopt;
  };
  g.col_template = expand_template(style.grid_template_columns, g.inner_known.width,
                                   inner_bound(box.max_size.width, pb.width),
                                   inner_bound(box.min_size.width, pb.width), g.col_gap);
  g.row_template = expand_template(style.grid_template_rows, g.inner_known.height,
                                   inner_bound(box.max_size.height, pb.height),
                                   inner_bound(box.min_size.height, pb.height), g.row_gap);
  // Areas and named lines extend the explicit grid.
  g.explicit_row_count = static_cast<int>(g.row_template.tracks.size());
  g.explicit_col_count = static_cast<int>(g.col_template.tracks.size());
  for (const GridTemplateArea& a : style.grid_template_areas) {
    g.explicit_row_count =
        std::max(g.explicit_row_count, std::min<int>(a.row_end, kMaxTracks + 1) - 1);
    g.explicit_col_count =
        std::max(g.explicit_col_count, std::min<int>(a.column_end, kMaxTracks + 1) - 1);
  }
  g.row_names =
      names_for(g.row_template, &style.grid_template_row_names, &style.grid_template_areas, true);
  g.col_names = names_for(g.col_template, &style.grid_template_column_names,
                          &style.grid_template_areas, false);
}

// How far placed items before line 1 shifted the tracks, per axis.
std::pair<int, int> placement_shifts(const Grid& g, const std::vector<GridItem>& items) {
  int row_shift = 0, col_shift = 0;
  for (const GridItem& it : items) {
    const Span r = resolve_span(it.row_place, g.explicit_row_count, g.row_names);
    const Span c = resolve_span(it.col_place, g.explicit_col_count, g.col_names);
    if (r.definite()) row_shift = std::max(row_shift, -r.start);
    if (c.definite()) col_shift = std::max(col_shift, -c.start);
  }
  return {row_shift, col_shift};
}

// The grid item placement algorithm, then the implicit grid's tracks, less
// the empty repetitions of an auto-fit repeat.
void place_items_in_grid(Grid& g, std::vector<GridItem>& items) {
  const Style& style = *g.style;
  const bool column_flow = style.grid_auto_flow == GridAutoFlow::column ||
                           style.grid_auto_flow == GridAutoFlow::column_dense;
  const bool dense = style.grid_auto_flow == GridAutoFlow::row_dense ||
                     style.grid_auto_flow == GridAutoFlow::column_dense;
  auto_place(items, column_flow, dense, g.explicit_row_count, g.explicit_col_count, g.row_names,
             g.col_names);
  int ncols = g.explicit_col_count, nrows = g.explicit_row_count;
  for (const GridItem& it : items) {
    ncols = std::max(ncols, it.col + it.col_span);
    nrows = std::max(nrows, it.row + it.row_span);
  }
  g.cols = make_tracks(g.col_template.tracks, style.grid_auto_columns, ncols);
  g.rows = make_tracks(g.row_template.tracks, style.grid_auto_rows, nrows);
  if (g.col_template.auto_fit || g.row_template.auto_fit) {
    const auto [row_shift, col_shift] = placement_shifts(g, items);
    if (g.col_template.auto_fit)
      g.col_removed = collapse_empty_repetitions(g.cols, items, g.col_template, col_shift, true);
    if (g.row_template.auto_fit)
      g.row_removed = collapse_empty_repetitions(g.rows, items, g.row_template, row_shift, false);
  }
}

}  // namespace kiv::flex::grid_layout
