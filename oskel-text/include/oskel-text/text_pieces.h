#pragma once
// A long text is laid out piece by piece: a hard line break ends a paragraph,
// and a paragraph's shaping and breaking do not depend on the text around it,
// so each paragraph is cached on its own and one typed key re-lays-out one
// paragraph. A paragraph too long to redo per key (a whole book on one line)
// is cut further into chunks that end after a space, where a line may wrap.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "oskel-text/text_layout.h"

namespace oskel {

struct TextPiece {
  uint32_t start = 0, end = 0;  // text bytes
  uint32_t paragraph = 0;       // hard lines before it
  bool hard_end = false;        // ends with its paragraph's line feed
};

// Texts shorter than this are laid out whole.
inline constexpr size_t kPieceTextMin = 16384;
// A paragraph longer than this is cut into chunks of about this size.
inline constexpr size_t kPieceChunkBytes = 4096;

// The pieces of a text; one piece when the text is not worth cutting.
std::vector<TextPiece> split_text_pieces(std::string_view text, size_t chunk_bytes);

// One layout of the whole text from its pieces' layouts (in text order),
// offsets, indices and line positions shifted; alignment is redone over the
// whole, since a line without a width aligns against the widest line.
Layout join_piece_layouts(const std::vector<TextPiece>& pieces,
                          const std::vector<const Layout*>& layouts, uint32_t text_length,
                          std::optional<float> max_advance, uint8_t alignment);

}  // namespace oskel
