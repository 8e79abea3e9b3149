/*
 * Turns command-line arguments into ToolingOptions and decides whether they call for a run without
 * a window. parse_tooling_args walks the arguments once, takes the values that flags need,
 * collects what it does not recognise, and then checks flags that depend on each other.
 * tooling_options wraps it and keeps the leftovers of the first successful parse in a process-wide
 * store, which extra_args reads. The small parsers in the unnamed namespace settle what counts as
 * a number, rectangle or corner, and report bad text as an empty optional that the caller turns
 * into an error.
 */
#include "oskel-app/tooling_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <type_traits>

namespace oskel {

// Options in the first group force a headless run even together with native. Those in the last
// group do so only without it: a frame count alone is headless, but with native it belongs to a
// windowed run.
bool runs_headless(const ToolingOptions& o) {
  if (o.snap || o.tree || o.video || o.strip || o.desktop || o.list_scenes || o.first_pixels ||
      o.list_windows)
    return true;
  if (o.native) return false;
  return o.script || o.trace || o.frames || o.out ||
         !std::holds_alternative<UnsetDuration>(o.duration);
}

namespace {

using kiv::ErrorKind;
using kiv::fail;

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\n\r\f\v");
  // Text made up of whitespace, or empty, gives an empty view, which the number parser then
  // rejects.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\n\r\f\v");
  return text.substr(first, last - first + 1);
}

// A trimmed decimal number as people type it: a leading "+" is a sign too
// (from_chars takes only "-"), and the words for infinity and NaN count.
template <typename Number>
std::optional<Number> parse_decimal(std::string_view text) {
  text = trimmed(text);
  // The plus is dropped only when no second sign follows. "+5" parses as 5, while "+-5" keeps its
  // plus and fails in from_chars, instead of slipping through as -5.
  if (text.starts_with('+') && text.size() > 1 && text[1] != '-' && text[1] != '+')
    text.remove_prefix(1);
  Number value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both conditions matter: the value is out of range and the whole text was consumed. "1e400"
  // goes on to strtod and becomes infinity, while "1e400px" falls through and is rejected.
  if (error == std::errc::result_out_of_range && end == text.data() + text.size()) {
    // Beyond the type's range: the number is still one, rounded to infinity
    // or to zero as a wider parse would have it.
    const std::string copy(text);
    if constexpr (std::is_same_v<Number, float>) return std::strtof(copy.c_str(), nullptr);
    return std::strtod(copy.c_str(), nullptr);
  }
  // Leftover characters make the text invalid, so "12px" is not read as 12.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> parse_double(std::string_view text) {
  return parse_decimal<double>(text);
}

// A finite single-precision number above 0 (positive subnormals count).
std::optional<float> positive_float(std::string_view text) {
  auto value = parse_decimal<float>(text);
  // Infinity, NaN, zero and negatives are refused, and so is text so small that it rounded to
  // zero.
  if (!value || !std::isfinite(*value) || !(*value > 0)) return std::nullopt;
  return value;
}

// Decimal counts are truncated toward zero, saturating: NaN and negative
// ones become 0.
std::optional<std::uint64_t> parse_count(std::string_view text) {
  // Going through double lets "2.9" count as 2 and "1e3" as 1000, but whole numbers above 2^53 may
  // lose their last digits.
  auto value = parse_double(text);
  if (!value) return std::nullopt;
  if (std::isnan(*value) || *value <= 0) return 0;
  // Saturates before the cast, which would be undefined for a value this large: "1e30" and "inf"
  // both give the maximum.
  if (*value >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(std::trunc(*value));
}

// Exactly four comma-separated numbers, each trimmed.
std::optional<CropRect> parse_rect(std::string_view text) {
  std::vector<float> parts;
  while (true) {
    const auto comma = text.find(',');
    // With no comma left, the length is npos and substr takes the rest of the text as the last
    // number.
    auto value = parse_decimal<float>(text.substr(0, comma));
    if (!value) return std::nullopt;
    parts.push_back(*value);
    if (comma == std::string_view::npos) break;
    // After a trailing comma the remaining text is empty, so "1,2,3,4," fails in the next round.
    text.remove_prefix(comma + 1);
  }
  if (parts.size() != 4) return std::nullopt;
  return CropRect{parts[0], parts[1], parts[2], parts[3]};
}

// The match is exact: neither case nor surrounding spaces are forgiven.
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

namespace {

// The set-once leftovers of the first parse.
struct ExtraArgs {
  std::once_flag once;
  std::vector<std::string> args;
};
// A function-local static is built on first use, so the store does not depend on the
// initialisation order of other globals.
ExtraArgs& extra_args_store() {
  static ExtraArgs store;
  return store;
}

}  // namespace

// Empty until tooling_options has succeeded once. The reference stays valid for the rest of the
// program, until static destruction.
const std::vector<std::string>& tooling::extra_args() {
  return extra_args_store().args;
}

kiv::Result<ParsedTooling> tooling_options(std::vector<std::string> arguments) {
  auto parsed = KIV_TRY(parse_tooling_args(std::move(arguments)));
  // A failed parse returns on the line above and leaves the flag unused, so a later good parse can
  // still fill the store. After that, further parses return their own leftovers but do not change
  // it. The list is copied here because the caller also receives it in parsed.
  std::call_once(extra_args_store().once, [&] { extra_args_store().args = parsed.rest; });
  return parsed;
}

// Adjacent literals join into one static string, so the view does not expire. The text is separate
// from the parser's flag tests, so a new flag has to be added in both places.
std::string_view tooling_usage() {
  return "usage: <app> [window]\n"
         "  --snap out.png        render offscreen (no window) at --at seconds\n"
         "  --scene NAME          start from a named scene (--list-scenes)\n"
         "  --playground [NAME]   open App::playground at launch, at a story; headless too\n"
         "  --variant N|NAME      open --playground's story on a variant (1 is the first)\n"
         "                        (--snap with --playground takes only the story's stage by "
         "default;\n"
         "                        --out, --video and --strip frames are the whole window)\n"
         "  --whole-window        --snap with --playground takes the whole window: list, stage and "
         "side\n"
         "  --crop KEY            crop --snap to the element with that key or path (with "
         "--playground,\n"
         "                        one on the stage, or anywhere in the window with "
         "--whole-window)\n"
         "  --at SECONDS          virtual time of the snapshot/tree (default: end of frames or "
         "script);\n"
         "                        mark:NAME or mark:NAME+0.5 for a script mark's time (also "
         "--start)\n"
         "  --size WxH            viewport in points      --scale N   device scale (default 2)\n"
         "  --theme dark|light    system appearance\n"
         "  --script FILE.json    timestamped input, replayed headless (move/down/up/tap/drag, "
         "keys,\n"
         "                        {\"focus\":false}); a key with \"repeat\":true is a held key's "
         "auto-repeat;\n"
         "                        {\"type\":\"mark\",\"name\":N} marks a time;\n"
         "                        {\"type\":\"shortcut\",\"chord\":\"cmd+space\"} presses a chord "
         "through its\n"
         "                        registered global shortcut handler, never on_key;\n"
         "                        an object adds \"displays\" and \"pointer\" for place() "
         "(oskel-placed, --tree)\n"
         "                        menu-pick with an \"id\" and menu-cancel answer a pop-up menu;\n"
         "                        file-dialog with a \"path\" and file-dialog-cancel a file "
         "dialog\n"
         "  --frames N --fps 60 --start S --out DIR     dump N frames from S seconds\n"
         "  --video out.mp4       stream frames into ffmpeg (.mp4 H.264, .mov ProRes 4444, .webm "
         "VP9);\n"
         "                        --frames N or --duration SECONDS|auto long (default auto: to "
         "the\n"
         "                        script's \"end\" mark, or 1 s after its last event)\n"
         "  --keys [CORNER]       draw keycaps for script keys and chords on frames (bottom-left "
         "default;\n"
         "                        bottom, bottom-right, top-left, top, top-right); never in "
         "--tree\n"
         "  --keys-theme auto|light|dark   cap colours (default auto: match the app's background)\n"
         "  --pointer             draw a ripple where the script presses\n"
         "  --desktop BACKDROP.png  draw every visible window at its placed frame, with corners "
         "and\n"
         "                        shadows, over the backdrop (scaled to fill). The output is "
         "--size\n"
         "                        points, else the script's primary display, else the backdrop's "
         "pixels\n"
         "                        at --scale; script x/y are output points, keys go to the key "
         "window;\n"
         "                        --window KEY picks the window --scene and --tree describe\n"
         "  --strip out.png --crop x,y,w,h --every K    tile dumped frames into one image\n"
         "                        (repeat --crop to stack several regions per frame; --cols N per "
         "row)\n"
         "  --tree out.json       element tree with animated values\n"
         "  --trace out.jsonl     per-frame rects/opacity in motion-lint JSONL, with the tracks "
         "each frame\n"
         "                        sampled (tk) and why it was animating (quality.why)\n"
         "  --trace-all           trace unkeyed elements too, by path\n"
         "  --native             trace native submissions; --frames N stops after N frames\n"
         "  --first-pixels        report when the first GPU-complete offscreen pixels are "
         "readable\n"
         "  --window KEY         select a window for headless tools (run_windows, App::window)\n"
         "  --list-windows       list window keys using a deterministic virtual display\n"
         "  --chrome              draw where macOS puts the traffic lights; list elements "
         "overlapping them\n"
         "  other arguments are passed to the app (oskel::tooling::extra_args)";
}

// Stops at the first error. Repeating a flag that stores a single value overwrites the earlier
// one, while rectangles given to --crop accumulate.
kiv::Result<ParsedTooling> parse_tooling_args(std::vector<std::string> arguments) {
  ParsedTooling parsed;
  ToolingOptions& o = parsed.options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& flag = arguments[i];
    // Help ends the parse at once: later arguments are not looked at, the combination checks at
    // the end are skipped, and rest holds only what came before.
    if (flag == "-h" || flag == "--help") {
      parsed.help = true;
      return parsed;
    }
    // Refused here so that these flags do not end up among the app's own arguments.
    if (flag == "--hot" || flag == "--hot-control" || flag == "--snap-on-patch")
      return fail(ErrorKind::unsupported,
                  "live editing requires the oskel/hot feature; use scripts/oskel-dev");
    // Advances the loop's index, so the value is not visited again as a flag. It takes the next
    // argument as it stands, even one that starts with dashes: "--snap --tree" stores "--tree" as
    // the snap path.
    auto value = [&]() -> kiv::Result<std::string> {
      if (i + 1 >= arguments.size()) return fail(ErrorKind::invalid_input, flag + " needs a value");
      return arguments[++i];
    };
    auto number = [&]() -> kiv::Result<double> {
      auto text = KIV_TRY(value());
      auto parsed_value = parse_double(text);
      if (!parsed_value) return fail(ErrorKind::invalid_input, "not a number: " + text);
      return *parsed_value;
    };
    auto count = [&]() -> kiv::Result<std::uint64_t> {
      auto text = KIV_TRY(value());
      auto parsed_value = parse_count(text);
      if (!parsed_value) return fail(ErrorKind::invalid_input, "not a number: " + text);
      return *parsed_value;
    };
    // Looks ahead without consuming. A single leading dash still counts as a word.
    auto next_is_word = [&] {
      return i + 1 < arguments.size() && !arguments[i + 1].starts_with("--");
    };
    // Maps flags that take plain text to their fields, so the reading and the missing-value error
    // are written once below. The names differ, so at most one pointer is set for an argument.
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
    // The same scheme for switches that take no value; these can be turned on but not off.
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
      // "mark:" is five characters, so "mark:drop+0.5" stores "drop+0.5"; the offset is not parsed
      // here. For --at, a mark and a number clear each other, so whichever comes last decides.
      if (text.starts_with("mark:")) {
        (at ? o.at_mark : o.start_mark) = text.substr(5);
        if (at) o.at.reset();
        continue;
      }
      auto seconds = parse_double(text);
      if (!seconds) return fail(ErrorKind::invalid_input, "not a number: " + text);
      if (at) {
        o.at = seconds;
        o.at_mark.reset();
      } else {
        // Clearing the mark lets a later number replace an earlier mark:NAME.
        o.start = *seconds;
        o.start_mark.reset();
      }
    } else if (flag == "--frames") {
      o.frames = KIV_TRY(count());
    } else if (flag == "--duration") {
      auto text = KIV_TRY(value());
      // The word must be tested first, since the number parser would reject it.
      if (text == "auto") {
        o.duration = AutomaticDuration{};
        continue;
      }
      auto seconds = parse_double(text);
      if (!seconds) return fail(ErrorKind::invalid_input, "not a number: " + text);
      o.duration = *seconds;
    } else if (flag == "--crop") {
      auto text = KIV_TRY(value());
      // The order of these tests defines the flag. "0,0,100,50" is a rectangle, "1,2,3" is an
      // error because it has a comma but not four numbers, and "sidebar" is an element key. A key
      // containing a comma therefore cannot be given.
      if (auto rect = parse_rect(text)) {
        o.crops.push_back(*rect);
      } else if (text.find(',') != std::string::npos) {
        return fail(ErrorKind::invalid_input,
                    "--crop is x,y,w,h in points, or an element's key or path");
      } else {
        o.crop_key = text;
      }
    } else if (flag == "--playground") {
      // The name is optional: the next argument is consumed unless it starts with two dashes. A
      // plain argument meant for the app must therefore not directly follow a bare --playground.
      o.playground = next_is_word() ? std::optional<std::string>(arguments[++i]) : std::nullopt;
    } else if (flag == "--scale") {
      auto text = KIV_TRY(value());
      auto scale = positive_float(text);
      if (!scale) return fail(ErrorKind::invalid_input, "--scale is a number above 0: " + text);
      o.scale = scale;
    } else if (flag == "--fps") {
      o.fps = KIV_TRY(number());
    } else if (flag == "--every") {
      // At least 1, so 0, a negative number or a fraction below 1 all mean every frame.
      o.every = std::max<std::uint64_t>(1, KIV_TRY(count()));
    } else if (flag == "--cols") {
      // Raised to at least 1 as well, so a row has room for a tile.
      o.cols = std::max<std::uint64_t>(1, KIV_TRY(count()));
    } else if (flag == "--size") {
      auto text = KIV_TRY(value());
      // Splits at the first "x": "800x600" gives 800 and 600. With no "x" both halves are empty
      // and the check below reports it. Spaces around either number are accepted, because the
      // number parser trims.
      const auto x = text.find('x');
      auto w = x == std::string::npos ? std::nullopt : positive_float(text.substr(0, x));
      auto h = x == std::string::npos ? std::nullopt : positive_float(text.substr(x + 1));
      if (!w || !h) return fail(ErrorKind::invalid_input, "--size is WxH, both above 0: " + text);
      o.size = std::pair(*w, *h);
    } else if (flag == "--keys-theme") {
      auto text = KIV_TRY(value());
      if (text == "light") {
        o.keys_theme = KeysTheme::light;
      } else if (text == "dark") {
        o.keys_theme = KeysTheme::dark;
      } else if (text == "auto") {
        o.keys_theme = KeysTheme::automatic;
      } else {
        return fail(ErrorKind::invalid_input, "--keys-theme is auto, light or dark");
      }
    } else if (flag == "--keys") {
      // The next argument is consumed only if it names a corner. In "--keys notes.txt" the corner
      // defaults to bottom-left and notes.txt is handled in the next round, where it goes to the
      // app.
      auto corner = i + 1 < arguments.size() ? parse_corner(arguments[i + 1]) : std::nullopt;
      if (corner) ++i;
      o.keys = corner.value_or(KeysCorner::bottom_left);
    } else {
      // Unknown arguments are kept in order and are not errors, so a misspelt flag lands here, and
      // its value is then examined as an argument of its own.
      parsed.rest.push_back(flag);
    }
  }
  // These checks wait until the loop has ended so that the order of flags does not matter:
  // --variant may come before --playground.
  if (o.variant && !o.playground)
    return fail(ErrorKind::invalid_input, "--variant needs --playground");
  // Applies to a crop given as a key; rectangles are accepted without --snap.
  if (o.crop_key && !o.snap) return fail(ErrorKind::invalid_input, "--crop KEY needs --snap");
  if (o.whole_window && (!o.playground || !o.snap))
    return fail(ErrorKind::invalid_input, "--whole-window needs --playground and --snap");
  return parsed;
}

}  // namespace oskel
