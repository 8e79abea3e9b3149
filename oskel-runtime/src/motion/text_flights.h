#pragma once
// The window's text flights: started by a commit when a matched element
// that shows text moves to another node (or a request brings a new text in
// from a window point), drawn by the paint phase above the paint list until
// they land. While a node's text flies, the node's own text is hidden.

#include <optional>
#include <string_view>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// The first node of the subtree at `root` (the node itself first) that has
// laid-out text; its subtree ends where the parent links leave it.
std::optional<uint32_t> first_text_node(const NodeList& nodes, uint32_t root);

struct TextFlightStart {
  NodeId node = 0;  // the flying node
  std::string_view target_path;
  std::string_view source_path;         // empty: the text comes from a point
  std::optional<uint32_t> source;       // the source text node in the last paint
  std::array<float, 4> source_frame{};  // points, used when there is no source node
  SpringSpec spring{0.4f, 0.0f};
  // The window scale glyphs captured elsewhere were painted at; the window's
  // own scale when absent.
  std::optional<float> source_scale;
};

// Starts (or restarts) the flight of `start.node`'s text, capturing the
// source's glyphs from the last paint when it painted them.
void begin_text_flight(WindowRuntimeCore& runtime, const TextFlightStart& start);

// How much of a node's own text shows while a flight carries it: 1 when no
// flight names the node's path.
float text_flight_fade(const WindowRuntimeCore& runtime, std::string_view path);

// The paint phase's step: drops flights whose target is gone or leaving,
// appends the travelling glyphs of the others to the paint list, retires
// the ones that landed. Returns whether flights remain.
bool paint_text_flights(WindowRuntimeCore& runtime);

// The glyph atlas pages the flights' captured glyphs sample, one bit per
// page (pages from 31 on share bit 31): the frame's cache trim keeps them.
uint32_t text_flight_glyph_pages(const std::vector<TextFlight>& flights);

}  // namespace oskel
