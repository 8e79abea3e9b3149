/*
 * Splits Markdown into a tree of blocks, one source line at a time. For each line the open blocks
 * are asked from the outside in whether they go on, then new blocks are opened from what is left,
 * and the rest becomes paragraph text, a table row or code. The path of open blocks is the state
 * that all steps share: blocks are added at its end and closed from its end, and closing passes a
 * block's end up to its parent. Link reference definitions are taken out of a paragraph only when
 * it closes or turns into a heading.
 */
#include "blocks.h"

#include <algorithm>

#include "html.h"
#include "links.h"

namespace kiv::markdown {
namespace {

// One source line and a cursor over it that counts columns (tabs stop at
// multiples of four) as CommonMark's indentation rules need.
struct Line {
  std::string_view text;  // the whole source
  std::size_t start = 0;
  std::size_t end = 0;   // content end: before "\r\n" or "\n"
  std::size_t next = 0;  // start of the following line
  std::size_t pos = 0;
  // Has to move together with `pos`, because the width of a tab depends on the column where it
  // starts.
  std::size_t column = 0;

  // Reads as a newline from the content end on, so callers can look ahead without a bounds check.
  char at(std::size_t i) const { return i < end ? text[i] : '\n'; }

  // Width of the white space at the cursor, in columns. From column 2 a tab reaches column 4 and
  // so counts as 2.
  std::size_t indent() const {
    std::size_t columns = column;
    for (std::size_t i = pos; i < end && is_space_or_tab(text[i]); ++i)
      columns = text[i] == '\t' ? columns + 4 - columns % 4 : columns + 1;
    return columns - column;
  }

  std::size_t first_non_space() const {
    std::size_t i = pos;
    while (i < end && is_space_or_tab(text[i])) ++i;
    return i;
  }

  bool blank() const { return first_non_space() == end; }

  // Consumes up to `columns` columns of white space; a tab counts whole.
  void advance_columns(std::size_t columns) {
    const std::size_t target = column + columns;
    while (pos < end && column < target && is_space_or_tab(text[pos])) {
      column = text[pos] == '\t' ? column + 4 - column % 4 : column + 1;
      ++pos;
    }
  }

  // Passes over marker bytes of any kind, keeping `column` in step so that tabs after the marker
  // are still measured correctly.
  void advance_bytes(std::size_t count) {
    for (std::size_t i = 0; i < count && pos < end; ++i, ++pos)
      column = text[pos] == '\t' ? column + 4 - column % 4 : column + 1;
  }

  // Half the largest value stands for "no limit": adding the current column to the full maximum
  // would wrap around and stop the loop at once.
  void skip_spaces() { advance_columns(~std::size_t{0} / 2); }
};

// Three or more of one character with only white space between: "* * *" counts, "--" and "-*-" do
// not.
bool is_thematic_break(const Line& line, std::size_t from) {
  const char c = line.at(from);
  if (c != '-' && c != '*' && c != '_') return false;
  std::size_t count = 0;
  for (std::size_t i = from; i < line.end; ++i) {
    if (line.text[i] == c) {
      ++count;
    } else if (!is_space_or_tab(line.text[i])) {
      return false;
    }
  }
  return count >= 3;
}

// "===" or "---" underline: the level, or 0.
int setext_level(const Line& line, std::size_t from) {
  const char c = line.at(from);
  if (c != '=' && c != '-') return 0;
  std::size_t i = from;
  while (i < line.end && line.text[i] == c) ++i;
  while (i < line.end && is_space_or_tab(line.text[i])) ++i;
  if (i != line.end) return 0;
  return c == '=' ? 1 : 2;
}

struct ListMarker {
  bool found = false;
  bool ordered = false;
  // The bullet, or the "." or ")" after a number. A change of it starts a new list, so "- a"
  // followed by "+ b" gives two.
  char marker = 0;
  std::uint64_t number = 0;
  std::size_t length = 0;  // bytes of the marker itself
};

// Reads a bullet or number without moving the cursor. "12) x" gives number 12, marker ")" and
// length 3.
ListMarker scan_list_marker(const Line& line, std::size_t from) {
  ListMarker result;
  const char c = line.at(from);
  std::size_t after = from;
  if (c == '-' || c == '+' || c == '*') {
    result.marker = c;
    after = from + 1;
  } else {
    std::size_t i = from;
    std::uint64_t number = 0;
    // Nine digits at most, so the number cannot overflow; a tenth is left standing where "." or
    // ")" is required, and the marker is rejected.
    while (i < line.end && i - from < 9 && line.text[i] >= '0' && line.text[i] <= '9')
      number = number * 10 + static_cast<std::uint64_t>(line.text[i++] - '0');
    if (i == from || (line.at(i) != '.' && line.at(i) != ')')) return result;
    result.ordered = true;
    result.marker = line.at(i);
    result.number = number;
    after = i + 1;
  }
  // White space or the line's end must follow, which keeps "-x" and "1.5" as text.
  if (after < line.end && !is_space_or_tab(line.text[after])) return result;
  result.found = true;
  result.length = after - from;
  return result;
}

// Reads the row under a table header: "| :-- | :-: |" gives left and center. After a false return
// `out` may hold some columns already, so the caller has to discard it.
bool parse_alignment_row(std::string_view row, std::vector<Alignment>& out) {
  std::size_t i = 0;
  auto skip = [&] {
    while (i < row.size() && is_space_or_tab(row[i])) ++i;
  };
  skip();
  if (i < row.size() && row[i] == '|') ++i;
  while (true) {
    skip();
    if (i >= row.size()) break;
    const bool left = row[i] == ':';
    if (left) ++i;
    std::size_t dashes = 0;
    while (i < row.size() && row[i] == '-') ++i, ++dashes;
    const bool right = i < row.size() && row[i] == ':';
    if (right) ++i;
    // Each column needs at least one dash, so ":" alone or an empty column fails the row.
    if (dashes == 0) return false;
    out.push_back(left && right ? Alignment::center
                  : left        ? Alignment::left
                  : right       ? Alignment::right
                                : Alignment::none);
    skip();
    if (i >= row.size()) break;
    if (row[i] != '|') return false;
    ++i;
  }
  return !out.empty();
}

// Splits a table line into cells at unescaped pipes; an outer pipe on either
// side does not make an empty cell.
std::vector<Segment> split_cells(std::string_view text, std::size_t start, std::size_t end) {
  while (start < end && is_space_or_tab(text[start])) ++start;
  while (end > start && is_space_or_tab(text[end - 1])) --end;
  if (start < end && text[start] == '|') ++start;
  std::vector<Segment> cells;
  std::size_t cell = start;
  for (std::size_t i = start; i < end; ++i) {
    // Skips the escaped character, so the pipe in "a \| b" does not split the cell.
    if (text[i] == '\\' && i + 1 < end) {
      ++i;
      continue;
    }
    if (text[i] == '|') {
      cells.push_back({cell, i});
      cell = i + 1;
    }
  }
  // After a closing pipe nothing is left and no cell is added; "a||b" still gets its empty middle
  // cell from the loop.
  if (cell < end) cells.push_back({cell, end});
  return cells;
}

// Blocks refer to each other by index into the tree. The document is block 0 and stays at the
// bottom of `m_open`, so there is always a tip and a parent for a new block. Callers close the
// unmatched blocks before they add one.
class BlockParser {
 public:
  BlockParser(std::string_view text, const Options& options) : m_text(text), m_options(options) {
    m_tree.blocks.push_back(Block{.kind = BlockKind::document, .start = 0, .end = text.size()});
    m_open.push_back(0);
  }

  BlockTree run() {
    std::size_t at = 0;
    while (at < m_text.size()) {
      Line line{.text = m_text, .start = at, .pos = at};
      std::size_t newline = m_text.find('\n', at);
      line.next = newline == std::string_view::npos ? m_text.size() : newline + 1;
      line.end = newline == std::string_view::npos ? m_text.size() : newline;
      // Leaves the "\r" of a "\r\n" out of the content; `next` still passes over both bytes.
      if (line.end > at && m_text[line.end - 1] == '\r') --line.end;
      process_line(line);
      at = line.next;
    }
    close_down_to(0);
    // close_down_to never pops the document, so its flag is cleared by hand.
    m_tree.blocks[0].open = false;
    return std::move(m_tree);
  }

 private:
  Block& block(int index) { return m_tree.blocks[static_cast<std::size_t>(index)]; }
  Block& tip() { return block(m_open.back()); }

  // --- opening and closing -------------------------------------------------

  int add_child(BlockKind kind, std::size_t start) {
    // Only items live in a list: anything else ends it.
    while (block(m_open.back()).kind == BlockKind::list && kind != BlockKind::item)
      close_down_to(m_open.size() - 1);
    const int parent = m_open.back();
    Block& holder = block(parent);
    // A blank line between two children makes the list loose. In "- a", blank, "- b" the list has
    // seen the blank and already holds an item when the second one arrives.
    if (holder.blank_seen && !holder.children.empty()) mark_loose(parent);
    const int index = static_cast<int>(m_tree.blocks.size());
    m_tree.blocks.push_back(Block{.kind = kind, .start = start, .end = start, .parent = parent});
    // Looks the parent up again by index, so that `holder` need not stay valid across the append.
    block(parent).children.push_back(index);
    m_open.push_back(index);
    return index;
  }

  // Tightness is kept on the list, so a blank between the children of an item is passed on to the
  // item's parent, which is always a list.
  void mark_loose(int index) {
    Block& b = block(index);
    if (b.kind == BlockKind::list) b.tight = false;
    if (b.kind == BlockKind::item) block(b.parent).tight = false;
  }

  // Closes every open block from depth `keep` up, leaving `keep` blocks open.
  void close_down_to(std::size_t keep) {
    // Goes from the innermost block outwards, because finish() hands each block's end to a parent
    // that must still be there to pass it on.
    while (m_open.size() > keep && m_open.size() > 1) {
      finish(m_open.back());
      m_open.pop_back();
    }
  }

  void finish(int index) {
    Block& b = block(index);
    b.open = false;
    // Waits until the paragraph is complete, as a definition may run over several lines. The
    // paragraph can end up with no lines at all.
    if (b.kind == BlockKind::paragraph) take_definitions(index);
    if (b.kind == BlockKind::code_block && !b.fenced) {
      // Blank lines at the end of indented code belong to no block.
      while (!b.lines.empty()) {
        const Segment& last = b.lines.back();
        std::string_view content = m_text.substr(last.start, last.end - last.start);
        if (content.find_first_not_of(" \t\r\n") != std::string_view::npos) break;
        b.lines.pop_back();
      }
      if (!b.lines.empty()) b.end = b.lines.back().end;
    }
    if (b.end < b.start) b.end = b.start;
    // Only ever raises the parent's end.
    if (b.parent >= 0 && block(b.parent).end < b.end) block(b.parent).end = b.end;
  }

  // --- one line ------------------------------------------------------------

  void process_line(Line& line) {
    // Counts the open blocks that accept the line; the document does so without being asked.
    // Blocks that do not match stay open for now, since the line may still continue a paragraph
    // inside them.
    std::size_t matched = 1;
    for (; matched < m_open.size(); ++matched) {
      const int result = continue_block(m_open[matched], line);
      if (result < 0) return;  // the line closed a fence
      if (result == 0) break;
    }
    int container = m_open[matched - 1];
    // Code takes the line as it is, before any search for new blocks, so "#" or ">" inside it
    // opens nothing.
    if (block(container).kind == BlockKind::code_block) {
      add_code_line(container, line);
      return;
    }
    if (block(container).kind == BlockKind::html_block) {
      add_html_line(container, line);
      return;
    }
    // Paragraphs and tables are leaves: they never match as containers, but
    // every container above them did when `matched` reaches their parent.
    const bool tip_reached = matched == m_open.size() - 1;

    bool started = false;
    // Each pass opens one container and goes on with the rest of the line: "> - # a" opens a
    // quote, then a list with an item, and ends with the heading.
    while (block(container).kind != BlockKind::code_block) {
      // True while the line could still continue an open paragraph, even lazily. Once the line has
      // opened a container, its rest belongs there.
      const bool after_paragraph = !started && tip().kind == BlockKind::paragraph;
      // Stricter: every container of the paragraph matched too. In "> a" followed by "---" the
      // quote did not, so the dashes become a rule and not a heading underline.
      const bool in_paragraph = after_paragraph && tip_reached;
      const std::size_t indent = line.indent();
      const std::size_t detect_start = line.pos;
      const std::size_t first = line.first_non_space();
      if (indent >= 4) {
        // Indented code cannot interrupt a paragraph.
        if (after_paragraph || line.blank()) break;
        close_down_to(matched);
        line.advance_columns(4);
        const int code = add_child(BlockKind::code_block, detect_start);
        block(code).fenced = false;
        matched = m_open.size();
        container = code;
        started = true;
        break;
      }
      const char c = line.at(first);
      // At the nesting limit the ">" is left alone and read as text.
      if (c == '>' && m_open.size() < kMaxNesting) {
        close_down_to(matched);
        line.skip_spaces();
        line.advance_bytes(1);
        // One space after ">" belongs to the marker; anything beyond it counts as indentation of
        // the content.
        if (line.at(line.pos) == ' ' || line.at(line.pos) == '\t') line.advance_columns(1);
        container = add_child(BlockKind::block_quote, detect_start);
        matched = m_open.size();
        started = true;
        continue;
      }
      if (c == '[' && !after_paragraph && m_open.size() < kMaxNesting &&
          open_footnote_definition(line, first, detect_start, matched)) {
        container = m_open.back();
        matched = m_open.size();
        started = true;
        continue;
      }
      if (c == '#' && open_atx_heading(line, first, detect_start, matched)) return;
      if (c == '<' && open_html_block(line, first, after_paragraph, matched)) return;
      if ((c == '`' || c == '~') && open_fence(line, first, detect_start, matched)) return;
      if (in_paragraph) {
        // Comes before the rule test, so "---" under a paragraph makes a heading. If the paragraph
        // held nothing but definitions, the conversion fails and the dashes go on to become a
        // rule.
        const int level = setext_level(line, first);
        if (level > 0 && turn_into_setext(m_open.back(), level, line)) return;
      }
      // Comes before list items, or "* * *" and "- - -" would open lists.
      if (is_thematic_break(line, first)) {
        close_down_to(matched);
        const int rule = add_child(BlockKind::rule, detect_start);
        block(rule).end = line.next;
        // A rule is complete after its line and must not stay open as a parent.
        close_down_to(m_open.size() - 1);
        extend_open(line.next);
        return;
      }
      // Tried after the underline and rule tests, so a bare "---" never becomes a one-column
      // table.
      if (in_paragraph && try_table(m_open.back(), line)) return;
      if (m_open.size() < kMaxNesting &&
          open_item(line, first, detect_start, in_paragraph, matched)) {
        container = m_open.back();
        matched = m_open.size();
        started = true;
        continue;
      }
      break;
    }

    // Asked again here because markers may have been consumed: a line holding only ">" is blank
    // inside its quote.
    const bool blank = line.blank();
    if (!started && !blank && tip().kind == BlockKind::paragraph) {
      // The paragraph goes on, even lazily without its containers' prefixes.
      line.skip_spaces();
      tip().lines.push_back({line.pos, line.end});
      extend_open(line.next);
      return;
    }
    // Unlike a paragraph, a table does not continue lazily: all its containers must have matched.
    if (!started && !blank && tip().kind == BlockKind::table && tip_reached) {
      TableRow row{.start = line.start, .end = line.next};
      row.cells = split_cells(m_text, line.pos, line.end);
      tip().rows.push_back(std::move(row));
      extend_open(line.next);
      return;
    }
    // From here on the line cannot continue a paragraph or table, so the blocks that did not match
    // can be closed.
    close_down_to(matched);
    if (blank) {
      // Only noted here; whether it loosens a list shows when a further child is added.
      for (int index : m_open) block(index).blank_seen = true;
      if (tip().kind == BlockKind::code_block) add_code_line(m_open.back(), line);
      return;
    }
    if (tip().kind == BlockKind::code_block) {
      add_code_line(m_open.back(), line);
      return;
    }
    line.skip_spaces();
    add_child(BlockKind::paragraph, line.pos);
    tip().lines.push_back({line.pos, line.end});
    extend_open(line.next);
  }

  // Every open block reaches at least to the end of a line it took part in.
  void extend_open(std::size_t end) {
    // Also clears the note of a blank line. It therefore has to run after add_child, which reads
    // that note to tell loose lists from tight ones.
    for (int index : m_open) {
      Block& b = block(index);
      if (b.end < end) b.end = end;
      b.blank_seen = false;
    }
  }

  // 1: the block goes on; 0: it does not; -1: the line was used up (fence).
  int continue_block(int index, Line& line) {
    // Called from the outermost block inwards. A block that goes on consumes its own prefix, so
    // the next one sees only what is left; a block that does not leaves the cursor where it was.
    Block& b = block(index);
    const std::size_t indent = line.indent();
    switch (b.kind) {
      case BlockKind::block_quote: {
        const std::size_t first = line.first_non_space();
        if (indent > 3 || line.at(first) != '>') return 0;
        line.skip_spaces();
        line.advance_bytes(1);
        if (line.at(line.pos) == ' ' || line.at(line.pos) == '\t') line.advance_columns(1);
        return 1;
      }
      case BlockKind::item:
        if (line.blank()) {
          // An item may begin with one empty line, not two: after "-" and a blank line, indented
          // text no longer belongs to it.
          if (b.children.empty()) return 0;
          line.skip_spaces();
          return 1;
        }
        // The text must reach the column where the item's content began: 2 for "- a", 4 for "10.
        // a".
        if (indent < b.content_indent) return 0;
        line.advance_columns(b.content_indent);
        return 1;
      // A list has no prefix of its own. Its items decide, and add_child ends the list when
      // something other than an item follows.
      case BlockKind::list:
        return 1;
      case BlockKind::footnote_definition:
        if (line.blank()) {
          line.skip_spaces();
          return 1;
        }
        if (indent < 4) return 0;
        line.advance_columns(4);
        return 1;
      case BlockKind::html_block:
        // Kinds from 6 up end at a blank line; the lower ones run on through blanks to their
        // closing sequence.
        return b.html_kind >= 6 && line.blank() ? 0 : 1;
      case BlockKind::code_block:
        if (b.fenced) {
          const std::size_t first = line.first_non_space();
          if (indent <= 3 && closes_fence(b, line, first)) {
            // Set before closing, so that finish() can pass it on to the parent.
            b.end = line.next;
            close_down_to(static_cast<std::size_t>(std::find(m_open.begin(), m_open.end(), index) -
                                                   m_open.begin()));
            extend_open(line.next);
            return -1;
          }
          // Removes no more than the opening fence's own indentation: with a fence indented by 2,
          // a line indented by 5 keeps 3.
          line.advance_columns(std::min(indent, b.fence_indent));
          return 1;
        }
        if (indent >= 4) {
          line.advance_columns(4);
          return 1;
        }
        // More code may follow the blank line, so it is kept; finish() drops those left at the
        // end.
        if (line.blank()) {
          line.skip_spaces();
          return 1;
        }
        return 0;
      // Paragraphs and tables end up here, which is why a line that matched all their containers
      // stops just short of the tip.
      default:
        return 0;
    }
  }

  // Needs the same character, at least the opening length, and nothing but white space after it.
  // "````" closes "```", while "``` x" does not.
  bool closes_fence(const Block& fence, const Line& line, std::size_t first) {
    std::size_t i = first;
    while (i < line.end && line.text[i] == fence.fence_char) ++i;
    if (i - first < fence.fence_length) return false;
    while (i < line.end && is_space_or_tab(line.text[i])) ++i;
    return i == line.end;
  }

  void add_code_line(int index, Line& line) {
    Block& b = block(index);
    // Starts after the prefixes of the containers and includes the line break.
    b.lines.push_back({line.pos, line.next});
    if (b.end < line.next) b.end = line.next;
    for (int open : m_open) {
      Block& container = block(open);
      if (container.end < line.next) container.end = line.next;
    }
  }

  // "[^label]:" opens a container whose lines continue indented by four.
  bool open_footnote_definition(Line& line, std::size_t first, std::size_t detect_start,
                                std::size_t matched) {
    if (!m_options.footnotes || line.at(first + 1) != '^') return false;
    std::size_t i = first + 2;
    while (i < line.end && i - first < 1000 && line.text[i] != ']' && line.text[i] != '[' &&
           !is_markdown_whitespace(line.text[i]))
      ++i;
    // The label must not be empty, and "]:" has to follow directly.
    if (i == first + 2 || line.at(i) != ']' || line.at(i + 1) != ':') return false;
    // Blocks are closed only once the match is certain; a failed attempt changes nothing, and the
    // line can be tried as something else.
    close_down_to(matched);
    const int definition = add_child(BlockKind::footnote_definition, detect_start);
    block(definition).label = m_text.substr(first + 2, i - first - 2);
    block(definition).end = line.next;
    line.skip_spaces();
    // Moves from "[" to just past ":", which is 5 bytes for "[^a]: x" with `i` at 3.
    line.advance_bytes(i + 2 - first);
    line.skip_spaces();
    extend_open(line.next);
    return true;
  }

  bool open_html_block(Line& line, std::size_t first, bool after_paragraph, std::size_t matched) {
    const int kind = html_block_kind(m_text.substr(first, line.end - first), after_paragraph);
    if (kind == 0) return false;
    close_down_to(matched);
    const int html = add_child(BlockKind::html_block, line.pos);
    block(html).html_kind = kind;
    // Goes through the check for the closing sequence at once, as a block can open and end on the
    // same line.
    add_html_line(html, line);
    return true;
  }

  // An HTML block keeps its lines whole; kinds 1–5 end on the line that holds
  // their closing sequence.
  void add_html_line(int index, Line& line) {
    // Added before the check, because the closing line belongs to the block.
    add_code_line(index, line);
    const Block& b = block(index);
    if (b.html_kind <= 5 &&
        html_block_ends(b.html_kind, m_text.substr(line.pos, line.end - line.pos)))
      close_down_to(static_cast<std::size_t>(std::find(m_open.begin(), m_open.end(), index) -
                                             m_open.begin()));
  }

  bool open_atx_heading(Line& line, std::size_t first, std::size_t detect_start,
                        std::size_t matched) {
    std::size_t i = first;
    while (i < line.end && line.text[i] == '#') ++i;
    const std::size_t level = i - first;
    // "#x" and seven or more "#" stay text; "#" alone is an empty heading.
    if (level > 6 || (i < line.end && !is_space_or_tab(line.text[i]))) return false;
    close_down_to(matched);
    std::size_t content_start = i;
    while (content_start < line.end && is_space_or_tab(line.text[content_start])) ++content_start;
    std::size_t content_end = line.end;
    while (content_end > content_start && is_space_or_tab(line.text[content_end - 1]))
      --content_end;
    // A closing run of "#" counts when a space precedes it (or nothing does).
    std::size_t closing = content_end;
    while (closing > content_start && line.text[closing - 1] == '#') --closing;
    // "# a #" becomes "a", "# a#" keeps its last character, and "# #" ends up empty.
    if (closing == content_start || is_space_or_tab(line.text[closing - 1])) {
      content_end = closing;
      while (content_end > content_start && is_space_or_tab(line.text[content_end - 1]))
        --content_end;
    }
    const int heading = add_child(BlockKind::heading, detect_start);
    block(heading).level = static_cast<std::uint8_t>(level);
    block(heading).lines.push_back({content_start, content_end});
    block(heading).end = line.next;
    close_down_to(m_open.size() - 1);
    extend_open(line.next);
    return true;
  }

  bool open_fence(Line& line, std::size_t first, std::size_t detect_start, std::size_t matched) {
    const char c = line.text[first];
    std::size_t i = first;
    while (i < line.end && line.text[i] == c) ++i;
    if (i - first < 3) return false;
    std::size_t info_start = i;
    while (info_start < line.end && is_space_or_tab(line.text[info_start])) ++info_start;
    std::size_t info_end = line.end;
    while (info_end > info_start && is_space_or_tab(line.text[info_end - 1])) --info_end;
    const std::string_view info = m_text.substr(info_start, info_end - info_start);
    // Keeps a line such as "``` a ```" as an inline code span. Tilde fences may have backticks in
    // their info string.
    if (c == '`' && info.find('`') != std::string_view::npos) return false;
    const std::size_t indent = line.indent();
    close_down_to(matched);
    const int code = add_child(BlockKind::code_block, detect_start);
    Block& b = block(code);
    b.fenced = true;
    b.fence_char = c;
    b.fence_length = i - first;
    // Kept so that content lines can lose the same indentation. The fence line itself is not added
    // to `lines`.
    b.fence_indent = indent;
    b.info = info;
    b.end = line.next;
    extend_open(line.next);
    return true;
  }

  bool turn_into_setext(int paragraph, int level, Line& line) {
    // Definitions at the top must not become heading text. When nothing else is left there is no
    // heading, and the caller goes on with the line.
    take_definitions(paragraph);
    Block& b = block(paragraph);
    if (b.lines.empty()) return false;
    // Changed in place, so the block keeps its index and its position among the parent's children.
    // As it is no longer a paragraph, finish() does not search it for definitions again.
    b.kind = BlockKind::heading;
    b.level = static_cast<std::uint8_t>(level);
    Segment& last = b.lines.back();
    while (last.end > last.start && is_space_or_tab(m_text[last.end - 1])) --last.end;
    b.end = line.next;
    close_down_to(m_open.size() - 1);
    extend_open(line.next);
    return true;
  }

  bool try_table(int paragraph, Line& line) {
    if (!m_options.tables) return false;
    Block& b = block(paragraph);
    // The header must be the paragraph's only line so far, with the alignment row directly below
    // it.
    if (b.lines.size() != 1) return false;
    std::vector<Alignment> alignments;
    if (!parse_alignment_row(m_text.substr(line.pos, line.end - line.pos), alignments))
      return false;
    const Segment header = b.lines[0];
    std::vector<Segment> cells = split_cells(m_text, header.start, header.end);
    // As many header cells as columns, or the line stays text. Nothing has been changed up to this
    // point.
    if (cells.size() != alignments.size()) return false;
    b.kind = BlockKind::table;
    b.lines.clear();
    b.alignments = std::move(alignments);
    // The stored segment stops before the line break, but a row's range covers the whole line, so
    // the next line's start is looked up.
    std::size_t header_next = m_text.find('\n', header.end);
    header_next = header_next == std::string_view::npos ? m_text.size() : header_next + 1;
    b.rows.push_back(TableRow{.start = header.start, .end = header_next, .cells = cells});
    extend_open(line.next);
    return true;
  }

  bool open_item(Line& line, std::size_t first, std::size_t detect_start, bool in_paragraph,
                 std::size_t matched) {
    const ListMarker marker = scan_list_marker(line, first);
    if (!marker.found) return false;
    const std::size_t after = first + marker.length;
    std::size_t content = after;
    while (content < line.end && is_space_or_tab(line.text[content])) ++content;
    const bool empty = content == line.end;
    // A line of text beginning "14." must not break up a paragraph; only a non-empty item with a
    // bullet or the number 1 may. In "1. a" followed by "2. b" the first item did not match, so
    // `in_paragraph` is false and the second item opens.
    if (in_paragraph && (empty || (marker.ordered && marker.number != 1))) return false;

    close_down_to(matched);
    // The content indent counts from where this container's line begins, as
    // the continuation lines are measured from there too.
    const std::size_t base_column = line.column;
    line.skip_spaces();
    line.advance_bytes(marker.length);
    const std::size_t spaces = line.indent();
    // "-   a" has 3 spaces and content indent 4. With 6 spaces only one is taken: the indent is 2,
    // and the 5 columns left start indented code.
    if (!empty && spaces >= 1 && spaces <= 4) {
      line.advance_columns(spaces);
    } else {
      // One space belongs to the marker; more start indented code in the item.
      line.advance_columns(1);
    }
    std::size_t content_indent = line.column - base_column;
    // With no content to measure, the indent is the marker plus one column: 2 for "-", with or
    // without a space after it.
    if (empty) {
      content_indent = line.column - base_column + (spaces == 0 ? 1 : 0);
      line.skip_spaces();
    }

    Block& holder = tip();
    // Lists always match, so after closing the tip is the list this item may join. With another
    // marker a new list is added instead, which ends the old one.
    const bool same_list = holder.kind == BlockKind::list && holder.marker == marker.marker &&
                           holder.ordered == marker.ordered;
    if (!same_list) {
      const int list = add_child(BlockKind::list, detect_start);
      block(list).ordered = marker.ordered;
      block(list).marker = marker.marker;
      block(list).number = marker.ordered ? marker.number : 1;
    }
    const int item = add_child(BlockKind::item, detect_start);
    block(item).content_indent = content_indent;
    block(item).end = line.next;
    extend_open(line.next);
    return true;
  }

  // --- link reference definitions -----------------------------------------

  // Takes the link reference definitions at the start of a paragraph out of
  // its lines.
  void take_definitions(int paragraph) {
    Block& b = block(paragraph);
    if (b.lines.empty() || m_text[b.lines[0].start] != '[') return;
    // Joins the lines into one text so that a definition can cross line ends; source() maps
    // offsets back to the document.
    const Joined joined(m_text, b.lines);
    const std::string_view text = joined.text();
    std::size_t at = 0;
    std::size_t lines_used = 0;
    while (at < text.size() && text[at] == '[') {
      LinkDefinition definition;
      const std::size_t after = scan_definition(text, at, definition);
      if (after == kNoMatch) break;
      definition.start = joined.source(at);
      std::size_t content_end = after;
      while (content_end > at && is_markdown_whitespace(text[content_end - 1])) --content_end;
      // Measured from the last character that is not white space, so the range leaves out the line
      // break.
      definition.end = joined.source(content_end - 1) + 1;
      m_tree.definitions.push_back(std::move(definition));
      // A definition always uses up whole lines, so complete lines can be erased afterwards.
      lines_used = after >= text.size() ? b.lines.size() : joined.line_of(after);
      at = after;
    }
    if (lines_used == 0) return;
    b.lines.erase(b.lines.begin(), b.lines.begin() + static_cast<std::ptrdiff_t>(lines_used));
    if (!b.lines.empty()) b.start = b.lines[0].start;
  }

  // One definition from `at`; returns the start of the line after it.
  std::size_t scan_definition(std::string_view text, std::size_t at, LinkDefinition& out) {
    std::string_view label;
    std::size_t i = scan_link_label(text, at, &label);
    if (i == kNoMatch || i >= text.size() || text[i] != ':') return kNoMatch;
    out.label = normalize_label(label);
    if (out.label.empty()) return kNoMatch;
    i = skip_spaces_and_one_newline(text, i + 1);
    const std::size_t destination_end = scan_link_destination(text, i, &out.destination);
    if (destination_end == kNoMatch) return kNoMatch;
    // Worked out before the title is tried, as the result to fall back on. If "[a]: /u" is
    // followed by a line with "t" and more text in it, the definition ends after the first line
    // and the second stays in the paragraph. With all of it on one line this is kNoMatch, and
    // there is no definition.
    const std::size_t after_destination = line_rest_blank(text, destination_end);
    std::size_t title_start = skip_spaces_and_one_newline(text, destination_end);
    // A title counts only if white space separates it from the destination.
    if (title_start > destination_end) {
      std::string title;
      const std::size_t title_end = scan_link_title(text, title_start, &title, m_title_memo);
      if (title_end != kNoMatch) {
        const std::size_t after_title = line_rest_blank(text, title_end);
        if (after_title != kNoMatch) {
          out.title = std::move(title);
          return after_title;
        }
      }
    }
    return after_destination;
  }

  // When only spaces follow `at` on its line: the start of the next line.
  static std::size_t line_rest_blank(std::string_view text, std::size_t at) {
    while (at < text.size() && is_space_or_tab(text[at])) ++at;
    if (at == text.size()) return at;
    return text[at] == '\n' ? at + 1 : kNoMatch;
  }

  std::string_view m_text;
  // A reference, so the caller's options must outlive the parser.
  const Options& m_options;
  BlockTree m_tree;
  std::vector<int> m_open;  // the path of open blocks, document first
  TitleMemo m_title_memo;
};

}  // namespace

// run() moves the tree out, so each text gets a parser of its own.
BlockTree parse_blocks(std::string_view text, const Options& options) {
  return BlockParser(text, options).run();
}

}  // namespace kiv::markdown
