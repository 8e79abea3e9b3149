#include "virtual/realize_rows.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "commit/sibling_keys.h"
#include "oskel-motion/stop.h"
#include "oskel-runtime/path_id_map.h"
#include "oskel/memo.h"
#include "oskel/state_access.h"
#include "oskel/virtual_stack.h"
#include "virtual/kept_rows.h"
#include "virtual/virtual_row_reuse.h"
#include "virtual/virtual_stack_walk.h"

namespace oskel {

uint64_t row_identity(std::string_view list_path, std::string_view row_key) {
  // The hash of the window's path maps, so that a path hashes alike
  // wherever the window keys by it.
  const uint64_t list = PathHash{}(list_path);
  const uint64_t key = PathHash{}(row_key);
  const uint64_t id = list ^ (key + 0x9e3779b97f4a7c15ull + (list << 6) + (list >> 2));
  return id == 0 ? 1 : id;
}

Element build_virtual_row(const VirtualRowSource& builder, const VirtualListState& state,
                          std::string_view list_path, size_t index,
                          std::vector<std::string>* warnings) {
  if (index >= state.keys.size()) misuse_stop("virtual row index past the list's keys");
  Element row = [&] {
    const MemoCurrentRow slot(row_identity(list_path, state.keys[index]));
    return build_source_row(builder, state.row_state, index);
  }();
  row.key_text = state.keys[index];
  check_sibling_keys(row, list_path, index, warnings);
  return row;
}

namespace {

// The first child row that marks itself becomes the row to bring in, once
// per change of its key; without one (or without a key) nothing is asked.
void note_marked_row(const Element& stack, VirtualListState& state) {
  if (!stack.extras || !stack.extras->reveals_marked_row) return;
  const auto marked = std::ranges::find_if(
      stack.children, [](const Element& c) { return c.extras && c.extras->marked_row; });
  if (marked == stack.children.end() || !marked->key_text) {
    state.reveal_row_seen.reset();
    state.scroll_target.reset();
    return;
  }
  if (marked->key_text == state.reveal_row_seen) return;
  state.reveal_row_seen = marked->key_text;
  state.scroll_target = marked->key_text;
}

}  // namespace

void realize_virtual_rows(WindowRuntimeCore& runtime, Element& stack, const std::string& path,
                          VirtualListState& state, bool reuse, bool repeat_pass) {
  const VirtualRowSource* builder = state.row_source.get();
  std::vector<std::string>* warnings = commit_warning_sink(runtime);
  carry_rows_outside(state, path, stack.children, focused_row_key(runtime, path, state),
                     runtime.scroll.carried_edits, warnings);
  std::vector<Element> rows;
  rows.reserve(state.last - state.first);
  if (builder) {
    std::unordered_map<std::string, MountedRow> previous = std::move(state.mounted_rows);
    state.mounted_rows.clear();
    state.mounted_scale = runtime.window.device_scale;
    for (size_t i = state.first; i < state.last; ++i) {
      rows.push_back(realise_source_row(*builder, state, path, previous, i, reuse, warnings));
    }
  } else {
    state.mounted_rows.clear();
    if (!repeat_pass) note_marked_row(stack, state);
    for (size_t i = state.first; i < state.last; ++i) rows.push_back(std::move(stack.children[i]));
  }
  park_rows(state, std::move(stack.children));
  stack.children = std::move(rows);
}

}  // namespace oskel
