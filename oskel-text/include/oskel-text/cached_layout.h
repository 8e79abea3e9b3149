#pragma once
// cached_text_layout: the one way UI text becomes a TextLayout. A layout
// cache keyed by everything that decides the result, and an alias map from
// the shaping inputs to the layout last built from them, so that a new width,
// alignment or set of line kinds re-breaks instead of shaping again.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "oskel-text/text_pieces.h"
#include "oskel-text/text_system.h"

namespace oskel {

uint64_t text_layout_cache_key(std::string_view text, const std::vector<StyleRun>& runs,
                               const TextStyle& style, float scale);
// The same for a text known by a key standing for its bytes, kept apart from
// the keys of texts hashed whole.
uint64_t keyed_text_layout_cache_key(uint64_t bytes_key, const std::vector<StyleRun>& runs,
                                     const TextStyle& style, float scale);

struct TextLayoutRequest {
  std::optional<uint64_t> key;  // a shaping key computed earlier for these inputs
  std::string_view text;
  const std::vector<StyleRun>* runs = nullptr;
  const std::vector<uint16_t>* line_kinds = nullptr;  // kind byte, level byte
  const std::vector<PillSpan>* pills = nullptr;
  TextStyle style;
  float scale = 1;
  std::optional<float> width;  // physical pixels
  uint8_t alignment = 0;
  uint8_t layout_mode = 0;
  bool use_cache = true;
  // Laid out in one piece however long: a transient layout leaves no pieces
  // of itself in the caches, and a shared source is shaped across all its
  // segments.
  bool whole = false;
  // A long text shown in part: only what this names is shaped, the rest is
  // estimated (none: everything is shaped).
  const PieceFocus* focus = nullptr;
  // The text's bytes key, when its maker gave one: a long text laid out by
  // pieces then keeps the keys of the pieces the change left alone.
  const TextBytesKey* bytes_key = nullptr;
};

TextLayout cached_text_layout(TextSystem& ts, const TextLayoutRequest& request);
TextLayout transient_text_layout(TextSystem& ts, std::string_view text, const TextStyle& style,
                                 float scale);
uint32_t layout_cost(size_t text_bytes);

// The shared text source: one layout of a whole text and its grapheme
// segments.
Rc<SharedSourceLayout> shared_source_layout(TextSystem& ts, std::string_view source,
                                            uint64_t source_hash, const TextStyle& style,
                                            float scale);
// The glyphs of the source's segment that starts at byte `segment`, placed
// so that the segment starts at `origin`; none when no segment starts there.
void emit_segment_glyphs(TextSystem& ts, const SharedSourceLayout& source, uint32_t segment,
                         std::array<float, 2> origin, std::vector<GlyphQuad>& quads);

}  // namespace oskel
