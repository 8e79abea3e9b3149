/*
 * Takes single entries out of the window's lists of held handlers by index, and answers small
 * questions about dismissal, focus and keys. Both removal functions go through one template, which
 * aborts on a bad index. A removal moves the later entries down by one, so an index found before
 * it no longer fits.
 */
#include "input/held_actions.h"

#include <cstdio>
#include <cstdlib>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

namespace {

template <class Entry>
Entry take_entry(std::vector<Entry>& list, std::size_t index, const char* what) {
  // An explicit test, so it also holds where asserts are compiled out; an empty list refuses even
  // index 0.
  if (index >= list.size()) {
    std::fprintf(stderr, "oskel: %s index %zu past the end of %zu\n", what, index, list.size());
    std::abort();
  }
  Entry entry = std::move(list[index]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  return entry;
}

}  // namespace

EventHandler remove_action_entry(std::vector<std::pair<std::string, EventHandler>>& list,
                                 std::size_t index) {
  return take_entry(list, index, "parked hover handler").second;
}

std::pair<uint64_t, ClipboardReadCallback> remove_action_at(
    std::vector<std::pair<uint64_t, ClipboardReadCallback>>& list, std::size_t index) {
  return take_entry(list, index, "clipboard read callback");
}

std::optional<EventHandler> element_dismiss_action(const ElementProps* props) {
  if (!props || !props->on_dismiss) return std::nullopt;
  return props->on_dismiss;
}

bool action_focus_changed(const WindowRuntimeCore& runtime, std::optional<std::string> remembered) {
  return remembered != runtime.focus.focused_path;
}

bool is_press_key(const KeyValue& key) {
  if (key.kind == KeyKind::enter || key.kind == KeyKind::escape) return true;
  // Space has no kind of its own here: it comes as text and has to be exactly one space.
  return key.kind == KeyKind::text && key.text.reveal() == " ";
}

}  // namespace oskel
