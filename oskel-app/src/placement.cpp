#include "oskel-app/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
  return static_cast<std::int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// min/max that ignore a NaN bound, in 32-bit floats as the rule computes.
float min_ignoring_nan(float a, float bound) {
  return std::isnan(bound) ? a : std::min(a, bound);
}
float max_ignoring_nan(float a, float bound) {
  return std::isnan(bound) ? a : std::max(a, bound);
}

bool contains(const kiv::window::MonitorInfo& monitor, kiv::window::PhysicalPosition point) {
  const std::int64_t x = point.x - std::int64_t{monitor.position.x};
  const std::int64_t y = point.y - std::int64_t{monitor.position.y};
  return x >= 0 && y >= 0 && x < monitor.size.width && y < monitor.size.height;
}

}  // namespace

FrameRect placement_frame(const PlacementMode& mode, float output_width, float output_height,
                          float window_width, float window_height) {
  const float w = std::max(window_width, 1.0f);
  const float h = std::max(window_height, 1.0f);
  return std::visit(
      Overloaded{
          [&](const AnchoredPlacement& a) {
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
  return {to_pixel(output_origin.x + static_cast<double>(to_pixel(dx))),
          to_pixel(output_origin.y + static_cast<double>(to_pixel(dy)))};
}

std::optional<kiv::window::MonitorInfo> choose_output(
    const std::vector<kiv::window::MonitorInfo>& monitors, const Placement& placement) {
  if (monitors.empty()) return std::nullopt;
  auto by_id = [&](const OutputId& id) -> std::optional<kiv::window::MonitorInfo> {
    for (const auto& monitor : monitors) {
      if ((id.kind == 2 || id.kind == 4) && monitor.native_id == id.value) return monitor;
    }
    return std::nullopt;
  };
  auto primary = [&] {
    for (const auto& monitor : monitors)
      if (monitor.primary) return monitor;
    return monitors.front();
  };
  return std::visit(Overloaded{
                        [&](const PrimaryOutput&) -> std::optional<kiv::window::MonitorInfo> {
                          return primary();
                        },
                        [&](const OutputUnderPointer&) -> std::optional<kiv::window::MonitorInfo> {
                          if (placement.pointer) {
                            for (const auto& monitor : monitors)
                              if (contains(monitor, *placement.pointer)) return monitor;
                          }
                          return primary();
                        },
                        [&](const GivenOutput& given) -> std::optional<kiv::window::MonitorInfo> {
                          if (given.id) return by_id(*given.id);
                          for (const auto& monitor : monitors)
                            if (monitor.native_id == given.monitor.native_id) return monitor;
                          return std::nullopt;
                        },
                        [&](const OutputId& id) { return by_id(id); },
                    },
                    placement.selector);
}

std::optional<kiv::window::PhysicalPosition> content_resize_position(
    const ContentResizeGeometry& g, std::optional<kiv::window::LogicalSize> new_size, bool centre) {
  const auto f = [](auto v) { return static_cast<float>(v); };
  float outer_w = f(g.outer_size.width);
  float outer_h = f(g.outer_size.height);
  if (new_size) {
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
    cy = py + std::floor((sh - outer_h) * 0.25f);
    ex = px + sw;
    ey = py + sh;
    lx = px;
    ly = py;
  } else {
    ex = std::max(qx + f(g.outer_size.width), px + sw);
    ey = std::max(qy + f(g.outer_size.height), py + sh);
    lx = std::min(qx, px);
    ly = std::min(qy, py);
  }
  const float x = max_ignoring_nan(min_ignoring_nan(cx, ex - outer_w), lx);
  const float y = max_ignoring_nan(min_ignoring_nan(cy, ey - outer_h), ly);
  if (x == qx && y == qy) return std::nullopt;
  auto pixel = [](float v) -> std::int32_t {
    if (std::isnan(v)) return 0;
    v = std::round(v);
    if (v > 2147483520.0f) return std::numeric_limits<std::int32_t>::max();
    if (v < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
  };
  return kiv::window::PhysicalPosition{pixel(x), pixel(y)};
}

}  // namespace oskel
