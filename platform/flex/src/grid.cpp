// CSS grid layout: explicit and implicit tracks, line-based and automatic
// placement with spans, the track sizing algorithm (intrinsic sizes, growth
// to limits, fr expansion, auto-track stretching), gaps and alignment.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <vector>

#include "alignment.h"
#include "box.h"
#include "container.h"

namespace kiv::flex {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kMaxTracks = 1000;
using Kind = TrackBreadth::Kind;

struct Track {
  TrackSize fn;
  float base = 0;
  float limit = 0;
  bool flexible() const { return fn.max.kind == Kind::fr; }
  float factor() const { return flexible() ? std::max(0.0f, fn.max.value) : 0.0f; }
};

struct GridItem {
  NodeId node = 0;
  OptSize parent;
  Box box;
  Point<float> relative;
  Line<GridPlacement> row_place, col_place;
  int row = -1, col = -1;  // 0-based start track once placed
  int row_span = 1, col_span = 1;
  Alignment justify, align;
  Size<float> size;
  float min_w = 0, max_w = 0;  // content contributions, filled when needed
  bool have_widths = false;
  float baseline_shim = 0;  // space above an item aligned by baseline, for its row's size
  bool percent_width = false, percent_height = false;  // sized by a percentage of its area
};

// A template with its repeats written out. An automatic repeat repeats as
// often as its tracks fit the container's inner size (or its maximum), and
// at least as often as its minimum needs; with neither definite, once.
struct ExpandedTemplate {
  std::vector<TrackSize> tracks;
  int auto_first = -1;    // first track of the automatic repeat
  int auto_tracks = 0;    // tracks per repetition
  int auto_count = 0;     // repetitions
  bool auto_fit = false;  // repetitions without items collapse
  // The names of every line, when a repeat() names lines of its own (the
  // template's other names merged in by names_for); else empty.
  std::vector<std::vector<std::string>> line_names;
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

// Resolves one axis' placement into (start line, span) when definite; a
// start of INT_MIN means auto. Lines are 0-based; negative numbers count
// back from the end of the explicit grid.
struct Span {
  int start = std::numeric_limits<int>::min();
  int span = 1;
  bool definite() const { return start != std::numeric_limits<int>::min(); }
};

struct AxisNames {
  const std::vector<std::vector<std::string>>* lines = nullptr;
  const std::vector<GridTemplateArea>* areas = nullptr;
  bool rows = true;
  // Names are given for one repetition of an automatic repeat: lines from
  // index `shift_from` on move by `shift` when it repeats more often.
  int shift_from = std::numeric_limits<int>::max();
  int shift = 0;
};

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

struct AxisSizing {
  std::vector<Track>* tracks;
  float gap;
  AvailableSpace space;  // for the tracks (inner size)
  bool stretch_auto;
};

// An item's outer sizes along one axis as the tracks it spans see them. Its
// minimum is what it asks of a track of automatic minimum in a definite
// space: its min size (a percentage of the unknown area counting as 0) when
// its size is auto or a percentage and that is set, else its min-content
// size.
struct ItemContribution {
  float minimum = 0, min_content = 0, max_content = 0;
  // With its size and min size auto, an item spanning a flexible track and
  // others has no content-based minimum: it asks for its margins, padding
  // and border alone.
  std::optional<float> bare;
};
using Contribution = std::function<ItemContribution(GridItem&)>;

float spanned(const std::vector<Track>& t, int start, int span, float gap, bool use_base = true) {
  float s = gap * static_cast<float>(span - 1);
  for (int i = start; i < start + span; ++i)
    s += use_base ? t[static_cast<std::size_t>(i)].base : t[static_cast<std::size_t>(i)].limit;
  return s;
}

// Shares extra space among base sizes equally, first only up to each
// track's growth limit, then past it for tracks whose maximum is intrinsic.
// As Chromium shares it: the tracks that can grow least first, each taking
// its share in 1/64 px steps of what the ones before it left.
void grow_bases(std::vector<Track*>& tracks, float extra) {
  std::vector<Track*> order(tracks.begin(), tracks.end());
  std::stable_sort(order.begin(), order.end(), [](const Track* a, const Track* b) {
    return a->limit - a->base < b->limit - b->base;
  });
  for (std::size_t k = 0; k < order.size() && extra > 0; ++k) {
    Track* t = order[k];
    const float add = std::min(share_of(extra, static_cast<float>(order.size() - k)),
                               std::max(t->limit - t->base, 0.0f));
    t->base += add;
    extra -= add;
  }
  if (extra <= 0) return;
  std::vector<Track*> past;
  for (Track* t : tracks)
    if (t->fn.max.kind == Kind::auto_ || t->fn.max.kind == Kind::min_content ||
        t->fn.max.kind == Kind::max_content)
      past.push_back(t);
  if (past.empty()) past = tracks;
  for (std::size_t k = 0; k < past.size(); ++k) {
    const float add = share_of(extra, static_cast<float>(past.size() - k));
    past[k]->base += add;
    extra -= add;
  }
}

// One run of the track sizing algorithm along one axis, and what its steps
// ask of the tracks and the items spanning them.
struct TrackSizing {
  std::vector<Track>& t;
  float gap;
  AvailableSpace space_kind;
  std::optional<float> space;  // the definite free space, when there is one
  bool stretch_auto;
  std::vector<GridItem>& items;
  bool columns;
  const Contribution& contribution;

  int start_of(const GridItem& it) const { return columns ? it.col : it.row; }
  int span_of(const GridItem& it) const { return columns ? it.col_span : it.row_span; }
  bool crosses_flex(const GridItem& it) const {
    for (int i = start_of(it); i < start_of(it) + span_of(it); ++i)
      if (t[static_cast<std::size_t>(i)].flexible()) return true;
    return false;
  }
  std::optional<float> fixed(TrackBreadth b) const {
    if (b.kind == Kind::points) return nonneg(b.value);
    if (b.kind == Kind::percent && space) return nonneg(percent_of(b.value, *space));
    return std::nullopt;
  }
  // Columns sized under a min- or max-content constraint ask for an item's
  // min-content width even where its min-width is smaller; rows of an
  // unknown height are under no such constraint.
  float minimum(const ItemContribution& c) const {
    return space || !columns ? c.minimum : c.min_content;
  }
  float gaps() const { return gap * static_cast<float>(t.empty() ? 0 : t.size() - 1); }
  float base_sum() const {
    float s = gaps();
    for (const Track& tr : t) s += tr.base;
    return s;
  }
};

bool is_intrinsic_min(TrackBreadth b) {
  return b.kind == Kind::auto_ || b.kind == Kind::min_content || b.kind == Kind::max_content ||
         b.kind == Kind::percent;
}

// Initialize each track's base size and growth limit from its fixed sizes.
void initialize_track_sizes(TrackSizing& s) {
  for (Track& tr : s.t) {
    tr.base = s.fixed(tr.fn.min).value_or(0.0f);
    if (tr.fn.min.kind == Kind::fr) tr.fn.min.kind = Kind::auto_;  // fr is no minimum
    tr.limit = s.fixed(tr.fn.max).value_or(kInf);
    if (tr.limit < tr.base) tr.limit = tr.base;
  }
}

// Size tracks to fit items spanning one non-flexible track.
void size_tracks_to_fit_single_span_items(TrackSizing& s) {
  for (GridItem& it : s.items) {
    if (s.span_of(it) != 1 || s.crosses_flex(it)) continue;
    Track& tr = s.t[static_cast<std::size_t>(s.start_of(it))];
    // A percentage of an unknown size is auto.
    const bool auto_max =
        tr.fn.max.kind == Kind::auto_ || (tr.fn.max.kind == Kind::percent && !s.fixed(tr.fn.max));
    if (!is_intrinsic_min(tr.fn.min) && !auto_max && tr.fn.max.kind != Kind::min_content &&
        tr.fn.max.kind != Kind::max_content)
      continue;
    const ItemContribution c = s.contribution(it);
    const float mn = c.min_content, mx = c.max_content;
    if (tr.fn.min.kind == Kind::max_content)
      tr.base = std::max(tr.base, mx);
    else if (tr.fn.min.kind == Kind::min_content)
      tr.base = std::max(tr.base, mn);
    else if (is_intrinsic_min(tr.fn.min) && !s.fixed(tr.fn.min))
      tr.base = std::max(tr.base, s.minimum(c));
    if (tr.fn.max.kind == Kind::min_content)
      tr.limit = std::isinf(tr.limit) ? mn : std::max(tr.limit, mn);
    else if (tr.fn.max.kind == Kind::max_content || auto_max)
      tr.limit = std::isinf(tr.limit) ? mx : std::max(tr.limit, mx);
    if (tr.limit < tr.base) tr.limit = tr.base;
  }
}

// Increase sizes to accommodate items spanning several tracks, a group of
// equal spans at a time, smaller spans first, and then all items crossing
// flexible tracks together. Within a group every item sees the tracks as
// they were before it; each track takes the largest increase any asks.
void accommodate_spanning_items(TrackSizing& s) {
  std::vector<GridItem*> spanning;
  for (GridItem& it : s.items)
    if (s.span_of(it) > 1 || s.crosses_flex(it)) spanning.push_back(&it);
  auto group_of = [&](const GridItem* it) {
    return s.crosses_flex(*it) ? std::pair(true, 0) : std::pair(false, s.span_of(*it));
  };
  std::stable_sort(spanning.begin(), spanning.end(),
                   [&](GridItem* a, GridItem* b) { return group_of(a) < group_of(b); });
  const std::size_t n = s.t.size();
  std::vector<float> base_to(n), limit_to(n);
  for (std::size_t g0 = 0; g0 < spanning.size();) {
    std::size_t g1 = g0;
    while (g1 < spanning.size() && group_of(spanning[g1]) == group_of(spanning[g0])) ++g1;
    const bool flex = group_of(spanning[g0]).first;
    // Base sizes: each item's minimum shared among the tracks it may grow.
    for (std::size_t i = 0; i < n; ++i) base_to[i] = s.t[i].base;
    for (std::size_t k = g0; k < g1; ++k) {
      GridItem& it = *spanning[k];
      const int first = s.start_of(it), span = s.span_of(it);
      const ItemContribution c = s.contribution(it);
      // Items crossing flexible tracks ask for their minimum whatever the
      // constraint the grid is sized under.
      const float mn = !flex ? s.minimum(c) : span > 1 && c.bare ? *c.bare : c.minimum;
      std::vector<Track> grown;
      std::vector<std::size_t> at;
      for (int i = first; i < first + span; ++i) {
        const Track& tr = s.t[static_cast<std::size_t>(i)];
        if ((!flex || tr.flexible()) && is_intrinsic_min(tr.fn.min) && !s.fixed(tr.fn.min)) {
          grown.push_back(tr);
          at.push_back(static_cast<std::size_t>(i));
        }
      }
      const float need = mn - spanned(s.t, first, span, s.gap);
      if (need <= 0 || grown.empty()) continue;
      if (flex) {
        // Flexible tracks share by their flex factors.
        float factors = 0;
        for (const Track& tr : grown) factors += tr.factor();
        for (Track& tr : grown)
          tr.base +=
              factors > 0 ? need * tr.factor() / factors : need / static_cast<float>(grown.size());
      } else {
        std::vector<Track*> ptrs;
        for (Track& tr : grown) ptrs.push_back(&tr);
        grow_bases(ptrs, need);
      }
      for (std::size_t j = 0; j < at.size(); ++j)
        base_to[at[j]] = std::max(base_to[at[j]], grown[j].base);
    }
    for (std::size_t i = 0; i < n; ++i) {
      s.t[i].base = base_to[i];
      if (!std::isinf(s.t[i].limit) && s.t[i].limit < s.t[i].base) s.t[i].limit = s.t[i].base;
    }
    if (!flex) {
      // Growth limits: each item's max-content size shared among the tracks
      // of intrinsic maximum it spans.
      for (std::size_t i = 0; i < n; ++i) limit_to[i] = s.t[i].limit;
      for (std::size_t k = g0; k < g1; ++k) {
        GridItem& it = *spanning[k];
        const int first = s.start_of(it), span = s.span_of(it);
        std::vector<std::size_t> grow_limit;
        float have = s.gap * static_cast<float>(span - 1);
        for (int i = first; i < first + span; ++i) {
          const Track& tr = s.t[static_cast<std::size_t>(i)];
          if (!tr.flexible() && !s.fixed(tr.fn.max))
            grow_limit.push_back(static_cast<std::size_t>(i));
          have += std::isinf(tr.limit) ? tr.base : tr.limit;
        }
        if (grow_limit.empty()) continue;
        // Tracks without a limit yet grow for the item (from their base
        // size), and only when there are none do the limits others set.
        const float need = s.contribution(it).max_content - have;
        std::size_t open = 0;
        for (std::size_t i : grow_limit) open += std::isinf(s.t[i].limit) ? 1 : 0;
        for (std::size_t i : grow_limit) {
          const Track& tr = s.t[i];
          if (open > 0 && !std::isinf(tr.limit)) continue;
          const float from = std::isinf(tr.limit) ? tr.base : tr.limit;
          const float n = static_cast<float>(open > 0 ? open : grow_limit.size());
          const float to = from + (need > 0 ? need / n : 0.0f);
          limit_to[i] = std::isinf(limit_to[i]) ? to : std::max(limit_to[i], to);
        }
      }
      for (std::size_t i = 0; i < n; ++i) {
        s.t[i].limit = limit_to[i];
        if (!std::isinf(s.t[i].limit) && s.t[i].limit < s.t[i].base) s.t[i].limit = s.t[i].base;
      }
    }
    g0 = g1;
  }
}

// Resolve intrinsic track sizes; a growth limit still infinite after it
// becomes the base size.
void resolve_intrinsic_track_sizes(TrackSizing& s) {
  size_tracks_to_fit_single_span_items(s);
  accommodate_spanning_items(s);
  for (Track& tr : s.t)
    if (std::isinf(tr.limit) || tr.limit < tr.base) tr.limit = tr.base;
}

// Maximize tracks: grow base sizes towards their limits in a definite space,
// or all the way under a max-content constraint.
void maximize_tracks(TrackSizing& s) {
  if (s.space) {
    float free = *s.space - s.base_sum();
    if (free <= 0) return;
    // As Chromium distributes it: tracks go in runs of like tracks that no
    // item starts or ends inside; the runs that can grow least come first,
    // each taking its tracks' equal shares in 1/64 px steps of what the
    // ones before it left.
    const int n = static_cast<int>(s.t.size());
    std::vector<bool> cut(static_cast<std::size_t>(n) + 1, false);
    cut.front() = cut.back() = true;
    for (const GridItem& it : s.items) {
      cut[static_cast<std::size_t>(std::clamp(s.start_of(it), 0, n))] = true;
      cut[static_cast<std::size_t>(std::clamp(s.start_of(it) + s.span_of(it), 0, n))] = true;
    }
    for (int i = 1; i < n; ++i)
      if (!(s.t[static_cast<std::size_t>(i)].fn == s.t[static_cast<std::size_t>(i - 1)].fn))
        cut[static_cast<std::size_t>(i)] = true;
    struct Run {
      int first, count;
      float room;
    };
    std::vector<Run> runs;
    int open_tracks = 0;
    for (int i = 0; i < n;) {
      int j = i + 1;
      while (!cut[static_cast<std::size_t>(j)]) ++j;
      Run r{i, 0, 0};
      for (int k = i; k < j; ++k) {
        const Track& tr = s.t[static_cast<std::size_t>(k)];
        if (tr.flexible() || tr.limit <= tr.base) continue;
        ++r.count;
        r.room += tr.limit - tr.base;
      }
      r.count = r.count == j - i ? r.count : 0;  // a run grows whole or not at all
      if (r.count > 0) {
        runs.push_back(r);
        open_tracks += r.count;
      }
      i = j;
    }
    std::stable_sort(runs.begin(), runs.end(),
                     [](const Run& a, const Run& b) { return a.room < b.room; });
    for (const Run& r : runs) {
      const float add = std::min(
          share_of(free * static_cast<float>(r.count), static_cast<float>(open_tracks)), r.room);
      open_tracks -= r.count;
      free -= add;
      // The run's tracks split what it took in equal steps.
      float left = add;
      for (int k = 0; k < r.count; ++k) {
        Track& tr = s.t[static_cast<std::size_t>(r.first + k)];
        const float part =
            std::min(share_of(left, static_cast<float>(r.count - k)), tr.limit - tr.base);
        tr.base += part;
        left -= part;
      }
    }
  } else if (s.space_kind.kind == AvailableSpace::Kind::max_content) {
    for (Track& tr : s.t)
      if (!tr.flexible()) tr.base = tr.limit;
  }
}

// Find the size of an fr in a definite space: flexible tracks whose base
// exceeds their share are treated as inflexible until none does.
float find_fr_size(const TrackSizing& s) {
  const std::vector<Track>& t = s.t;
  float fr = 0;
  std::vector<bool> inflexible(t.size(), false);
  for (int guard = 0; guard <= static_cast<int>(t.size()); ++guard) {
    float leftover = *s.space - s.gaps(), factors = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (!t[i].flexible() || inflexible[i])
        leftover -= t[i].base;
      else
        factors += t[i].factor();
    }
    // In 1/64 px steps divided as floats, as Chromium divides them.
    fr = static_cast<float>(std::llround(leftover * 64.0f)) / std::max(factors, 1.0f) / 64.0f;
    bool again = false;
    for (std::size_t i = 0; i < t.size(); ++i)
      if (t[i].flexible() && !inflexible[i] && t[i].base > fr * t[i].factor()) {
        inflexible[i] = true;
        again = true;
      }
    if (!again) break;
  }
  return fr;
}

// The size of an fr under a max-content constraint: large enough for every
// flexible track's base and every item crossing flexible tracks.
float find_max_content_fr_size(const TrackSizing& s) {
  float fr = 0;
  for (const Track& tr : s.t)
    if (tr.flexible()) fr = std::max(fr, tr.factor() > 1 ? tr.base / tr.factor() : tr.base);
  for (GridItem& it : s.items) {
    if (!s.crosses_flex(it)) continue;
    float fixed_part = s.gap * static_cast<float>(s.span_of(it) - 1), factors = 0;
    for (int i = s.start_of(it); i < s.start_of(it) + s.span_of(it); ++i) {
      const Track& tr = s.t[static_cast<std::size_t>(i)];
      if (tr.flexible())
        factors += tr.factor();
      else
        fixed_part += tr.base;
    }
    fr = std::max(fr, (s.contribution(it).max_content - fixed_part) / std::max(factors, 1.0f));
  }
  return fr;
}

// Expand flexible tracks to their share of the free space.
void expand_flexible_tracks(TrackSizing& s) {
  bool any_flex = false;
  for (const Track& tr : s.t) any_flex |= tr.flexible();
  if (!any_flex) return;
  float fr = 0;
  if (s.space)
    fr = find_fr_size(s);
  else if (s.space_kind.kind == AvailableSpace::Kind::max_content)
    fr = find_max_content_fr_size(s);
  // Each track takes whole 1/64 px steps of its share and hands what it cut
  // off on to the next (as Chromium does), so the steps add up to nearly
  // all of the space.
  const float fr_steps = fr * 64.0f;
  float carried = 0;
  for (Track& tr : s.t) {
    if (!tr.flexible()) continue;
    const float share = fr_steps * tr.factor() + carried;
    const float steps = std::trunc(share + std::numeric_limits<float>::epsilon());
    if (steps / 64.0f >= tr.base) {
      tr.base = steps / 64.0f;
      carried = std::max(share - steps, 0.0f);
    }
  }
}

// Stretch auto tracks into what is left of a definite space.
void stretch_auto_tracks(TrackSizing& s) {
  if (!s.space || !s.stretch_auto) return;
  const float free = *s.space - s.base_sum();
  std::vector<Track*> autos;
  for (Track& tr : s.t)
    if (tr.fn.max.kind == Kind::auto_) autos.push_back(&tr);
  if (free <= 0 || autos.empty()) return;
  // Equal shares in 1/64 px steps, each of what the earlier ones left over.
  float left = free;
  for (std::size_t k = 0; k < autos.size(); ++k) {
    const float share = share_of(left, static_cast<float>(autos.size() - k));
    autos[k]->base += share;
    left -= share;
  }
}

void size_tracks(AxisSizing ax, std::vector<GridItem>& items, bool columns,
                 const Contribution& contribution) {
  TrackSizing s{*ax.tracks,      ax.gap, ax.space, ax.space.as_optional(),
                ax.stretch_auto, items,  columns,  contribution};
  initialize_track_sizes(s);
  resolve_intrinsic_track_sizes(s);
  maximize_tracks(s);
  expand_flexible_tracks(s);
  stretch_auto_tracks(s);
}

std::vector<float> track_offsets(const std::vector<Track>& t, float gap, float inner, Alignment a,
                                 float start) {
  float used = gap * static_cast<float>(t.empty() ? 0 : t.size() - 1);
  for (const Track& tr : t) used += tr.base;
  const Distribution d = distribute(a, inner - used, t.size());
  std::vector<float> pos(t.size() + 1);
  float cursor = start + d.leading;
  for (std::size_t i = 0; i < t.size(); ++i) {
    pos[i] = cursor;
    cursor += t[i].base + gap + d.between;
  }
  pos[t.size()] = cursor - gap - d.between;
  return pos;
}

// The grid as its steps build it up: the container, its explicit grid, the
// items' placement and the tracks with their offsets.
struct Grid {
  LayoutTree* tree = nullptr;
  const Style* style = nullptr;
  const Box* box = nullptr;
  OptSize known;        // border box, when known
  OptSize inner_known;  // content box, when known
  float col_gap = 0, row_gap = 0;
  ExpandedTemplate col_template, row_template;
  int explicit_col_count = 0, explicit_row_count = 0;
  AxisNames col_names, row_names;  // point into the templates: a Grid stays put
  std::vector<Track> cols, rows;
  std::vector<int> col_removed, row_removed;  // see collapse_empty_repetitions
  std::vector<float> col_pos, row_pos;
  float inner_w = 0, inner_h = 0;
  Style cscratch;  // each child's style, used before the next is asked for
};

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

LayoutOutput compute_grid_layout(LayoutTree& tree, NodeId node, const LayoutInput& input,
                                 Resolved resolved) {
  return compute_container(tree, node, input, resolved, grid_steps);
}

}  // namespace kiv::flex
