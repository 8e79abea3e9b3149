#include "oskel-app/tooling_options.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace oskel {

bool runs_headless(const ToolingOptions& o) {
  if (o.snap || o.tree || o.video || o.strip || o.desktop || o.list_scenes || o.first_pixels ||
      o.list_windows)
    return true;
  if (o.native) return false;
  return o.script || o.trace || o.frames || o.out ||
         !std::holds_alternative<AutomaticDuration>(o.duration);
}

namespace {

using kiv::ErrorKind;
using kiv::fail;

std::optional<double> parse_double(std::string_view text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Decimal counts are truncated toward zero; negative ones become 0.
std::optional<std::uint64_t> parse_count(std::string_view text) {
  auto value = parse_double(text);
  if (!value || std::isnan(*value)) return std::nullopt;
  if (*value <= 0) return 0;
  if (*value >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(std::trunc(*value));
}

std::optional<CropRect> parse_rect(std::string_view text) {
  float parts[4];
  for (int i = 0; i < 4; ++i) {
    const auto comma = text.find(',');
    if ((i < 3) == (comma == std::string_view::npos)) return std::nullopt;
    auto value = parse_double(text.substr(0, comma));
    if (!value) return std::nullopt;
    parts[i] = static_cast<float>(*value);
    text = i < 3 ? text.substr(comma + 1) : std::string_view();
  }
  return CropRect{parts[0], parts[1], parts[2], parts[3]};
}

std::optional<KeysCorner> parse_corner(std::string_view word) {
  static constexpr std::pair<std::string_view, KeysCorner> kCorners[] = {
      {"bottom-left", KeysCorner::bottom_left},
      {"bottom", KeysCorner::bottom},
      {"bottom-right", KeysCorner::bottom_right},
      {"top-left", KeysCorner::top_left},
      {"top", KeysCorner::top},
      {"top-right", KeysCorner::top_right}};
  for (const auto& [name, corner] : kCorners)
    if (word == name) return corner;
  return std::nullopt;
}

}  // namespace

kiv::Result<ParsedTooling> parse_tooling_args(std::vector<std::string> arguments) {
  ParsedTooling parsed;
  ToolingOptions& o = parsed.options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& flag = arguments[i];
    auto value = [&]() -> kiv::Result<std::string> {
      if (i + 1 >= arguments.size()) return fail(ErrorKind::invalid_input, flag + " needs a value");
      return arguments[++i];
    };
    auto number = [&]() -> kiv::Result<double> {
      auto text = KIV_TRY(value());
      auto parsed_value = parse_double(text);
      if (!parsed_value) return fail(ErrorKind::invalid_input, flag + ": not a number: " + text);
      return *parsed_value;
    };
    auto count = [&]() -> kiv::Result<std::uint64_t> {
      auto text = KIV_TRY(value());
      auto parsed_value = parse_count(text);
      if (!parsed_value) return fail(ErrorKind::invalid_input, flag + ": not a number: " + text);
      return *parsed_value;
    };
    auto next_is_word = [&] {
      return i + 1 < arguments.size() && !arguments[i + 1].starts_with("--");
    };
    std::optional<std::string>* text_field = nullptr;
    if (flag == "--snap") text_field = &o.snap;
    if (flag == "--scene") text_field = &o.scene;
    if (flag == "--theme") text_field = &o.theme;
    if (flag == "--script") text_field = &o.script;
    if (flag == "--out") text_field = &o.out;
    if (flag == "--tree") text_field = &o.tree;
    if (flag == "--trace") text_field = &o.trace;
    if (flag == "--strip") text_field = &o.strip;
    if (flag == "--window") text_field = &o.window;
    if (flag == "--video") text_field = &o.video;
    if (flag == "--desktop") text_field = &o.desktop;
    if (flag == "--variant") text_field = &o.variant;
    bool* flag_field = nullptr;
    if (flag == "--native") flag_field = &o.native;
    if (flag == "--trace-all") flag_field = &o.trace_all;
    if (flag == "--list-scenes") flag_field = &o.list_scenes;
    if (flag == "--first-pixels") flag_field = &o.first_pixels;
    if (flag == "--list-windows") flag_field = &o.list_windows;
    if (flag == "--chrome") flag_field = &o.chrome;
    if (flag == "--pointer") flag_field = &o.pointer;
    if (flag == "--whole-window") flag_field = &o.whole_window;

    if (text_field) {
      *text_field = KIV_TRY(value());
    } else if (flag_field) {
      *flag_field = true;
    } else if (flag == "--at" || flag == "--start") {
      auto text = KIV_TRY(value());
      const bool at = flag == "--at";
      if (text.starts_with("mark:")) {
        (at ? o.at_mark : o.start_mark) = text.substr(5);
        if (at) o.at.reset();
        continue;
      }
      auto seconds = parse_double(text);
      if (!seconds) return fail(ErrorKind::invalid_input, flag + ": not a number: " + text);
      if (at) {
        o.at = seconds;
      } else {
        o.start = *seconds;
      }
    } else if (flag == "--frames") {
      o.frames = KIV_TRY(count());
    } else if (flag == "--duration") {
      auto text = KIV_TRY(value());
      if (text == "auto") {
        o.duration = AutomaticDuration{};
        continue;
      }
      auto seconds = parse_double(text);
      if (!seconds) return fail(ErrorKind::invalid_input, flag + ": not a number: " + text);
      o.duration = *seconds;
    } else if (flag == "--crop") {
      auto text = KIV_TRY(value());
      if (auto rect = parse_rect(text)) {
        o.crops.push_back(*rect);
      } else {
        o.crop_key = text;
      }
    } else if (flag == "--playground") {
      o.playground = next_is_word() ? std::optional<std::string>(arguments[++i]) : std::nullopt;
    } else if (flag == "--scale") {
      o.scale = static_cast<float>(KIV_TRY(number()));
    } else if (flag == "--fps") {
      o.fps = KIV_TRY(number());
    } else if (flag == "--every") {
      o.every = std::max<std::uint64_t>(1, KIV_TRY(count()));
    } else if (flag == "--cols") {
      o.cols = KIV_TRY(count());
    } else if (flag == "--size") {
      auto text = KIV_TRY(value());
      const auto x = text.find('x');
      auto w = x == std::string::npos ? std::nullopt : parse_double(text.substr(0, x));
      auto h = x == std::string::npos ? std::nullopt : parse_double(text.substr(x + 1));
      if (!w || !h) return fail(ErrorKind::invalid_input, "--size needs WxH, not " + text);
      o.size = std::pair(static_cast<float>(*w), static_cast<float>(*h));
    } else if (flag == "--keys-theme") {
      auto text = KIV_TRY(value());
      if (text == "light") {
        o.keys_theme = KeysTheme::light;
      } else if (text == "dark") {
        o.keys_theme = KeysTheme::dark;
      } else if (text == "auto") {
        o.keys_theme = KeysTheme::automatic;
      } else {
        return fail(ErrorKind::invalid_input, "--keys-theme is auto, light or dark, not " + text);
      }
    } else if (flag == "--keys") {
      auto corner = i + 1 < arguments.size() ? parse_corner(arguments[i + 1]) : std::nullopt;
      if (corner) ++i;
      o.keys = corner.value_or(KeysCorner::bottom_left);
    } else {
      parsed.rest.push_back(flag);
    }
  }
  return parsed;
}

}  // namespace oskel
