/*
 * Splits a long text into pieces, paragraphs or chunks of them, so that each can be laid out alone
 * and the results joined into one layout. After an edit, the split, the byte hashes and the joined
 * layout are each carried over from the state before, with work spent mainly on the pieces the
 * edit touched. Pieces cover the text in order without gaps, and a piece's layout counts offsets
 * and heights from the piece's own start until joining shifts them. A piece may also be given an
 * estimated layout in place of a shaped one; the focus checks tell whether such estimates lie
 * where exact lines are needed.
 */
#include "oskel-text/text_pieces.h"

#include "oskel-text/layout_hasher.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace oskel {

namespace {

// Stands for no width limit. measure_piece takes a max_advance of 3e38 or more as unlimited, so
// this has to stay above that.
constexpr float kUnbounded = 3.4028235e38f;

bool ascii(char c) {
  return uint8_t(c) < 0x80;
}

// Where a chunk of a long paragraph [start, end) that began at `from` ends:
// after the first space past the chunk size, else (no space near) between
// two ASCII bytes, so no character or combining sequence is cut.
size_t chunk_end(std::string_view text, size_t from, size_t end, size_t chunk_bytes) {
  size_t at = from + chunk_bytes;
  // With less than two chunks left the rest stays whole, and the limit below keeps at least half a
  // chunk for the piece after the cut. With chunks of 1000 and an end at 2200, a cut from 0 is
  // sought in 1000 to 1700.
  if (at + chunk_bytes >= end) return end;
  size_t limit = std::min(end - chunk_bytes / 2, at + chunk_bytes);
  for (size_t i = at; i < limit; ++i)
    if (text[i] == ' ') return i + 1;
  for (size_t i = at; i < limit; ++i)
    if (ascii(text[i - 1]) && ascii(text[i])) return i;
  // With no good place to cut, the rest of the paragraph becomes one piece, however long it is.
  return end;
}

// Cuts the paragraphs of [start, stop) of the text, `next_feed(from)`
// giving the first line feed at or after `from` (or npos), numbering them
// from `paragraph`; returns the paragraph after the last.
template <class NextFeed>
uint32_t cut_paragraphs(std::string_view text, size_t start, size_t stop, uint32_t paragraph,
                        size_t chunk_bytes, NextFeed next_feed, std::vector<TextPiece>& pieces) {
  while (start < stop) {
    size_t feed = next_feed(start);
    // A feed at or past `stop` belongs to text outside the range, so the last paragraph here then
    // ends at `stop` without a hard end.
    if (feed >= stop) feed = std::string_view::npos;
    size_t end = feed == std::string_view::npos ? stop : feed + 1;
    bool hard = feed != std::string_view::npos;
    size_t from = start;
    while (from < end) {
      // Only a paragraph longer than two chunks is cut. Its chunks share one paragraph number, and
      // only the last of them can have the hard end, which is how later steps tell a chunk's end
      // from a line feed.
      size_t cut = end - from > 2 * chunk_bytes ? chunk_end(text, from, end, chunk_bytes) : end;
      pieces.push_back({uint32_t(from), uint32_t(cut), paragraph, hard && cut == end});
      from = cut;
    }
    start = end;
    ++paragraph;
  }
  return paragraph;
}

// The piece holding a text offset; an offset at the very end is the last
// piece's.
size_t piece_at(const std::vector<TextPiece>& pieces, uint32_t offset) {
  // Ends are exclusive, so an offset on a border belongs to the later piece: with pieces 0-10 and
  // 10-20, offset 10 is in the second. The pieces must not be empty, or the fallback index wraps
  // around.
  auto it = std::upper_bound(pieces.begin(), pieces.end(), offset,
                             [](uint32_t at, const TextPiece& p) { return at < p.end; });
  return it == pieces.end() ? pieces.size() - 1 : size_t(it - pieces.begin());
}

}  // namespace

std::vector<TextPiece> split_text_pieces(std::string_view text, size_t chunk_bytes) {
  std::vector<TextPiece> pieces;
  // A short text isn't worth splitting, and piece offsets are 32 bits wide. The single piece has
  // no hard end even if the text ends in a line feed, so its layout is kept whole.
  if (text.size() < kPieceTextMin || text.size() > UINT32_MAX) {
    pieces.push_back({0, uint32_t(text.size()), 0, false});
    return pieces;
  }
  cut_paragraphs(
      text, 0, text.size(), 0, chunk_bytes, [&](size_t from) { return text.find('\n', from); },
      pieces);
  return pieces;
}

std::vector<TextPiece> split_text_pieces_after(std::string_view text,
                                               const std::vector<TextPiece>& before, uint64_t start,
                                               uint64_t removed, uint64_t inserted,
                                               size_t chunk_bytes) {
  const uint64_t old_size = before.empty() ? 0 : before.back().end;
  // The old pieces help only if the change fits them: it must lie within the old text, and the old
  // size less what was removed plus what was inserted must give the new size. Otherwise the text
  // is split from scratch.
  if (text.size() < kPieceTextMin || text.size() > UINT32_MAX || before.size() < 2 ||
      start + removed > old_size || old_size - removed + inserted != text.size())
    return split_text_pieces(text, chunk_bytes);
  const std::string_view added = text.substr(start, inserted);
  // Searches the inserted bytes alone, so the cost follows the size of the edit and not that of
  // the text. Offsets go in and come out in terms of the new text.
  auto added_feed = [&](size_t from) -> size_t {
    if (from >= start + inserted) return std::string_view::npos;
    const size_t in = added.find('\n', from > start ? from - start : 0);
    return in == std::string_view::npos ? in : start + in;
  };
  // No old piece holds an offset past a final line feed, since the paragraph there is still empty.
  // Text appended there starts a new paragraph, while a change that removed that feed takes the
  // full split.
  if (start + removed >= old_size && before.back().hard_end) {
    // Past the final line feed: only what follows it is new.
    if (start != old_size) return split_text_pieces(text, chunk_bytes);
    std::vector<TextPiece> pieces = before;
    cut_paragraphs(text, start, text.size(), before.back().paragraph + 1, chunk_bytes, added_feed,
                   pieces);
    return pieces;
  }
  // The paragraphs from the one holding the change's start to the one
  // holding the first byte after what it removed are cut again.
  size_t first = piece_at(before, uint32_t(start));
  // The byte after the removed range counts too: if a line feed was removed, its paragraph now
  // runs on into the next, and both must be cut as one. Both ends then widen to whole paragraphs,
  // because where a chunk is cut depends on where its paragraph ends.
  size_t last = piece_at(before, uint32_t(start + removed));
  while (first > 0 && before[first - 1].paragraph == before[first].paragraph) --first;
  while (last + 1 < before.size() && before[last + 1].paragraph == before[last].paragraph) ++last;
  const uint64_t region_start = before[first].start;
  // The stop is an offset in the new text: an old end of 500 with 10 bytes removed and 30 inserted
  // becomes 520.
  const uint64_t region_stop = before[last].end - removed + inserted;
  // The region's line feeds: those inserted and the last paragraph's own;
  // the bytes kept around the change hold none, being inside one paragraph.
  const size_t last_feed = before[last].hard_end ? region_stop - 1 : std::string_view::npos;
  auto next_feed = [&](size_t from) -> size_t {
    // Inserted feeds come first because the last paragraph's own feed lies after the inserted
    // bytes.
    const size_t in = added_feed(from);
    if (in != std::string_view::npos) return in;
    return last_feed != std::string_view::npos && last_feed >= from ? last_feed
                                                                    : std::string_view::npos;
  };
  std::vector<TextPiece> pieces(before.begin(), before.begin() + std::ptrdiff_t(first));
  pieces.reserve(before.size() + 8);
  const uint32_t paragraph = cut_paragraphs(
      text, region_start, region_stop, before[first].paragraph, chunk_bytes, next_feed, pieces);
  const uint32_t old_next = before[last].paragraph + 1;
  // The pieces after the region keep their cuts and only move. Paragraph numbers move by the
  // difference in count: if the next paragraph was 5 and the region now ends before 7, then 5
  // becomes 7 and 6 becomes 8.
  for (size_t i = last + 1; i < before.size(); ++i) {
    TextPiece moved = before[i];
    moved.start = uint32_t(moved.start - removed + inserted);
    moved.end = uint32_t(moved.end - removed + inserted);
    moved.paragraph = moved.paragraph - old_next + paragraph;
    pieces.push_back(moved);
  }
  return pieces;
}

std::vector<uint64_t> piece_bytes_hashes(std::string_view text,
                                         const std::vector<TextPiece>& pieces,
                                         const PieceJoin* before, const TextBytesKey& change) {
  // Old hashes are reused only if the change starts from the very bytes they were made of, which
  // the two keys confirm, and if there is one hash for each old piece.
  const bool follows = before && before->bytes_key && change.before &&
                       *before->bytes_key == *change.before &&
                       before->piece_bytes.size() == before->pieces.size();
  const uint64_t new_tail = change.start + change.inserted;
  const uint64_t old_tail = change.start + change.removed;
  std::vector<uint64_t> out;
  out.reserve(pieces.size());
  size_t old_at = 0;  // the first old piece not before the one sought
  for (const TextPiece& piece : pieces) {
    if (follows) {
      // Where the piece's bytes stood in the text before, if it kept them.
      std::optional<uint64_t> was;
      // A piece wholly before the change kept its offset, and one wholly after it is mapped back.
      // With 5 bytes replaced by 8 at offset 100, a piece now at 200 stood at 197. A piece that
      // touches the change has no old place and is hashed.
      if (piece.end <= change.start)
        was = piece.start;
      else if (piece.start >= new_tail)
        was = piece.start - new_tail + old_tail;
      const std::vector<TextPiece>& old = before->pieces;
      // Old offsets sought here rise from piece to piece, so `old_at` never has to go back and the
      // old pieces are walked once. Start and length must both match, as the same bytes may have
      // been cut differently.
      if (was) {
        while (old_at < old.size() && old[old_at].start < *was) ++old_at;
        if (old_at < old.size() && old[old_at].start == *was &&
            old[old_at].end - old[old_at].start == piece.end - piece.start) {
          out.push_back(before->piece_bytes[old_at]);
          continue;
        }
      }
    }
    LayoutHasher h;
    h.write_str(text.substr(piece.start, piece.end - piece.start));
    out.push_back(h.finish());
  }
  return out;
}

std::optional<PieceEstimate> measure_piece(const Layout& layout, uint32_t bytes) {
  if (bytes == 0 || layout.lines.empty()) return std::nullopt;
  float advance = 0, wrapped = 0, room = 0;
  for (const Line& line : layout.lines) {
    advance += line.metrics.advance;
    // Only lines that wrapped at a finite width tell how full a line gets; a paragraph's last line
    // would pull the figure down. Two wrapped lines of 90 and 60 in a width of 100 give a fill of
    // 0.75.
    if (line.reason != BreakReason::Regular || !(line.metrics.max_advance < 3e38f)) continue;
    wrapped += line.metrics.advance;
    room += line.metrics.max_advance;
  }
  const LineMetrics& first = layout.lines.front().metrics;
  PieceEstimate e;
  if (room > 0) e.fill = std::clamp(wrapped / room, 0.5f, 1.0f);
  e.advance_per_byte = advance / float(bytes);
  e.ascent = first.ascent;
  e.descent = first.descent;
  e.line_height = first.bottom - first.top;
  // Written so that a NaN height is refused as well as zero or less, since every estimated height
  // is a multiple of it.
  if (!(e.line_height > 0)) return std::nullopt;
  return e;
}

Layout estimated_piece_layout(const TextPiece& piece, const PieceEstimate& estimate,
                              std::optional<float> max_advance) {
  Layout out;
  const uint32_t length = piece.end - piece.start;
  out.text_length = length;
  out.empty_ascent = estimate.ascent;
  out.empty_descent = estimate.descent;
  out.empty_line_height = estimate.line_height;
  out.max_advance = max_advance.value_or(kUnbounded);
  const float advance = float(length) * estimate.advance_per_byte;
  float rows = 1;
  // Text that fits, or has no positive width to wrap in, counts as one row. For 1000 bytes at 8
  // each, a width of 400 and a fill of 0.5, it is 8000 / 200 = 40 rows.
  if (max_advance && *max_advance > 0 && advance > *max_advance)
    rows = std::ceil(advance / (*max_advance * estimate.fill));
  out.lines.reserve(2);  // the body's pointer stays good
  auto line_at = [&](uint32_t start, uint32_t end, float top, float height) {
    Line& line = out.lines.emplace_back();
    line.text_start = start;
    line.text_end = end;
    line.metrics.ascent = estimate.ascent;
    line.metrics.descent = estimate.descent;
    line.metrics.line_height = estimate.line_height;
    line.metrics.top = top;
    line.metrics.baseline = top + estimate.ascent;
    line.metrics.bottom = top + height;
    line.metrics.max_advance = out.max_advance;
    line.estimated = true;
    return &line;
  };
  // One line stands for all the rows: it spans the whole text of the piece and is as tall as the
  // rows together.
  Line* body = line_at(0, length, 0, rows * estimate.line_height);
  body->metrics.advance = max_advance ? std::min(advance, *max_advance) : advance;
  body->reason = piece.hard_end ? BreakReason::Explicit : BreakReason::None;
  // A shaped piece has an empty line after its line feed, so the estimate gets one too. Joining
  // and piece_height can then treat both alike.
  if (piece.hard_end) line_at(length, length, body->metrics.bottom, estimate.line_height);
  out.width = body->metrics.advance;
  out.height = out.lines.back().metrics.bottom;
  return out;
}

float piece_height(const TextPiece& piece, const Layout& l, bool last) {
  // Must drop the same line as append_piece does, or heights summed from here would drift from the
  // tops in a joined layout.
  size_t kept = l.lines.size();
  if (!last && piece.hard_end && kept > 1 && l.lines.back().text_start == l.lines.back().text_end)
    --kept;
  return kept > 0 ? l.lines[kept - 1].metrics.bottom : 0;
}

std::vector<uint8_t> pieces_near_offsets(const std::vector<TextPiece>& pieces,
                                         const std::vector<uint32_t>& offsets) {
  std::vector<uint8_t> near(pieces.size(), 0);
  if (pieces.empty()) return near;
  for (uint32_t offset : offsets) {
    const size_t at = piece_at(pieces, offset);
    // The neighbours are marked as well, so an offset on a border has the pieces on both sides of
    // it.
    near[at] = 1;
    if (at > 0) near[at - 1] = 1;
    if (at + 1 < pieces.size()) near[at + 1] = 1;
  }
  return near;
}

bool layout_shapes_focus(const Layout& layout, const PieceFocus& focus) {
  const auto& lines = layout.lines;
  if (lines.empty()) return true;
  for (uint32_t offset : focus.offsets) {
    // Finds the last line that starts at or before the offset. Offsets and lines have to be
    // counted from the same start.
    auto it = std::upper_bound(lines.begin(), lines.end(), offset,
                               [](uint32_t at, const Line& l) { return at < l.text_start; });
    if (it != lines.begin() && std::prev(it)->estimated) return false;
  }
  if (!(focus.bottom > focus.top)) return true;
  // Skips the lines that end at or above the band's top; this relies on line bottoms rising down
  // the layout. A band with no height asks for no lines and has already returned.
  auto it = std::partition_point(lines.begin(), lines.end(),
                                 [&](const Line& l) { return !(l.metrics.bottom > focus.top); });
  for (; it != lines.end() && it->metrics.top < focus.bottom; ++it)
    if (it->estimated) return false;
  return true;
}

bool join_covers(const PieceJoin& join, const PieceFocus* focus) {
  const auto& shaped = join.shaped;
  // A join without a flag for each piece has no record of estimates and counts as covered. With
  // flags but no focus, every piece has to be shaped.
  if (shaped.size() != join.pieces.size()) return true;
  if (!focus) return std::all_of(shaped.begin(), shaped.end(), [](uint8_t s) { return s != 0; });
  const std::vector<uint8_t> near = pieces_near_offsets(join.pieces, focus->offsets);
  for (size_t i = 0; i < near.size(); ++i)
    if (near[i] && !shaped[i]) return false;
  if (!(focus->bottom > focus->top) || join.bounds.size() != join.pieces.size() + 1) return true;
  // The first piece ending below the band's top, then on while they start
  // above its bottom.
  auto it = std::upper_bound(join.bounds.begin() + 1, join.bounds.end(), focus->top,
                             [](float top, const PieceBounds& b) { return top < b.top; });
  // bounds[i + 1].top is where piece i ends, hence the step back by one. With tops 0, 100, 250,
  // 400 and a band from 120, the first top beyond is 250 at index 2, so the walk starts at piece
  // 1. A band below the text starts past the last piece and passes.
  for (size_t i = size_t(it - join.bounds.begin()) - 1;
       i < join.pieces.size() && join.bounds[i].top < focus->bottom; ++i)
    if (!shaped[i]) return false;
  return true;
}

namespace {

// The counts so far are also the indices at which the next piece's runs, boxes, atoms and lines
// will start.
PieceBounds bounds_now(const Layout& out, float top) {
  return {uint32_t(out.runs.size()), uint32_t(out.boxes.size()), uint32_t(out.atoms.size()),
          uint32_t(out.lines.size()), top};
}

// Appends one piece's layout at text offset `piece.start` and height `y`;
// returns the height after it.
float append_piece(Layout& out, const TextPiece& piece, const Layout& l, bool last, float y) {
  const uint32_t off = piece.start;
  // Taken before anything is appended, because a piece's atoms and line items index its own runs
  // and boxes. With 10 runs already joined, the piece's run 2 becomes 12.
  const auto run_base = uint32_t(out.runs.size());
  const auto box_base = uint32_t(out.boxes.size());
  const auto atom_base = uint32_t(out.atoms.size());
  for (const GlyphRun& run : l.runs) {
    GlyphRun& moved = out.runs.emplace_back(run);
    moved.text_start += off;
    moved.text_end += off;
    for (Cluster& c : moved.clusters) {
      c.start += off;
      c.end += off;
    }
  }
  for (const InlineBox& box : l.boxes) {
    InlineBox& moved = out.boxes.emplace_back(box);
    // A box's index moves with the text, unlike the index of a line item, which moves with the
    // number of runs or boxes.
    moved.index += off;
  }
  for (const LayoutAtom& atom : l.atoms) {
    LayoutAtom& moved = out.atoms.emplace_back(atom);
    moved.run += atom.is_box ? box_base : run_base;
    moved.text_start += off;
    moved.text_end += off;
  }
  size_t kept = l.lines.size();
  // A piece ending in its line feed has an empty last line after it; in
  // the whole text that line is the next piece's first.
  if (!last && piece.hard_end && kept > 1 && l.lines.back().text_start == l.lines.back().text_end)
    --kept;
  for (size_t n = 0; n < kept; ++n) {
    Line& line = out.lines.emplace_back(l.lines[n]);
    line.text_start += off;
    line.text_end += off;
    line.atom_start += atom_base;
    line.atom_end += atom_base;
    for (LineItem& item : line.items) item.index += item.is_box ? box_base : run_base;
    line.metrics.top += y;
    line.metrics.baseline += y;
    line.metrics.bottom += y;
    // A chunk of a longer paragraph ends where a line may wrap.
    if (n + 1 == kept && !last && !piece.hard_end) line.reason = BreakReason::Regular;
  }
  // A piece without lines takes no height, so the next one starts where it would have.
  return kept > 0 ? out.lines.back().metrics.bottom : y;
}

void finish_join(Layout& out, float height, std::optional<float> max_advance, uint8_t alignment) {
  float width = 0;
  // Trailing whitespace doesn't widen the text, and a layout without lines has width 0.
  for (const Line& l : out.lines)
    width = std::max(width, l.metrics.offset + l.metrics.advance - l.metrics.trailing_whitespace);
  out.width = width;
  out.height = height;
  out.max_advance = max_advance.value_or(kUnbounded);
  align_layout(out, alignment);
}

// Moves the end of a vector out, from `from` on.
template <class T>
std::vector<T> take_tail(std::vector<T>& v, size_t from) {
  std::vector<T> tail(std::make_move_iterator(v.begin() + std::ptrdiff_t(from)),
                      std::make_move_iterator(v.end()));
  v.erase(v.begin() + std::ptrdiff_t(from), v.end());
  return tail;
}

}  // namespace

// Needs at least one piece and one layout for each, in the same order. Scale, direction and the
// empty-line metrics are taken from the first, so the layouts should agree on them.
Layout join_piece_layouts(const std::vector<TextPiece>& pieces,
                          const std::vector<const Layout*>& layouts, uint32_t text_length,
                          std::optional<float> max_advance, uint8_t alignment,
                          std::vector<PieceBounds>* bounds) {
  Layout out;
  const Layout& first = *layouts.front();
  out.scale = first.scale;
  out.text_length = text_length;
  out.base_rtl = first.base_rtl;
  out.empty_ascent = first.empty_ascent;
  out.empty_descent = first.empty_descent;
  out.empty_line_height = first.empty_line_height;
  size_t runs = 0, boxes = 0, atoms = 0, lines = 0;
  for (const Layout* l : layouts) {
    runs += l->runs.size();
    boxes += l->boxes.size();
    atoms += l->atoms.size();
    lines += l->lines.size();
  }
  out.runs.reserve(runs);
  out.boxes.reserve(boxes);
  out.atoms.reserve(atoms);
  out.lines.reserve(lines);
  if (bounds) {
    bounds->clear();
    bounds->reserve(pieces.size() + 1);
  }

  float y = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (bounds) bounds->push_back(bounds_now(out, y));
    y = append_piece(out, pieces[i], *layouts[i], i + 1 == pieces.size(), y);
  }
  // The closing entry marks the end of the last piece. join_covers expects this one entry more
  // than there are pieces, and rejoin_piece_layouts reads the total height from it.
  if (bounds) bounds->push_back(bounds_now(out, y));
  finish_join(out, y, max_advance, alignment);
  return out;
}

SharedPieces shared_pieces(const std::vector<uint64_t>& before,
                           const std::vector<uint64_t>& after) {
  const size_t most = std::min(before.size(), after.size());
  if (most == 0) return {};
  SharedPieces shared;
  while (shared.front + 1 < most && before[shared.front] == after[shared.front]) ++shared.front;
  // The front stops short of the shorter list's last piece, because append_piece keeps the empty
  // last line only for a text's last piece, and that piece may no longer be last. Counting from
  // the back pairs last with last. For a b c turned into a x b c, the front is 1 and the back 2,
  // leaving x as the middle. The sum stays within the shorter list, so no piece is counted twice.
  while (shared.front + shared.back < most &&
         before[before.size() - 1 - shared.back] == after[after.size() - 1 - shared.back])
    ++shared.back;
  return shared;
}

void rejoin_piece_layouts(Layout& joined, const PieceJoin& before, PieceJoin& after,
                          SharedPieces shared, const std::vector<const Layout*>& middle,
                          uint32_t text_length, std::optional<float> max_advance,
                          uint8_t alignment) {
  // `joined` has to be the very layout that before.bounds describes, as its entries are used as
  // indices into it. `middle` holds the layouts of the new pieces from shared.front up to
  // `new_tail`, its first element being that of piece shared.front.
  const size_t old_tail = before.pieces.size() - shared.back;
  const size_t new_tail = after.pieces.size() - shared.back;
  const PieceBounds cut = before.bounds[shared.front];
  const PieceBounds tail = before.bounds[old_tail];

  // The tail is taken out before the old middle is erased, since its indices count from the start
  // of the vectors as they were.
  std::vector<GlyphRun> runs = take_tail(joined.runs, tail.run);
  std::vector<InlineBox> boxes = take_tail(joined.boxes, tail.box);
  std::vector<LayoutAtom> atoms = take_tail(joined.atoms, tail.atom);
  std::vector<Line> lines = take_tail(joined.lines, tail.line);
  joined.runs.erase(joined.runs.begin() + cut.run, joined.runs.end());
  joined.boxes.erase(joined.boxes.begin() + cut.box, joined.boxes.end());
  joined.atoms.erase(joined.atoms.begin() + cut.atom, joined.atoms.end());
  joined.lines.erase(joined.lines.begin() + cut.line, joined.lines.end());

  // The front's entries stay valid as they are. The one extra entry is where the middle starts,
  // and each pass below closes one piece and opens the next with its last entry.
  after.bounds.assign(before.bounds.begin(),
                      before.bounds.begin() + std::ptrdiff_t(shared.front) + 1);
  float y = cut.top;
  for (size_t i = shared.front; i < new_tail; ++i) {
    after.bounds.back() = bounds_now(joined, y);
    y = append_piece(joined, after.pieces[i], *middle[i - shared.front],
                     i + 1 == after.pieces.size(), y);
    after.bounds.push_back(bounds_now(joined, y));
  }

  // What follows the change moves as a block. Unsigned wrap-around makes
  // the same additions serve a text that shrank.
  const uint32_t text_shift =
      shared.back > 0 ? after.pieces[new_tail].start - before.pieces[old_tail].start : 0;
  // The difference between where the tail starts now and where it started before: if it began at
  // run 12 and 15 runs now precede it, its run indices grow by 3. These must be read before the
  // tail is put back.
  const uint32_t run_shift = uint32_t(joined.runs.size()) - tail.run;
  const uint32_t box_shift = uint32_t(joined.boxes.size()) - tail.box;
  const uint32_t atom_shift = uint32_t(joined.atoms.size()) - tail.atom;
  const uint32_t line_shift = uint32_t(joined.lines.size()) - tail.line;
  const float dy = y - tail.top;
  for (GlyphRun& run : runs) {
    run.text_start += text_shift;
    run.text_end += text_shift;
    // An edit that keeps the length leaves the text offsets alone, which saves a walk over every
    // cluster of the tail.
    if (text_shift != 0)
      for (Cluster& c : run.clusters) {
        c.start += text_shift;
        c.end += text_shift;
      }
  }
  for (InlineBox& box : boxes) box.index += text_shift;
  for (LayoutAtom& atom : atoms) {
    atom.run += atom.is_box ? box_shift : run_shift;
    atom.text_start += text_shift;
    atom.text_end += text_shift;
  }
  for (Line& line : lines) {
    line.text_start += text_shift;
    line.text_end += text_shift;
    line.atom_start += atom_shift;
    line.atom_end += atom_shift;
    for (LineItem& item : line.items) item.index += item.is_box ? box_shift : run_shift;
    line.metrics.top += dy;
    line.metrics.baseline += dy;
    line.metrics.bottom += dy;
  }
  std::move(runs.begin(), runs.end(), std::back_inserter(joined.runs));
  std::move(boxes.begin(), boxes.end(), std::back_inserter(joined.boxes));
  std::move(atoms.begin(), atoms.end(), std::back_inserter(joined.atoms));
  std::move(lines.begin(), lines.end(), std::back_inserter(joined.lines));
  // The entry that closed the middle is the first shared piece's, moved.
  after.bounds.pop_back();
  // Runs through the old closing entry, so the new bounds again have one more entry than there are
  // pieces. With nothing shared at the back, that closing entry is the only one moved.
  for (size_t i = old_tail; i < before.bounds.size(); ++i) {
    PieceBounds b = before.bounds[i];
    b.run += run_shift;
    b.box += box_shift;
    b.atom += atom_shift;
    b.line += line_shift;
    b.top += dy;
    after.bounds.push_back(b);
  }
  joined.text_length = text_length;
  finish_join(joined, after.bounds.back().top, max_advance, alignment);
}

}  // namespace oskel
