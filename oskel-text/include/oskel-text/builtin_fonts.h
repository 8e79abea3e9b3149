#pragma once
// The font data built into the program.

#include <array>
#include <cstdint>
#include <span>

namespace oskel {

// The three static faces of Inter every window can use without any installed
// font, in this order: Regular (400), Medium (500), SemiBold (600); TrueType
// outlines, no variation axes.
const std::array<std::span<const uint8_t>, 3>& builtin_inter_faces();

}  // namespace oskel
