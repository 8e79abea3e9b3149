/*
 * Turns absolute valuator positions into scroll distances by keeping the last value per device and
 * axis. `set_axes` must come before `motion`, which ignores unknown devices.
 */
#include "scroll_tracker.h"

#include <cmath>
#include <utility>

namespace kiv::window::detail {

void ScrollTracker::set_axes(int device, std::vector<Axis> axes) {
  // Replaces the old entry with its base values, so the next report only sets new ones.
  m_devices[device] = Device{std::move(axes), {}};
}

void ScrollTracker::reset() {
  for (auto& [id, device] : m_devices) device.last.clear();
}

std::optional<std::pair<double, double>> ScrollTracker::motion(
    int device_id, const std::vector<std::pair<int, double>>& values) {
  auto found = m_devices.find(device_id);
  if (found == m_devices.end()) return std::nullopt;
  Device& device = found->second;
  double dx = 0, dy = 0;
  bool moved = false;
  for (const auto& axis : device.axes) {
    for (const auto& [number, value] : values) {
      // A NaN or infinity stored as the base would spoil the next difference too.
      if (number != axis.number || !std::isfinite(value)) continue;
      auto last = device.last.find(number);
      if (last == device.last.end()) {
        device.last.emplace(number, value);
        continue;
      }
      double previous = std::exchange(last->second, value);
      if (axis.increment == 0) continue;
      // With increment 15, a move from 100 to 130 is 2 notches and yields dy -2.
      double notches = (value - previous) / axis.increment;
      if (notches == 0) continue;
      moved = true;
      // Valuators grow downwards and rightwards; a wheel turned up is positive.
      (axis.vertical ? dy : dx) -= notches;
    }
  }
  if (!moved) return std::nullopt;
  return std::pair{dx, dy};
}

}  // namespace kiv::window::detail
