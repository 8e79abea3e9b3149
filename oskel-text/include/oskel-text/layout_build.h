/*
 * Names the build steps in pairs whose results feed each other. Tab stops found in the text go on
 * to `tab_spacing`, and the metrics for one font size go on to `pill_extents`. Detected segments
 * and the family lists meet in `build_fallback_stacks`. Tracking chosen before the layout exists
 * is handed to `tracking_correction` together with the layout, so that step has to come last.
 */
#pragma once
// The steps of a full layout build that prepare what the style-run builder
// is given: tab stops of monospace text, pill box widths, fallback families
// for emoji, maths letters and scripts, per-run tracking and hidden axes, and
// the tracking correction once the engine has chosen its fonts.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "oskel-text/styled_layout.h"
#include "oskel-text/text_system.h"

namespace oskel {

struct TabStop {
  uint64_t offset = 0;
  uint8_t columns = 0;
  bool operator==(const TabStop&) const = default;
};

struct PillMetrics {
  float pad_y, pad_x, icon, gap;
};
PillMetrics pill_metrics(float font_size);

std::vector<TabStop> find_tab_stops(std::string_view text, const TextStyle& style,
                                    const std::vector<StyleRun>& runs);
std::vector<SpacingRange> tab_spacing(TextSystem& ts, const std::vector<TabStop>& stops,
                                      const TextStyle& style, const std::vector<StyleRun>& runs,
                                      float scale);
std::vector<PillExtent> pill_extents(const std::vector<PillSpan>& pills, std::string_view text,
                                     const PillMetrics& metrics, float scale);

enum class FallbackKind : uint8_t { maths_letters = 0, emoji = 1 };

struct FallbackSegment {
  uint64_t start = 0, end = 0;
  // Zero is also `maths_letters`, so a default-constructed segment already answers true to
  // `is(FallbackKind::maths_letters)`; `of(FallbackKind::emoji, 4, 8)` stores {4, 8, 1}.
  uint8_t kind = 0;  // a FallbackKind
  bool is(FallbackKind k) const { return kind == static_cast<uint8_t>(k); }
  static FallbackSegment of(FallbackKind k, uint64_t start, uint64_t end) {
    return {start, end, static_cast<uint8_t>(k)};
  }
  bool operator==(const FallbackSegment&) const = default;
};
std::vector<FallbackSegment> detect_fallback_segments(std::string_view text);
void register_script_fallbacks(TextSystem& ts, std::string_view text);
std::pair<FamilyList, FamilyList> text_family_lists(TextSystem& ts, const TextStyle& style);
// `families` and `monospace_families` share one type, as do both halves of the pair from
// `text_family_lists`, so swapping them compiles without a complaint.
std::pair<std::vector<FallbackRange>, std::array<std::optional<FamilyList>, 4>>
build_fallback_stacks(TextSystem& ts, const std::vector<FallbackSegment>& segments,
                      const std::vector<StyleRun>& runs, const FamilyList& families,
                      const FamilyList& monospace_families);

struct RunSpacing {
  float letter_spacing = 0;
  std::vector<RunTracking> run_tracking;
  SharedHiddenAxes hidden_axes;
  std::vector<SharedHiddenAxes> run_hidden_axes;
};
RunSpacing run_spacing_and_axes(TextSystem& ts, const TextStyle& style,
                                const std::vector<StyleRun>& runs, float scale,
                                std::optional<float> optical_size, bool tracking_on);
// `run_tracking` and `letter_spacing` have the types of the `RunSpacing` members with those names.
// An empty optional and an empty list are different results, so callers must test the optional
// before reading the ranges.
std::optional<std::vector<SpacingRange>> tracking_correction(
    TextSystem& ts, const Layout& layout, const TextStyle& style, const std::vector<StyleRun>& runs,
    const std::vector<RunTracking>& run_tracking, float letter_spacing, float scale,
    std::optional<float> optical_size, bool tracking_on);

}  // namespace oskel
