#pragma once
// What the grid layout's three parts share: the items and tracks a grid is
// made of, the explicit grid's templates and names, and the grid record its
// steps fill in. Placement (grid_placement.cpp) puts items on lines, track
// sizing (grid_tracks.cpp) sizes the tracks, and item layout (grid.cpp)
// runs the steps in order and lays the items out in their areas.

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "alignment.h"
#include "box.h"

namespace kiv::flex::grid_layout {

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

struct AxisNames {
  const std::vector<std::vector<std::string>>* lines = nullptr;
  const std::vector<GridTemplateArea>* areas = nullptr;
  bool rows = true;
  // Names are given for one repetition of an automatic repeat: lines from
  // index `shift_from` on move by `shift` when it repeats more often.
  int shift_from = std::numeric_limits<int>::max();
  int shift = 0;
};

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

// --- placement (grid_placement.cpp)

// The explicit grid: templates with their repeats written out, extended by
// the areas, and the line names placements refer to.
void define_explicit_grid(Grid& g);
// The grid item placement algorithm, then the implicit grid's tracks, less
// the empty repetitions of an auto-fit repeat.
void place_items_in_grid(Grid& g, std::vector<GridItem>& items);
// How far placed items before line 1 shifted the tracks, per axis.
std::pair<int, int> placement_shifts(const Grid& g, const std::vector<GridItem>& items);
// The lines (0-based, before any shift) an absolutely positioned child's
// placement names on one axis; nothing for a side that is auto, names a
// line that does not exist, or spans from such a side: that side is the
// padding edge. A span counts from the other side's line.
std::pair<std::optional<int>, std::optional<int>> absolute_lines(Line<GridPlacement> p,
                                                                 int explicit_tracks,
                                                                 const AxisNames& names);

// --- track sizing (grid_tracks.cpp)

// One run of the track sizing algorithm along one axis.
void size_tracks(AxisSizing ax, std::vector<GridItem>& items, bool columns,
                 const Contribution& contribution);
// Each line's offset once the content distribution places the tracks.
std::vector<float> track_offsets(const std::vector<Track>& t, float gap, float inner, Alignment a,
                                 float start);

}  // namespace kiv::flex::grid_layout
