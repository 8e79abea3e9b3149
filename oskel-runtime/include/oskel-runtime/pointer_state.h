#pragma once
// What a window keeps of the pointer between events: the held press and
// its capture, click counting and the pending click of a double press,
// presses on the window's move band, hover bookkeeping beyond the hovered
// list, a file drag from another program, and the drag out of the window
// that waits for the host.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "oskel-motion/store.h"
#include "oskel-runtime/input_record.h"
#include "oskel/handlers.h"
#include "oskel/pointer_records.h"

namespace oskel {

inline constexpr float kClickSlop = 4.0f;  // units a click may move on either axis

// The element that took the primary press (or an auxiliary button's).
struct PointerCapture {
  std::string key;
  std::array<float, 2> local_press{};
  std::array<float, 4> press_details{};  // element width, height; local press x, y
  float carried = 0;
  uint32_t press_word = 0;         // the click count of the press
  std::array<uint8_t, 2> flags{};  // the second goes into Drag records
};

struct PendingClick {
  std::string key;
  double time = 0;
  std::array<float, 2> position{};
};

struct ClickCounter {
  std::optional<std::string> key;
  double time = 0;
  std::array<float, 2> position{};
  uint32_t count = 0;
};

// What the host does with the window after a press on its move band.
enum class WindowMoveRequest : uint8_t { start_move = 0, toggle_maximized = 1, none = 2 };

struct BackgroundPressMemory {
  bool present = false;
  double time = 0;
  std::array<float, 2> position{};
  float move_band_height = 0;  // 0: no band until the window sets one
  WindowMoveRequest request = WindowMoveRequest::none;
};

struct TextPressMemory {
  std::string key;
  double time = 0;
  std::array<float, 2> position{};
  uint8_t count = 0;
};

// What each queued text-field pointer record stands for, in queue order.
enum class TextPressKind : uint8_t { press = 0, extend = 1, drag_step = 2, cancelled = 3 };

struct EditPressEntry {
  std::string key;
  TextPressKind kind = TextPressKind::press;
  uint8_t count = 1;  // the press's click count
};

// The unit a drag in a text field snaps to and the range its press chose,
// so that a drag after a double press keeps the whole word.
struct TextDragOrigin {
  uint8_t unit = 0;  // a SelectionUnit
  uint64_t start = 0, end = 0;
};

struct PendingHoverChange {
  std::string key;
  bool hovered = false;
  double due = 0;
};

// A drag out of the window, left for the host to start at the next move.
struct DragOutRequest {
  std::string key;
  std::string payload;
  std::array<float, 4> rect{};  // x, y, width, height in points
  bool no_image = false;
};

// The drag out of the window under way, from its start until it ends.
struct ActiveDragOut {
  std::string key;
  std::string payload;
  std::array<float, 4> visible_rect{};  // x, y, width, height in points, cut to its clips
  std::array<float, 4> element_rect{};  // the element's own, uncut
  std::array<float, 2> press_point{};   // window point of the press that began it
};

// A file drag from another program over the window.
struct FileDragState {
  bool in_progress = false;
  std::optional<std::array<float, 2>> position;
  std::vector<std::string> items;
  std::optional<std::pair<std::string, bool>> current_target;  // key, accepts
  bool reevaluate_pending = false;
  struct Hovered {
    std::string key;
    bool accepts = false;
  };
  std::optional<Hovered> hovered;
  DropHoverHandler hovered_callback;  // taken when the hover began
};

// One node's hover level for this frame: the half of its hover transition
// it takes, whether it heads for hovered, whether its level is not there
// yet, and whether it lets go because it is disabled or outside the scope.
struct HoverMotionState {
  Transition transition;
  uint32_t index = 0;
  NodeId node_id = 0;
  bool active = false;
  bool needs_animation = false;
  bool leaving_disabled = false;
};

struct PointerState {
  // Where the pointer is (window points), the element under it, and the
  // keys of the elements the pointer holds.
  std::optional<std::array<float, 2>> pointer_position;
  std::optional<std::string> hover_target;
  std::array<std::optional<std::string>, 3> interaction_keys;  // the pointer's held keys

  std::optional<PointerCapture> capture;
  // The end of a press that Escape ended without its release: the next
  // frame queues it behind what came in before it.
  std::optional<input::Drag> pending_press;
  PointerButton capture_button;
  bool capture_pressed = false;
  std::array<float, 2> press_origin{};  // window point of the held press
  // The pointer has not moved since the last primary press.
  bool still_since_press = false;
  // The pointer moved while motion ran; cleared once the motion is still.
  bool moved_while_animating = false;
  // The last hover evaluation found an element that takes hover at the
  // pointer; a move clears it until hover is evaluated there.
  bool hover_hit = false;
  double press_time = 0;
  // The device's time of the event being routed, when the platform gave one.
  std::optional<double> event_time;
  bool pressed_inside = false;  // the pointer is over the pressed element: a release clicks
  bool moved_past_slop = false;
  bool press_scrolled = false;
  bool double_press_pending = false;
  std::optional<PendingClick> pending_click;
  // The link of selectable text under the press: key and link index.
  std::optional<std::pair<std::string, uint32_t>> pressed_link;
  ClickCounter click_counter;
  BackgroundPressMemory background;
  bool drag_out_enabled = true;
  bool drag_out_pending = false;  // the press may still turn into a drag out
  bool pending_leave = false;     // left with a button held: a leave once it comes up
  std::optional<TextPressMemory> edit_last_press;
  std::optional<std::string> text_press_key;
  bool text_press_active = false;
  std::deque<EditPressEntry> edit_press_queue;
  TextDragOrigin text_drag_origin;
  std::optional<std::string> secondary_press_key;
  // The link under a secondary press on a text that handles link presses.
  std::optional<uint32_t> secondary_press_link;
  std::optional<ActiveDragOut> active_drag_out;
  std::optional<DragOutRequest> drag_out_request;

  // Hover beyond the hovered list the hub keeps.
  std::vector<std::string> reported_hover_keys;
  std::vector<PendingHoverChange> pending_hover_changes;
  // The hover-change handler of each element reported as hovered, so that
  // an element that leaves the tree still hears that the pointer left.
  std::vector<std::pair<std::string, EventHandler>> hover_handlers;
  bool hover_frozen = false;
  bool input_motion = false;
  // Scratch for the hover levels of one frame, kept so that a steady frame
  // allocates nothing; empty between frames.
  std::vector<HoverMotionState> hover_motion_buffer;
  // The nodes, in order, of the tree the last paint found the hover
  // targets in: while the tree is still that one, the next frame's hover
  // levels follow them before its paint.
  std::vector<NodeId> hover_tree;

  FileDragState file_drag;
};

// A press, key or scroll that comes before the host starts a drag out: the
// drag goes without its picture.
inline void drop_drag_out_image(PointerState& pointer) {
  if (pointer.drag_out_request) pointer.drag_out_request->no_image = true;
}

}  // namespace oskel
