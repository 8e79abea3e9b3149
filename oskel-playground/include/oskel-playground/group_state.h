#pragma once
// Which groups of the story list are closed, and what of that the
// application's group hooks load and store.

#include <string>
#include <vector>

#include "oskel-playground/key_commands.h"
#include "oskel-playground/live_stage.h"

namespace oskel {

// Every group path of the listed entries, in order of first appearance,
// each entry's paths from the top down.
std::vector<std::string> playground_story_groups(const PlaygroundState& state);

// What the saver is given: the open groups when groups start collapsed,
// else the closed ones.
std::vector<std::string> playground_groups_to_store(const PlaygroundState& state);

// Hands the saver the groups to store, when there is a saver.
void playground_save_groups(const PlaygroundState& state);

// Takes the one-shot loader, when present, and closes the groups it names
// (or, when groups start collapsed, every group it does not name).
void playground_load_groups(PlaygroundState& state);

// Opens, closes or toggles a group; nothing while a filter is typed (every
// group on the way to a match is open then). A change reaches the saver;
// the selection then moves off a row the change hid.
void playground_set_group_state(PlaygroundState& state, const std::string& group, FolderOpen mode);

}  // namespace oskel
