/*
 * Keeps the groups the user closed in state.collapsed and carries them to and from storage through
 * group_saver and group_loader. What is stored are the exceptions to groups_start_collapsed, so
 * saving and loading must read that flag the same way. A change made here is saved at once.
 */
#include "oskel-playground/group_state.h"

#include <algorithm>
#include <utility>

#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"
#include "oskel-playground/tree_rows.h"

namespace oskel {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

std::vector<std::string> playground_story_groups(const PlaygroundState& state) {
  std::vector<std::string> groups;
  for (const std::size_t index : state.listed) {
    if (index >= state.entries.size()) continue;
    for (std::string& path : playground_group_paths(state.entries[index]))
      if (!contains(groups, path)) groups.push_back(std::move(path));
  }
  return groups;
}

std::vector<std::string> playground_groups_to_store(const PlaygroundState& state) {
  // Closed groups are stored when groups start open, open ones when they start closed. A group the
  // stored list doesn't name therefore gets the starting state on load.
  if (!state.groups_start_collapsed) return state.collapsed;
  std::vector<std::string> open = playground_story_groups(state);
  std::erase_if(open, [&](const std::string& path) { return contains(state.collapsed, path); });
  return open;
}

void playground_save_groups(const PlaygroundState& state) {
  if (state.group_saver) state.group_saver(playground_groups_to_store(state));
}

void playground_load_groups(PlaygroundState& state) {
  if (!state.group_loader) return;
  // The loader is taken out of the state before it runs, so a later call returns early and can't
  // overwrite what the user changed since.
  const auto loader = std::exchange(state.group_loader, {});
  const std::vector<std::string> stored = loader();
  state.collapsed.clear();
  for (std::string& path : playground_story_groups(state))
    if (contains(stored, path) != state.groups_start_collapsed)
      state.collapsed.push_back(std::move(path));
}

void playground_set_group_state(PlaygroundState& state, const std::string& group, FolderOpen mode) {
  // A typed filter shows groups open whatever this list says, so a change now would have no
  // visible effect.
  if (!kiv::unicode::trim(playground_filter_text(state), &kiv::unicode::is_white_space).empty())
    return;
  auto& closed = state.collapsed;
  const auto at = std::find(closed.begin(), closed.end(), group);
  const bool close =
      mode == FolderOpen::close || (mode == FolderOpen::toggle && at == closed.end());
  bool changed = false;
  if (close && at == closed.end()) {
    closed.push_back(group);
    changed = true;
  } else if (!close && at != closed.end()) {
    closed.erase(at);
    changed = true;
  }
  if (changed) playground_save_groups(state);
  playground_repair_selection(state);
}

}  // namespace oskel
