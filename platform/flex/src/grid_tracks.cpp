// The grid track sizing algorithm along one axis: intrinsic sizes, growth
// to limits, fr expansion and auto-track stretching, then the tracks'
// offsets.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "grid_parts.h"

namespace kiv::flex::grid_layout {
namespace {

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

}  // namespace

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

}  // namespace kiv::flex::grid_layout
