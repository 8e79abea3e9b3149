#pragma once
// The command palette's order for a query: the entries that match, the best
// group first and, within a group, the best entry first.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "oskel/palette_filter.h"

namespace kiv::ui {

// Indices into `entries` in display order. A blank query keeps every entry
// in build order; otherwise groups are ordered by their best score and
// entries by score, ties keeping build order.
std::vector<std::size_t> filter_palette(std::span<const oskel::PaletteEntry> entries,
                                        std::string_view query);

// The fuzzy score in [0, 1] of `text` for a non-empty query; 0: no match.
double palette_match_score(std::string_view text, std::string_view query);

}  // namespace kiv::ui
