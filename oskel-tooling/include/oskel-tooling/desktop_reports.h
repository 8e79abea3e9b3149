#pragma once
// What a "--desktop" run prints and writes besides its frames: the lines
// for other programs on standard output, the tree dump's list of windows,
// the closing summary and the messages that stop the run.

#include <cstdint>
#include <string>
#include <string_view>

#include "json/json.h"
#include "oskel-app/placement.h"
#include "oskel-app/virtual_desktop.h"

namespace oskel {

// [x, y, width, height], each widened from 32 bits exactly; null where a
// value is not finite.
kiv::json::Json frame_json(const FrameRect& frame);

// "oskel-placed {"t":..,"window":..,"display":..,"frame":[..]}".
kiv::json::Json desktop_placement_report(double time, std::string_view window,
                                         std::uint32_t display, const FrameRect& frame);
std::string desktop_placement_line(const kiv::json::Json& report);

struct DesktopFirstPixels {
  double headless_ms = 0;
  double gpu_init_ms = 0;
  double frame_cpu_ms = 0;
  std::uint64_t pixel_bytes = 0;
};
// "oskel-first-pixels {...}" with the keys in that order.
std::string desktop_first_pixels_line(const DesktopFirstPixels& report);

// One entry per window in list order: "key", "frame" (relative to the
// output's origin), "visible" and "focused" (the key window of a focused
// desktop only).
kiv::json::Json desktop_windows_json(const VirtualDesktop& desktop);

struct DesktopSummary {
  std::size_t windows = 0;
  std::uint64_t frames = 0;
  double wall_seconds = 0;
  double gpu_init_ms = 0;
  double frame_cpu_mean_ms = 0;
};
std::string desktop_summary_line(const DesktopSummary& summary);

inline constexpr std::string_view kListScenesWithDesktop =
    "--list-scenes lists one window's scenes; drop --desktop";

// The output must be 1 to `max` pixels a side.
std::string output_size_message(float width, float height, float scale, std::uint32_t max);
// A window over the GPU's texture limit.
std::string window_size_message(std::string_view key, std::uint32_t width, std::uint32_t height,
                                std::uint32_t max);

}  // namespace oskel
