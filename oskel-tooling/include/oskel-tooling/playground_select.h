#pragma once
// Choosing an entry's variant by names, as an open from a handler asks.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "oskel-playground/live_stage.h"

namespace oskel {

// The listed entry `name` finds; the browser's filter plays no part.
std::optional<std::size_t> find_listed_entry(const PlaygroundState& state, std::string_view name);

// Stores the variant `variant` names (a number from 1 or a name) as the
// selected variant of the entry `name` finds, else of the current entry.
// Gives the entry whose variant it stored, none when no variant was named.
// A name that finds nothing, or a variant the entry lacks, is an error that
// lists what there is.
kiv::Result<std::optional<std::size_t>> select_story_variant(
    PlaygroundState& state, const std::optional<std::string>& name,
    const std::optional<std::string>& variant);

}  // namespace oskel
