#include "virtual/kept_rows.h"

#include <algorithm>

#include "commit/element_path.h"
#include "oskel/edit_binding.h"
#include "oskel/element.h"
#include "oskel/virtual_stack.h"
#include "virtual/realize_rows.h"

namespace oskel {
namespace {

// Row `index` as elements, built or parked; calls `use` with it.
template <class F>
void with_row(const VirtualListState& state, const std::string& list_path, size_t index, F use) {
  // A list selection skips has no texts to keep.
  if (index >= state.keys.size() || state.selection_skip) return;
  if (state.row_source) {
    if (index >= state.row_source->count) return;
    // Built again only to read its texts: what it warned of was told when
    // it was shown.
    use(static_cast<const Element&>(
        build_virtual_row(*state.row_source, state, list_path, index, nullptr)));
    return;
  }
  const auto [first, last] = state.parked_window;
  if (index >= state.parked_rows.size() || (first <= index && index < last)) return;
  use(state.parked_rows[index]);
}

void texts_of_row(const VirtualListState& state, const std::string& list_path, size_t index,
                  std::vector<VirtualRowText>& out) {
  with_row(state, list_path, index, [&](const Element& row) {
    append_row_texts(row, list_path, state.keys[index], index, state.root_path, out);
  });
}

// A kept row's texts and copy handlers.
void records_of_row(const VirtualListState& state, const std::string& list_path, size_t index,
                    std::vector<VirtualRowText>& texts, std::vector<VirtualRowHandler>& handlers) {
  with_row(state, list_path, index, [&](const Element& row) {
    append_row_records(row, list_path, state.keys[index], index, state.root_path, texts, handlers);
  });
}

}  // namespace

void live_list_row(const WindowRuntimeCore& runtime, const std::string& list_path, size_t index,
                   std::vector<VirtualRowText>& out) {
  const auto at = runtime.scroll.virtual_lists.find(list_path);
  if (at == runtime.scroll.virtual_lists.end()) return;
  texts_of_row(at->second, list_path, index, out);
}

void virtual_list_keep_row(WindowRuntimeCore& runtime, const std::string& list_path, size_t index) {
  VirtualListState* found = virtual_list_state_get(runtime, list_path);
  if (!found) return;
  VirtualListState& state = *found;
  if (index >= state.keys.size() || (state.first <= index && index < state.last)) return;
  const std::string& key = state.keys[index];
  const bool built = std::any_of(state.kept_row_texts.begin(), state.kept_row_texts.end(),
                                 [&](const VirtualRowText& r) { return r.row_key == key; });
  if (!built) {
    const std::string row_path = child_path(list_path, key, 0);
    std::erase_if(state.kept_row_handlers,
                  [&](const VirtualRowHandler& h) { return path_is_inside(h.path, row_path); });
    records_of_row(state, list_path, index, state.kept_row_texts, state.kept_row_handlers);
  }
  if (std::find(state.kept_row_keys.begin(), state.kept_row_keys.end(), key) ==
      state.kept_row_keys.end())
    state.kept_row_keys.push_back(key);
}

void park_and_keep_rows(VirtualListState& state, const std::string& list_path,
                        std::vector<Element>&& children) {
  state.parked_rows = std::move(children);
  state.parked_window = {state.first, state.last};
  if (state.kept_row_keys.empty()) {
    state.kept_row_texts.clear();
    state.kept_row_handlers.clear();
    return;
  }
  std::vector<VirtualRowText> texts;
  std::vector<VirtualRowHandler> handlers;
  for (const std::string& key : state.kept_row_keys) {
    const auto row = state.row_map.find(key);
    if (row == state.row_map.end()) continue;
    const size_t index = row->second.index;
    if (state.first <= index && index < state.last) continue;
    records_of_row(state, list_path, index, texts, handlers);
  }
  state.kept_row_texts = std::move(texts);
  state.kept_row_handlers = std::move(handlers);
}

void remount_input_element(
    const Element& element, std::string_view parent_path, uint64_t index, bool inert,
    std::unordered_map<std::string, std::shared_ptr<const EditBinding>>& carried) {
  if (!has_focused_edit(element)) return;
  // Built like the paths flatten gives, so the carried field is found
  // under the very path focus names.
  const std::string path = child_path(parent_path, element.key_text, index);
  const bool inert_here = inert || (element.props && element.props->disabled);
  if (element.edit_binding && element.edit_binding->snapshot.focused &&
      element.edit_binding->accessor) {
    auto copy = std::make_shared<EditBinding>(*element.edit_binding);
    if (inert_here) copy->snapshot.focused = false;
    carried.insert_or_assign(path, std::move(copy));
  }
  uint64_t i = 0;
  if (element.shared_children) {
    // Counted either way, so the own children keep their places.
    if (element.shared_children->focused_edit) {
      for (const Element& c : *element.shared_children)
        remount_input_element(c, path, i++, inert_here, carried);
    } else {
      i += element.shared_children->size();
    }
  }
  for (const Element& c : element.children)
    remount_input_element(c, path, i++, inert_here, carried);
}

}  // namespace oskel
