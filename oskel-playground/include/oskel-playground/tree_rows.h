#pragma once
// The story list as rows: the folders an entry's name puts it in ("/"
// separates them; a name without one lies in "Scenes" or "Pages"), each
// shown once before its first entry, and the entries under them. A closed
// folder shows its row but nothing inside it.

#include <string>
#include <vector>

#include "oskel-playground/key_commands.h"
#include "oskel-playground/live_stage.h"

namespace oskel {

// The folder paths of an entry, from the top: Forms/Buttons/Primary lies in
// "Forms", then "Forms/Buttons".
std::vector<std::string> entry_folders(const PlaygroundEntry& entry);

// The rows of `entries`, taken in the order given (the listing order).
std::vector<PlaygroundTreeRow> playground_tree_rows(const std::vector<PlaygroundEntry>& entries,
                                                    const std::vector<std::string>& collapsed);

}  // namespace oskel
