/*
 * Picks the monitor an overlay goes on, trying ever weaker hints: the monitor the choice names,
 * the one under a point, the current one, then the first in the list. The result is a copy of an
 * entry of the given list, so its geometry is as fresh as that list.
 */
#include "window/overlay_monitor.h"

#include <algorithm>

#include "window/pointer_query.h"

namespace kiv::window {

namespace {

// Identity rests on the id alone, so a monitor that moved or changed its resolution still matches.
bool same_monitor(Backend backend, const MonitorInfo& a, const MonitorInfo& b) {
  return backend == Backend::x11 ? a.crtc == b.crtc : a.native_id == b.native_id;
}

// The right and bottom edges are exclusive: a monitor at x 1920 with width 1920 holds 1920 to
// 3839, so neighbours never both claim a pixel on their shared edge. The 64-bit origin keeps the
// sums from overflowing int.
bool contains(const MonitorInfo& monitor, PhysicalPosition point) {
  int64_t left = monitor.position.x, top = monitor.position.y;
  return point.x >= left && point.x < left + monitor.size.width && point.y >= top &&
         point.y < top + monitor.size.height;
}

// The monitor the choice names, if it names one in the list.
const MonitorInfo* matched(Backend backend, const std::vector<MonitorInfo>& monitors,
                           const OverlayScreen& choice, const OutputCrtcQuery& output_crtc) {
  auto find = [&](auto predicate) -> const MonitorInfo* {
    auto found = std::find_if(monitors.begin(), monitors.end(), predicate);
    return found == monitors.end() ? nullptr : &*found;
  };
  if (const auto* kept = std::get_if<OverlayScreen::Monitor>(&choice.choice)) {
    // Ids of one backend mean nothing to the other, so a monitor kept from another backend matches
    // none.
    if (kept->backend != backend) return nullptr;
    return find([&](const MonitorInfo& m) { return same_monitor(backend, m, kept->monitor); });
  }
  const auto* native = std::get_if<OverlayScreen::NativeId>(&choice.choice);
  if (!native) return nullptr;
  switch (native->kind) {
    case MonitorIdKind::x11_crtc:
      // Zero is X11's "no CRTC" and must not match a monitor that has none.
      if (backend != Backend::x11 || native->id == 0) return nullptr;
      return find([&](const MonitorInfo& m) { return m.crtc == native->id; });
    case MonitorIdKind::x11_output: {
      // The X server says which CRTC drives the output; one that drives
      // none (switched off) names no monitor.
      if (backend != Backend::x11) return nullptr;
      const std::optional<uint32_t> crtc = output_crtc(native->id);
      if (!crtc) return nullptr;
      return find([&](const MonitorInfo& m) { return m.crtc == *crtc; });
    }
    case MonitorIdKind::wayland_output:
      if (backend != Backend::wayland) return nullptr;
      return find([&](const MonitorInfo& m) { return m.native_id == native->id; });
  }
  return nullptr;
}

}  // namespace

// A choice that matches nothing is no error; it falls through to the next hint. Only an empty list
// gives no monitor.
std::optional<MonitorInfo> choose_overlay_monitor(Backend backend,
                                                  const std::vector<MonitorInfo>& monitors,
                                                  const std::optional<MonitorInfo>& current,
                                                  const OverlayScreen& choice,
                                                  std::optional<PhysicalPosition> point,
                                                  const OutputCrtcQuery& output_crtc) {
  if (monitors.empty()) return std::nullopt;
  if (const MonitorInfo* monitor = matched(backend, monitors, choice, output_crtc)) return *monitor;
  // The X server is asked only when the caller gave no point and the choice is the pointer, since
  // the query opens a connection of its own.
  if (!point && backend == Backend::x11 &&
      std::holds_alternative<OverlayScreen::Pointer>(choice.choice))
    point = x11_pointer_position();
  if (point) {
    // Where monitors overlap, as when mirrored, the first in the list wins.
    for (const MonitorInfo& monitor : monitors)
      if (contains(monitor, *point)) return monitor;
  }
  // `current` may be out of date or unplugged, so it only serves to find its entry in the list.
  if (current) {
    for (const MonitorInfo& monitor : monitors)
      if (same_monitor(backend, monitor, *current)) return monitor;
  }
  return monitors.front();
}

}  // namespace kiv::window
