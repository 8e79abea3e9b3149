#pragma once
// The story list as rows: the groups an entry's name puts it in ("/"
// separates them; a name without one lies in "Scenes" or "Pages"), each
// shown once before its first entry, and the entries under them. A closed
// group shows its row but nothing inside it; while a filter is typed every
// group on the way to a matching entry is open.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oskel-playground/key_commands.h"
#include "oskel-playground/live_stage.h"

namespace oskel {

// The group an entry lies in: its name up to the last '/', else "Scenes"
// for a scene and "Pages" for a story.
std::string playground_entry_group(const PlaygroundEntry& entry);

// The group paths of an entry, from the top: Forms/Buttons/Primary lies in
// "Forms", then "Forms/Buttons".
std::vector<std::string> playground_group_paths(const PlaygroundEntry& entry);

// The group a group path lies in; none at the top level.
std::optional<std::string> playground_parent_group(std::string_view path);

// Whether the group is one the user closed; never while a filter is typed.
bool playground_group_collapsed(const PlaygroundState& state, std::string_view path);

// Whether every white-space separated word of the filter occurs in the
// name, ignoring case; an empty or blank filter matches everything.
bool playground_filter_match(std::string_view name, std::string_view filter);

// The listing order of `indices` (registration order): each group's entries
// kept together, in the order the groups first appear, except that the
// top-level groups named in `order` come first, in that order.
std::vector<std::size_t> playground_group_listing(const std::vector<PlaygroundEntry>& entries,
                                                  const std::vector<std::size_t>& indices,
                                                  const std::vector<std::string>& order);

// How many listed entries of the group (its subgroups included) pass the
// filter.
std::size_t playground_group_count(const std::vector<PlaygroundEntry>& entries,
                                   const std::vector<std::size_t>& listed, std::string_view path,
                                   std::string_view filter);

// The filter text of the state, and the rows its sidebar shows: the listed
// entries that pass the filter, under the groups that hold them.
std::string playground_filter_text(const PlaygroundState& state);
std::vector<PlaygroundTreeRow> playground_tree_rows(const PlaygroundState& state);
// The entry of the first entry row the sidebar shows, if any.
std::optional<std::size_t> playground_first_tree_entry(const PlaygroundState& state);

// Makes the entry visible: no group selected, every closed group holding it
// opened (the group saver hears of it). True when that opened any.
bool playground_reveal_entry(PlaygroundState& state, std::size_t entry);

// After a collapse hid the selected row, selects the top-most closed group
// that holds it instead.
void playground_repair_selection(PlaygroundState& state);

}  // namespace oskel
