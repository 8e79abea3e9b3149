#pragma once
// The drawing font, a subset of Libre Baskerville Medium (built in, units per em 1000):
// one line shaped with default features, and glyph outlines in font units.

#include <cstdint>
#include <string_view>
#include <vector>

#include "kiv-draw/path.h"

namespace kiv::draw {

inline constexpr float kDrawFontUnitsPerEm = 1000;
inline constexpr float kDrawFontAscender = 970;
inline constexpr float kDrawFontDescender = -270;

struct ShapedGlyph {
  std::uint32_t id = 0;
  float x = 0, y = 0;  // font units: pen position + x offset, y offset
};
struct ShapedLine {
  std::vector<ShapedGlyph> glyphs;
  float advance = 0;  // font units
};

// One line as a single run, script and direction guessed from its text.
// Safe from any thread.
ShapedLine shape_text_line(std::string_view line);

// The glyph's unhinted outline mapped by (origin.x + X·s, origin.y − Y·s)
// and appended to `path`; false when the glyph has no outline.
bool append_glyph_outline(Path& path, std::uint32_t glyph, Vec2 origin, float s);

}  // namespace kiv::draw
