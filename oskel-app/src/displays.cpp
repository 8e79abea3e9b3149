#include "oskel-app/displays.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "window/pointer_query.h"

namespace oskel {

namespace {

const Display& primary_or_first(const DisplayList& list) {
  for (const Display& display : list.displays)
    if (display.primary) return display;
  return list.displays.front();
}

bool holds(const DisplayFrame& f, double x, double y) {
  return x >= f.x && y >= f.y && x < f.x + f.width && y < f.y + f.height;
}

// Half away from zero in 64-bit floats, clamped; NaN is 0.
template <class T>
T rounded(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<T>(std::clamp(std::round(value),
                                   static_cast<double>(std::numeric_limits<T>::min()),
                                   static_cast<double>(std::numeric_limits<T>::max())));
}

// Kind 1 names an output by a 64-bit value, every other kind by 32 bits.
std::uint64_t output_value(const OutputId& id) {
  return id.kind == 1 ? id.value : static_cast<std::uint32_t>(id.value);
}

}  // namespace

const Display& choose_display(const DisplayList& list, const OutputSelector& selector) {
  std::optional<std::uint64_t> wanted;
  if (const auto* id = std::get_if<OutputId>(&selector)) wanted = output_value(*id);
  if (const auto* given = std::get_if<GivenOutput>(&selector); given && given->id)
    wanted = output_value(*given->id);
  if (wanted) {
    for (const Display& display : list.displays)
      if (display.id == *wanted) return display;
  } else if (std::holds_alternative<OutputUnderPointer>(selector) && list.pointer) {
    for (const Display& display : list.displays)
      if (holds(display.frame, (*list.pointer)[0], (*list.pointer)[1])) return display;
  }
  return primary_or_first(list);
}

const Display& display_at_point(const DisplayList& list,
                                std::optional<kiv::window::PhysicalPosition> point) {
  if (!point) return primary_or_first(list);
  const double px = point->x, py = point->y;
  auto device = [](const Display& d) {
    const double s = d.scale;
    return std::array<double, 4>{d.frame.x * s, d.frame.y * s, d.frame.width * s,
                                 d.frame.height * s};
  };
  auto in_device = [&](const Display& d) {
    const auto r = device(d);
    return px >= r[0] && py >= r[1] && px < r[0] + r[2] && py < r[1] + r[3];
  };
  for (const Display& display : list.displays)
    if (in_device(display) && holds(display.frame, px, py)) return display;
  for (const Display& display : list.displays)
    if (in_device(display)) return display;
  return primary_or_first(list);
}

std::vector<kiv::window::MonitorInfo> headless_monitors(const DisplayList& list) {
  std::vector<kiv::window::MonitorInfo> monitors;
  for (const Display& d : list.displays) {
    kiv::window::MonitorInfo monitor;
    monitor.name = "headless";
    monitor.position = {rounded<std::int32_t>(d.frame.x * d.scale),
                        rounded<std::int32_t>(d.frame.y * d.scale)};
    monitor.size = {rounded<std::uint32_t>(d.frame.width * d.scale),
                    rounded<std::uint32_t>(d.frame.height * d.scale)};
    monitor.scale_factor = d.scale;
    monitor.primary = d.primary;
    monitors.push_back(monitor);
  }
  return monitors;
}

PlacedFrame place_on_displays(const DisplayList& list, const Placement& placement, double width,
                              double height) {
  const Display& display = choose_display(list, placement.selector);
  FrameRect frame = placement_frame(placement.mode, static_cast<float>(display.frame.width),
                                    static_cast<float>(display.frame.height),
                                    static_cast<float>(width), static_cast<float>(height));
  frame.x += static_cast<float>(display.frame.x);
  frame.y += static_cast<float>(display.frame.y);
  return {display.id, frame};
}

Placement make_placement(OutputSelector selector, PlacementMode mode) {
  std::optional<kiv::window::PhysicalPosition> pointer;
  if (std::holds_alternative<OutputUnderPointer>(selector))
    pointer = kiv::window::x11_pointer_position();
  return {std::move(selector), pointer, std::move(mode)};
}

}  // namespace oskel
