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
#include "oskel/text_records.h"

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

// The same pieces for a text one change away from the text `before` was
// split from ([start, start + removed) of it became [start, start +
// inserted)): the paragraphs the change touched are cut again, found from
// `before` and the inserted bytes without reading the rest of the text.
std::vector<TextPiece> split_text_pieces_after(std::string_view text,
                                               const std::vector<TextPiece>& before, uint64_t start,
                                               uint64_t removed, uint64_t inserted,
                                               size_t chunk_bytes);

// What a long text shown in part needs shaped: the pieces holding these
// offsets and the pieces next to them (where a line up or down lands), and
// the pieces reaching into [top, bottom) in layout pixels. The others stand
// in with a height estimated from the shaped ones until they are needed.
struct PieceFocus {
  std::vector<uint32_t> offsets;
  float top = 0, bottom = 0;
};

// How unshaped text is measured: layout pixels of advance per text byte and
// a line's metrics, taken from text of the same style that was shaped.
struct PieceEstimate {
  float advance_per_byte = 0;
  float ascent = 0, descent = 0, line_height = 0;
  // How full a wrapped line is: it breaks before the word that would not fit.
  float fill = 0.92f;
};

// The measure of a shaped piece of `bytes` text bytes; nothing when it has
// no text.
std::optional<PieceEstimate> measure_piece(const Layout& layout, uint32_t bytes);

// An unshaped piece's stand-in: one line over its text, as tall as the lines
// its advance wraps into at `max_advance`, and the empty line after a final
// line feed.
Layout estimated_piece_layout(const TextPiece& piece, const PieceEstimate& estimate,
                              std::optional<float> max_advance);

// Where a piece's content starts in the joined layout; one more closes it.
struct PieceBounds {
  uint32_t run = 0, box = 0, atom = 0, line = 0;
  float top = 0;
};

// How a joined layout was put together: each piece's layout key, the
// pieces, and where each piece's runs, boxes, atoms and lines begin.
struct PieceJoin {
  std::vector<uint64_t> keys;
  std::vector<TextPiece> pieces;
  std::vector<PieceBounds> bounds;  // pieces.size() + 1
  // Per piece, whether it was shaped or stands in estimated; every piece is
  // shaped when nothing was asked for. A piece once shaped stays so while
  // its text does, so that what was read does not move again.
  std::vector<uint8_t> shaped;
  std::vector<uint64_t> text_keys;  // each piece's key as shaped
  std::optional<PieceEstimate> estimate;
  // The whole text's bytes key, when its maker gave one, and then the hash
  // of each piece's bytes: a text one change away keeps those of the pieces
  // the change left alone.
  std::optional<uint64_t> bytes_key;
  std::vector<uint64_t> piece_bytes;
};

// Each piece's bytes hash for `text`, taken from `before` (the join of the
// text keyed `change.before`) where the piece's bytes are the same as one of
// its pieces' (before the change, or after it moved by the change's length),
// else hashed.
std::vector<uint64_t> piece_bytes_hashes(std::string_view text,
                                         const std::vector<TextPiece>& pieces,
                                         const PieceJoin* before, const TextBytesKey& change);

// Texts at least this long are laid out lazily where their shown part is
// known: a text box's whole text shaped at once would freeze its window.
inline constexpr size_t kPieceLazyMin = size_t(1) << 20;

// How far a piece's layout reaches down in the joined one: its lines, less
// the empty line after a line feed that the next piece begins with.
float piece_height(const TextPiece& piece, const Layout& layout, bool last);

// Per piece, whether it holds one of the offsets or lies next to one that
// does.
std::vector<uint8_t> pieces_near_offsets(const std::vector<TextPiece>& pieces,
                                         const std::vector<uint32_t>& offsets);

// Whether a layout's lines at the focus's offsets and in its band are
// shaped, read from the layout alone.
bool layout_shapes_focus(const Layout& layout, const PieceFocus& focus);

// Whether a joined layout has shaped what `focus` asks for (everything,
// without a focus).
bool join_covers(const PieceJoin& join, const PieceFocus* focus);

// One layout of the whole text from its pieces' layouts (in text order),
// offsets, indices and line positions shifted; alignment is redone over the
// whole, since a line without a width aligns against the widest line.
Layout join_piece_layouts(const std::vector<TextPiece>& pieces,
                          const std::vector<const Layout*>& layouts, uint32_t text_length,
                          std::optional<float> max_advance, uint8_t alignment,
                          std::vector<PieceBounds>* bounds = nullptr);

// The pieces two texts share at their start and at their end, by layout key;
// never the last piece of either at the start, so a piece that stops being
// the last is joined afresh.
struct SharedPieces {
  size_t front = 0, back = 0;
};
SharedPieces shared_pieces(const std::vector<uint64_t>& before, const std::vector<uint64_t>& after);

// Turns `joined`, laid out from `before`, into the layout of `after` in
// place: the shared pieces stay (those at the end moved by the change in
// text length, indices and height) and `middle` holds the layouts of the
// pieces between them. Work follows the layout's size only in the shift of
// what follows the change, never in copies of what precedes it. Fills
// `after.bounds`.
void rejoin_piece_layouts(Layout& joined, const PieceJoin& before, PieceJoin& after,
                          SharedPieces shared, const std::vector<const Layout*>& middle,
                          uint32_t text_length, std::optional<float> max_advance,
                          uint8_t alignment);

}  // namespace oskel
