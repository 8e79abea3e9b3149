#pragma once
// InputRecord: every input event and framework notification a window gets is
// first turned into one of these and appended to the window's pending input
// list; the next frame applies the list in arrival order. A record owns its
// texts; key texts live in wiping storage, so dropping a key record zeroes
// its text whether or not it was applied.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/secret_string.h"
#include "oskel/file_dialog_records.h"
#include "oskel/key_input.h"
#include "oskel/pointer_records.h"
#include "oskel/selection_value.h"

namespace oskel {

// A monotonic instant: seconds and nanoseconds; nanoseconds all ones = none.
struct InputTime {
  static constexpr uint32_t kNone = 0xFFFFFFFF;
  uint64_t seconds = 0;
  uint32_t nanos = kNone;
  bool is_none() const { return nanos == kNone; }
  bool operator==(const InputTime&) const = default;
};

enum class PointerButtonKind : uint16_t {
  left = 0,
  right = 1,
  middle = 2,
  back = 3,
  forward = 4,
  other = 5
};

struct PointerButton {
  PointerButtonKind kind = PointerButtonKind::left;
  uint16_t value = 0;  // the button number for `other`
  bool operator==(const PointerButton&) const = default;
};

enum class DragPhase : uint8_t { down = 0, move = 1, up = 2 };
enum class DragOutcome : uint8_t { copied = 0, moved = 1, linked = 2, cancelled = 3 };

struct DragData {
  float local_x = 0, local_y = 0;
  std::array<float, 4> press_details{};  // element width, height at the press; local press x, y
  float delta_x = 0, delta_y = 0;
  float carried = 0;
  uint32_t press_word = 0;  // the click count of the press
  DragPhase phase = DragPhase::down;
  uint8_t ended_without_release = 0;
};

struct WindowRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WindowRect&) const = default;
};

// Payloads whose records belong to the text-input and clipboard code; they
// carry nothing until that code fills them in. Keys: key_input.h.
// A step of a file drag from another program.
enum class FileDropStep : uint8_t {
  moved = 0,
  reevaluate = 1,  // at the stored position, after the tree changed under it
  dropped = 2,
  left = 3,  // left the window, or cancelled
};
struct DropFilesPhase {
  FileDropStep phase = FileDropStep::moved;
  std::optional<std::array<float, 2>> position;  // window points
  std::vector<std::string> items;                // file paths
};
enum class ImeEditKind : uint8_t {
  preedit = 0,
  preedit_with_cursor = 1,  // with a byte cursor range
  commit = 2,
  enabled = 3,
  disabled = 4,
};
// An input method event. Its text is wiped when dropped.
struct KeyEditEvent {
  uint64_t sub_kind = 0;  // an ImeEditKind
  kiv::SecretString text;
  std::optional<std::pair<uint64_t, uint64_t>> cursor;

  ImeEditKind kind() const { return static_cast<ImeEditKind>(sub_kind); }
  void set_kind(ImeEditKind kind) { sub_kind = static_cast<uint64_t>(kind); }
  bool preedit() const {
    return kind() == ImeEditKind::preedit || kind() == ImeEditKind::preedit_with_cursor;
  }
};
// Clipboard contents: the text (wiped when dropped), optional HTML, for a
// sensitive copy the seconds after which the clipboard is cleared, the
// listed file paths, and an image as PNG file bytes with the size its
// header names (width, height). A read marks the program's own copy, whose
// pills a paste may keep; pills from anywhere else are not trusted.
struct ClipboardContent {
  kiv::SecretString text;
  std::optional<std::string> html;
  std::optional<double> clear_after;
  std::vector<std::string> files = {};
  std::shared_ptr<const std::vector<uint8_t>> image = {};
  std::array<uint32_t, 2> image_size = {};
  bool own_copy = false;
};

struct WheelPayload {
  float delta_x = 0, delta_y = 0;
  float x = 0, y = 0;
  GesturePhase phase = GesturePhase::began;
  std::array<uint8_t, 5> modifiers{};
  uint8_t continued = 0;
  uint8_t pixel_delta = 0;
};

struct GestureEvent {
  enum class Kind : uint32_t { pinch = 0, rotation = 1, double_tap = 2 };
  Kind kind = Kind::pinch;
  float delta = 0;
  float x = 0, y = 0;
  GesturePhase phase = GesturePhase::began;
};

namespace input {
struct WindowFocus {
  bool focused = false;
};
struct KeyEvent {
  std::optional<kiv::SecretString> text;
  std::optional<KeyInput> key;
  uint32_t character = 0xFFFFFFFF;
  KeySignal signal;
};
struct FocusKey {
  std::string key;
};
struct PointerFocus {
  std::optional<std::string> key;
};
struct Dismiss {
  std::string key;
};
struct PointerMove {
  std::string key;
  float local_x = 0, local_y = 0, window_x = 0, window_y = 0;
};
struct Hover {
  std::string key;
};
struct HoverChange {
  std::string key;
  bool hovered = false;
};
struct SelectionChange {
  std::string key;
  std::shared_ptr<const TextSelection> selection;  // none: it no longer reaches the element
  uint8_t previous_present = 0;                    // the element had been told of a selection
  uint8_t drag_selecting = 0;
};
struct ScrollEndState {
  std::string key;
  bool state = false;
};
struct ScrollAwayState {
  std::string key;
  bool state = false;
};
struct VisibleRange {
  std::string key;
  uint64_t first = 0, second = 0;
};
struct ElementRect {
  std::string key;
  WindowRect rect;
};
struct ElementOffsetRect {
  std::string key;
  WindowRect rect;
};
struct PaintRead {
  std::string key;
  std::array<float, 4> values{};  // where it painted
  uint8_t flag = 0;               // only its height changed
  std::array<float, 4> stable{};  // where its layout puts it, scaled
};
struct Press {
  std::string key;
  PointerButton button;
};
struct DoublePress {
  std::string key;
};
struct Link {
  std::string key;
  uint64_t link = 0;
};
struct LinkSecondary {
  std::string key;
  uint64_t link = 0;
  float x = 0, y = 0;
};
struct SecondaryPress {
  std::string key;
  float local_x = 0, local_y = 0, window_x = 0, window_y = 0;
};
struct Drag {
  std::string key;
  PointerButton button;
  DragData data;
};
struct DragStart {
  std::string key;
};
struct DragEnd {
  std::string key;
  DragOutcome outcome = DragOutcome::cancelled;
};
struct DropFiles {
  DropFilesPhase phase;
};
// Where a queued key goes: the window's own dispatch, or the story shown on
// the playground's stage (which routes it past the playground's own keys).
enum class KeyRoute : uint8_t { window = 0, stage = 1 };
struct QueuedKey {
  KeyInput key;
  bool repeat = false;
  KeyRoute route = KeyRoute::window;
};
struct KeyRelease {
  KeyInput key;
};
struct Wheel {
  std::vector<std::string> candidates;
  WheelPayload payload;
  uint64_t sequence = 0;
};
struct Gesture {
  std::vector<std::string> candidates;
  GestureEvent event;
};
struct KeyEdit {
  KeyEditEvent event;
};
struct Paste {
  ClipboardContent content;
  // The focus the paste was asked under (its inner none: nothing focused);
  // a paste that arrives after focus moved is dropped. None when nothing was
  // captured (scripted pastes).
  std::optional<std::optional<std::string>> captured_focus = std::nullopt;
};
struct ClipboardReply {
  ClipboardContent content;
  uint64_t reply_id = 0;
};
struct FileDialogAnswer {
  FileDialogResult result;
  uint64_t dialog_id = 0;
};
struct TextPointer {
  std::string key;
  float x = 0, y = 0;
};
struct ClearFocus {};
}  // namespace input

// The kinds in their fixed order; the variant below holds them in this order.
enum class InputKind : uint8_t {
  window_focus,
  key_event,
  focus_key,
  pointer_focus,
  dismiss,
  pointer_move,
  hover,
  hover_change,
  selection_change,
  scroll_end_state,
  scroll_away_state,
  visible_range,
  element_rect,
  element_offset_rect,
  paint_read,
  press,
  double_press,
  link,
  link_secondary,
  secondary_press,
  drag,
  drag_start,
  drag_end,
  drop_files,
  queued_key,
  key_release,
  wheel,
  gesture,
  key_edit,
  paste,
  clipboard_reply,
  file_dialog_answer,
  text_pointer,
  clear_focus,
};
inline constexpr size_t kInputKindCount = 34;

using InputPayload =
    std::variant<input::WindowFocus, input::KeyEvent, input::FocusKey, input::PointerFocus,
                 input::Dismiss, input::PointerMove, input::Hover, input::HoverChange,
                 input::SelectionChange, input::ScrollEndState, input::ScrollAwayState,
                 input::VisibleRange, input::ElementRect, input::ElementOffsetRect,
                 input::PaintRead, input::Press, input::DoublePress, input::Link,
                 input::LinkSecondary, input::SecondaryPress, input::Drag, input::DragStart,
                 input::DragEnd, input::DropFiles, input::QueuedKey, input::KeyRelease,
                 input::Wheel, input::Gesture, input::KeyEdit, input::Paste, input::ClipboardReply,
                 input::FileDialogAnswer, input::TextPointer, input::ClearFocus>;
static_assert(std::variant_size_v<InputPayload> == kInputKindCount);

struct InputRecord {
  InputPayload payload;
  InputTime stamp;

  InputKind kind() const { return static_cast<InputKind>(payload.index()); }
};

// The UI thread's current input time; none until an input event sets it.
InputTime current_input_time();
void set_current_input_time(InputTime time);

// Builds a record stamped with the current input time and appends it; a
// VisibleRange, ElementOffsetRect or PaintRead record first replaces any
// pending record of its kind for the same key.
void push_input_record(std::vector<InputRecord>& pending, InputPayload payload);

}  // namespace oskel
