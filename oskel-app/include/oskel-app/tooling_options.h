#pragma once
// The developer command line as one record: snapshots, scripted input,
// frame dumps, video, traces, tree dumps, the playground and the virtual
// desktop. A field an option did not set keeps its default.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"

namespace oskel {

struct CropRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const CropRect&) const = default;
};

enum class KeysTheme : std::uint8_t { light = 0, dark = 1, automatic = 2 };
enum class KeysCorner : std::uint8_t {
  bottom_left = 0,
  bottom = 1,
  bottom_right = 2,
  top_left = 3,
  top = 4,
  top_right = 5,
};

// `--duration`: not given; "auto" (up to the script's end); or seconds.
struct UnsetDuration {
  bool operator==(const UnsetDuration&) const = default;
};
struct AutomaticDuration {
  bool operator==(const AutomaticDuration&) const = default;
};

struct ToolingOptions {
  std::optional<double> at;
  std::optional<std::uint64_t> frames;
  std::variant<UnsetDuration, AutomaticDuration, double> duration;
  std::vector<CropRect> crops;
  std::optional<std::string> snap, scene, theme, script, out, tree, trace, strip, window, video,
      at_mark, start_mark, desktop, variant, crop_key;
  // Absent; present without a story name (empty optional inside); or named.
  std::optional<std::optional<std::string>> playground;
  std::optional<float> scale;
  double start = 0.0;
  double fps = 60.0;
  std::uint64_t every = 1;
  std::uint64_t cols = 10;
  std::optional<std::pair<float, float>> size;
  bool native = false;
  bool trace_all = false;
  bool list_scenes = false;
  bool first_pixels = false;
  bool list_windows = false;
  bool chrome = false;
  bool pointer = false;
  bool whole_window = false;
  KeysTheme keys_theme = KeysTheme::automatic;
  std::optional<KeysCorner> keys;  // none: off

  bool operator==(const ToolingOptions&) const = default;
};

// A window kind runs headless (no event loop) when the options ask for any
// tooling output.
bool runs_headless(const ToolingOptions& options);

struct ParsedTooling {
  ToolingOptions options;
  std::vector<std::string> rest;  // the arguments that are not tooling flags, in order
  bool help = false;              // -h or --help: print the usage and end with status 0
};

// Parses like parse_tooling_args; the first parse in the process keeps its
// leftover arguments as tooling::extra_args for the application.
kiv::Result<ParsedTooling> tooling_options(std::vector<std::string> arguments);

namespace tooling {
// The arguments that were not tooling flags, in order (empty before the
// first parse).
const std::vector<std::string>& extra_args();
}  // namespace tooling

// The usage text of the tooling flags (47 lines, no final newline).
std::string_view tooling_usage();

// Parses the tooling flags out of an argument list. A flag without its
// value, a bad number or an unknown keys theme is an error naming it.
kiv::Result<ParsedTooling> parse_tooling_args(std::vector<std::string> arguments);

}  // namespace oskel
