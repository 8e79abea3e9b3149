#pragma once
// The steps of key dispatch that live in their own files: the built-in
// commands and the text field's keys.

#include <cstdint>

#include "oskel-runtime/window_runtime.h"
#include "oskel/key_input.h"

namespace oskel {

// The focused element's index when it can take keys as a focused element.
std::optional<uint32_t> focused_focusable(const WindowRuntimeCore& runtime);

// Commands tried before the text field edits a key (no command modifier
// held): Tab traversal, focus-group arrows and typeahead, activation.
bool key_commands_before_edit(WindowRuntimeCore& runtime, const KeyInput& key, bool repeat,
                              bool focus_was_visible, WindowRequests& requests);
// Page Up/Down, Home and End on the viewport in view; true when one scrolled.
bool page_key_scroll(WindowRuntimeCore& runtime, const KeyInput& key);
// Commands tried last: page keys and the context-menu key.
bool key_commands_after_edit(WindowRuntimeCore& runtime, const KeyInput& key, bool repeat,
                             WindowRequests& requests);
// The default button's press; true when one exists.
bool activate_default(WindowRuntimeCore& runtime, WindowRequests& requests);
// A value control, or a member of a list, tree, grid or menu: it takes the
// arrows, and Enter stays with it rather than pressing the default button.
bool owns_arrow_keys(const WindowRuntimeCore& runtime, uint32_t index);

// Tab in a multi-line field on list or code lines goes to the field.
bool text_field_tab(WindowRuntimeCore& runtime, const KeyInput& key, WindowRequests& requests);
// Ctrl+B, I or U without Shift or Alt in a rich field whose allowed marks
// include the one it toggles; never in a field bound as secure, even before
// its model turned secure.
bool formatting_key_allowed(const KeyInput& key, const EditBinding& binding,
                            const EditModel& model);
// The field's edit of a key it edits.
bool text_field_edit(WindowRuntimeCore& runtime, const KeyInput& key, WindowRequests& requests);

// A handler call with the window's application state.
bool call_key_handler(WindowRuntimeCore& runtime, const KeyHandler& handler, const KeyInput& key,
                      WindowRequests& requests);
// `window_point` is where the handler's local point lies in the window.
bool call_press_handler(WindowRuntimeCore& runtime, const EventHandler& handler, Point point,
                        WindowRequests& requests, Point window_point = {});

}  // namespace oskel
