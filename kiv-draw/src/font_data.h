#pragma once
// The drawing font file built into the program: Libre Baskerville Medium cut
// down to the 270 glyphs of Latin text and renamed "Kiv Drawing Serif", as the
// SIL Open Font License asks of modified fonts (resources/OFL.txt).

#include <cstdint>
#include <span>

namespace kiv::draw {

std::span<const std::uint8_t> draw_font_bytes();

}  // namespace kiv::draw
