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
  code,  // inline code span, backticks included in the range
  soft_break,
  hard_break,
  rule,
  task_marker,  // "[ ]" / "[x]" at the start of a list item
};

enum class CodeBlockKind : std::uint8_t { indented, fenced };
enum class LinkKind : std::uint8_t { inline_link, reference, collapsed, shortcut, autolink, email };
enum class Alignment : std::uint8_t { none, left, center, right };

struct Event {
  EventKind kind = EventKind::text;
  Tag tag = Tag::paragraph;  // meaningful for start and end
  std::size_t start = 0;     // byte range in the source
  std::size_t end = 0;

  // Details of the construct, set on start and end events.
  std::uint8_t heading_level = 0;                   // heading: 1–6
  CodeBlockKind code_kind = CodeBlockKind::fenced;  // code block
  std::string_view info{};                            // fenced code block: info string
  bool ordered = false;                             // list
  std::uint64_t first_number = 1;                   // ordered list
  bool tight = true;                                // list
  bool checked = false;                             // task marker
  LinkKind link_kind = LinkKind::inline_link;       // link, image
  std::string destination{};                          // link, image: backslash escapes removed
  std::string title{};                                // link, image
  std::vector<Alignment> alignments{};                // table: one per column

  bool operator==(const Event&) const = default;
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
};

struct Document {
  std::vector<Event> events{};
  std::vector<LinkDefinition> definitions{};  // in source order
};

// Block containers (quotes, list items) deeper than this read as plain text,
// so hostile nesting costs neither stack nor quadratic time.
inline constexpr std::size_t kMaxNesting = 64;

}  // namespace kiv::markdown
