#pragma once
// Hit regions: where the interactive nodes ended up on screen this frame,
// clipped and scaled as they were drawn, so that pointer routing and hover
// test against what the user sees. The paint build records one per visible
// interactive node.

#include <array>
#include <cstdint>
#include <optional>

#include "oskel-render/instance.h"
#include "oskel-runtime/retained_node.h"

namespace oskel {

// The pointer handlers a node carries, one bit each.
enum class HandlerBit : uint64_t {
  press = 1u << 0,
  double_press = 1u << 1,
  secondary_press = 1u << 2,
  hover = 1u << 3,
  hover_change = 1u << 4,
  pointer_move = 1u << 5,
  drag = 1u << 6,
  drag_start = 1u << 7,
  drag_end = 1u << 8,
};

struct HitRegion {
  std::array<float, 4> rect{};  // min x, min y, max x, max y; window points
  NodeId node_id = 0;
  uint64_t handlers = 0;  // HandlerBit values

  bool has(HandlerBit bit) const { return (handlers & static_cast<uint64_t>(bit)) != 0; }
};

// One laid-out piece of a link inside a node's text, as drawn this frame.
struct LinkRegion {
  NodeId node_id = 0;
  uint32_t link = 0;            // the link's index in the text's links
  std::array<float, 4> rect{};  // min x, min y, max x, max y; window points
};

// One laid-out piece of link `link` as the paint build lays it out:
// x0, y0, x1, y1 in device pixels.
struct LinkPiece {
  uint32_t link = 0;
  Vec4 rect;
  float baseline = 0;  // of the piece's line
};

// The HandlerBit word of a node's pointer handlers (0 without any).
uint64_t node_handler_bits(const RetainedNode& node);

// A button or a text box: a target for the pointer even before it has a
// handler of its own. The hit test and the paint's hit regions both ask it,
// so a press the one routes is one the other has a region for.
bool node_is_control(const RetainedNode& node);

// A node with a pointer handler, a control, selectable text, or a node that
// takes focus.
bool node_is_interactive(const RetainedNode& node);

// The node's hit rectangle: `rect` (x, y, w, h, device pixels) in points,
// scaled by `node_scale` about the pivot (fractions of the box) when the
// scale differs from 1, intersected with `clip` (x0, y0, x1, y1, device
// pixels). Nothing when the result is empty.
std::optional<std::array<float, 4>> hit_rect(const Vec4& rect, const Vec4& clip, float device_scale,
                                             float node_scale = 1,
                                             std::array<float, 2> pivot = {0.5f, 0.5f});

}  // namespace oskel
