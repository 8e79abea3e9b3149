#pragma once
// What an element carries for pointer input beyond its plain handler slots:
// the canvas slots (two-axis scroll, pinch, rotation, double tap and the
// auxiliary buttons it takes), the drop target for files dragged in from
// other programs, and the provider of data dragged out of the window.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "oskel/callback.h"
#include "oskel/geometry.h"
#include "oskel/state_access.h"

namespace oskel {

enum class GesturePhase : uint8_t { began = 0, changed = 1, ended = 2 };

// A pinch or rotation over an element: the delta (0.1 = ten percent larger
// for a pinch) and the pointer in the element's coordinates.
struct GestureStep {
  float delta = 0;
  Point position;
  GesturePhase phase = GesturePhase::changed;
};

// Two-axis scroll over an element, in its coordinates. Modifiers are shift,
// ctrl, alt, command, super; `flags` holds the continued flag (bit 0) and
// the pixel-delta flag (bit 1).
struct CanvasScroll {
  float delta_x = 0, delta_y = 0;
  Point position;
  GesturePhase phase = GesturePhase::began;
  std::array<uint8_t, 5> modifiers{};
  uint16_t flags = 0;

  bool ctrl() const { return modifiers[1] != 0; }
  bool command() const { return modifiers[3] != 0; }
};

// Canvas slots answer whether they took the input.
using CanvasScrollHandler =
    Callback<bool(const StateAccess&, HandlerContext&, const CanvasScroll&)>;
using GestureHandler = Callback<bool(const StateAccess&, HandlerContext&, const GestureStep&)>;
using DoubleTapHandler = Callback<bool(const StateAccess&, HandlerContext&, Point)>;

// The buttons besides left and right an element takes presses of.
enum class AuxButton : uint8_t { middle = 1, back = 2, forward = 4, other = 8 };

struct CanvasHandlers {
  CanvasScrollHandler scroll;
  GestureHandler pinch;
  GestureHandler rotation;
  DoubleTapHandler double_tap;
  uint8_t buttons = 0;  // AuxButton bits
  bool flag = false;

  bool takes(AuxButton button) const { return (buttons & static_cast<uint8_t>(button)) != 0; }
};

// Where a file drag is over its target: in the target's coordinates and the
// window's. `known` is false for a drop without a position.
struct DragPosition {
  bool known = false;
  Point local;
  Point window;
};

using DropItemsHandler =
    Callback<void(const StateAccess&, HandlerContext&, const std::vector<std::string>& items)>;
using DropHoverHandler = Callback<void(const StateAccess&, HandlerContext&, bool entering)>;
using DropMoveHandler = Callback<void(const StateAccess&, HandlerContext&, const DragPosition&)>;
using DropFilter = Callback<bool(std::string_view path)>;

// An element that takes files dragged in from other programs. Having
// `on_drop_files` is what makes it accept files; `accepts` narrows that item
// by item.
struct DropTarget {
  DropItemsHandler on_drop_files;
  DropFilter accepts;
  DropHoverHandler on_drop_hover;
  DropItemsHandler on_drop_rejected;
  DropHoverHandler on_reject_hover;
  DropMoveHandler on_drag_move;
};

// The data an element lets the user drag out of the window.
using DragOutProvider = Callback<std::string(const StateAccess&)>;

}  // namespace oskel
