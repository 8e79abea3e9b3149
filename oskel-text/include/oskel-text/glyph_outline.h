#pragma once
// Glyph outline preparation before a mask is rasterised: scale to pixels,
// synthetic slant, horizontal subpixel shift, optional emboldening (stem
// darkening) that grows strokes outward while keeping the baseline, the
// vertical hinting warp that moves x-height and cap-height edges onto whole
// pixels for integral sizes 7 to 18, curve flattening and the vertical
// subpixel shift. Pixel units, y up, pen origin at (0, 0).

#include <array>
#include <cstdint>
#include <vector>

namespace oskel {

struct PathPoint {
  double x = 0, y = 0;
  bool operator==(const PathPoint&) const = default;
};

enum class PathVerb : uint8_t { move = 0, line = 1, quadratic = 2, cubic = 3, close = 4 };

// A move and a line carry the end point in p[0]; a quadratic the control and
// end point; a cubic two controls and the end point; a close nothing.
struct PathCommand {
  PathVerb verb = PathVerb::move;
  std::array<PathPoint, 3> p{};
  // How many of `p` the verb uses.
  int point_count() const;
  PathPoint end() const;
};

using Outline = std::vector<PathCommand>;

// Per font instance; font units unless said otherwise.
struct HintMetrics {
  bool found = false;
  double units_per_em = 0;
  double o_top = 0;        // highest y of "o", control points included
  double x_top = 0;        // the same for "X"
  double y_max = 0;        // `head` yMax
  double name_height = 0;  // 79 for ".SFNS…", 85 for "Helvetica", else 0
};

struct OutlineSteps {
  float px = 0;
  uint8_t slant = 0;    // degrees
  uint8_t sub_x = 0;    // sixtieths
  uint8_t sub_y = 0;    // quarters
  double embolden = 0;  // E, pixels
  bool stem_darkening = false;
  bool vertical_hinting = true;
  bool flatten_curves = true;
};

// Whether the vertical warp may apply at this size and slant.
bool hinting_applies(const OutlineSteps& steps);

void slant_outline(Outline& outline, uint8_t degrees);
void shift_outline(Outline& outline, double dx, double dy);
// Twice the signed area (y up: counter-clockwise positive).
double outline_signed_area2(const Outline& outline);
// Grows every edge outward by `amount`, contours turned counter-clockwise first.
Outline embolden_outline(const Outline& outline, float amount);
// The x-height/cap-height warp; nothing when the metrics do not qualify.
void hint_outline(Outline& outline, const HintMetrics& metrics, float px, double embolden);
// Curves to lines within the flattening tolerances.
Outline flatten_outline(const Outline& outline);

// Steps 2 to 8 on an outline already scaled to pixels.
void prepare_outline(Outline& outline, const OutlineSteps& steps, const HintMetrics* metrics);

}  // namespace oskel
