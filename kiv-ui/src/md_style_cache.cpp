#include "kiv-ui/md_style_cache.h"

#include <algorithm>

#include "md_blocks.h"

namespace kiv::ui {
namespace {

// How many later blocks may be tried as the end of a re-parse before the
// whole text is parsed instead.
constexpr int kEndTries = 8;
constexpr int kStartTries = 16;

bool is_inline_sensitive(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x80) return false;
  if (byte < 0x20 || byte == 0x7F) return true;
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}

bool is_blank_char(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// White space only, with a blank line in it: whatever was open before
// such a gap was closed by it, unless the line after it continues it.
// Blocks end after their last line feed, so a gap often starts a line.
bool holds_blank_line(std::string_view text, std::size_t from, std::size_t to) {
  const std::string_view gap = text.substr(from, to - from);
  if (!std::ranges::all_of(gap, is_blank_char)) return false;
  const auto feeds = std::ranges::count(gap, '\n');
  return feeds >= (from > 0 && text[from - 1] == '\n' ? 1 : 2);
}

// Blocks kept by an edit that lies inside one plain paragraph and brings no
// character that could start a construct: only their positions move. The
// paragraph's own last line feed stays, or the edit is at the text's end.
bool plain_edit(std::string_view text, std::size_t old_size, const MdBlock& block,
                const MdTextEdit& edit) {
  if (!block.plain || edit.start <= block.start) return false;
  const std::size_t old_end = edit.start + edit.removed;
  const bool at_text_end =
      old_end == block.end && block.end == old_size && !text.empty() && !is_blank_char(text.back());
  if (old_end >= block.end && !at_text_end) return false;
  return std::ranges::none_of(text.substr(edit.start, edit.inserted), is_inline_sensitive);
}

MdBlock& shifted(MdBlock& block, std::ptrdiff_t delta) {
  block.shift(delta);
  return block;
}

}  // namespace

MdStyleCache::MdStyleCache() = default;
MdStyleCache::~MdStyleCache() = default;
MdStyleCache::MdStyleCache(const MdStyleCache& other)
    : m_blocks(other.m_blocks ? std::make_unique<MdBlocks>(*other.m_blocks) : nullptr),
      m_size(other.m_size),
      m_spans(other.m_spans),
      m_links(other.m_links) {}
MdStyleCache& MdStyleCache::operator=(const MdStyleCache& other) {
  if (this != &other) *this = MdStyleCache(other);
  return *this;
}
MdStyleCache::MdStyleCache(MdStyleCache&&) noexcept = default;
MdStyleCache& MdStyleCache::operator=(MdStyleCache&&) noexcept = default;

void MdStyleCache::clear() {
  m_blocks.reset();
  m_size = 0;
  m_spans.clear();
  m_links.clear();
}

void MdStyleCache::update(std::string_view text, std::optional<MdTextEdit> edit) {
  if (!edit || !patch(text, *edit)) rebuild(text);
  m_size = text.size();
  md_flatten(*m_blocks, m_spans, m_links);
}

void MdStyleCache::rebuild(std::string_view text) {
  m_blocks = std::make_unique<MdBlocks>(md_blocks(text));
}

bool MdStyleCache::patch(std::string_view text, const MdTextEdit& edit) {
  if (!m_blocks || m_blocks->has_definitions) return false;
  const auto delta =
      static_cast<std::ptrdiff_t>(edit.inserted) - static_cast<std::ptrdiff_t>(edit.removed);
  if (edit.start + edit.inserted > text.size() ||
      static_cast<std::ptrdiff_t>(m_size) + delta != static_cast<std::ptrdiff_t>(text.size()))
    return false;
  std::vector<MdBlock>& blocks = m_blocks->blocks;
  const std::size_t old_edit_end = edit.start + edit.removed;
  // The first block that reaches the edit.
  const auto touched = static_cast<std::size_t>(
      std::ranges::partition_point(blocks, [&](const MdBlock& b) { return b.end < edit.start; }) -
      blocks.begin());

  if (touched < blocks.size() && plain_edit(text, m_size, blocks[touched], edit)) {
    blocks[touched].end =
        static_cast<std::size_t>(static_cast<std::ptrdiff_t>(blocks[touched].end) + delta);
    for (std::size_t k = touched + 1; k < blocks.size(); ++k) blocks[k].shift(delta);
    return true;
  }

  // The re-parse starts at a block after a blank line whose first line the
  // edit left alone: nothing before it reaches into it.
  std::size_t first = 0;
  std::size_t from = 0;
  {
    std::size_t k = std::min(touched + 1, blocks.size());
    for (int tries = 0; k > 1 && tries < kStartTries; --k, ++tries) {
      const MdBlock& block = blocks[k - 1];
      if (block.start >= edit.start) continue;
      const std::size_t line_end = text.find('\n', block.start);
      if (line_end == std::string_view::npos || line_end >= edit.start) continue;
      const std::size_t gap_start = blocks[k - 2].end;
      if (!holds_blank_line(text, gap_start, block.start)) continue;
      first = k - 1;
      // From the line's start: indentation counts from there.
      const std::size_t feed = text.substr(gap_start, block.start - gap_start).rfind('\n');
      from = feed == std::string_view::npos ? gap_start : gap_start + feed + 1;
      break;
    }
  }

  // It ends before a later block after a blank line, once the new parse
  // starts a block there too: from that line on both parses agree.
  std::size_t after = touched;
  while (after < blocks.size() && blocks[after].start < old_edit_end) ++after;
  for (int tries = 0; tries <= kEndTries; ++tries) {
    const bool to_end = after >= blocks.size() || tries == kEndTries;
    std::size_t until = text.size();
    std::size_t keep_from = 0;
    if (!to_end) {
      const MdBlock& next = blocks[after];
      const std::size_t gap_start = std::max(after > 0 ? blocks[after - 1].end : 0, old_edit_end);
      const auto new_gap = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(gap_start) + delta);
      if (!holds_blank_line(text, new_gap, new_gap + (next.start - gap_start))) {
        ++after;
        continue;
      }
      keep_from = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(next.start) + delta);
      until = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(next.end) + delta);
    }
    MdBlocks window = md_blocks(text.substr(from, until - from));
    if (window.has_definitions) return false;
    std::vector<MdBlock> fresh;
    bool met = to_end;
    for (MdBlock& block : window.blocks) {
      block.shift(static_cast<std::ptrdiff_t>(from));
      if (!to_end && block.start >= keep_from) {
        met = block.start == keep_from;
        break;
      }
      fresh.push_back(std::move(block));
    }
    if (!met) {
      ++after;
      continue;
    }
    std::vector<MdBlock> merged;
    merged.reserve(first + fresh.size() + (blocks.size() - std::min(after, blocks.size())));
    std::move(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(first),
              std::back_inserter(merged));
    std::ranges::move(fresh, std::back_inserter(merged));
    if (!to_end)
      for (std::size_t k = after; k < blocks.size(); ++k)
        merged.push_back(std::move(shifted(blocks[k], delta)));
    blocks = std::move(merged);
    return true;
  }
  return false;
}

}  // namespace kiv::ui
