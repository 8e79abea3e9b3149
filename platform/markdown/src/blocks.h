#pragma once
// The block tree: the first pass reads the text line by line into nested
// containers (quotes, lists, items) and leaves (paragraphs, headings, code,
// rules, tables), keeping each leaf's content as source line segments.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "joined.h"
#include "markdown/event.h"

namespace kiv::markdown {

enum class BlockKind : std::uint8_t {
  document,
  block_quote,
  list,
  item,
  paragraph,
  heading,
  code_block,
  html_block,
  footnote_definition,
  rule,
  table,
};

struct TableRow {
  std::size_t start = 0;  // the row's line, newline included
  std::size_t end = 0;
  std::vector<Segment> cells{};  // each cell between its pipes, untrimmed
};

struct Block {
  BlockKind kind = BlockKind::document;
  std::size_t start = 0;
  std::size_t end = 0;
  std::vector<int> children{};
  int parent = -1;
  bool open = true;

  // list and item
  char marker = 0;  // "-", "+", "*" or the ordered delimiter "." / ")"
  bool ordered = false;
  std::uint64_t number = 1;
  std::size_t content_indent = 0;
  bool tight = true;
  bool blank_seen = false;  // a blank line came after the latest child

  // heading
  std::uint8_t level = 0;

  // footnote definition
  std::string_view label{};

  // code block
  bool fenced = false;
  char fence_char = 0;
  std::size_t fence_length = 0;
  std::size_t fence_indent = 0;
  std::string_view info{};

  // HTML block: which of the seven kinds (they end differently)
  int html_kind = 0;

  // leaf content: paragraph and heading lines, code and HTML lines (newline included)
  std::vector<Segment> lines{};

  // table: the header, then the body rows
  std::vector<Alignment> alignments{};
  std::vector<TableRow> rows{};
};

struct BlockTree {
  std::vector<Block> blocks{};  // blocks[0] is the document
  std::vector<LinkDefinition> definitions{};
};

BlockTree parse_blocks(std::string_view text, const Options& options);

}  // namespace kiv::markdown
