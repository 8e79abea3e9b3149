#pragma once
// The built-in icon set: clean line drawings on a 24-unit grid, stroked at
// width 2 with round caps and joins, found by name. A name ending in "-2.2"
// or "-2.4" is the same drawing stroked at that width.

#include <span>
#include <string_view>

#include "oskel/icon_record.h"

namespace oskel {

// Every built-in icon, in name order; the records live as long as the program.
std::span<const Icon> builtin_icons();

// The icon of that name, or none.
const Icon* find_icon(std::string_view name);

}  // namespace oskel
