/*
 * Formats run results as single text lines, each a fixed word followed by a compact JSON object,
 * so that a reader can pick them out of other output by prefix. The ordered JSON type keeps the
 * keys in the order they are assigned here.
 */
#include "oskel-tooling/run_reports.h"

#include <cmath>

#include "nlohmann/json.hpp"
#include "oskel-tooling/desktop_reports.h"

namespace oskel {

nlohmann::ordered_json placement_report(double time, std::uint32_t display,
                                        const FrameRect& frame) {
  // JSON has no NaN or infinity, so a time that is not finite is written as null.
  auto number = [](double v) { return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(); };
  nlohmann::ordered_json json;
  json["t"] = number(time);
  json["display"] = display;
  json["frame"] = frame_json(frame);
  return json;
}

std::string placement_line(double time, std::uint32_t display, const FrameRect& frame) {
  return "oskel-placed " + placement_report(time, display, frame).dump();
}

std::string first_pixels_line(const FirstPixels& report) {
  nlohmann::ordered_json json;
  json["headless_ms"] = report.headless_ms;
  json["state_ms"] = report.state_ms;
  json["runtime_ms"] = report.runtime_ms;
  json["gpu_init_ms"] = report.gpu_init_ms;
  json["frame_cpu_ms"] = report.frame_cpu_ms;
  json["readback_ms"] = report.readback_ms;
  json["pixel_bytes"] = report.pixel_bytes;
  return "oskel-first-pixels " + json.dump();
}

}  // namespace oskel
