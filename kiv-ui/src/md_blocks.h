#pragma once
// The spans of `md_spans` and the links of a Markdown text, kept per
// top-level block so that an edit needs only the blocks it touched parsed
// again. Positions are into the text the blocks were found in.

#include <cstddef>
#include <vector>

#include "kiv-ui/md_spans.h"

namespace kiv::ui {

struct MdBlock {
  std::size_t start = 0;
  std::size_t end = 0;
  // A paragraph without ASCII punctuation or control characters: no edit
  // that brings none of them changes what it is, and it has no spans.
  bool plain = false;
  // In the order `md_spans` gives them: the walk's styled spans, the spaced
  // images' styled spans, the walk's marks, the spaced images' marks.
  std::vector<MdSpan> styled;
  std::vector<MdSpan> image_styled;
  std::vector<MdSpan> marks;
  std::vector<MdSpan> image_marks;
  std::vector<MdLink> links;  // sorted by start

  void shift(std::ptrdiff_t delta);
};

struct MdBlocks {
  std::vector<MdBlock> blocks;
  // Link and footnote definitions reach every block: a text with any is
  // parsed whole.
  bool has_definitions = false;
  std::vector<MdSpan> definition_marks;
  std::vector<MdLink> definition_links;
};

MdBlocks md_blocks(std::string_view text);

// The spans of `md_spans` and the links of `MdView` in their order.
void md_flatten(const MdBlocks& blocks, std::vector<MdSpan>& spans, std::vector<MdLink>& links);

}  // namespace kiv::ui
