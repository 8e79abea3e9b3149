#pragma once
// The text records an element carries: base style, style runs, spans, pills.
//
// The text subsystem owns these records and the run normalisation; the element
// model needs them to build text and text boxes, so they live here, with the
// fields the element code reads and writes, until the text module takes them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oskel/geometry.h"

namespace oskel {

struct TextStyle {
  uint32_t family = 0;             // family selector
  uint32_t optical_size_mode = 0;  // 0 auto, 1 none, 2 fixed
  float optical_size = 0;
  std::string variation_text;
  std::string feature_text;
  float font_size = 13.0f;
  float weight = 400.0f;
  float line_height = 0;  // 0 or less: automatic
  float letter_spacing = 0;
  bool italic = false;
  bool operator==(const TextStyle&) const = default;
};

// One styled byte range; absent fields fall back to the base style.
struct StyleRun {
  std::optional<float> weight;
  std::optional<float> size;
  std::optional<Color> color;
  std::optional<Color> background;
  std::optional<Color> underline;  // (0, 0, 0, 0) stands for the text colour
  uint32_t start = 0, end = 0;
  float background_radius = 0;
  bool monospace = false;
  bool italic = false;
  bool operator==(const StyleRun&) const = default;
};

// A named span over a byte range; links are named "link" and carry their target.
struct TextSpan {
  std::string text;
  std::optional<std::string> key;
  std::string_view name;
  uint32_t start = 0, end = 0;
  bool operator==(const TextSpan&) const = default;
};

struct StrikeSpan {
  uint32_t start = 0, end = 0;
  std::optional<Color> color;
  bool operator==(const StrikeSpan&) const = default;
};

// An inline pill as the text box shows it: what its callbacks gave, and where
// it lies in the display text.
struct PillSpan {
  uint64_t handle = 0;
  uint32_t value = 0;
  float measure[4] = {0, 0, 0, 0};
  bool has_color = false;
  Color color;
  uint32_t start = 0, end = 0;
  bool operator==(const PillSpan&) const = default;
};

// Sorted, non-empty, non-overlapping runs; where runs overlap each optional
// field comes from the last run that sets it (background with its radius) and
// the flags from any of them.
std::vector<StyleRun> normalize_style_runs(std::vector<StyleRun> runs);
// Runs cut so that none straddles an edge of a pill.
std::vector<StyleRun> style_runs_with_pills(std::vector<StyleRun> runs,
                                            const std::vector<PillSpan>& pills);

}  // namespace oskel
