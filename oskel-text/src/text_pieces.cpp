#include "oskel-text/text_pieces.h"

#include <algorithm>

namespace oskel {

namespace {

constexpr float kUnbounded = 3.4028235e38f;

bool ascii(char c) {
  return uint8_t(c) < 0x80;
}

// Where a chunk of a long paragraph [start, end) that began at `from` ends:
// after the first space past the chunk size, else (no space near) between
// two ASCII bytes, so no character or combining sequence is cut.
size_t chunk_end(std::string_view text, size_t from, size_t end, size_t chunk_bytes) {
  size_t at = from + chunk_bytes;
  if (at + chunk_bytes >= end) return end;
  size_t limit = std::min(end - chunk_bytes / 2, at + chunk_bytes);
  for (size_t i = at; i < limit; ++i)
    if (text[i] == ' ') return i + 1;
  for (size_t i = at; i < limit; ++i)
    if (ascii(text[i - 1]) && ascii(text[i])) return i;
  return end;
}

}  // namespace

std::vector<TextPiece> split_text_pieces(std::string_view text, size_t chunk_bytes) {
  std::vector<TextPiece> pieces;
  if (text.size() < kPieceTextMin || text.size() > UINT32_MAX) {
    pieces.push_back({0, uint32_t(text.size()), 0, false});
    return pieces;
  }
  uint32_t paragraph = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t feed = text.find('\n', start);
    size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
    bool hard = feed != std::string_view::npos;
    size_t from = start;
    while (from < end) {
      size_t cut = end - from > 2 * chunk_bytes ? chunk_end(text, from, end, chunk_bytes) : end;
      pieces.push_back({uint32_t(from), uint32_t(cut), paragraph, hard && cut == end});
      from = cut;
    }
    start = end;
    ++paragraph;
  }
  return pieces;
}

Layout join_piece_layouts(const std::vector<TextPiece>& pieces,
                          const std::vector<const Layout*>& layouts, uint32_t text_length,
                          std::optional<float> max_advance, uint8_t alignment) {
  Layout out;
  const Layout& first = *layouts.front();
  out.scale = first.scale;
  out.text_length = text_length;
  out.base_rtl = first.base_rtl;
  out.empty_ascent = first.empty_ascent;
  out.empty_descent = first.empty_descent;
  out.empty_line_height = first.empty_line_height;
  out.max_advance = max_advance.value_or(kUnbounded);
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

  float y = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const TextPiece& piece = pieces[i];
    const Layout& l = *layouts[i];
    const bool last = i + 1 == pieces.size();
    const uint32_t off = piece.start;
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
    if (kept > 0) y = out.lines.back().metrics.bottom;
  }
  float width = 0;
  for (const Line& l : out.lines)
    width = std::max(width, l.metrics.offset + l.metrics.advance - l.metrics.trailing_whitespace);
  out.width = width;
  out.height = y;
  align_layout(out, alignment);
  return out;
}

}  // namespace oskel
