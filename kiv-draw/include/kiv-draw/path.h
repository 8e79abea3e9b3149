#pragma once
// Vector paths in f32: what the item builders produce and the rasteriser
// fills or strokes.

#include <cstdint>
#include <vector>

#include "kiv-draw/doc.h"

namespace kiv::draw {

enum class PathVerb : std::uint8_t { move, line, quadratic, cubic, close };

struct PathCommand {
  PathVerb verb = PathVerb::move;
  Vec2 p[3];  // move/line: p[0]; quadratic: control, end; cubic: two controls, end
};

struct Path {
  std::vector<PathCommand> commands;
  void move_to(Vec2 p) { commands.push_back({PathVerb::move, {p, {}, {}}}); }
  void line_to(Vec2 p) { commands.push_back({PathVerb::line, {p, {}, {}}}); }
  void quad_to(Vec2 c, Vec2 p) { commands.push_back({PathVerb::quadratic, {c, p, {}}}); }
  void cubic_to(Vec2 c1, Vec2 c2, Vec2 p) { commands.push_back({PathVerb::cubic, {c1, c2, p}}); }
  void close() { commands.push_back({PathVerb::close, {}}); }
  void add_oval(Rect r);
  void add_rect(Rect r);
  // A move and at least one segment, and finite bounds.
  bool drawable() const;
};

}  // namespace kiv::draw
