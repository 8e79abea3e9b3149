#pragma once
// The text measure the layout engine calls for a text leaf: the element's
// content size in logical pixels for the space the engine offers.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "oskel-text/cached_layout.h"

namespace oskel {

enum class AvailableKind : uint8_t { Definite, MinContent, MaxContent };

struct AvailableWidth {
  AvailableKind kind = AvailableKind::MaxContent;
  float value = 0;  // for Definite
};

// What the measure reads of an element's text record.
struct TextMeasureInput {
  std::string_view text;
  const std::vector<StyleRun>* runs = nullptr;
  const std::vector<uint16_t>* line_kinds = nullptr;
  const std::vector<PillSpan>* pills = nullptr;
  TextStyle style;
  std::optional<uint64_t> precomputed_key;  // valid for this scale
  uint8_t layout_mode = 0;
  bool wrap = false;
  bool truncate = false;
  bool cut = false;  // the second cut flag
  uint32_t line_limit = 0;
  bool secure = false;
  // Shared source: its layout and this element's segment key.
  const SharedSourceLayout* shared = nullptr;
  uint32_t segment_key = 0;
};

struct MeasuredSize {
  float width = 0, height = 0;
};

MeasuredSize measure_text_element(TextSystem& ts, const TextMeasureInput& input,
                                  std::optional<float> known_width,
                                  std::optional<float> known_height, AvailableWidth available,
                                  float scale);

}  // namespace oskel
