#pragma once
// The UI model's plain values: colours as four f32 in 0..1, points in points.

namespace oskel {

struct Color {
  float r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Color&) const = default;
};

inline constexpr Color kTransparent{0, 0, 0, 0};
inline constexpr Color kWhite{1, 1, 1, 1};
inline constexpr Color kBlack{0, 0, 0, 1};

inline constexpr Color with_alpha(Color c, float a) {
  return {c.r, c.g, c.b, a};
}

struct Point {
  float x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// Four corner radii in the renderer's order.
struct CornerRadii {
  float top_left = 0, top_right = 0, bottom_right = 0, bottom_left = 0;
  bool operator==(const CornerRadii&) const = default;
};

}  // namespace oskel
