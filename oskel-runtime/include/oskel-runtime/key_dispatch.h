#pragma once
// How a key reaches a window: the host's entries that turn window key
// events into input records, and the frame's dispatch of those records. A
// key press is offered, in a fixed order, to the focused element and its
// ancestors, the window's key bindings, the focused text field, the
// window's key handler and the built-in commands (Tab, activation, focus
// groups, the context-menu key); the first taker ends it. A release takes
// one road only, the release record, and goes to the element that had focus
// when the key went down.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "oskel-runtime/input_record.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel/key_input.h"

namespace oskel {

// Host entries (UI thread, between frames).
// A key with its signal: a press carries its value; `character` is the one
// character the key types (none: all ones).
void handle_key_event(WindowRuntimeCore& runtime, KeySignal signal, std::optional<KeyInput> key,
                      uint32_t character, std::optional<kiv::SecretString> text);
// The same key as one record (signal, value, character and text together).
void handle_key_event(WindowRuntimeCore& runtime, input::KeyEvent event);
// A signal without a key value: modifier changes, a cleared keyboard.
void handle_key_signal(WindowRuntimeCore& runtime, KeySignal signal);
void queue_key_input(WindowRuntimeCore& runtime, KeyInput key, input::KeyRoute route);
// A released key; false when nobody can hear it and it was dropped.
bool queue_key_release(WindowRuntimeCore& runtime, KeyInput key);

// Frame side.
// The key code the repeat guard is given when a key is known only by its
// value.
inline constexpr uint8_t kKeyCodeFromValue = 255;
// Keeps the key last pressed and the focus at that press. True (consumed)
// for an auto-repeat of that key once focus moved since, so the repeat does
// not reach the new focus. Modifier keys (by code or as modifier values)
// leave it alone; a release forgets it.
bool key_repeat_guard(WindowRuntimeCore& runtime, uint8_t code, const KeyValue* key, bool repeat,
                      bool pressed = true);

// After a commit: notes the key handlers of the focusable elements it left,
// keeping the focused element's entry when its node went.
void record_keyed_targets(WindowRuntimeCore& runtime);

// Applies a KeyEvent, QueuedKey or KeyRelease record; false for other kinds.
bool apply_key_record(WindowRuntimeCore& runtime, InputRecord& record, WindowRequests& frame);
// Offers a raw key signal to the focused element's key-signal handler; true
// when it took the signal.
bool send_key_signal(WindowRuntimeCore& runtime, KeySignal signal, WindowRequests& requests);
// The window's key bindings that `key` presses, as indices, in table order.
std::vector<size_t> matched_key_bindings(const std::vector<KeyBinding>& bindings,
                                         const KeyInput& key);
// Dispatches one key press; true when something took it.
bool handle_key_input(WindowRuntimeCore& runtime, const KeyInput& key, bool repeat,
                      WindowRequests& requests);
// A key the playground stage's story typed: dispatched as a fresh press
// with focus outside the stage set aside, and with page keys held to the
// stage, while the window shows a stage.
bool playground_stage_input(WindowRuntimeCore& runtime, const KeyInput& key,
                            WindowRequests& requests);
// Applies a KeyEdit (input method) or Paste record to the focused text box.
bool apply_text_input_record(WindowRuntimeCore& runtime, InputRecord& record,
                             WindowRequests& frame);
bool dispatch_key_release(WindowRuntimeCore& runtime, const KeyInput& key,
                          WindowRequests& requests);
// Steps `cursor` (the count of nodes not yet visited, from the last node
// towards the first) to the next node that is not in `listed`, not disabled,
// inside the open modal scope and has a key-release handler.
std::optional<uint32_t> next_key_release_node(const WindowRuntimeCore& runtime, uint32_t& cursor,
                                              std::span<const uint32_t> listed);

// Whether Control+V has somewhere to paste: a focused text box, or a paste
// handler on the window's root (the open modal scope's, while one is open).
bool has_paste_target(const WindowRuntimeCore& runtime);
// Whether a paste has a focus target: focus on an element that is still
// there (a focused key that resolves to a live node).
bool has_focus_target(const WindowRuntimeCore& runtime);
// The focused node when it is a text box bound to an edit model.
std::optional<uint32_t> focused_text_field(const WindowRuntimeCore& runtime);
// Whether the focused text field shows an input-method composition.
bool composition_active(WindowRuntimeCore& runtime);
// What trace lines and the request record call the focused item.
std::optional<std::string> focused_item_key(const WindowRuntimeCore& runtime);

}  // namespace oskel
