/*
 * Works out the inset of one line from its entry's kind and level and the font size, with a floor
 * for small fonts.
 */
#include "oskel/line_inset.h"

#include <algorithm>
#include <cmath>

#include "oskel/edit_model.h"

namespace oskel {

namespace {

// max that answers the floor when x is not a number.
float at_least(float x, float floor) {
  return x > floor ? x : floor;
}

}  // namespace

float line_inset(std::optional<uint16_t> entry, float font_size, float scale_factor, float factor) {
  if (!entry) return 0;
  const float s = font_size;
  float v = 0;
  switch (line_entry_kind(*entry)) {
    case LineKind::bullet:
    case LineKind::numbered: {
      const float steps = static_cast<float>(std::min<int>(line_entry_level(*entry), 3) + 1);
      v = steps * at_least(std::round(1.45f * s), 18.0f);
      break;
    }
    case LineKind::quote:
      v = at_least(std::round(1.1f * s), 14.0f);
      break;
    case LineKind::code:
      v = at_least(std::round(0.75f * s), 10.0f);
      break;
    case LineKind::paragraph:
      v = 0;
      break;
  }
  // Rounds after scaling but before factor. A bullet at level 0 and size 16 has v = 23, since 1.45
  // * 16 = 23.2; a scale of 1.5 gives 34.5, rounded to 35.
  return std::round(v * scale_factor) * factor;
}

}  // namespace oskel
