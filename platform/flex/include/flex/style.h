#pragma once
// The engine's complete style record: everything flexbox, block and grid
// layout read from a node.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flex/geometry.h"

namespace kiv::flex {

// Display codes match the compact layout style's codes (0..3, none).
enum class Display : unsigned char { flex = 0, block = 1, grid = 2, flow_root = 3, none = 4 };
enum class Position : unsigned char { static_ = 0, relative = 1, absolute = 2 };
enum class BoxSizing : unsigned char { border_box, content_box };
enum class Overflow : unsigned char { visible = 0, clip = 1, hidden = 2, scroll = 3 };
enum class FlexDirection : unsigned char {
  row = 0,
  column = 1,
  row_reverse = 2,
  column_reverse = 3
};
enum class FlexWrap : unsigned char { no_wrap = 0, wrap = 1, wrap_reverse = 2 };

// Alignment keywords. `normal` behaves as stretch everywhere this engine
// aligns (flex items and lines, grid items and tracks), except in a flex
// container's justify-content, where it and stretch behave as flex-start.
// Without writing modes self-start/self-end are start/end.
enum class AlignKeyword : unsigned char {
  normal,
  stretch,
  start,
  end,
  self_start,
  self_end,
  flex_start,
  flex_end,
  center,
  baseline,
  space_between,
  space_around,
  space_evenly,
};

// Overflow position: `safe` falls back to start when the box would overflow
// its container on the start side.
enum class AlignModifier : unsigned char { none = 0, safe = 1, unsafe = 2 };

struct Alignment {
  AlignKeyword keyword = AlignKeyword::normal;
  AlignModifier modifier = AlignModifier::none;
  bool operator==(const Alignment&) const = default;
};

// One side of a track's sizing function.
struct TrackBreadth {
  enum class Kind : unsigned char { points, percent, auto_, min_content, max_content, fr };
  Kind kind = Kind::auto_;
  float value = 0;
  bool operator==(const TrackBreadth&) const = default;
};

struct TrackSize {
  TrackBreadth min;
  TrackBreadth max;
  bool operator==(const TrackSize&) const = default;

  static TrackSize points(float v) {
    return {{TrackBreadth::Kind::points, v}, {TrackBreadth::Kind::points, v}};
  }
  static TrackSize percent(float f) {
    return {{TrackBreadth::Kind::percent, f}, {TrackBreadth::Kind::percent, f}};
  }
  static TrackSize automatic() { return {}; }
  // `1fr` is minmax(auto, 1fr)
  static TrackSize fr(float v) { return {{}, {TrackBreadth::Kind::fr, v}}; }
  static TrackSize min_content() {
    return {{TrackBreadth::Kind::min_content, 0}, {TrackBreadth::Kind::min_content, 0}};
  }
  static TrackSize max_content() {
    return {{TrackBreadth::Kind::max_content, 0}, {TrackBreadth::Kind::max_content, 0}};
  }
  static TrackSize minmax(TrackBreadth min, TrackBreadth max) { return {min, max}; }
};

// How often a repeat() entry repeats: a count, or as many times as fit the
// container (auto-fill), with the repetitions no item landed in dropped
// afterwards (auto-fit). A template holds at most one automatic repeat.
enum class Repetition : unsigned char { count, auto_fill, auto_fit };

// An entry of a template: one track or repeat(count, tracks...).
struct TrackListEntry {
  std::uint16_t repeat = 1;  // 1 for a single track; unused when automatic
  std::vector<TrackSize> tracks;
  Repetition repetition = Repetition::count;
  // Names written inside a repeat(), for one repetition: entry j names the
  // line before track j, entry tracks.size() the line after the last one.
  // Every repetition carries them; where two repetitions meet, the line
  // takes the names of both. Lines outside repeats are named by the style's
  // template name lists.
  std::vector<std::vector<std::string>> line_names;
  bool operator==(const TrackListEntry&) const = default;

  static TrackListEntry single(TrackSize t) { return {1, {t}, Repetition::count, {}}; }
  static TrackListEntry repeated(std::uint16_t n, std::vector<TrackSize> t) {
    return {n, std::move(t), Repetition::count, {}};
  }
  static TrackListEntry auto_fill(std::vector<TrackSize> t) {
    return {1, std::move(t), Repetition::auto_fill, {}};
  }
  static TrackListEntry auto_fit(std::vector<TrackSize> t) {
    return {1, std::move(t), Repetition::auto_fit, {}};
  }
};

// One end of an item's grid placement: auto, a line number (negative counts
// from the end of the explicit grid) or a span.
// A named placement refers to an area (its start or end line, by side) or
// to the value-th line of that name.
struct GridPlacement {
  enum class Kind : unsigned char { auto_, line, span, named };
  Kind kind = Kind::auto_;
  std::int16_t value = 0;
  std::string name;
  bool operator==(const GridPlacement&) const = default;

  static GridPlacement line(std::int16_t n) { return {Kind::line, n, {}}; }
  static GridPlacement span(std::int16_t n) { return {Kind::span, n, {}}; }
  static GridPlacement named(std::string n, std::int16_t nth = 1) {
    return {Kind::named, nth, std::move(n)};
  }
};

// A named area of the template, by 1-based lines (end exclusive).
struct GridTemplateArea {
  std::string name;
  std::uint16_t row_start = 1;
  std::uint16_t row_end = 2;
  std::uint16_t column_start = 1;
  std::uint16_t column_end = 2;
  bool operator==(const GridTemplateArea&) const = default;
};

enum class GridAutoFlow : unsigned char { row, column, row_dense, column_dense };

struct Style {
  Display display = Display::flex;
  Position position = Position::static_;
  BoxSizing box_sizing = BoxSizing::border_box;
  Point<Overflow> overflow{Overflow::visible, Overflow::visible};
  float scrollbar_width = 0;

  Rect<Length> inset{Length::automatic(), Length::automatic(), Length::automatic(),
                     Length::automatic()};
  Size<Length> size{Length::automatic(), Length::automatic()};
  Size<Length> min_size{Length::automatic(), Length::automatic()};
  Size<Length> max_size{Length::automatic(), Length::automatic()};
  std::optional<float> aspect_ratio;  // width over height
  Rect<Length> margin{};
  Rect<Length> padding{};
  Rect<Length> border{};

  Alignment align_items{};
  std::optional<Alignment> align_self;
  Alignment justify_items{};
  std::optional<Alignment> justify_self;
  Alignment align_content{};
  Alignment justify_content{};
  Size<Length> gap{};

  FlexDirection flex_direction = FlexDirection::row;
  FlexWrap flex_wrap = FlexWrap::no_wrap;
  Length flex_basis = Length::automatic();
  float flex_grow = 0;
  float flex_shrink = 1;

  std::vector<TrackListEntry> grid_template_rows;
  std::vector<TrackListEntry> grid_template_columns;
  // Names of the explicit lines: entry i names line i + 1.
  std::vector<std::vector<std::string>> grid_template_row_names;
  std::vector<std::vector<std::string>> grid_template_column_names;
  std::vector<GridTemplateArea> grid_template_areas;
  std::vector<TrackSize> grid_auto_rows;
  std::vector<TrackSize> grid_auto_columns;
  GridAutoFlow grid_auto_flow = GridAutoFlow::row;
  Line<GridPlacement> grid_row;
  Line<GridPlacement> grid_column;

  bool operator==(const Style&) const = default;
};

}  // namespace kiv::flex
