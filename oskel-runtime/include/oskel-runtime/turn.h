#pragma once
// Turns: a node rotated about a pivot together with its subtree. The paint
// build records one `Turn` per turned node it enters, the map from the
// subtree's own frame to the window; a node's `turn_index` (1-based, 0 for
// none) names the turn in effect for it. Hit testing, focus, scrolling and
// selection use `node_turn_clip` to bring a node's clip back into window
// space. Device pixels throughout.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "oskel-render/instance.h"

namespace oskel {

struct NodePaintState;

struct Turn {
  Vec4 node_rect;                           // x, y, width, height
  Vec4 clip = kUnboundedClip;               // in window space: x0, y0, x1, y1
  std::array<float, 4> matrix{1, 0, 0, 1};  // a, b, c, d: x' = a x + b y + tx, y' = c x + d y + ty
  std::array<float, 2> offset{};            // tx, ty
  std::array<float, 2> pivot{};
  float angle = 0;  // the node's own angle (radians), not the accumulated one

  std::array<float, 2> map(float x, float y) const {
    return {matrix[0] * x + matrix[1] * y + offset[0], matrix[2] * x + matrix[3] * y + offset[1]};
  }
};

// What a node entering the paint build turns by.
struct TurnInput {
  Vec4 node_rect;
  std::array<float, 2> pivot{};
  Vec4 clip = kUnboundedClip;
};

struct TurnState {
  std::optional<Turn> turn;  // the turn in effect, if any
  uint32_t turn_index = 0;
};

// A turned node appends its own turn, composed with its parent's, and its
// children take the new index; an unturned node keeps its parent's.
TurnState apply_turn_rotation(std::vector<Turn>& turns, uint32_t parent_index, bool turned,
                              const TurnInput& input, float angle);

// `own` seen through `parent`: the matrices multiply, the clip is the
// parent's cut by the bounding box of the own clip mapped through the
// parent (an unbounded own clip is the parent's clip).
Turn compose_turn(const Turn& parent, const Turn& own);

// A node's clip in window space: its recorded clip mapped through its turn
// and cut by the turn's clip. Unbounded for a node past the records; the
// recorded clip for a node without a (current) turn.
Vec4 node_turn_clip(std::optional<uint32_t> node, std::span<const NodePaintState> states,
                    std::span<const Turn> turns);

// The paint build turns a node only by an angle that is finite and above
// 1e-6 in magnitude.
bool turn_angle_applies(float angle);

}  // namespace oskel
