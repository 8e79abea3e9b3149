#pragma once
// Input help: the bubble with an element's tooltip text that shows once the
// pointer has rested on the element (or inside it) for the window's help
// delay. Drawn by the paint build after its walk, above everything else.

#include <array>
#include <optional>
#include <string>

#include "oskel-render/instance.h"
#include "oskel/geometry.h"

namespace oskel {

struct WindowRuntimeCore;

// What a window keeps of its input help between frames.
struct InputHelpState {
  bool enabled = true;
  double delay = 0.5;  // seconds of rest before the bubble shows
  // The window's appearance when nothing else decides: forced (the dark
  // flag wins over the window's background) or the desktop's.
  bool forced = false;
  bool dark = true;
  std::optional<std::string> target;  // key path of the element whose help is due
  double since = 0;                   // wall time the target was taken
  bool shown = false;
  std::optional<double> pending;  // the wake time asked for the bubble
  // The bubble the latest paint build drew: its text and its rectangle (x,
  // y, width, height in points), for the tooling's tree dump.
  struct Drawn {
    std::string text;
    std::array<float, 4> rect{};
  };
  std::optional<Drawn> drawn;
};

// Whether the bubble is drawn dark: forced appearance first, then the root's
// background when it is mostly opaque, then the window's appearance.
bool input_help_dark(const InputHelpState& help, const std::optional<Color>& root_fill_linear);

struct InputHelpColors {
  Vec4 background;    // premultiplied, output encoding applied
  Vec4 text;          // straight alpha, output encoding applied
  Vec4 border;        // premultiplied
  Color text_linear;  // for the rasteriser's luminance level
};
InputHelpColors input_help_colors(bool dark, bool encode_srgb);

// Where a bubble of `size` (points) goes for an anchor (x0, y0, x1, y1) in
// a window of `window` points: below the anchor, above it when below comes
// closer than 4 points to the bottom and above leaves 4 at the top; centred
// and kept 4 points inside the side edges. Returns x, y in points.
std::array<float, 2> input_help_position(const std::array<float, 4>& anchor,
                                         std::array<float, 2> size, std::array<float, 2> window);

// The help step of the paint build: follows the help target under the
// pointer, asks for the frame at which the bubble is due and appends the
// bubble once it is.
void paint_input_help(WindowRuntimeCore& runtime);

// A press hides the bubble, shown or due; it waits its whole delay again
// before it shows once more.
void dismiss_input_help(WindowRuntimeCore& runtime);

}  // namespace oskel
