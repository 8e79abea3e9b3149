/*
 * Turns Markdown text into byte ranges to style, mark or open as links, grouped per top-level
 * block. SpanBuilder parses the text once and walks its events; handlers append to two shared
 * lists, styled and marks, which are then sliced by the counts recorded as each block closed.
 * Images with spaces in their targets and links are added afterwards, since they are looked up by
 * block position. Separate entry points find the link under a caret, list links and list image
 * targets, each with its own parse behind a cheap text scan. Offsets are absolute in the full text
 * throughout.
 */
#include "kiv-ui/md_spans.h"

#include <algorithm>

#include "base/utf8.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"
#include "markdown/parse.h"
#include "md_blocks.h"

namespace kiv::ui {
namespace {

namespace md = kiv::markdown;

// The options decide which constructs yield events. Link and image lookups below use narrower
// sets, so wiki links, math and footnotes are requested just for the block spans.
constexpr md::Options kSpanOptions{.tables = true,
                                   .strikethrough = true,
                                   .task_lists = true,
                                   .math = true,
                                   .wiki_links = true,
                                   .footnotes = true};
constexpr md::Options kLinkOptions{.tables = true, .strikethrough = true, .task_lists = true};
constexpr md::Options kImageOptions{.tables = true};

// Returns an absolute offset, not a length. A range of pure white space gives back start, which
// makes an empty range that valid() then rejects, so callers need no check of their own. start
// must not lie past the end of text, or substr throws.
std::size_t trimmed_end(std::string_view text, std::size_t start, std::size_t end) {
  const std::string_view kept =
      unicode::trim(text.substr(start, end - start), unicode::is_white_space, unicode::Ends::end);
  return start + kept.size();
}

// On the last line, with no newline left, this is the end of the whole text. A construct can end
// earlier, so callers that work inside one clamp the result to its end.
std::size_t line_end(std::string_view text, std::size_t from) {
  const std::size_t at = text.find('\n', from);
  return at == std::string_view::npos ? text.size() : at;
}

bool is_ascii_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}

bool is_ascii_alphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Counts the bytes equal to c from at onwards; 0 when at is past the end or holds something else.
std::size_t run_length(std::string_view text, std::size_t at, char c) {
  std::size_t n = 0;
  while (at + n < text.size() && text[at + n] == c) ++n;
  return n;
}

// The parser splits text at every would-be delimiter ("snake_case" is three
// texts); URLs, escapes and "==" pairs are searched in the joined stretch.
template <typename OnEvent, typename OnText>
void walk_joined(const md::Document& document, OnEvent on_event, OnText on_text) {
  // The open stretch of joined text. It grows while text events touch and is handed over when
  // something else interrupts it.
  std::size_t pending_start = 0;
  std::size_t pending_end = 0;
  bool pending = false;
  for (const md::Event& event : document.events) {
    if (event.kind == md::EventKind::text) {
      // Only text that touches byte for byte is joined. A gap, such as a backslash the parser left
      // out, starts a new stretch, and on_text in SpanBuilder relies on that to see an escape just
      // before its start.
      if (pending && event.start == pending_end) {
        pending_end = event.end;
        continue;
      }
      if (pending) on_text(pending_start, pending_end);
      pending = true;
      pending_start = event.start;
      pending_end = event.end;
      continue;
    }
    // Flushing before on_event keeps the callbacks in document order, so link and code depths are
    // right for the text they cover. After the flush the next text starts afresh, even if it
    // touches the previous one.
    if (pending) on_text(pending_start, pending_end);
    pending = false;
    on_event(event);
  }
  if (pending) on_text(pending_start, pending_end);
}

// Collects the spans of one text. It is meant for a single build(), because the lists, cuts and
// depth counters are never reset, and it holds a view, so the text must outlive it.
class SpanBuilder {
 public:
  explicit SpanBuilder(std::string_view text) : m_text(text) {}

  MdBlocks build() {
    MdBlocks out;
    if (m_text.empty()) return out;
    const md::Document document = md::parse(m_text, kSpanOptions);
    walk_joined(
        document,
        [&](const md::Event& event) {
          // The handler runs before the block tracking: the spans an event adds must be in the
          // lists when track_block records their sizes, or they would fall to the next block. A
          // rule, for example, adds its mark and closes its block in the same event.
          on_event(event);
          track_block(event);
        },
        [&](std::size_t start, std::size_t end) { on_text(start, end); });
    out.blocks = split();
    out.has_definitions = !document.definitions.empty() || m_footnote_definitions;
    // Link reference definitions come from the document's own list rather than from events, so
    // their marks and addresses are kept apart from the blocks.
    for (const md::LinkDefinition& definition : document.definitions) {
      const std::size_t end = trimmed_end(m_text, definition.start, definition.end);
      if (valid(definition.start, end, m_text.size()))
        out.definition_marks.push_back(
            {definition.start, end, definition.start, end, SpanKind::mark, 0});
      std::vector<MdSpan> urls;
      find_bare_urls(m_text, definition.start, definition.end, urls);
      for (const MdSpan& url : urls)
        out.definition_links.push_back(
            {url.start, url.end, std::string(m_text.substr(url.start, url.end - url.start))});
    }
    // Both steps find their block by position and so need the result of split().
    images(out.blocks);
    links(document, out.blocks);
    return out;
  }

 private:
  // A closed top-level block: its range and the sizes of both span lists at that moment. The spans
  // of a block are those between the previous cut's counts and its own.
  struct Cut {
    std::size_t start = 0, end = 0;
    std::size_t styled = 0, marks = 0;  // counts when the block closed
    bool paragraph = false;
  };

  // Depends on the order of the enumerators: block tags up to table_cell must come before the
  // inline ones. A block tag added after table_cell would not be counted as a container.
  static bool is_block_tag(md::Tag tag) { return tag <= md::Tag::table_cell; }

  // Top-level blocks close where the walk's depth of block containers
  // returns to zero; a rule is one on its own.
  void track_block(const md::Event& event) {
    const bool container =
        (event.kind == md::EventKind::start || event.kind == md::EventKind::end) &&
        is_block_tag(event.tag);
    if (event.kind == md::EventKind::start && event.tag == md::Tag::footnote_definition)
      m_footnote_definitions = true;
    if (container && event.kind == md::EventKind::start) {
      // The start event already carries the end of the construct, so the whole range is known
      // here; the two counts stay 0 until cut() fills them in. Nested containers just raise the
      // depth, so a list with its items and paragraphs is one block.
      if (m_block_depth++ == 0)
        m_open = {event.start, event.end, 0, 0, event.tag == md::Tag::paragraph};
      return;
    }
    if (container) {
      if (m_block_depth > 0 && --m_block_depth == 0) cut(m_open);
      return;
    }
    if (m_block_depth == 0) cut({event.start, event.end, 0, 0, false});
  }

  void cut(Cut block) {
    block.styled = m_styled.size();
    block.marks = m_marks.size();
    m_cuts.push_back(block);
  }

  // Tells whether a byte rules out the plain flag: ASCII punctuation and control characters do,
  // while letters, digits, space, tab, newline and the bytes of non-ASCII characters do not.
  static bool breaks_plain(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || c == '\n' || c == ' ' || c == '\t') return false;
    return byte < 0x20 || byte == 0x7F || is_ascii_punctuation(c);
  }

  std::vector<MdBlock> split() {
    std::vector<MdBlock> blocks;
    blocks.reserve(m_cuts.size());
    std::size_t styled = 0, marks = 0;
    // Walks the cuts with running counts. With five styled spans and cuts at 2 and 5, the first
    // block takes entries 0 and 1 and the second takes 2 to 4. This holds because handlers only
    // append and cuts are made in order.
    for (const Cut& c : m_cuts) {
      MdBlock& block = blocks.emplace_back();
      block.start = c.start;
      block.end = c.end;
      block.styled.assign(m_styled.begin() + static_cast<std::ptrdiff_t>(styled),
                          m_styled.begin() + static_cast<std::ptrdiff_t>(c.styled));
      block.marks.assign(m_marks.begin() + static_cast<std::ptrdiff_t>(marks),
                         m_marks.begin() + static_cast<std::ptrdiff_t>(c.marks));
      styled = c.styled;
      marks = c.marks;
      // A plain block is a paragraph with no spans and no punctuation at all. links() leaves it
      // out of the address search, which is sound because an address needs the punctuation of
      // "://".
      block.plain = c.paragraph && block.styled.empty() && block.marks.empty() &&
                    std::ranges::none_of(m_text.substr(c.start, c.end - c.start), breaks_plain);
    }
    // Spans after the last block (none are expected) stay with it.
    if (!blocks.empty()) {
      blocks.back().styled.insert(blocks.back().styled.end(),
                                  m_styled.begin() + static_cast<std::ptrdiff_t>(styled),
                                  m_styled.end());
      blocks.back().marks.insert(blocks.back().marks.end(),
                                 m_marks.begin() + static_cast<std::ptrdiff_t>(marks),
                                 m_marks.end());
    }
    return blocks;
  }

  // Finds the last block that starts at or before position, so a position in the gap after a block
  // belongs to that block, and one ahead of the first block goes to the first. The blocks must be
  // sorted by start. Null means there are no blocks.
  static MdBlock* block_at(std::vector<MdBlock>& blocks, std::size_t position) {
    auto after = std::ranges::upper_bound(blocks, position, {}, &MdBlock::start);
    if (after == blocks.begin()) return blocks.empty() ? nullptr : &blocks.front();
    return &*std::prev(after);
  }

  void images(std::vector<MdBlock>& blocks) {
    for (const SpacedImage& image : md_spaced_images(m_text)) {
      MdBlock* block = block_at(blocks, image.start);
      if (block == nullptr) continue;
      // With an empty alt text there is nothing to show as a link, so the whole image becomes one
      // mark that is not hideable.
      if (image.alt_start == image.alt_end) {
        block->image_marks.push_back(
            {image.start, image.end, image.start, image.end, SpanKind::mark, 0});
        continue;
      }
      // For "![a](b c)" the alt text [2, 3) is styled, and "![" at [0, 2) and "](b c)" at [3, 9)
      // are marks that both carry the whole image [0, 9) as their construct.
      block->image_styled.push_back(
          {image.alt_start, image.alt_end, image.alt_start, image.alt_end, SpanKind::link, 0});
      block->image_marks.push_back(
          {image.start, image.start + 2, image.start, image.end, SpanKind::hideable_mark, 0});
      block->image_marks.push_back(
          {image.alt_end, image.end, image.start, image.end, SpanKind::hideable_mark, 0});
    }
  }

  // Links and bare URLs, the latter outside links, as the pointer shows them.
  void links(const md::Document& document, std::vector<MdBlock>& blocks) {
    for (const md::Event& event : document.events) {
      if (event.kind != md::EventKind::start || event.tag != md::Tag::link) continue;
      const md::LinkTarget& target = md::link_target(document, event);
      if (target.kind == md::LinkKind::wiki) continue;
      if (MdBlock* block = block_at(blocks, event.start))
        block->links.push_back({event.start, event.end, target.destination});
    }
    for (MdBlock& block : blocks) {
      if (block.plain) continue;
      std::vector<MdSpan> urls;
      find_bare_urls(m_text, block.start, block.end, urls);
      // Remembers how many links came from the parser. Addresses are appended to the same vector
      // during the loop, and the overlap test looks at the parsed ones alone. Its iterators are
      // taken anew for each address because push_back can move the storage.
      const std::size_t parsed = block.links.size();
      for (const MdSpan& url : urls) {
        const bool inside = std::any_of(
            block.links.begin(), block.links.begin() + static_cast<std::ptrdiff_t>(parsed),
            [&](const MdLink& l) { return url.start < l.end && l.start < url.end; });
        if (!inside)
          block.links.push_back(
              {url.start, url.end, std::string(m_text.substr(url.start, url.end - url.start))});
      }
      // Addresses were appended behind the parsed links, so the order by start has to be restored;
      // md_flatten relies on it.
      std::ranges::stable_sort(block.links, {}, &MdLink::start);
    }
  }

  // A link or image whose end has not been reached, with the range its text and code have covered
  // so far. They are kept as a stack because an image can sit inside a link.
  struct OpenLink {
    std::size_t start = 0, end = 0;
    std::size_t inner_start = 0, inner_end = 0;
    bool has_inner = false;
  };

  // Rejects empty, reversed and overlong ranges. Every span stored through styled() and mark()
  // passes it, so handlers may compute empty ranges freely and have them dropped.
  static bool valid(std::size_t start, std::size_t end, std::size_t size) {
    return start < end && end <= size;
  }
  void styled(SpanKind kind, std::size_t start, std::size_t end, std::uint8_t level = 0) {
    if (valid(start, end, m_text.size())) m_styled.push_back({start, end, start, end, kind, level});
  }
  void mark(SpanKind kind, std::size_t start, std::size_t end) {
    mark(kind, start, end, start, end);
  }
  // The construct range ties a delimiter to the whole it belongs to, so both halves of a pair can
  // be handled together. The shorter overload uses the mark itself as its construct.
  void mark(SpanKind kind, std::size_t start, std::size_t end, std::size_t construct_start,
            std::size_t construct_end) {
    if (valid(start, end, m_text.size()))
      m_marks.push_back({start, end, construct_start, construct_end, kind, 0});
  }

  // Grows the inner range of the innermost open link to cover another piece of content. Pieces
  // split by nested formatting merge into one range: in "[a *b* c](u)" it runs from "a" to "c",
  // the asterisks included. Does nothing outside a link.
  void widen_link(std::size_t start, std::size_t end) {
    if (m_links.empty()) return;
    OpenLink& link = m_links.back();
    if (!link.has_inner) {
      link.inner_start = start;
      link.inner_end = end;
      link.has_inner = true;
      return;
    }
    link.inner_start = std::min(link.inner_start, start);
    link.inner_end = std::max(link.inner_end, end);
  }

  void on_event(const md::Event& event) {
    switch (event.kind) {
      case md::EventKind::start:
        on_start(event);
        return;
      case md::EventKind::end:
        on_end(event);
        return;
      case md::EventKind::code:
        code_like(event, '`');
        return;
      case md::EventKind::inline_math:
      case md::EventKind::display_math:
        code_like(event, '$');
        return;
      case md::EventKind::footnote_reference:
        styled(SpanKind::link, event.start, event.end);
        return;
      case md::EventKind::rule:
      case md::EventKind::html:
      case md::EventKind::inline_html:
        mark(SpanKind::mark, event.start, trimmed_end(m_text, event.start, event.end));
        return;
      case md::EventKind::task_marker:
        task_marker(event);
        return;
      default:
        return;
    }
  }

  void on_start(const md::Event& event) {
    const std::size_t s = event.start;
    const std::size_t e = event.end;
    switch (event.tag) {
      case md::Tag::heading:
        heading(event);
        return;
      case md::Tag::block_quote:
        // Only the outermost quote is styled and marked, since quote() already takes the nested
        // ">" signs of each line. The depth still counts every level so that the end events
        // balance.
        if (m_quote_depth++ == 0) quote(s, trimmed_end(m_text, s, e));
        return;
      case md::Tag::code_block:
        ++m_code_depth;
        code_block(event);
        return;
      case md::Tag::html_block:
        mark(SpanKind::mark, s, trimmed_end(m_text, s, e));
        return;
      case md::Tag::item:
        item(s);
        return;
      case md::Tag::footnote_definition:
        // When "]:" is missing, find returns npos, the largest value, so this one comparison also
        // covers that case.
        if (const std::size_t colon = m_text.find("]:", s); colon < e)
          mark(SpanKind::mark, s, colon + 2);
        return;
      case md::Tag::table:
        table(s, e);
        return;
      case md::Tag::table_head:
        styled(SpanKind::strong, s, trimmed_end(m_text, s, e));
        return;
      case md::Tag::emphasis:
        delimited(SpanKind::emphasis, s, e, 1);
        return;
      case md::Tag::strong:
        delimited(SpanKind::strong, s, e, 2);
        return;
      case md::Tag::strikethrough:
        // The number of tildes is read from the text, so "~x~" and "~~x~~" each get delimiters of
        // their real length.
        delimited(SpanKind::strikethrough, s, e, run_length(m_text, s, '~'));
        return;
      case md::Tag::link:
      case md::Tag::image:
        m_links.push_back({.start = s, .end = e});
        return;
      default:
        return;
    }
  }

  void on_end(const md::Event& event) {
    switch (event.tag) {
      case md::Tag::block_quote:
        if (m_quote_depth > 0) --m_quote_depth;
        return;
      case md::Tag::code_block:
        if (m_code_depth > 0) --m_code_depth;
        return;
      case md::Tag::link:
      case md::Tag::image:
        close_link(event.tag == md::Tag::image);
        return;
      default:
        return;
    }
  }

  // Handles both heading forms. "Title\n=====" does not start with "#", so everything before its
  // last newline, [0, 5), is the heading and the underline [6, 11) is a plain mark. An ATX heading
  // is styled whole, with its "#" signs as hideable marks.
  void heading(const md::Event& event) {
    const std::size_t s = event.start;
    const std::size_t e = trimmed_end(m_text, s, event.end);
    const std::string_view body = m_text.substr(s, e - s);
    const std::size_t first = body.find_first_not_of(' ');
    const bool atx = first != std::string_view::npos && body[first] == '#';
    const std::size_t last_break = body.rfind('\n');
    if (!atx && last_break != std::string_view::npos) {
      styled(SpanKind::heading, s, s + last_break, event.heading_level);
      mark(SpanKind::mark, s + last_break + 1, e);
      return;
    }
    styled(SpanKind::heading, s, e, event.heading_level);
    if (!atx) return;
    std::size_t open = s + first + run_length(m_text, s + first, '#');
    if (open < e && m_text[open] == ' ') ++open;
    mark(SpanKind::hideable_mark, s, open, s, e);
    // Looks for a closing run of "#". In "## Title ##" it starts at 9 after a space, so [9, 11)
    // becomes a mark beside the opening [0, 3). In "# C#" the run follows a letter and stays part
    // of the title.
    std::size_t close = e;
    while (close > open && m_text[close - 1] == '#') --close;
    if (close < e && close > open && m_text[close - 1] == ' ')
      mark(SpanKind::hideable_mark, close, e, s, e);
  }

  void quote(std::size_t s, std::size_t e) {
    styled(SpanKind::quote, s, e);
    // Goes line by line, since each line carries its own ">" signs. Up to three leading spaces are
    // passed over, and "> > x" gives the marks [0, 2) and [2, 4). A continuation line without ">"
    // adds no mark.
    for (std::size_t line = s; line < e;) {
      const std::size_t end = std::min(line_end(m_text, line), e);
      std::size_t at = line;
      while (at < end && at - line < 3 && m_text[at] == ' ') ++at;
      while (at < end && m_text[at] == '>') {
        const std::size_t mark_end = at + 1 < end && m_text[at + 1] == ' ' ? at + 2 : at + 1;
        mark(SpanKind::mark, at, mark_end);
        at = mark_end;
      }
      line = end + 1;
    }
  }

  void code_block(const md::Event& event) {
    const std::size_t s = event.start;
    const std::size_t e = trimmed_end(m_text, s, event.end);
    styled(SpanKind::code, s, e);
    // An indented block has no fence lines to mark.
    if (event.code_kind != md::CodeBlockKind::fenced) return;
    const std::size_t first_end = std::min(line_end(m_text, s), e);
    mark(SpanKind::mark, s, first_end);
    const std::size_t last_break = m_text.substr(s, e - s).rfind('\n');
    if (last_break == std::string_view::npos) return;
    const std::size_t last = s + last_break + 1;
    const std::string_view line = m_text.substr(last, e - last);
    const std::size_t fence = line.find_first_not_of(" \t");
    if (fence == std::string_view::npos) return;
    // The last line is marked only if it begins with a fence after its indent. A block still being
    // typed may have no closing fence, and its last line is then code.
    if (line.substr(fence).starts_with("```") || line.substr(fence).starts_with("~~~"))
      mark(SpanKind::mark, last, e);
  }

  // Marks the bullet or number together with one following space: "12. x" gives [0, 4). Digits
  // must be followed by "." or ")", otherwise nothing is marked.
  void item(std::size_t s) {
    std::size_t at = s;
    while (at < m_text.size() && m_text[at] == ' ') ++at;
    std::size_t end = at;
    while (end < m_text.size() && m_text[end] >= '0' && m_text[end] <= '9') ++end;
    if (end > at && end < m_text.size() && (m_text[end] == '.' || m_text[end] == ')')) {
      ++end;
    } else if (end == at && at < m_text.size() &&
               (m_text[at] == '-' || m_text[at] == '+' || m_text[at] == '*')) {
      end = at + 1;
    } else {
      return;
    }
    if (end < m_text.size() && m_text[end] == ' ') ++end;
    mark(SpanKind::mark, at, end);
  }

  void table(std::size_t s, std::size_t e) {
    // A pipe right after a backslash is cell text and gets no mark.
    for (std::size_t at = s; at < e; ++at)
      if (m_text[at] == '|' && (at == 0 || m_text[at - 1] != '\\'))
        mark(SpanKind::mark, at, at + 1);
    const std::size_t first_end = line_end(m_text, s);
    if (first_end >= e) return;
    const std::size_t second = first_end + 1;
    // The second line is the delimiter row and is marked whole, on top of the marks its pipes
    // already have.
    mark(SpanKind::mark, second,
         trimmed_end(m_text, second, std::min(line_end(m_text, second), e)));
  }

  // Splits a construct into its content and two delimiters of equal length: "**ab**" with length 2
  // gives the content [2, 4) and the marks [0, 2) and [4, 6). A range too short for both
  // delimiters is left alone, which also keeps e - length from going below s.
  void delimited(SpanKind kind, std::size_t s, std::size_t e, std::size_t length) {
    if (e < s + 2 * length) return;
    styled(kind, s + length, e - length);
    mark(SpanKind::hideable_mark, s, s + length, s, e);
    mark(SpanKind::hideable_mark, e - length, e, s, e);
  }

  // Code and math delimiters may be longer than one character, so the opening run is counted and
  // the same length taken off the end: "``a`b``" has the content [2, 5). The link is widened
  // first, because code inside a link is part of its visible text even though no text event
  // reports it.
  void code_like(const md::Event& event, char fence) {
    widen_link(event.start, event.end);
    const std::size_t n = run_length(m_text, event.start, fence);
    if (event.end < event.start + 2 * n) return;
    styled(SpanKind::code, event.start + n, event.end - n);
    mark(SpanKind::hideable_mark, event.start, event.start + n, event.start, event.end);
    mark(SpanKind::hideable_mark, event.end - n, event.end, event.start, event.end);
  }

  // For "[x] done" the mark is [0, 4), including the space, and the finished text is [4, 8). An
  // unchecked task gets the mark alone, and the finished style stops at the end of the line.
  void task_marker(const md::Event& event) {
    std::size_t after = event.end;
    if (after < m_text.size() && m_text[after] == ' ') ++after;
    mark(SpanKind::mark, event.start, after);
    if (!event.checked) return;
    const std::size_t end = line_end(m_text, event.end);
    std::size_t rest = event.end;
    while (rest < end && m_text[rest] == ' ') ++rest;
    styled(SpanKind::finished_task, rest, trimmed_end(m_text, rest, end));
  }

  // Whatever lies outside the inner range becomes the two marks: "[text](url)" styles [1, 5) and
  // marks [0, 1) and [5, 11). The entry is popped first, so text that follows belongs to the
  // enclosing link again.
  void close_link(bool image) {
    if (m_links.empty()) return;
    const OpenLink link = m_links.back();
    m_links.pop_back();
    // An image with no alt text has nothing to style, so it is one mark.
    if (image && !link.has_inner) {
      mark(SpanKind::mark, link.start, link.end);
      return;
    }
    const std::size_t inner_start = link.has_inner ? link.inner_start : link.start + 1;
    const std::size_t inner_end = link.has_inner ? link.inner_end : link.end - 1;
    styled(SpanKind::link, inner_start, inner_end);
    mark(SpanKind::hideable_mark, link.start, inner_start, link.start, link.end);
    mark(SpanKind::hideable_mark, inner_end, link.end, link.start, link.end);
  }

  void on_text(std::size_t s, std::size_t e) {
    // The order of these checks matters. Text in a code block is literal, and text in a link only
    // widens that link, so neither is searched for addresses, escapes or highlights.
    if (m_code_depth > 0) return;
    if (!m_links.empty()) {
      widen_link(s, e);
      return;
    }
    if (s > 0 && m_text[s - 1] == '\\' && is_ascii_punctuation(m_text[s]))
      mark(SpanKind::hideable_mark, s - 1, s + 1);
    find_bare_urls(m_text, s, e, m_styled);
    highlights(s, e);
  }

  // Pairs up "==" within one joined stretch: "==a b==" styles [2, 5) and marks [0, 2) and [5, 7).
  // Content that is empty or has a space at either edge is not a highlight. The view starts at 0
  // so that find returns absolute offsets.
  void highlights(std::size_t s, std::size_t e) {
    const std::string_view stretch = m_text.substr(0, e);
    std::size_t at = s;
    while (true) {
      const std::size_t open = stretch.find("==", at);
      if (open == std::string_view::npos) return;
      const std::size_t close = stretch.find("==", open + 2);
      if (close == std::string_view::npos) return;
      const std::size_t inner = open + 2;
      if (close > inner && m_text[inner] != ' ' && m_text[close - 1] != ' ') {
        styled(SpanKind::highlight, inner, close);
        mark(SpanKind::hideable_mark, open, inner, open, close + 2);
        mark(SpanKind::hideable_mark, close, close + 2, open, close + 2);
      }
      at = close + 2;
    }
  }

  std::string_view m_text;
  std::vector<MdSpan> m_styled;
  std::vector<MdSpan> m_marks;
  std::vector<OpenLink> m_links;
  std::size_t m_code_depth = 0;
  std::size_t m_quote_depth = 0;
  std::size_t m_block_depth = 0;
  Cut m_open;
  std::vector<Cut> m_cuts;
  bool m_footnote_definitions = false;
};

}  // namespace

// The flat form of md_blocks(). The links are collected as well because md_flatten fills both
// lists, and are then dropped.
std::vector<MdSpan> md_spans(std::string_view text) {
  std::vector<MdSpan> spans;
  std::vector<MdLink> links;
  md_flatten(md_blocks(text), spans, links);
  return spans;
}

MdBlocks md_blocks(std::string_view text) {
  return SpanBuilder(text).build();
}

// Moves a block and everything it holds by delta bytes, so its spans can be reused when text ahead
// of it grows or shrinks. A negative delta must not be larger than the block's start, or the
// unsigned offsets wrap. Definition marks and links belong to MdBlocks and are not moved here.
void MdBlock::shift(std::ptrdiff_t delta) {
  auto moved = [delta](std::size_t at) {
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + delta);
  };
  start = moved(start);
  end = moved(end);
  for (std::vector<MdSpan>* list : {&styled, &image_styled, &marks, &image_marks})
    for (MdSpan& span : *list) {
      span.start = moved(span.start);
      span.end = moved(span.end);
      span.construct_start = moved(span.construct_start);
      span.construct_end = moved(span.construct_end);
    }
  for (MdLink& link : links) {
    link.start = moved(link.start);
    link.end = moved(link.end);
  }
}

// Replaces the contents of both output lists. Spans come out grouped by kind, not sorted by
// position: styled text of every block first, then image text, then the marks, definition marks
// and image marks.
void md_flatten(const MdBlocks& blocks, std::vector<MdSpan>& spans, std::vector<MdLink>& links) {
  spans.clear();
  links.clear();
  for (const MdBlock& block : blocks.blocks)
    spans.insert(spans.end(), block.styled.begin(), block.styled.end());
  for (const MdBlock& block : blocks.blocks)
    spans.insert(spans.end(), block.image_styled.begin(), block.image_styled.end());
  for (const MdBlock& block : blocks.blocks)
    spans.insert(spans.end(), block.marks.begin(), block.marks.end());
  spans.insert(spans.end(), blocks.definition_marks.begin(), blocks.definition_marks.end());
  for (const MdBlock& block : blocks.blocks)
    spans.insert(spans.end(), block.image_marks.begin(), block.image_marks.end());
  for (const MdBlock& block : blocks.blocks)
    links.insert(links.end(), block.links.begin(), block.links.end());
  // The blocks' links are already in order when joined, as each block sorted its own. Definition
  // links go at the end and break that order, so the sort is needed just when there are some.
  if (!blocks.definition_links.empty()) {
    links.insert(links.end(), blocks.definition_links.begin(), blocks.definition_links.end());
    std::ranges::stable_sort(links, {}, &MdLink::start);
  }
}

void find_bare_urls(std::string_view text, std::size_t from, std::size_t to,
                    std::vector<MdSpan>& spans) {
  to = std::min(to, text.size());
  // Cut at to but not at from: offsets stay absolute, and the character before a hit can be
  // checked even when it lies ahead of from.
  const std::string_view stretch = text.substr(0, to);
  std::size_t at = from;
  while (at < to) {
    const std::size_t hit = stretch.find("http", at);
    if (hit == std::string_view::npos) return;
    const std::string_view rest = stretch.substr(hit);
    const bool glued = hit > 0 && is_ascii_alphanumeric(text[hit - 1]);
    if (glued || !(rest.starts_with("https://") || rest.starts_with("http://"))) {
      at = hit + 4;
      continue;
    }
    std::size_t end = hit;
    // Steps by whole code points, so that Unicode spaces end an address as well as ASCII ones.
    while (end < to) {
      const Utf8Step step = decode_utf8_step(stretch.substr(end));
      if (unicode::is_white_space(step.code_point)) break;
      end += step.length;
    }
    while (end > hit &&
           std::string_view(",.!\"'):;?").find(text[end - 1]) != std::string_view::npos)
      --end;
    if (end > hit) spans.push_back({hit, end, hit, end, SpanKind::link, 0});
    // Moves on past the hit, so the loop always advances.
    at = std::max(end, hit + 4);
  }
}

namespace {

// Every link and image opens with "[" (inline, reference, "![") or "<"
// (autolinks): a text with neither, such as a long plain note, needs no parse.
bool may_hold_links(std::string_view text) {
  // Two scans of the text, not one per byte as a set search does.
  return text.find('[') != std::string_view::npos || text.find('<') != std::string_view::npos;
}

// A link opens with "[" or "<", a bare address with "http", and none runs
// across a blank line: without any of them near the caret there is no link
// there, and a long note need not be parsed on every caret move. Near is
// within a few kilobytes either way, so a note of one long line is not read
// whole; a link longer than that is not one a person points into.
bool no_link_near(std::string_view text, std::size_t position) {
  // The margin keeps a blank line right next to the caret from cutting off a link that the caret
  // touches: the boundaries are looked for at least four bytes away on either side.
  constexpr std::size_t kMargin = 4;
  constexpr std::size_t kReach = 4096;
  position = std::min(position, text.size());
  // The window is clamped at both ends of the text. With the caret at 5000 it starts at 904, and
  // at becomes 4096, the caret's place inside the window.
  const std::size_t low = position > kReach ? position - kReach : 0;
  const std::string_view near = text.substr(low, std::min(text.size(), position + kReach) - low);
  const std::size_t at = position - low;
  const std::size_t back = near.rfind("\n\n", at > kMargin ? at - kMargin : 0);
  const std::size_t start = back == std::string_view::npos || back > at ? 0 : back;
  const std::size_t ahead = near.find("\n\n", at + kMargin);
  const std::string_view block =
      near.substr(start, ahead == std::string_view::npos ? std::string_view::npos : ahead - start);
  // The answer errs towards parsing: a stray "[" or "http" makes it false, and the parse then
  // decides.
  return !may_hold_links(block) && block.find("http") == std::string_view::npos;
}

}  // namespace

// Finds the web or file link that position touches; a parsed link and a bare address both count.
// Both ends are inclusive, so a caret right behind the last character still hits. The first match
// in document order wins.
std::optional<MdLink> md_link_at(std::string_view text, std::size_t position) {
  if (no_link_near(text, position)) return std::nullopt;
  const md::Document document = md::parse(text, kLinkOptions);
  std::optional<MdLink> found;
  std::size_t code_depth = 0;
  auto contains = [&](std::size_t start, std::size_t end) {
    return start <= position && position <= end;
  };
  walk_joined(
      document,
      [&](const md::Event& event) {
        // walk_joined cannot be stopped early, so once something is found the remaining callbacks
        // return at once.
        if (found) return;
        if (event.tag == md::Tag::code_block && event.kind == md::EventKind::start) ++code_depth;
        if (event.tag == md::Tag::code_block && event.kind == md::EventKind::end && code_depth > 0)
          --code_depth;
        if (event.kind != md::EventKind::start || event.tag != md::Tag::link) return;
        if (!contains(event.start, event.end)) return;
        const std::string& target = md::link_target(document, event).destination;
        // A link with another kind of target, such as a relative path, is passed over and the walk
        // goes on.
        if (target.starts_with("https://") || target.starts_with("http://") ||
            target.starts_with("file:///"))
          found = MdLink{event.start, event.end, target};
      },
      [&](std::size_t start, std::size_t end) {
        if (found || code_depth > 0 || !contains(start, end)) return;
        std::vector<MdSpan> urls;
        find_bare_urls(text, start, end, urls);
        for (const MdSpan& url : urls) {
          if (!contains(url.start, url.end)) continue;
          found =
              MdLink{url.start, url.end, std::string(text.substr(url.start, url.end - url.start))};
          return;
        }
      });
  return found;
}

// Gives the target of the link that the caret touches, or nullopt if there is none. The limits on
// position and target are those of md_link_at.
std::optional<std::string> md_parse_blocks(std::string_view text, std::size_t caret) {
  std::optional<MdLink> link = md_link_at(text, caret);
  if (!link) return std::nullopt;
  return std::move(link->target);
}

// Lists the parsed links in order of start, whatever their targets are. Bare addresses that the
// parser does not report as links are not among them.
std::vector<MdLink> markdown_links(std::string_view text) {
  if (!may_hold_links(text)) return {};
  const md::Document document = md::parse(text, kLinkOptions);
  std::vector<MdLink> links;
  for (const md::Event& event : document.events)
    if (event.kind == md::EventKind::start && event.tag == md::Tag::link)
      links.push_back({event.start, event.end, md::link_target(document, event).destination});
  std::ranges::stable_sort(links, {}, &MdLink::start);
  return links;
}

// Finds images whose target contains a space, which the parser leaves as ordinary text. Each
// result holds the whole range and the alt range: "![a](b c)" gives the image [0, 9) and the alt
// text [2, 3).
std::vector<SpacedImage> md_spaced_images(std::string_view text) {
  // Most notes have no image at all; spare the editor's commit a second parse.
  if (text.find("![") == std::string_view::npos) return {};
  const md::Document document = md::parse(text, kImageOptions);
  std::vector<SpacedImage> images;
  std::size_t code_depth = 0;
  std::size_t image_depth = 0;
  walk_joined(
      document,
      [&](const md::Event& event) {
        const bool open = event.kind == md::EventKind::start;
        if (event.kind != md::EventKind::start && event.kind != md::EventKind::end) return;
        // Picks the counter for the tag; other tags have none. Text inside a code block or an
        // image the parser did recognise is then skipped, so such an image is not reported here.
        std::size_t* depth = event.tag == md::Tag::code_block ? &code_depth
                             : event.tag == md::Tag::image    ? &image_depth
                                                              : nullptr;
        if (depth == nullptr) return;
        if (open)
          ++*depth;
        else if (*depth > 0)
          --*depth;
      },
      [&](std::size_t start, std::size_t end) {
        if (code_depth > 0 || image_depth > 0) return;
        std::size_t at = start;
        while (true) {
          const std::size_t bang = text.substr(0, end).find("![", at);
          if (bang == std::string_view::npos) return;
          // Set before the checks, so each rejected candidate resumes just behind its "![".
          at = bang + 2;
          // The rest of the image is searched up to the end of the line, not of the stretch,
          // because other inline constructs in the alt text or target can split the text there.
          const std::size_t eol = line_end(text, bang);
          const std::string_view line = text.substr(0, eol);
          const std::size_t middle = line.find("](", bang + 2);
          if (middle == std::string_view::npos) continue;
          const std::size_t close = line.find(')', middle + 2);
          if (close == std::string_view::npos) continue;
          const std::string_view alt = text.substr(bang + 2, middle - bang - 2);
          const std::string_view target = text.substr(middle + 2, close - middle - 2);
          // Brackets in the alt text mean that "](" belongs to a later image. In "![x] ![a](b c)"
          // the first try spans "x] ![a" and is rejected, and the search then finds the image at
          // 5.
          if (alt.find_first_of("[]") != std::string_view::npos) continue;
          if (target.find(' ') == std::string_view::npos) continue;
          images.push_back({bang, close + 1, bang + 2, middle});
          at = close + 1;
        }
      });
  return images;
}

// Joins the images the parser recognised with those that have spaces in their targets, sorted by
// start. The early return also covers the second group, since such images contain "[" too.
std::vector<MdLink> md_image_refs(std::string_view text) {
  if (!may_hold_links(text)) return {};
  const md::Document document = md::parse(text, kImageOptions);
  std::vector<MdLink> refs;
  for (const md::Event& event : document.events)
    if (event.kind == md::EventKind::start && event.tag == md::Tag::image)
      refs.push_back({event.start, event.end, md::link_target(document, event).destination});
  for (const SpacedImage& image : md_spaced_images(text)) {
    // alt_end is at the "]", so two bytes further the target begins, and end - 1 is the closing
    // parenthesis. For "![a](b c)" that is three bytes from 5, "b c". Outer white space and angle
    // brackets are then taken off.
    std::string_view target = text.substr(image.alt_end + 2, image.end - 1 - image.alt_end - 2);
    target = unicode::trim(target, unicode::is_white_space);
    while (target.starts_with('<')) target.remove_prefix(1);
    while (target.ends_with('>')) target.remove_suffix(1);
    refs.push_back({image.start, image.end, std::string(target)});
  }
  std::ranges::stable_sort(refs, {}, &MdLink::start);
  return refs;
}

}  // namespace kiv::ui
