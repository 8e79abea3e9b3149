/*
 * Turns a flat list of entries into folders, read from the '/' parts of their names, and into the
 * rows of the story list. playground_entry_group finds an entry's folder and
 * playground_group_paths expands it into the chain from the top folder down, which listing, rows,
 * reveal and repair then work on. Collapsing counts only while the filter is blank; the rows
 * ignore state.collapsed during filtering but leave it unchanged. The rows take state.listed in
 * order and need entries of one folder side by side, as playground_group_listing arranges them.
 */
#include "oskel-playground/tree_rows.h"

#include <algorithm>

#include "kiv_unicode/case_mapping.h"
#include "kiv_unicode/code_points.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"
#include "oskel-playground/group_state.h"

namespace oskel {

namespace {

std::string_view trimmed(std::string_view filter) {
  return kiv::unicode::trim(filter, &kiv::unicode::is_white_space);
}

bool contains(const std::vector<std::string>& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// The '/' test after the prefix keeps siblings apart: "Forms" holds "Forms" and "Forms/Btn", but
// not "FormsOld".
bool in_group(const PlaygroundEntry& entry, std::string_view path) {
  const std::string group = playground_entry_group(entry);
  return group == path ||
         (group.size() > path.size() && group.starts_with(path) && group[path.size()] == '/');
}

// Each prefix of `path` that ends just before one of its '/', shortest first.
std::vector<std::string> ancestors(const std::string& path) {
  // A path without '/' has no ancestors; "A/B/C" gives "A" and "A/B", never the path itself.
  std::vector<std::string> out;
  for (std::size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1))
    out.push_back(path.substr(0, slash));
  return out;
}

// Groups the entries by their folder at this depth, in order of first appearance, then recurses
// into each bucket. An entry whose folder chain has ended gets a bucket without a key, so it keeps
// its place among the subfolders.
void list_level(const std::vector<PlaygroundEntry>& entries,
                const std::vector<std::size_t>& indices, std::size_t depth,
                const std::vector<std::string>& order, std::vector<std::size_t>& out) {
  struct Bucket {
    std::optional<std::string> key;
    std::vector<std::size_t> members;
  };
  std::vector<Bucket> buckets;
  for (const std::size_t index : indices) {
    const std::vector<std::string> paths = playground_group_paths(entries[index]);
    if (paths.size() <= depth) {
      buckets.push_back({std::nullopt, {index}});
      continue;
    }
    const auto same = std::find_if(buckets.begin(), buckets.end(),
                                   [&](const Bucket& b) { return b.key == paths[depth]; });
    if (same != buckets.end())
      same->members.push_back(index);
    else
      buckets.push_back({paths[depth], {index}});
  }
  // The given order ranks top folders only. Folders it does not name share the rank order.size(),
  // so they come last, and the stable sort keeps them in order of first appearance.
  if (depth == 0) {
    const auto rank = [&](const Bucket& b) {
      if (!b.key) return order.size();
      return static_cast<std::size_t>(std::find(order.begin(), order.end(), *b.key) -
                                      order.begin());
    };
    std::stable_sort(buckets.begin(), buckets.end(),
                     [&](const Bucket& a, const Bucket& b) { return rank(a) < rank(b); });
  }
  for (const Bucket& bucket : buckets) {
    if (bucket.key)
      list_level(entries, bucket.members, depth + 1, order, out);
    else
      out.insert(out.end(), bucket.members.begin(), bucket.members.end());
  }
}

}  // namespace

std::string playground_entry_group(const PlaygroundEntry& entry) {
  // "Forms/Btn/Primary" is in "Forms/Btn"; a name without '/' falls into one of two default
  // folders by its kind.
  const std::size_t last = entry.name.rfind('/');
  if (last != std::string::npos) return entry.name.substr(0, last);
  return entry.kind == EntryKind::scene ? "Scenes" : "Pages";
}

std::optional<std::string> playground_parent_group(std::string_view path) {
  const std::size_t last = path.rfind('/');
  if (last == std::string_view::npos) return std::nullopt;
  return std::string(path.substr(0, last));
}

bool playground_group_collapsed(const PlaygroundState& state, std::string_view path) {
  return trimmed(state.filter.text).empty() && contains(state.collapsed, path);
}

// Outermost folder first and the entry's own folder last, so an index into the result is a depth.
// It holds at least one path.
std::vector<std::string> playground_group_paths(const PlaygroundEntry& entry) {
  const std::string group = playground_entry_group(entry);
  std::vector<std::string> paths = ancestors(group);
  paths.push_back(group);
  return paths;
}

// Each word of the filter must occur somewhere in the lowercased name, in any order: "prim btn"
// matches "Forms/Btn/Primary".
bool playground_filter_match(std::string_view name, std::string_view filter) {
  const std::string_view words = trimmed(filter);
  if (words.empty()) return true;
  const std::string haystack = kiv::unicode::to_lower(name);
  const std::u32string lowered = kiv::unicode::to_code_points(kiv::unicode::to_lower(words));
  std::u32string word;
  const auto found = [&] {
    // An empty word counts as found, so several spaces in a row between words do no harm.
    return word.empty() || haystack.find(kiv::unicode::to_utf8(word)) != std::string::npos;
  };
  for (const char32_t c : lowered) {
    if (!kiv::unicode::is_white_space(c)) {
      word += c;
      continue;
    }
    if (!found()) return false;
    word.clear();
  }
  // The trimmed filter ends without a space, so its last word is still unchecked when the loop
  // ends.
  return found();
}

std::vector<std::size_t> playground_group_listing(const std::vector<PlaygroundEntry>& entries,
                                                  const std::vector<std::size_t>& indices,
                                                  const std::vector<std::string>& order) {
  std::vector<std::size_t> out;
  list_level(entries, indices, 0, order, out);
  return out;
}

std::size_t playground_group_count(const std::vector<PlaygroundEntry>& entries,
                                   const std::vector<std::size_t>& listed, std::string_view path,
                                   std::string_view filter) {
  // Entries in subfolders count too. The listed values index entries unchecked, so they must be in
  // range.
  return static_cast<std::size_t>(std::count_if(listed.begin(), listed.end(), [&](std::size_t i) {
    return in_group(entries[i], path) && playground_filter_match(entries[i].name, filter);
  }));
}

std::string playground_filter_text(const PlaygroundState& state) {
  return state.filter.text;
}

std::vector<PlaygroundTreeRow> playground_tree_rows(const PlaygroundState& state) {
  const std::vector<PlaygroundEntry>& entries = state.entries;
  const std::vector<std::size_t>& listed = state.listed;
  const std::string& filter = state.filter.text;
  using Row = PlaygroundTreeRow;
  const bool filtering = !trimmed(filter).empty();
  const auto closed = [&](const std::string& path) {
    return !filtering && contains(state.collapsed, path);
  };
  // Looks through all listed entries, whether or not they match the filter.
  const auto first_entry = [&](const std::string& path) -> std::size_t {
    for (const std::size_t index : listed)
      if (in_group(entries[index], path)) return index;
    return 0;
  };
  std::vector<Row> rows;
  // The folder chain of the previous matching entry. Only the part of the next chain that differs
  // from it gets new folder rows.
  std::vector<std::string> open;
  for (const std::size_t index : listed) {
    if (!playground_filter_match(entries[index].name, filter)) continue;
    const std::vector<std::string> paths = playground_group_paths(entries[index]);
    std::size_t common = 0;
    while (common < open.size() && common < paths.size() && open[common] == paths[common]) ++common;
    open.resize(common);
    for (std::size_t depth = common; depth < paths.size(); ++depth) {
      // A closed folder keeps its own row; only what lies below it is hidden. Hidden folders still
      // go into `open`, so later entries compare against the full chain.
      const bool hidden =
          depth > 0 &&
          std::any_of(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(depth), closed);
      if (!hidden)
        rows.push_back({Row::Kind::folder, paths[depth], 0, depth, first_entry(paths[depth])});
      open.push_back(paths[depth]);
    }
    if (std::none_of(paths.begin(), paths.end(), closed))
      rows.push_back({Row::Kind::story, {}, index, paths.size(), 0});
  }
  return rows;
}

std::optional<std::size_t> playground_first_tree_entry(const PlaygroundState& state) {
  for (const PlaygroundTreeRow& row : playground_tree_rows(state))
    if (row.kind == PlaygroundTreeRow::Kind::story) return row.story;
  return std::nullopt;
}

// The folder selection is dropped even when false is returned. True means that at least one closed
// folder was opened and the groups were saved.
bool playground_reveal_entry(PlaygroundState& state, std::size_t entry) {
  state.selected_folder.reset();
  if (entry >= state.entries.size() || state.collapsed.empty()) return false;
  const std::vector<std::string> paths = playground_group_paths(state.entries[entry]);
  const auto removed =
      std::remove_if(state.collapsed.begin(), state.collapsed.end(),
                     [&](const std::string& path) { return contains(paths, path); });
  if (removed == state.collapsed.end()) return false;
  state.collapsed.erase(removed, state.collapsed.end());
  playground_save_groups(state);
  return true;
}

// Moves the selection to the outermost closed folder hiding it, as that folder's row is still
// visible. With "Forms" and "Forms/Btn" both closed, a story in "Forms/Btn" gives "Forms".
void playground_repair_selection(PlaygroundState& state) {
  if (!state.open || !trimmed(state.filter.text).empty()) return;
  const auto first_closed =
      [&](const std::vector<std::string>& paths) -> std::optional<std::string> {
    for (const std::string& path : paths)
      if (contains(state.collapsed, path)) return path;
    return std::nullopt;
  };
  if (state.selected_folder) {
    // Only the ancestors are checked, because a selected folder that is itself closed still has
    // its row.
    if (auto top = first_closed(ancestors(*state.selected_folder))) state.selected_folder = top;
    return;
  }
  if (state.current < state.entries.size())
    if (auto top = first_closed(playground_group_paths(state.entries[state.current])))
      state.selected_folder = top;
}

}  // namespace oskel
