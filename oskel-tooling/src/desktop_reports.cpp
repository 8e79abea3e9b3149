#include "oskel-tooling/desktop_reports.h"

#include <cmath>
#include <cstdio>

#include "oskel-tooling/decimal_text.h"

namespace oskel {

namespace {

kiv::json::Json number(double value) {
  return std::isfinite(value) ? kiv::json::Json(value) : kiv::json::Json();
}

}  // namespace

kiv::json::Json frame_json(const FrameRect& frame) {
  kiv::json::Json out = kiv::json::Json::array();
  for (float value : {frame.x, frame.y, frame.width, frame.height})
    out.push_back(number(static_cast<double>(value)));
  return out;
}

kiv::json::Json desktop_placement_report(double time, std::string_view window,
                                         std::uint32_t display, const FrameRect& frame) {
  kiv::json::Json json;
  json["t"] = number(time);
  json["window"] = std::string(window);
  json["display"] = display;
  json["frame"] = frame_json(frame);
  return json;
}

std::string desktop_placement_line(const kiv::json::Json& report) {
  return "oskel-placed " + report.dump();
}

std::string desktop_first_pixels_line(const DesktopFirstPixels& report) {
  kiv::json::Json json;
  json["headless_ms"] = number(report.headless_ms);
  json["gpu_init_ms"] = number(report.gpu_init_ms);
  json["frame_cpu_ms"] = number(report.frame_cpu_ms);
  json["pixel_bytes"] = report.pixel_bytes;
  return "oskel-first-pixels " + json.dump();
}

kiv::json::Json desktop_windows_json(const VirtualDesktop& desktop) {
  kiv::json::Json list = kiv::json::Json::array();
  for (std::size_t i = 0; i < desktop.windows.size(); ++i) {
    const DesktopWindow& window = *desktop.windows[i];
    FrameRect frame = window.frame();
    frame.x -= desktop.origin[0];
    frame.y -= desktop.origin[1];
    kiv::json::Json entry;
    entry["key"] = std::string(window.key());
    entry["frame"] = frame_json(frame);
    entry["visible"] = window.is_visible();
    entry["focused"] = desktop.focused && desktop.key == i;
    list.push_back(std::move(entry));
  }
  return list;
}

std::string desktop_summary_line(const DesktopSummary& summary) {
  char line[256];
  std::snprintf(line, sizeof line,
                "oskel: desktop of %zu windows, %llu frames in %.2f s wall, gpu init %.1f ms, "
                "frame cpu mean %.3f ms",
                summary.windows, static_cast<unsigned long long>(summary.frames),
                summary.wall_seconds, summary.gpu_init_ms, summary.frame_cpu_mean_ms);
  return line;
}

std::string output_size_message(float width, float height, float scale, std::uint32_t max) {
  return "--desktop: the output, " + shortest_decimal(width) + "x" + shortest_decimal(height) +
         " points at --scale " + shortest_decimal(scale) + ", must be 1 to " + std::to_string(max) +
         " pixels a side";
}

std::string window_size_message(std::string_view key, std::uint32_t width, std::uint32_t height,
                                std::uint32_t max) {
  return "--desktop: window " + std::string(key) + " is " + std::to_string(width) + "x" +
         std::to_string(height) + " pixels, over the GPU's " + std::to_string(max) + " a side";
}

}  // namespace oskel
