#pragma once
// Input scripts: a JSON file of timed events ("--script"), expanded into the
// elementary records a pointing device would produce (a move, a press, eased
// moves or scroll steps at 120 a second, a release), each with an absolute
// time on the run's virtual clock and sorted by it. Any malformed event ends
// the program with a one-line message (status 2).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "nlohmann/json.hpp"
#include "oskel-platform/clipboard_records.h"
#include "oskel-tooling/frame_plan.h"
#include "oskel/key_chord.h"
#include "oskel/key_input.h"
#include "oskel/pointer_records.h"

namespace oskel {

struct TargetKey {
  std::string key;  // an element key or path
  bool operator==(const TargetKey&) const = default;
};
struct TargetPoint {
  float x = 0, y = 0;  // window points
  bool operator==(const TargetPoint&) const = default;
};
struct TargetOffset {
  float dx = 0, dy = 0;  // from the latest press (or the pointer)
  bool operator==(const TargetOffset&) const = default;
};
using ScriptTarget = std::variant<TargetKey, TargetPoint, TargetOffset>;

enum class ScriptEventKind : std::uint8_t {
  mark,
  focus,
  reopen,
  menu,
  menu_answer,
  file_dialog_answer,
  key_state,
  shortcut,
  move,
  down,
  up,
  secondary_down,
  secondary_up,
  key,
  key_with_code,
  paste,
  scroll_step,
  fling,
  file_drag,
  wheel,
  magnify,
  rotate,
  smart_magnify,
  button_down,
  button_up,
  key_up,
  resize,
};

enum class FileDragPhase : std::uint8_t { over = 0, drop = 1, leave = 2 };

struct ScriptModifiers {
  bool shift = false, cmd = false, alt = false, ctrl = false, logo = false;
  bool operator==(const ScriptModifiers&) const = default;
};

struct PastePayload {
  std::string text;
  std::optional<std::string> html, rtf;
  std::optional<ClipboardImage> image;
};

struct ScriptEvent {
  double time = 0;
  ScriptTarget target = TargetOffset{};
  ScriptEventKind kind = ScriptEventKind::move;
  // Mark name, menu id, menu answer id, file dialog answer path.
  std::optional<std::string> text;
  // Scroll step and wheel (dx, dy), fling (vx, vy), resize (dw, dh),
  // magnify delta and rotate degrees in x.
  float x = 0, y = 0;
  bool focused = false;      // focus
  bool precise = true;       // wheel
  std::uint16_t button = 0;  // other buttons: 2 middle, 3 back, 4 forward
  GesturePhase phase = GesturePhase::changed;
  ScriptModifiers modifiers;
  FileDragPhase file_phase = FileDragPhase::over;
  std::vector<std::string> paths;
  std::optional<PastePayload> paste;
  std::optional<KeyValue> key;  // key, key up, key with code
  bool repeat = false;          // key
  // Key state and key with code: the packed physical key word (modifiers,
  // pressed, repeat, key code), as `KeySignal` reads it.
  std::uint64_t word = 0;
  std::optional<char32_t> base;  // key with code: the key's unmodified character
  KeyChord chord;                // shortcut
};

// The script's top level (an array, or an object with "events") to records.
std::vector<ScriptEvent> load_script_events(const nlohmann::json& script);
std::vector<ScriptEvent> parse_script_events(const nlohmann::json& events);

// The records' times and marks, for the frame plan.
std::vector<TimedEvent> timeline(std::span<const ScriptEvent> events);

}  // namespace oskel
