#pragma once
// What a note's dictation cost, read back from its "cost" front-matter entry
// for the detail pane and the note card.

#include <map>
#include <optional>
#include <string>

#include "kiv-speech/dictation/dictation_cost.h"
#include "yaml/node.h"

namespace kiv::app {

// The figures of the entry "cost" among a note's kept front-matter entries;
// none when there is no such entry or it does not read as a cost.
std::optional<speech::DictationFigures> note_cost(const std::map<std::string, yaml::Node>& extra);

}  // namespace kiv::app
