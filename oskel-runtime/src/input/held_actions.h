#pragma once
// Handlers the window holds on to so that a later record, which carries
// only a key or an id, can still call them: hover-change handlers of
// elements that left the tree, and clipboard-read callbacks. Also the
// dismiss action of an element and two small checks of the key paths.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "oskel-runtime/window_requests.h"
#include "oskel/element_records.h"
#include "oskel/key_input.h"

namespace oskel {

struct WindowRuntimeCore;

// Removes the entry at `index`, keeping the order of the rest, and hands
// back its handler. An index past the end is a programming error.
EventHandler remove_action_entry(std::vector<std::pair<std::string, EventHandler>>& list,
                                 std::size_t index);
std::pair<uint64_t, ClipboardReadCallback> remove_action_at(
    std::vector<std::pair<uint64_t, ClipboardReadCallback>>& list, std::size_t index);

// A new reference to the element's dismiss handler; none without one.
std::optional<EventHandler> element_dismiss_action(const ElementProps* props);

// Whether focus moved since `remembered` was taken: exactly one of the two
// keys is absent, or both are present and differ.
bool action_focus_changed(const WindowRuntimeCore& runtime, std::optional<std::string> remembered);

// Space, Enter and Escape: the keys that press or dismiss.
bool is_press_key(const KeyValue& key);

}  // namespace oskel
