#include "oskel-runtime/turn.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "oskel-runtime/paint_state.h"

namespace oskel {
namespace {

bool is_unbounded(const Vec4& clip) {
  return clip.x == kUnboundedClip.x && clip.y == kUnboundedClip.y && clip.z == kUnboundedClip.z &&
         clip.w == kUnboundedClip.w;
}

// The bounding box of a clip's four corners mapped through a turn. An axis
// on which a corner maps to no number has no bounds: both its values are
// not a number, so the cut below keeps the turn's own.
Vec4 mapped_box(const Turn& t, const Vec4& clip) {
  if (is_unbounded(clip)) return kUnboundedClip;
  Vec4 out{INFINITY, INFINITY, -INFINITY, -INFINITY};
  bool nan_x = false, nan_y = false;
  for (const auto& [x, y] :
       {std::pair{clip.x, clip.y}, {clip.z, clip.y}, {clip.x, clip.w}, {clip.z, clip.w}}) {
    const auto [mx, my] = t.map(x, y);
    nan_x = nan_x || std::isnan(mx);
    nan_y = nan_y || std::isnan(my);
    out = {std::fmin(out.x, mx), std::fmin(out.y, my), std::fmax(out.z, mx), std::fmax(out.w, my)};
  }
  if (nan_x) out.x = out.z = NAN;
  if (nan_y) out.y = out.w = NAN;
  return out;
}

// Cut `a` by `b`; a value of `b` that is not a number leaves `a`'s.
Vec4 cut(const Vec4& a, const Vec4& b) {
  const auto lo = [](float x, float y) { return std::isnan(y) ? x : std::max(x, y); };
  const auto hi = [](float x, float y) { return std::isnan(y) ? x : std::min(x, y); };
  return {lo(a.x, b.x), lo(a.y, b.y), hi(a.z, b.z), hi(a.w, b.w)};
}

}  // namespace

Turn compose_turn(const Turn& parent, const Turn& own) {
  Turn out = own;
  const auto& p = parent.matrix;
  const auto& l = own.matrix;
  out.matrix = {p[0] * l[0] + p[1] * l[2], p[0] * l[1] + p[1] * l[3], p[2] * l[0] + p[3] * l[2],
                p[2] * l[1] + p[3] * l[3]};
  out.offset = parent.map(own.offset[0], own.offset[1]);
  out.clip = is_unbounded(own.clip) ? parent.clip : cut(parent.clip, mapped_box(parent, own.clip));
  return out;
}

TurnState apply_turn_rotation(std::vector<Turn>& turns, uint32_t parent_index, bool turned,
                              const TurnInput& input, float angle) {
  const bool has_parent = parent_index != 0 && parent_index <= turns.size();
  if (!turned) {
    if (!has_parent) return {std::nullopt, parent_index};
    return {turns[parent_index - 1], parent_index};
  }
  const float s = std::sin(angle), c = std::cos(angle);
  const auto [px, py] = input.pivot;
  Turn own;
  own.node_rect = input.node_rect;
  own.clip = input.clip;
  own.matrix = {c, -s, s, c};
  own.offset = {px - c * px + s * py, py - s * px - c * py};
  own.pivot = input.pivot;
  own.angle = angle;
  const Turn result = has_parent ? compose_turn(turns[parent_index - 1], own) : own;
  turns.push_back(result);
  return {result, static_cast<uint32_t>(turns.size())};
}

Vec4 node_turn_clip(std::optional<uint32_t> node, std::span<const NodePaintState> states,
                    std::span<const Turn> turns) {
  if (!node || *node >= states.size()) return kUnboundedClip;
  const NodePaintState& state = states[*node];
  const uint32_t k = state.turn_index;
  if (k == 0 || k - 1 >= turns.size()) return state.clip;
  const Turn& t = turns[k - 1];
  return cut(t.clip, mapped_box(t, state.clip));
}

bool turn_angle_applies(float angle) {
  return std::isfinite(angle) && std::abs(angle) > 1e-6f;
}

}  // namespace oskel
