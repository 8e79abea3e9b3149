#include "oskel-text/builtin_fonts.h"

// The font file is pulled in by the assembler, so the build never has to turn
// 600 kB into a C array.
__asm__(
    ".section .rodata\n"
    ".balign 16\n"
    "oskel_inter_font_start:\n"
    ".incbin \"" OSKEL_INTER_FONT
    "\"\n"
    "oskel_inter_font_end:\n"
    ".byte 0\n"
    ".previous\n");

extern "C" const uint8_t oskel_inter_font_start[];
extern "C" const uint8_t oskel_inter_font_end[];

namespace oskel {

std::span<const uint8_t> builtin_inter_font() {
  return {oskel_inter_font_start, oskel_inter_font_end};
}

}  // namespace oskel
