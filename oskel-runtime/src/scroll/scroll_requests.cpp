/*
 * Arithmetic for programmatic scrolling, computed from the arguments alone with no state kept
 * between calls.
 */
#include "scroll/scroll_requests.h"

#include <algorithm>
#include <cmath>

namespace oskel {

std::string keyed_target_reveal_path(std::string_view state_path, std::string_view target) {
  std::string out;
  size_t start = 0;
  // Runs once for an empty path too. With target "t", "a/#3/b" gives "/a/b/t", with a leading
  // slash that a lone target does not get.
  while (start <= state_path.size()) {
    const size_t end = std::min(state_path.find('/', start), state_path.size());
    const std::string_view segment = state_path.substr(start, end - start);
    if (!segment.empty() && segment.front() != '#') {
      out += '/';
      out += segment;
    }
    start = end + 1;
  }
  if (out.empty()) return std::string(target);
  out += '/';
  out += target;
  return out;
}

std::optional<float> caret_reveal_delta(float position, float extent, float viewport,
                                        float reveal_margin) {
  // The margin shrinks to half the free space, so both sides can be met: a caret of 20 in a
  // viewport of 50 gets at most 15.
  const float m = std::min(reveal_margin, std::max(0.5f * (viewport - extent), 0.0f));
  const float lo = position - m;
  const float hi = position + extent + m;
  if (lo >= 0 && hi <= viewport) return std::nullopt;
  // When both ends stick out, the start wins.
  return lo < 0 ? lo : hi - viewport;
}

std::optional<double> scroll_to_end_start(double offset, double maximum, float viewport,
                                          bool animate, bool reduce_motion, bool settling) {
  if (!animate || reduce_motion || settling || !(maximum - offset > 0.5)) return std::nullopt;
  // With offset 0, maximum 5000 and viewport 600 the glide starts at 3800.
  return std::max(offset, maximum - 2.0 * viewport);
}

double page_offset(double offset, float viewport, int count, double maximum) {
  const double page = 0.9 * double(viewport);
  return std::clamp(offset + page * count, 0.0, std::max(maximum, 0.0));
}

bool pinned_after_scroll(bool pins_to_end, double offset, double maximum) {
  return pins_to_end && offset >= maximum - 0.5;
}

float limit_scroll_velocity(float velocity, double offset, double target, float duration) {
  constexpr float kTwoPi = 6.2831855f;
  const float d = float(offset - target);
  // Opposite signs mean the velocity points at the target, since d runs from the target to the
  // offset.
  if (!(duration > 0) || !(velocity * d < 0)) return velocity;
  const float limit = kTwoPi / duration * std::abs(d);
  if (std::abs(velocity) <= limit) return velocity;
  return d > 0 ? -limit : limit;
}

}  // namespace oskel
