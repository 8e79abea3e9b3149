#include "virtual/realize_rows.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "commit/sibling_keys.h"
#include "oskel-motion/stop.h"
#include "oskel/virtual_stack.h"
#include "virtual/kept_rows.h"
#include "virtual/virtual_row_reuse.h"
#include "virtual/virtual_stack_walk.h"

namespace oskel {

Element build_virtual_row(const VirtualRowSource& builder, const VirtualListState& state,
                          std::string_view list_path, size_t index) {
  if (index >= state.keys.size()) misuse_stop("virtual row index past the list's keys");
  Element row = build_source_row(builder, state.row_state, index);
  row.key_text = state.keys[index];
  check_sibling_keys(row, list_path, index);
  return row;
}

void realize_virtual_rows(WindowRuntimeCore& runtime, Element& stack, const std::string& path,
                          VirtualListState& state, bool reuse) {
  const VirtualRowSource* builder = state.row_source.get();
  carry_focused_row(builder, stack.children, path, state, focused_row_key(runtime, path));
  std::vector<Element> rows;
  rows.reserve(state.last - state.first);
  if (builder) {
    std::unordered_map<std::string, MountedRow> previous = std::move(state.mounted_rows);
    state.mounted_rows.clear();
    state.mounted_scale = runtime.window.device_scale;
    for (size_t i = state.first; i < state.last; ++i) {
      rows.push_back(realise_source_row(*builder, state, path, previous, i, reuse));
    }
  } else {
    state.mounted_rows.clear();
    for (size_t i = state.first; i < state.last; ++i) rows.push_back(std::move(stack.children[i]));
  }
  park_and_keep_rows(state, path, std::move(stack.children));
  stack.children = std::move(rows);
}

}  // namespace oskel
