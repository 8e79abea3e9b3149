/*
 * Works out the displays a run sees and where its pointer starts, from the tooling options and an
 * optional JSON script. The options first give one primary display; a "displays" array in the
 * script then replaces it completely, though the options' scale remains the default for its
 * elements. Elements are read one at a time through a reader that stops at the first bad one, and
 * malformed script data ends the run with a message.
 */
#include "oskel-tooling/script_placement.h"

#include <cmath>
#include <string>
#include <variant>

#include "oskel-tooling/exit_with_message.h"
#include "png_file/png_read.h"

namespace oskel {

using nlohmann::json;

namespace {

// The element's display, or the message that refuses it.
std::variant<ScriptDisplay, std::string> read_display(const json& element, std::size_t i,
                                                      double device_scale) {
  const std::string index = std::to_string(i);
  ScriptDisplay display;
  // The key is tested first because operator[] on a const json must not be asked for a missing
  // key. An element that is no object leaves `frame` null and is refused below, so the later
  // lookups can rely on an object.
  const json* frame =
      element.is_object() && element.contains("frame") ? &element["frame"] : nullptr;
  bool frame_ok = frame && frame->is_array() && frame->size() == 4;
  if (frame_ok)
    for (const json& v : *frame) frame_ok = frame_ok && v.is_number();
  if (frame_ok) {
    display.frame = {(*frame)[0].get<double>(), (*frame)[1].get<double>(),
                     (*frame)[2].get<double>(), (*frame)[3].get<double>()};
    frame_ok = display.frame.width > 0 && display.frame.height > 0;
  }
  if (!frame_ok) return "script: display " + index + " needs \"frame\": [x, y, width, height]";
  display.scale = device_scale;
  // A missing or null scale keeps the device scale; a present one must be finite and above 0.
  if (element.contains("scale") && !element["scale"].is_null()) {
    const json& scale = element["scale"];
    if (!scale.is_number() || !(scale.get<double>() > 0) || !std::isfinite(scale.get<double>()))
      return "script: display " + index + " \"scale\" must be a number above 0";
    display.scale = scale.get<double>();
  }
  // The default id is the position counted from 1. A negative, fractional or non-numeric "id"
  // leaves it in place, while 4294967297 wraps to 1. Ids are not compared between displays.
  display.id = static_cast<std::uint32_t>(i + 1);
  if (const auto id = element.is_object() ? element.find("id") : element.end();
      id != element.end() && id->is_number()) {
    // Any whole number from 0 up, also one written as 7.0, modulo 2^32.
    const double value = id->get<double>();
    if (id->is_number_unsigned())
      display.id = static_cast<std::uint32_t>(id->get<std::uint64_t>());
    else if (id->is_number_float() && value >= 0 && std::isfinite(value) &&
             value == std::floor(value))
      display.id = static_cast<std::uint32_t>(std::fmod(value, 4294967296.0));
  }
  if (element.contains("primary") && element["primary"].is_boolean())
    display.primary = element["primary"].get<bool>();
  return display;
}

}  // namespace

std::optional<ScriptDisplay> next_script_display(ScriptDisplayReader& reader) {
  if (reader.error || reader.next >= reader.displays.size()) return std::nullopt;
  // The index moves on before the element is read, so each call takes a new one. An empty result
  // means either the end or a failure; `error` tells them apart.
  const std::size_t i = reader.next++;
  auto read = read_display(reader.displays[i], i, reader.device_scale);
  if (auto* message = std::get_if<std::string>(&read)) {
    reader.error = std::move(*message);
    return std::nullopt;
  }
  return std::get<ScriptDisplay>(read);
}

ScriptPlacement script_placement(const ToolingOptions& options, const json* script) {
  const double scale = options.scale.value_or(2.0f);
  ScriptPlacement list;
  // Frames are in points, so pixels are divided by the scale: at the default 2 this is 960 by 540.
  DisplayFrame frame{0, 0, 1920 / scale, 1080 / scale};
  // The size option counts only together with a desktop image, and then the image is not opened
  // here.
  if (options.desktop && options.size) {
    frame = {0, 0, options.size->first, options.size->second};
  } else if (options.desktop) {
    // The backdrop's pixels at the device scale; only its header is read.
    auto backdrop = kiv::png::PngReader::open(*options.desktop);
    if (!backdrop) exit_with_file_error(*options.desktop, backdrop.error().message);
    frame = {0, 0, backdrop->width() / scale, backdrop->height() / scale};
  }
  list.displays.push_back(ScriptDisplay{frame, scale, 1, true});
  if (!script || !script->is_object()) return list;

  if (script->contains("displays")) {
    const json& displays = (*script)["displays"];
    if (!displays.is_array()) exit_with_message("script: \"displays\" must be an array");
    list.displays.clear();
    ScriptDisplayReader reader{displays, scale, 0, std::nullopt};
    while (auto display = next_script_display(reader)) list.displays.push_back(*display);
    // The error is looked at before the empty list, or a bad first element would be reported as an
    // empty array.
    if (reader.error) exit_with_message(*reader.error);
    if (list.displays.empty()) exit_with_message("script: \"displays\" is empty");
  }
  if (script->contains("pointer")) {
    const json& pointer = (*script)["pointer"];
    if (!pointer.is_array() || pointer.size() != 2 || !pointer[0].is_number() ||
        !pointer[1].is_number())
      exit_with_message("script: \"pointer\" must be [x, y]");
    list.pointer = std::array{pointer[0].get<double>(), pointer[1].get<double>()};
  }
  return list;
}

}  // namespace oskel
