#pragma once
// The event vocabulary of the Markdown parser: start and end of containers and
// leaves, each with the byte range in the source it covers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::markdown {

enum class Tag : std::uint8_t {
  paragraph,
  heading,
  block_quote,
  code_block,
  html_block,
  footnote_definition,
  list,
  item,
  table,
  table_head,
  table_row,
  table_cell,
  emphasis,
  strong,
  strikethrough,
  link,
  image,
};

enum class EventKind : std::uint8_t {
  start,  // of the container `tag`; its matching `end` carries the same range
  end,
  text,
  code,                // inline code span, backticks included in the range
  html,                // one line of an HTML block
  inline_html,         // a tag, comment, processing instruction, declaration or CDATA
  inline_math,         // $…$, dollars included in the range
  display_math,        // $$…$$, dollars included in the range
  footnote_reference,  // [^label]
  soft_break,
  hard_break,
  rule,
  task_marker,  // "[ ]" / "[x]" at the start of a list item
};

enum class CodeBlockKind : std::uint8_t { indented, fenced };
enum class LinkKind : std::uint8_t {
  inline_link,
  reference,
  collapsed,
  shortcut,
  autolink,
  email,
  wiki,  // [[target]] or [[target|text]]
};
enum class Alignment : std::uint8_t { none, left, center, right };

struct Event {
  EventKind kind = EventKind::text;
  Tag tag = Tag::paragraph;  // meaningful for start and end
  std::size_t start = 0;     // byte range in the source
  std::size_t end = 0;

  // Details of the construct, set on start and end events.
  std::uint8_t heading_level = 0;                   // heading: 1–6
  CodeBlockKind code_kind = CodeBlockKind::fenced;  // code block
  std::string_view info{};                          // fenced code block: info string
  std::string_view label{};        // footnote definition and reference: the label without "[^" "]"
  bool ordered = false;            // list
  std::uint64_t first_number = 1;  // ordered list
  bool tight = true;               // list
  bool checked = false;            // task marker
  // Link and image: index into `Document::links`; table: into
  // `Document::tables`. Kept out of line so events stay small and cheap to
  // copy on every keystroke's parse.
  std::uint32_t detail = 0;

  bool operator==(const Event&) const = default;
};

struct LinkTarget {
  LinkKind kind = LinkKind::inline_link;
  std::string destination{};  // backslash escapes removed, angle brackets dropped
  std::string title{};

  bool operator==(const LinkTarget&) const = default;
};

// A link reference definition ("[label]: destination 'title'").
struct LinkDefinition {
  std::string label{};  // normalised: case folded (ASCII), inner white space collapsed
  std::string destination{};
  std::string title{};
  std::size_t start = 0;  // byte range of the definition's line(s)
  std::size_t end = 0;

  bool operator==(const LinkDefinition&) const = default;
};

// Extensions beyond CommonMark; all off by default.
struct Options {
  bool tables = false;
  bool strikethrough = false;
  bool task_lists = false;
  bool math = false;        // $inline$ and $$display$$
  bool wiki_links = false;  // [[target]] and [[target|text]]
  bool footnotes = false;   // [^label] references and "[^label]: …" definitions
};

struct Document {
  std::vector<Event> events{};
  std::vector<LinkTarget> links{};               // see Event::detail
  std::vector<std::vector<Alignment>> tables{};  // one alignment per column
  std::vector<LinkDefinition> definitions{};     // in source order
};

inline const LinkTarget& link_target(const Document& document, const Event& link) {
  return document.links[link.detail];
}

inline const std::vector<Alignment>& table_alignments(const Document& document,
                                                      const Event& table) {
  return document.tables[table.detail];
}

// Block containers (quotes, list items) deeper than this read as plain text,
// so hostile nesting costs neither stack nor quadratic time.
inline constexpr std::size_t kMaxNesting = 64;

}  // namespace kiv::markdown
