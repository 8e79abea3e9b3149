#pragma once
// The font data built into the program.

#include <cstdint>
#include <span>

namespace oskel {

// Inter (variable, roman): the family every window can use without any
// installed font.
std::span<const uint8_t> builtin_inter_font();

}  // namespace oskel
