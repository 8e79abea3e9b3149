/*
 * Turns the block tree of a Markdown text into the flat event list of a Document. parse() lets
 * parse_blocks build the tree, then an Emitter walks it depth first, writing a start event, the
 * content and an end event for each container. Paragraphs, headings and table cells pass their
 * line segments on to parse_inlines, while code and HTML lines become events directly. Events
 * carry byte offsets into the source text. The definitions are moved into the document only after
 * the walk, because the Emitter looks link targets up through pointers into the tree.
 */
#include "markdown/parse.h"

#include <algorithm>

#include "blocks.h"
#include "inlines.h"
#include "links.h"

namespace kiv::markdown {
namespace {

// Holds a view of the text and references to the tree, options and document, so all four must
// outlive it; it owns only the label lookup.
class Emitter {
 public:
  Emitter(std::string_view text, const BlockTree& tree, const Options& options, Document& out)
      : m_text(text), m_tree(tree), m_options(options), m_out(out) {
    // try_emplace leaves an existing entry alone, so the earlier definition wins when a label is
    // repeated: with /x and then /y under one label, references resolve to /x.
    for (const LinkDefinition& definition : tree.definitions)
      m_definitions.try_emplace(definition.label, &definition);
  }

  // Block nesting is bounded by kMaxNesting, so recursion depth is too.
  void emit_children(const Block& parent) {
    // Children are indices into the tree's flat block array, not pointers.
    for (int child : parent.children) emit_block(m_tree.blocks[static_cast<std::size_t>(child)]);
  }

 private:
  void emit_block(const Block& b) {
    switch (b.kind) {
      case BlockKind::document:
        // The root adds no event of its own, so an empty text gives an empty event list.
        emit_children(b);
        return;
      case BlockKind::block_quote:
        container(Tag::block_quote, b, [&] { emit_children(b); });
        return;
      case BlockKind::list: {
        // The list's fields are filled in before wrap() copies the event, so its end event carries
        // them too.
        Event event = start_event(Tag::list, b);
        event.ordered = b.ordered;
        event.first_number = b.number;
        event.tight = b.tight;
        wrap(std::move(event), [&] { emit_children(b); });
        return;
      }
      case BlockKind::item:
        container(Tag::item, b, [&] { emit_children(b); });
        return;
      case BlockKind::footnote_definition: {
        Event event = start_event(Tag::footnote_definition, b);
        event.label = b.label;
        wrap(std::move(event), [&] { emit_children(b); });
        return;
      }
      case BlockKind::paragraph:
        emit_paragraph(b);
        return;
      case BlockKind::heading: {
        Event event = start_event(Tag::heading, b);
        event.heading_level = b.level;
        wrap(std::move(event), [&] { inlines(b.lines); });
        return;
      }
      case BlockKind::code_block: {
        Event event = start_event(Tag::code_block, b);
        event.code_kind = b.fenced ? CodeBlockKind::fenced : CodeBlockKind::indented;
        event.info = b.info;
        wrap(std::move(event), [&] {
          // One event per line, newline included; a line with an empty range is skipped rather
          // than emitted as empty text.
          for (const Segment& line : b.lines)
            if (line.start < line.end)
              m_out.events.push_back(
                  Event{.kind = EventKind::text, .start = line.start, .end = line.end});
        });
        return;
      }
      case BlockKind::html_block:
        container(Tag::html_block, b, [&] {
          for (const Segment& line : b.lines)
            if (line.start < line.end)
              m_out.events.push_back(
                  Event{.kind = EventKind::html, .start = line.start, .end = line.end});
        });
        return;
      case BlockKind::rule:
        m_out.events.push_back(Event{.kind = EventKind::rule, .start = b.start, .end = b.end});
        return;
      case BlockKind::table:
        emit_table(b);
        return;
    }
  }

  Event start_event(Tag tag, const Block& b) const {
    return Event{.kind = EventKind::start, .tag = tag, .start = b.start, .end = b.end};
  }

  // Pushes start, runs body, then pushes a copy of start with only the kind changed. Both events
  // are local copies, so body may grow the event vector without invalidating them.
  template <class Body>
  void wrap(Event start, Body body) {
    Event end = start;
    end.kind = EventKind::end;
    m_out.events.push_back(start);
    body();
    m_out.events.push_back(end);
  }

  template <class Body>
  void container(Tag tag, const Block& b, Body body) {
    wrap(start_event(tag, b), body);
  }

  void emit_paragraph(const Block& b) {
    if (b.lines.empty()) return;  // only link reference definitions
    // A copy, because the tree is const and emit_task_marker moves the start of the first line.
    std::vector<Segment> lines = b.lines;
    Event start = start_event(Tag::paragraph, b);
    // Starts at the first remaining line rather than at b.start, and is set before the task box is
    // cut off: "- [x] done" gives a paragraph from 2 although its text begins at 6.
    start.start = lines[0].start;
    wrap(std::move(start), [&] {
      emit_task_marker(b, lines[0]);
      inlines(lines);
    });
  }

  // "[ ]" or "[x]" followed by white space at the start of an item's first
  // paragraph; the box is taken out of the inline content.
  void emit_task_marker(const Block& paragraph, Segment& first) {
    if (!m_options.task_lists || paragraph.parent < 0) return;
    const Block& parent = m_tree.blocks[static_cast<std::size_t>(paragraph.parent)];
    // Only the item's first child may carry a box. Comparing addresses works because the paragraph
    // is itself a reference into m_tree.blocks.
    if (parent.kind != BlockKind::item || parent.children.empty() ||
        &m_tree.blocks[static_cast<std::size_t>(parent.children[0])] != &paragraph)
      return;
    const std::string_view line = m_text.substr(first.start, first.end - first.start);
    // Four characters are needed, the box and the white space after it, so "[x]" alone and
    // "[x]done" stay text.
    if (line.size() < 4 || line[0] != '[' || line[2] != ']' || !is_space_or_tab(line[3])) return;
    const char box = line[1];
    if (box != ' ' && box != 'x' && box != 'X') return;
    m_out.events.push_back(Event{.kind = EventKind::task_marker,
                                 .start = first.start,
                                 .end = first.start + 3,
                                 .checked = box != ' '});
    first.start += 4;
    while (first.start < first.end && is_space_or_tab(m_text[first.start])) ++first.start;
  }

  void emit_table(const Block& b) {
    Event start = start_event(Tag::table, b);
    // The index is read before the push, so the first table gets 0 and finds its alignments at
    // tables[0].
    start.detail = static_cast<std::uint32_t>(m_out.tables.size());
    m_out.tables.push_back(b.alignments);
    wrap(std::move(start), [&] {
      for (std::size_t row = 0; row < b.rows.size(); ++row) {
        const TableRow& r = b.rows[row];
        const Tag tag = row == 0 ? Tag::table_head : Tag::table_row;
        wrap(Event{.kind = EventKind::start, .tag = tag, .start = r.start, .end = r.end}, [&] {
          // Extra cells are dropped; missing ones stay absent.
          const std::size_t count = std::min(r.cells.size(), b.alignments.size());
          for (std::size_t i = 0; i < count; ++i) emit_cell(r.cells[i]);
        });
      }
    });
  }

  // The event keeps the cell's full range while the inline content is trimmed: in "| a | b |" the
  // first cell is 1-4 and its text 2-3. A cell of spaces gives a start and an end with nothing
  // between.
  void emit_cell(Segment cell) {
    const Event start{
        .kind = EventKind::start, .tag = Tag::table_cell, .start = cell.start, .end = cell.end};
    while (cell.start < cell.end && is_space_or_tab(m_text[cell.start])) ++cell.start;
    while (cell.end > cell.start && is_space_or_tab(m_text[cell.end - 1])) --cell.end;
    wrap(start, [&] {
      if (cell.start < cell.end) inlines({cell});
    });
  }

  void inlines(const std::vector<Segment>& lines) {
    if (lines.empty()) return;
    parse_inlines(Joined(m_text, lines), m_definitions, m_options, m_out);
  }

  std::string_view m_text;
  const BlockTree& m_tree;
  const Options& m_options;
  Document& m_out;
  DefinitionMap m_definitions;
};

}  // namespace

Document parse(std::string_view text, const Options& options) {
  BlockTree tree = parse_blocks(text, options);
  Document document;
  // Roughly one event per eight bytes of typical notes; growing the vector
  // from empty costs more than the parse itself. A huge text with few
  // constructs (one long line) must not reserve its size in events.
  document.events.reserve(std::min<std::size_t>(text.size() / 8 + 4, 65536));
  // Block 0 is the root and has to exist even for an empty text.
  Emitter(text, tree, options, document).emit_children(tree.blocks[0]);
  document.definitions = std::move(tree.definitions);
  return document;
}

}  // namespace kiv::markdown
