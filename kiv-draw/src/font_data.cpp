#include "font_data.h"

// The font file is pulled in by the assembler.
__asm__(
    ".section .rodata\n"
    ".balign 16\n"
    "kiv_draw_font_start:\n"
    ".incbin \"" KIV_DRAW_FONT
    "\"\n"
    "kiv_draw_font_end:\n"
    ".byte 0\n"
    ".previous\n");

extern "C" const std::uint8_t kiv_draw_font_start[];
extern "C" const std::uint8_t kiv_draw_font_end[];

namespace kiv::draw {

std::span<const std::uint8_t> draw_font_bytes() {
  return {kiv_draw_font_start, kiv_draw_font_end};
}

}  // namespace kiv::draw
