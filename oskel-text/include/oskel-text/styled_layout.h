#pragma once
// From a text style and its runs to a shaped, line-broken layout: the mapping
// of styles onto engine properties, the pill boxes, and line breaking with
// paragraph indents by line kind and pills kept whole.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "oskel-text/font_tables.h"
#include "oskel-text/text_layout.h"
#include "oskel/text_records.h"

namespace oskel {

struct PillExtent {
  uint64_t start = 0, end = 0;
  uint64_t id = 0;
  uint32_t lead = 0, trail = 0;  // box widths in pixels
  bool operator==(const PillExtent&) const = default;
};

inline constexpr uint64_t kPillBoxBit = 1ull << 62;

struct LineBreakParams {
  bool has_line_kinds = false;
  std::vector<PillExtent> pills;
  std::vector<uint16_t> line_kinds;  // kind byte, then list level byte
  float font_size = 13;
  float scale = 1;
  std::optional<float> max_width;  // pixels
};

struct RunTracking {
  uint32_t differs = 0;
  float value = 0;
};

struct SpacingRange {
  uint64_t start = 0, end = 0;
  float value = 0;
  bool operator==(const SpacingRange&) const = default;
};

struct FallbackRange {
  uint64_t start = 0, end = 0, slot = 0;
};

struct StyledLayoutInput {
  std::string_view text;
  float scale = 1;
  FamilyList families;
  TextStyle style;
  float letter_spacing = 0;
  std::vector<RunTracking> run_tracking;
  bool monospace_base = false;
  std::vector<FeatureSetting> monospace_features;
  std::vector<FeatureSetting> features;
  bool use_feature_list = false;
  SharedHiddenAxes hidden_axes;
  uint8_t layout_mode = 0;
  std::vector<StyleRun> runs;
  FamilyList monospace_families;
  std::vector<SharedHiddenAxes> run_hidden_axes;
  std::vector<FallbackRange> fallback_ranges;
  std::array<std::optional<FamilyList>, 4> fallback_stacks;
  std::vector<PillExtent> pills;
  LineBreakParams line_break;
};

Layout build_styled_layout(const StyledLayoutInput& input, LayoutContext& lcx, FontContext& fcx,
                           const std::vector<SpacingRange>& letter_spacing,
                           const std::vector<SpacingRange>& word_spacing);

// Replaces the layout's lines; alignment is the caller's.
void break_layout_lines(const LineBreakParams& params, Layout& layout);

}  // namespace oskel
