/*
 * Places three Inter font files in the program's read-only data and hands them out as byte spans,
 * without copying. Each file lies between a start and an end symbol, and the accessor builds its
 * spans from those pairs.
 */
#include "oskel-text/builtin_fonts.h"

// The font files are pulled in by the assembler, so the build never has to
// turn a megabyte into C arrays.
#define OSKEL_EMBED_FACE(name, file)                           \
  __asm__(                                                     \
      ".section .rodata\n"                                     \
      ".balign 16\n" #name                                     \
      "_start:\n"                                              \
      ".incbin \"" OSKEL_INTER_FACES_DIR "/" file "\"\n" #name \
      "_end:\n"                                                \
      ".byte 0\n"                                              \
      ".previous\n");                                          \
  extern "C" const uint8_t name##_start[];                     \
  extern "C" const uint8_t name##_end[];

// The extern "C" declarations in the macro are allowed only at namespace scope, so these uses
// can't move into a function. The zero byte follows the end symbol and is not counted in the face.
OSKEL_EMBED_FACE(oskel_inter_regular, "Inter-Regular.ttf")
OSKEL_EMBED_FACE(oskel_inter_medium, "Inter-Medium.ttf")
OSKEL_EMBED_FACE(oskel_inter_semibold, "Inter-SemiBold.ttf")

namespace oskel {

const std::array<std::span<const uint8_t>, 3>& builtin_inter_faces() {
  // Built once, on the first call; the bytes stay mapped as long as this binary is loaded, so
  // copied spans need no owner.
  static const std::array<std::span<const uint8_t>, 3> faces{
      std::span<const uint8_t>{oskel_inter_regular_start, oskel_inter_regular_end},
      std::span<const uint8_t>{oskel_inter_medium_start, oskel_inter_medium_end},
      std::span<const uint8_t>{oskel_inter_semibold_start, oskel_inter_semibold_end}};
  return faces;
}

}  // namespace oskel
