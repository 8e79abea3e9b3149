#include "virtual/kept_rows.h"

#include <algorithm>

#include "commit/element_path.h"
#include "commit/sibling_keys.h"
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
    append_row_records(row, list_path, state.keys[index], index, state.root_path, false, texts,
                       handlers);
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

namespace {

// The rows of the list the commit keeps outside its window, in the order
// they were kept.
std::vector<size_t> kept_outside(const VirtualListState& state) {
  std::vector<size_t> rows;
  for (const std::string& key : state.kept_row_keys) {
    const auto row = state.row_map.find(key);
    if (row == state.row_map.end()) continue;
    const size_t index = row->second.index;
    if (index < state.first || index >= state.last) rows.push_back(index);
  }
  return rows;
}

}  // namespace

void carry_rows_outside(VirtualListState& state, const std::string& list_path,
                        std::span<Element> children, const std::optional<std::string>& focused_key,
                        CarriedEdits& carried, std::vector<std::string>* warnings) {
  const VirtualRowSource* source = state.row_source.get();
  std::optional<size_t> focused;
  if (focused_key) {
    const auto row = state.row_map.find(*focused_key);
    if (row != state.row_map.end() &&
        (row->second.index < state.first || row->second.index >= state.last))
      focused = row->second.index;
  }
  const std::vector<size_t> kept = kept_outside(state);
  std::vector<VirtualRowText> texts;
  std::vector<VirtualRowHandler> handlers;
  const auto keep = [&](const Element& row, size_t index) {
    append_row_records(row, list_path, state.keys[index], index, state.root_path,
                       state.selection_skip, texts, handlers);
  };
  // A row is built once, however many reasons there are to keep it.
  const auto row_at = [&](size_t index, auto use) {
    if (source) {
      use(static_cast<const Element&>(
          build_virtual_row(*source, state, list_path, index, warnings)));
    } else if (index < children.size()) {
      use(static_cast<const Element&>(children[index]));
    }
  };
  if (focused) {
    if (!source && *focused < children.size()) {
      // Named as the flatten will name its fields, later duplicates renamed.
      check_sibling_keys(children[*focused], list_path, *focused, warnings);
    }
    row_at(*focused, [&](const Element& row) {
      remount_input_element(row, list_path, *focused, state.selection_skip, carried);
      if (std::ranges::find(kept, *focused) != kept.end()) keep(row, *focused);
    });
  }
  for (const size_t index : kept) {
    if (index != focused) row_at(index, [&](const Element& row) { keep(row, index); });
  }
  state.kept_row_texts = std::move(texts);
  state.kept_row_handlers = std::move(handlers);
}

void park_rows(VirtualListState& state, std::vector<Element>&& children) {
  state.parked_rows = std::move(children);
  state.parked_window = {state.first, state.last};
}

void remount_input_element(const Element& element, std::string_view parent_path, uint64_t index,
                           bool inert, CarriedEdits& carried) {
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
