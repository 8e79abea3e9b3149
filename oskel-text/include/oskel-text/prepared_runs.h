#pragma once
// Prepared glyph runs: per text layout a memo of what drawing its lines
// needs (glyph positions, run fonts, coordinates, and per glyph the outcome of
// its last rasterisation with the subpixel position it was made for), so that
// a frame replays visible lines and calls `emit_glyph` only for glyphs whose
// subpixel position changed or whose atlas placement may have moved.
// `emit_layout_glyphs` is the uncached walk; `emit_line_glyphs` draws one line
// of a ready-made line glyph table.

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "oskel-text/glyph_cache.h"
#include "oskel-text/text_layout.h"
#include "oskel/rc.h"

namespace oskel {

struct TextSystem;

// An (x, text byte offset) pair of the tag lookup: x in pen coordinates.
struct TextOffsetPair {
  float x = 0;
  uint32_t offset = 0;
};

enum class GlyphMemoState : uint8_t { unknown = 0, placed = 1, blank = 2 };

struct GlyphMemo {
  uint32_t glyph_id = 0;
  float x = 0, x_offset = 0, y_offset = 0;  // layout pixels; y down
  uint32_t text_offset = 0;
  AtlasPlacement placement;
  uint16_t run = 0;
  uint16_t subpixel = 0;  // sub_x | sub_y << 8
  GlyphMemoState state = GlyphMemoState::unknown;
  int32_t gx = 0, gy = 0;  // pixel column and row of its last draw
};

// Where a line was last drawn: while origin and paint offset stay, its
// glyphs' pixel positions and subpixel pairs stay too.
struct LineOrigin {
  std::array<float, 2> origin{NAN, NAN};
  std::array<float, 2> paint_offset{NAN, NAN};
  bool operator==(const LineOrigin&) const = default;
};

struct RunFont {
  GlyphFont font;
  uint32_t first = 0, end = 0;  // its coordinates in `coords`
};

inline constexpr std::pair<uint32_t, uint32_t> kLineNotPrepared{UINT32_MAX, UINT32_MAX};
inline constexpr size_t kPreparedGlyphLimit = 37'449;

struct PreparedRun {
  std::vector<uint8_t> levels;
  std::vector<std::pair<uint32_t, uint32_t>> line_slots;  // memo range per line
  std::vector<LineOrigin> line_origins;                   // per line
  std::vector<GlyphMemo> glyphs;
  std::vector<RunFont> fonts;
  std::vector<int16_t> coords;
  Weak<Layout> layout;
  uint64_t generation = 0;
  uint64_t last_used = 0;
  float scale = 1;
  bool flag = false;  // memos record text offsets
};

struct PreparedRunKey {
  const Layout* layout = nullptr;
  uint64_t levels_hash = 0;
  uint8_t options = 0;
  bool operator==(const PreparedRunKey&) const = default;
};
struct PreparedRunKeyHash {
  size_t operator()(const PreparedRunKey& k) const;
};

struct PreparedRunCache {
  std::optional<PreparedRun> spare;
  std::unordered_map<PreparedRunKey, PreparedRun, PreparedRunKeyHash> entries;
  uint64_t estimated_bytes = 0;
  uint64_t frame = 0;
};

// FNV-1a 64 over the luminance-level bytes.
uint64_t levels_hash(std::span<const uint8_t> levels);
// What an entry is estimated to hold (capacities, not lengths).
uint64_t prepared_run_estimate(const PreparedRun& run);
void reset_prepared_glyphs(PreparedRun& run, size_t line_count);

// `origin` is the layout origin in device pixels; `top` and `bottom` bound the
// visible part in layout coordinates. With `flag` set, quads carry the byte
// offset of their glyph's cluster.
void prepare_run_glyphs(TextSystem& ts, const Rc<Layout>& layout, std::array<float, 2> origin,
                        bool flag, std::vector<GlyphQuad>& quads, float scale, float top,
                        float bottom);
void emit_layout_glyphs(TextSystem& ts, const Layout& layout, std::array<float, 2> origin,
                        bool flag, std::vector<GlyphQuad>& quads, float scale, float top,
                        float bottom);
// The font record a glyph run of `line` draws with.
GlyphFont run_glyph_font(const GlyphRun& run, const Line& line);

// Glyphs laid out ahead of time, by line.
struct LineGlyphTable {
  struct LineEntry {
    uint32_t line = 0;
    uint32_t text_start = 0;  // not read by the emitter
    uint32_t first_glyph = 0;
  };
  struct Run {
    std::vector<int16_t> coords;
    GlyphFont font;
  };
  struct Glyph {
    uint32_t id = 0;
    float x = 0, y = 0;
    uint16_t run = 0;
  };
  std::vector<LineEntry> lines;  // sorted; a closing entry ends the last line
  std::vector<Run> runs;
  std::vector<Glyph> glyphs;
};

void emit_line_glyphs(TextSystem& ts, const LineGlyphTable& table, uint32_t line,
                      std::array<float, 2> origin, std::vector<GlyphQuad>& quads);

}  // namespace oskel
