#pragma once
// The program's own icon: a 128 × 128 RGBA PNG rendered at build time from
// assets/kiv.svg, and the element that shows it.

#include <cstdint>
#include <span>

#include "oskel-render/pixels.h"
#include "oskel/element.h"

namespace kiv::icon {

inline constexpr std::uint32_t kProgramIconSide = 128;

// The encoded PNG built into the program.
std::span<const std::uint8_t> program_icon_png();

// A new pixel buffer holding the decoded icon; empty when it does not decode.
oskel::Pixels program_icon_pixels();

// An element of `size` × `size` points showing the icon with its corners
// rounded by `radius`; decoded once per thread.
oskel::Element program_icon(float size, float radius);

}  // namespace kiv::icon
