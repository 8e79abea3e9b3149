/*
 * Decides which output a window goes on and where it sits there, and where it moves when its
 * content changes size. choose_output picks the monitor, placement_frame lays out a rectangle in
 * logical units relative to that output, and placed_position scales it to desktop pixels. Resize
 * requests are first merged into one pending request, whose size and centre flag match the inputs
 * of content_resize_position. All of these are plain calculations on their arguments, with no
 * state kept between calls.
 */
#include "oskel-app/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "window/overlay_monitor.h"

namespace oskel {

namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// Rounds half away from zero into the signed 32-bit range; NaN is 0.
std::int32_t to_pixel(double value) {
  if (std::isnan(value)) return 0;
  value = std::round(value);
  // The clamp comes before the cast because converting an out-of-range double to an integer is
  // undefined. A double holds both limits exactly.
  return static_cast<std::int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// min/max that ignore a NaN bound, in 32-bit floats as the rule computes.
float min_ignoring_nan(float a, float bound) {
  return std::isnan(bound) ? a : std::min(a, bound);
}
float max_ignoring_nan(float a, float bound) {
  return std::isnan(bound) ? a : std::max(a, bound);
}

}  // namespace

FrameRect placement_frame(const PlacementMode& mode, float output_width, float output_height,
                          float window_width, float window_height) {
  // Sizes below 1 count as 1, so a frame made from the window size is not empty.
  const float w = std::max(window_width, 1.0f);
  const float h = std::max(window_height, 1.0f);
  return std::visit(
      Overloaded{
          [&](const AnchoredPlacement& a) {
            // An anchor that is neither centre nor right measures h_offset from the left edge;
            // centre ignores the offset. With an output 1920 wide, a window 400 wide and an offset
            // of 20, x is 20, 760 for centre and 1500 for right.
            float x = a.h_offset;
            if (a.h_anchor == HorizontalAnchor::centre) x = (output_width - w) * 0.5f;
            if (a.h_anchor == HorizontalAnchor::right) x = output_width - w - a.h_offset;
            const float y = a.from_bottom ? output_height - h - a.v_offset : a.v_offset;
            return FrameRect{x, y, w, h};
          },
          [&](const ExplicitPlacement& e) {
            return FrameRect{e.x, e.y, std::max(e.width, 1.0f), std::max(e.height, 1.0f)};
          },
          [&](const CoverPlacement&) {
            return FrameRect{0, 0, output_width, output_height};
          },
          [&](const TopCentrePlacement&) {
            return FrameRect{(output_width - w) * 0.5f, 0, w, h};
          },
      },
      mode);
}

kiv::window::PhysicalPosition placed_position(kiv::window::PhysicalPosition output_origin,
                                              double scale, const FrameRect& frame) {
  const double dx = static_cast<double>(frame.x) * scale;
  const double dy = static_cast<double>(frame.y) * scale;
  // The scaled offset is rounded to whole pixels before the origin is added, and the sum is
  // clamped again. A frame x of 10.3 at scale 1.5 is 15.45, so 15, and an origin of 1920 gives
  // 1935.
  return {to_pixel(output_origin.x + static_cast<double>(to_pixel(dx))),
          to_pixel(output_origin.y + static_cast<double>(to_pixel(dy)))};
}

namespace {

// An output record's identifier as the overlay choice knows it: kind 2
// names an X11 output (resolved to the CRTC that drives it), kind 4 a
// Wayland output; other kinds name nothing.
kiv::window::OverlayScreen::NativeId native_choice(const OutputId& id) {
  using kiv::window::MonitorIdKind;
  const MonitorIdKind kind = id.kind == 2   ? MonitorIdKind::x11_output
                             : id.kind == 4 ? MonitorIdKind::wayland_output
                                            : static_cast<MonitorIdKind>(0);
  return {kind, static_cast<std::uint32_t>(id.value)};
}

}  // namespace

// Returns nothing only for an empty list or when choose_overlay_monitor finds nothing. The primary
// output is settled here; the other selectors are translated for that call.
std::optional<kiv::window::MonitorInfo> choose_output(
    kiv::window::Backend backend, const std::vector<kiv::window::MonitorInfo>& monitors,
    const std::optional<kiv::window::MonitorInfo>& current, const Placement& placement) {
  using kiv::window::OverlayScreen;
  if (monitors.empty()) return std::nullopt;
  if (std::holds_alternative<PrimaryOutput>(placement.selector)) {
    for (const auto& monitor : monitors)
      if (monitor.primary) return monitor;
    // No monitor is marked primary, so the first in the list stands in.
    return monitors.front();
  }
  // PrimaryOutput has already returned above; its arm is there because std::visit needs a handler
  // for each alternative.
  const OverlayScreen choice = std::visit(
      Overloaded{
          [](const PrimaryOutput&) { return OverlayScreen{OverlayScreen::WindowMonitor{}}; },
          [](const OutputUnderPointer&) { return OverlayScreen{OverlayScreen::Pointer{}}; },
          [&](const GivenOutput& given) {
            // An identifier takes precedence over the monitor stored beside it.
            if (given.id) return OverlayScreen{native_choice(*given.id)};
            return OverlayScreen{OverlayScreen::Monitor{backend, given.monitor}};
          },
          [](const OutputId& id) { return OverlayScreen{native_choice(id)}; },
      },
      placement.selector);
  return kiv::window::choose_overlay_monitor(backend, monitors, current, choice, placement.pointer);
}

// Folds a new request into the one still waiting. The latest size wins together with its animation
// settings, a request without a size leaves those as they were, and centre stays set once any
// merged request asked for it.
PendingResize merge_resize_request(const std::optional<PendingResize>& pending,
                                   const ResizeRequest& request, bool motion_off) {
  PendingResize merged = pending.value_or(PendingResize{});
  if (request.size) {
    merged.size = LogicalSize{(*request.size)[0], (*request.size)[1]};
    merged.animate = request.animate;
    // Clears the transition of an earlier request, which would otherwise survive when this one
    // isn't animated or motion is off.
    merged.transition.reset();
    if (request.animate && !motion_off) merged.transition = std::pair(0.3F, 0.0F);
  }
  merged.centre = merged.centre || request.centre;
  return merged;
}

// Works in physical pixels, and returns nothing when the window can stay where it is.
std::optional<kiv::window::PhysicalPosition> content_resize_position(
    const ContentResizeGeometry& g, std::optional<kiv::window::LogicalSize> new_size, bool centre) {
  const auto f = [](auto v) { return static_cast<float>(v); };
  float outer_w = f(g.outer_size.width);
  float outer_h = f(g.outer_size.height);
  if (new_size) {
    // The sizes are compared first so that an inner size larger than the outer one counts as no
    // decoration. With outer width 820, inner width 800 and a new width of 500 at scale 2, outer_w
    // is 20 + 1000 = 1020.
    const float decoration_w =
        g.outer_size.width > g.inner_size.width ? f(g.outer_size.width - g.inner_size.width) : 0;
    const float decoration_h = g.outer_size.height > g.inner_size.height
                                   ? f(g.outer_size.height - g.inner_size.height)
                                   : 0;
    outer_w = decoration_w + static_cast<float>(new_size->width * g.scale);
    outer_h = decoration_h + static_cast<float>(new_size->height * g.scale);
  }
  const float px = f(g.output_origin.x), py = f(g.output_origin.y);
  const float sw = f(g.output_size.width), sh = f(g.output_size.height);
  const float qx = f(g.outer_position.x), qy = f(g.outer_position.y);
  float cx = qx, cy = qy, ex, ey, lx, ly;
  if (centre) {
    cx = px + std::floor((sw - outer_w) * 0.5f);
    // A quarter of the free height goes above the window: with 1080 of output height and a window
    // 480 high, 600 * 0.25 puts it 150 below the top.
    cy = py + std::floor((sh - outer_h) * 0.25f);
    ex = px + sw;
    ey = py + sh;
    lx = px;
    ly = py;
  } else {
    // Without centring, the limits span both the output and the window's present rectangle, so a
    // window that already hangs over an edge isn't pulled back just for that.
    ex = std::max(qx + f(g.outer_size.width), px + sw);
    ey = std::max(qy + f(g.outer_size.height), py + sh);
    lx = std::min(qx, px);
    ly = std::min(qy, py);
  }
  // The near edge is applied last, so a window larger than the limits lines up with their left and
  // top and overflows on the far side.
  const float x = max_ignoring_nan(min_ignoring_nan(cx, ex - outer_w), lx);
  const float y = max_ignoring_nan(min_ignoring_nan(cy, ey - outer_h), ly);
  if (x == qx && y == qy) return std::nullopt;
  auto pixel = [](float v) -> std::int32_t {
    if (std::isnan(v)) return 0;
    v = std::round(v);
    // 2147483520 is the largest float below 2^31; anything above it would overflow the cast.
    if (v > 2147483520.0f) return std::numeric_limits<std::int32_t>::max();
    if (v < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
  };
  return kiv::window::PhysicalPosition{pixel(x), pixel(y)};
}

std::array<float, 2> logical_inner_position(kiv::window::PhysicalPosition inner,
                                            const std::optional<kiv::window::MonitorInfo>& primary,
                                            double scale) {
  double x = inner.x, y = inner.y;
  // With a primary monitor the result is relative to its corner; without one it stays relative to
  // the desktop origin. The division by scale comes after the subtraction because both positions
  // are physical.
  if (primary) {
    x -= primary->position.x;
    y -= primary->position.y;
  }
  return {static_cast<float>(x / scale), static_cast<float>(y / scale)};
}

}  // namespace oskel
