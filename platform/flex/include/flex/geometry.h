#pragma once
// Small geometry records shared by the style, the requests and the results.

#include <cmath>
#include <optional>

namespace kiv::flex {

template <class T>
struct Size {
  T width{};
  T height{};
  bool operator==(const Size&) const = default;
};

template <class T>
struct Point {
  T x{};
  T y{};
  bool operator==(const Point&) const = default;
};

template <class T>
struct Rect {
  T left{};
  T right{};
  T top{};
  T bottom{};
  bool operator==(const Rect&) const = default;
};

// A pair along one axis: the start and end side.
template <class T>
struct Line {
  T start{};
  T end{};
  bool operator==(const Line&) const = default;
};

using OptSize = Size<std::optional<float>>;

enum class Axis : unsigned char { horizontal, vertical };

// Space a node may take along one axis: a number, or "as small as the content
// allows", or "as large as the content wants".
struct AvailableSpace {
  enum class Kind : unsigned char { definite, min_content, max_content };
  Kind kind = Kind::max_content;
  float value = 0;

  static AvailableSpace definite(float v) { return {Kind::definite, v}; }
  static AvailableSpace min_content() { return {Kind::min_content, 0}; }
  static AvailableSpace max_content() { return {Kind::max_content, 0}; }
  bool is_definite() const { return kind == Kind::definite; }
  std::optional<float> as_optional() const {
    return is_definite() ? std::optional<float>(value) : std::nullopt;
  }
  AvailableSpace minus(float amount) const {
    return is_definite() ? definite(value - amount) : *this;
  }
  bool operator==(const AvailableSpace&) const = default;
};

// Lengths as styles give them. Percentages are fractions: 1.0 is 100 %.
enum class Unit : unsigned char { points, percent, auto_, fr };

struct Length {
  float value = 0;
  Unit unit = Unit::points;

  static constexpr Length pt(float v) { return {v, Unit::points}; }
  static constexpr Length percent(float fraction) { return {fraction, Unit::percent}; }
  static constexpr Length automatic() { return {0, Unit::auto_}; }
  static constexpr Length fr(float v) { return {v, Unit::fr}; }
  bool is_auto() const { return unit == Unit::auto_; }
  bool operator==(const Length&) const = default;
};

// A percentage (as a fraction) of a base, cut to the 1/64 px steps browsers
// lay out in, as Chromium cuts it: layouts then agree with theirs.
inline float percent_of(float fraction, float base) {
  return std::trunc(fraction * base * 64.0f) / 64.0f;
}

// Resolves points and percentages; auto and fr (and a percentage of an
// unknown base) give nothing.
inline std::optional<float> resolve(Length l, std::optional<float> base) {
  switch (l.unit) {
    case Unit::points:
      return l.value;
    case Unit::percent:
      if (base) return percent_of(l.value, *base);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

inline float resolve_or_zero(Length l, std::optional<float> base) {
  return resolve(l, base).value_or(0.0f);
}

// A NaN from outside becomes zero so that it cannot spread through the sums.
inline float sanitize(float v) {
  return std::isnan(v) ? 0.0f : v;
}

inline std::optional<float> opt_min(std::optional<float> a, std::optional<float> b) {
  if (a && b) return *a < *b ? *a : *b;
  return a ? a : b;
}

inline float clamp_opt(float v, std::optional<float> lo, std::optional<float> hi) {
  // max wins over min, as CSS resolves conflicting bounds
  if (hi && v > *hi) v = *hi;
  if (lo && v < *lo) v = *lo;
  return v;
}

inline std::optional<float> clamp_opt(std::optional<float> v, std::optional<float> lo,
                                      std::optional<float> hi) {
  if (!v) return v;
  return clamp_opt(*v, lo, hi);
}

}  // namespace kiv::flex
