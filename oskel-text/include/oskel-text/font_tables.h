#pragma once
// What the text system reads from font tables itself: the tracking curve of
// the `trak` table, the axes and named instances of `fvar`, and the hidden-axis
// values for a weight. All readers take untrusted bytes.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "oskel-text/sfnt.h"

namespace oskel {

// The normal track of a font's `trak` table: (size, tracking in font units).
struct TrackingCurve {
  std::vector<std::pair<float, float>> points;
  float units_per_em = 0;
};

// The curve of font `index` in `file`; nothing without `trak` and `STAT`, or
// when any check fails.
std::optional<TrackingCurve> read_tracking_curve(std::span<const uint8_t> file, uint32_t index);

// T(x): the curve at size x, interpolated linearly, clamped at both ends.
float tracking_at(const TrackingCurve& curve, float x);

struct TrackingParams {
  float scale = 1;                    // pixels per point
  std::optional<float> optical_size;  // points
  float font_size = 13;               // the base style's size
  float letter_spacing = 0;           // the base style's spacing
  bool tracking_on = true;
};

// Letter spacing for text of `size` points set in a font with `curve`.
float tracking_letter_spacing(const TrackingParams& params, const TrackingCurve* curve, float size);

struct FontAxis {
  uint32_t tag = 0;
  float min = 0, default_value = 0, max = 0;
  bool hidden = false;
};

struct FontInstance {
  std::vector<float> coordinates;
};

struct FvarTable {
  std::vector<FontAxis> axes;
  std::vector<FontInstance> instances;
  // The table ends before its last named instance: the instances read are
  // only some of the font's.
  bool instances_cut = false;
};

std::optional<FvarTable> read_fvar(std::span<const uint8_t> file, uint32_t index);

struct HiddenAxisSetting {
  uint32_t tag = 0;
  float value = 0;  // user units
  bool operator==(const HiddenAxisSetting&) const = default;
};
// The settings of one font query, kept once by the text system and shared by
// every layout that asks for that font; null reads as no settings.
using SharedHiddenAxes = std::shared_ptr<const std::vector<HiddenAxisSetting>>;

// The values the named instances give the font's hidden axes at `weight`,
// interpolated between instances; axes left at their defaults are omitted.
std::vector<HiddenAxisSetting> hidden_axes_at_weight(std::span<const uint8_t> file, uint32_t index,
                                                     float weight);

// The font's `head` units per em; nothing when unreadable or zero.
std::optional<uint16_t> read_units_per_em(std::span<const uint8_t> file, uint32_t index);

}  // namespace oskel
