/*
 * Turns the joined text of one leaf into a flat run of inline events, with link targets stored
 * beside them. A left-to-right scan cuts the text into sibling nodes under a root, and stacks
 * delimiter runs and open brackets that may gain a meaning later. A "]" that completes a link
 * resolves the emphasis inside it and wraps the nodes since its bracket; emphasis left over is
 * resolved after the scan. A final walk over the tree writes the events and maps offsets back to
 * the source. Nodes and delimiters refer to each other by index, because their vectors grow during
 * the scan.
 */
#include "inlines.h"

#include <array>
#include <unordered_set>

#include "html.h"
#include "links.h"

namespace kiv::markdown {
namespace {

// Marks a missing index in node, delimiter and bracket links. Index 0 cannot serve, since it is
// the root node and also a valid delimiter.
constexpr int kNone = -1;

enum class NodeKind : std::uint8_t {
  root,
  text,
  code,
  inline_html,
  inline_math,
  display_math,
  footnote_reference,
  soft_break,
  hard_break,
  emphasis,
  strong,
  strikethrough,
  link,
  image,
};

// Inline nodes live in one vector and link to each other by index, so that
// wrapping a stretch of siblings into an emphasis or link costs O(1).
struct Node {
  NodeKind kind = NodeKind::text;
  std::size_t start = 0;  // offsets into the joined buffer
  std::size_t end = 0;
  int parent = kNone;
  int first = kNone;
  int last = kNone;
  int prev = kNone;
  int next = kNone;
  std::uint32_t target = 0;  // link, image: index into Document::links
};

// A run of "*", "_" or "~" that may open or close emphasis.
struct Delimiter {
  // The text node that shows the run. Pairing eats into this node's range, and whatever is left of
  // it is emitted as literal text.
  int node = kNone;
  char character = 0;
  std::size_t length = 0;  // what is left of the run
  // Stays fixed while `length` shrinks, because the rule of three in matches() and the table in
  // process_emphasis go by the full run.
  std::size_t original_length = 0;
  bool can_open = false;
  bool can_close = false;
  int prev = kNone;
  int next = kNone;
};

struct Bracket {
  int node = kNone;  // the "[" or "![" text node
  bool image = false;
  // Cleared when a later link closes, so that this "[" can no longer become a link around it.
  // Images are never cleared.
  bool active = true;
  int delimiter_top = kNone;  // top of the delimiter stack when the bracket opened
};

// With `before` set it looks at the byte left of `at`, otherwise at the byte on `at`. Both ends of
// the text count as white space, so a run at the very start can open emphasis.
bool is_boundary_space(std::string_view text, std::size_t at, bool before) {
  if (before ? at == 0 : at >= text.size()) return true;
  return is_markdown_whitespace(before ? text[at - 1] : text[at]);
}

bool is_boundary_punctuation(std::string_view text, std::size_t at, bool before) {
  if (before ? at == 0 : at >= text.size()) return false;
  return is_ascii_punctuation(before ? text[at - 1] : text[at]);
}

class InlineParser {
 public:
  InlineParser(const Joined& content, const DefinitionMap& definitions, const Options& options)
      : m_content(content), m_text(content.text()), m_definitions(definitions), m_options(options) {
    // The root must be node 0: append() hangs new nodes under it, and emit() stops climbing when
    // it gets there.
    m_nodes.push_back(Node{.kind = NodeKind::root, .start = 0, .end = m_text.size()});
  }

  // The order is fixed. Scanning already adds link targets, so m_links comes first; emphasis
  // outside links can be paired only once all runs are known; and emit() needs the finished tree.
  void run(Document& out) {
    m_links = &out.links;
    scan();
    process_emphasis(kNone);
    emit(out.events);
  }

 private:
  // --- node list -----------------------------------------------------------

  int append(NodeKind kind, std::size_t start, std::size_t end) {
    const int index = static_cast<int>(m_nodes.size());
    m_nodes.push_back(Node{.kind = kind, .start = start, .end = end});
    // Taken after push_back, which may move the vector and leave an earlier reference dangling.
    Node& root = m_nodes[0];
    m_nodes[index].parent = 0;
    m_nodes[index].prev = root.last;
    if (root.last != kNone) m_nodes[root.last].next = index;
    if (root.first == kNone) root.first = index;
    root.last = index;
    return index;
  }

  // Moves the siblings strictly between `after` and `before` (both children
  // of the same parent) into a new node `kind`, placed right after `after`.
  int wrap_between(int after, int before, NodeKind kind, std::size_t start, std::size_t end) {
    // `before` may be kNone, which means up to the last child of the parent. With nothing in
    // between, the new node stays childless, as for the empty text of "[](/u)".
    const int index = static_cast<int>(m_nodes.size());
    m_nodes.push_back(Node{.kind = kind, .start = start, .end = end});
    const int parent = m_nodes[after].parent;
    const int first = m_nodes[after].next;
    const int last = before == kNone ? m_nodes[parent].last : m_nodes[before].prev;
    Node& node = m_nodes[index];
    node.parent = parent;
    if (first != before && first != kNone) {
      node.first = first;
      node.last = last;
      // Stops at `last` by hand, because the chain still runs on into `before` until the links are
      // cut below.
      for (int child = first; child != kNone; child = m_nodes[child].next) {
        m_nodes[child].parent = index;
        if (child == last) break;
      }
      m_nodes[first].prev = kNone;
      m_nodes[last].next = kNone;
    }
    node.prev = after;
    node.next = before;
    m_nodes[after].next = index;
    if (before != kNone) {
      m_nodes[before].prev = index;
    } else {
      m_nodes[parent].last = index;
    }
    return index;
  }

  // Takes the node out of the sibling chain but leaves it in the vector, so all other indices stay
  // valid.
  void unlink(int index) {
    Node& node = m_nodes[index];
    Node& parent = m_nodes[node.parent];
    if (node.prev != kNone) m_nodes[node.prev].next = node.next;
    if (node.next != kNone) m_nodes[node.next].prev = node.prev;
    if (parent.first == index) parent.first = node.next;
    if (parent.last == index) parent.last = node.prev;
    node.prev = node.next = kNone;
  }

  // --- scanning ------------------------------------------------------------

  void flush_text(std::size_t& pending, std::size_t at) {
    // The guard keeps empty text nodes out when two pieces of syntax touch. Callers flush before
    // they append their own node, which keeps siblings in text order.
    if (pending < at) append(NodeKind::text, pending, at);
    pending = at;
  }

  void scan() {
    std::size_t pending = 0;  // start of the text not yet turned into a node
    std::size_t i = 0;
    while (i < m_text.size()) {
      const char c = m_text[i];
      if (c == '\\' && i + 1 < m_text.size()) {
        if (m_text[i + 1] == '\n') {
          flush_text(pending, i);
          append(NodeKind::hard_break, i, i + 2);
          // Indentation of the next line is dropped: `pending` jumps past it, so no node covers
          // it.
          i = pending = skip_leading_spaces(i + 2);
          continue;
        }
        if (is_ascii_punctuation(m_text[i + 1])) {
          // The escaped character starts a text of its own; the backslash is syntax.
          flush_text(pending, i);
          append(NodeKind::text, i + 1, i + 2);
          i = pending = i + 2;
          continue;
        }
        // A backslash before an ordinary character is literal. It stays in the pending text, and
        // the character after it is scanned as usual.
        ++i;
        continue;
      }
      if (c == '\n') {
        // Trailing spaces belong to the break, not the text. In "foo  " plus a newline, `i` is 5
        // and `text_end` is 3, so two spaces make a hard break over 3 to 6. A single space gives a
        // soft break and is covered by no node. Stopping at `pending` keeps the search out of the
        // previous node.
        std::size_t text_end = i;
        while (text_end > pending && m_text[text_end - 1] == ' ') --text_end;
        const bool hard = i - text_end >= 2;
        flush_text(pending, text_end);
        append(hard ? NodeKind::hard_break : NodeKind::soft_break, hard ? text_end : i, i + 1);
        i = pending = skip_leading_spaces(i + 1);
        continue;
      }
      if (c == '`') {
        const std::size_t after = scan_code_span(i);
        if (after != kNoMatch) {
          flush_text(pending, i);
          append(NodeKind::code, i, after);
          i = pending = after;
          continue;
        }
        // Skips the whole unmatched run. Moving on by one backtick would let the rest of it pass
        // for a shorter opener.
        std::size_t run = i;
        while (run < m_text.size() && m_text[run] == '`') ++run;
        i = run;
        continue;
      }
      if (c == '*' || c == '_' || (c == '~' && m_options.strikethrough)) {
        flush_text(pending, i);
        i = pending = push_delimiter_run(i);
        continue;
      }
      if (c == '$' && m_options.math) {
        std::size_t run = i;
        while (run < m_text.size() && m_text[run] == '$') ++run;
        // Runs of three or more "$" are never openers and stay text.
        const std::size_t after = run - i <= 2 ? scan_math(i, run - i) : kNoMatch;
        if (after != kNoMatch) {
          flush_text(pending, i);
          append(run - i == 1 ? NodeKind::inline_math : NodeKind::display_math, i, after);
          i = pending = after;
        } else {
          i = run;
        }
        continue;
      }
      if (c == '[' && m_options.footnotes && i + 1 < m_text.size() && m_text[i + 1] == '^') {
        const std::size_t after = scan_footnote_reference(i);
        if (after != kNoMatch) {
          flush_text(pending, i);
          append(NodeKind::footnote_reference, i, after);
          i = pending = after;
          continue;
        }
      }
      if (c == '[' && m_options.wiki_links && i + 1 < m_text.size() && m_text[i + 1] == '[') {
        // Unlike the other scans, this one flushes and appends by itself. On failure it has
        // changed neither `pending` nor the nodes, so the "[" can still be handled as an ordinary
        // bracket below.
        const std::size_t after = scan_wiki_link(i, pending);
        if (after != kNoMatch) {
          i = pending = after;
          continue;
        }
      }
      if (c == '[' || (c == '!' && i + 1 < m_text.size() && m_text[i + 1] == '[')) {
        flush_text(pending, i);
        const bool image = c == '!';
        const std::size_t after = i + (image ? 2 : 1);
        // The bracket gets a text node of its own. It shows as plain text if no link forms, and
        // serves as the anchor for wrap_between if one does.
        const int node = append(NodeKind::text, i, after);
        m_brackets.push_back(Bracket{.node = node, .image = image, .delimiter_top = m_top});
        i = pending = after;
        continue;
      }
      if (c == ']') {
        flush_text(pending, i);
        i = pending = close_bracket(i);
        continue;
      }
      if (c == '<') {
        // Autolinks come before HTML, since "<" plus a letter could start either one.
        const std::size_t after = scan_autolink(i);
        if (after != kNoMatch) {
          flush_text(pending, i);
          // The URI form requires a ":" and the e-mail form does not admit one, so its absence
          // tells them apart.
          const bool email = m_text.substr(i + 1, after - i - 2).find(':') == kNoMatch;
          const int link = append(NodeKind::link, i, after);
          m_nodes[link].target = add_target(
              LinkTarget{.kind = email ? LinkKind::email : LinkKind::autolink,
                         .destination = std::string(m_text.substr(i + 1, after - i - 2))});
          add_text_child(link, i + 1, after - 1);
          i = pending = after;
          continue;
        }
        const std::size_t html_end = scan_inline_html(m_text, i, m_html_memo);
        if (html_end != kNoMatch) {
          flush_text(pending, i);
          append(NodeKind::inline_html, i, html_end);
          i = pending = html_end;
          continue;
        }
      }
      ++i;
    }
    // White space at the end of the text is dropped, but not beyond `pending`, which would cut
    // into the last node.
    std::size_t text_end = m_text.size();
    while (text_end > pending && is_space_or_tab(m_text[text_end - 1])) --text_end;
    flush_text(pending, text_end);
  }

  std::size_t skip_leading_spaces(std::size_t at) const {
    while (at < m_text.size() && is_space_or_tab(m_text[at])) ++at;
    return at;
  }

  // Sets both ends of the child list, so the parent must have no children yet.
  void add_text_child(int parent, std::size_t start, std::size_t end) {
    const int index = static_cast<int>(m_nodes.size());
    m_nodes.push_back(Node{.kind = NodeKind::text, .start = start, .end = end, .parent = parent});
    m_nodes[parent].first = m_nodes[parent].last = index;
  }

  // A code span closes at the next backtick run of the same length. Once a
  // search for some length failed, later ones for that length fail too, which
  // keeps long stretches of unmatched backticks linear.
  std::size_t scan_code_span(std::size_t at) {
    std::size_t run_end = at;
    while (run_end < m_text.size() && m_text[run_end] == '`') ++run_end;
    // In "``a`b``" the length is 2. The single backtick at 3 is passed over as a run of length 1,
    // and the run at 5 matches, giving 7.
    const std::size_t length = run_end - at;
    if (m_failed_code_lengths.contains(length)) return kNoMatch;
    std::size_t i = run_end;
    while (i < m_text.size()) {
      if (m_text[i] != '`') {
        ++i;
        continue;
      }
      std::size_t close = i;
      while (close < m_text.size() && m_text[close] == '`') ++close;
      if (close - i == length) return close;
      i = close;
    }
    m_failed_code_lengths.insert(length);
    return kNoMatch;
  }

  // "$x$": the opener is not followed by white space, the closer is a lone
  // "$" not preceded by white space nor followed by a digit (so "$5 and $6"
  // stays text). "$$…$$" closes at the next "$$". Closers do not depend on
  // the opener, so one failed search ends all later ones of the same kind.
  std::size_t scan_math(std::size_t at, std::size_t length) {
    const std::size_t from = at + length;
    if (length == 2) {
      if (m_no_display_math_from != kNoMatch && from >= m_no_display_math_from) return kNoMatch;
      const std::size_t close = m_text.find("$$", from);
      if (close == kNoMatch || close == from) {
        if (close == kNoMatch) m_no_display_math_from = from;
        return kNoMatch;
      }
      return close + 2;
    }
    // Fails without touching the memo: white space after this opener says nothing about the
    // closers further on.
    if (from >= m_text.size() || is_markdown_whitespace(m_text[from])) return kNoMatch;
    if (m_no_inline_math_from != kNoMatch && from >= m_no_inline_math_from) return kNoMatch;
    for (std::size_t i = from; i < m_text.size(); ++i) {
      // A backslash hides the character after it, so "\$" cannot close the span.
      if (m_text[i] == '\\') {
        ++i;
        continue;
      }
      if (m_text[i] != '$') continue;
      std::size_t run = i;
      while (run < m_text.size() && m_text[run] == '$') ++run;
      const bool digit_after = run < m_text.size() && m_text[run] >= '0' && m_text[run] <= '9';
      // In "$5 and $6" the "$" at 7 has a space before it and a digit after it, and either one is
      // enough to reject it.
      if (run - i == 1 && i > from && !is_markdown_whitespace(m_text[i - 1]) && !digit_after)
        return i + 1;
      // The loop adds one, so the search goes on just after the run.
      i = run - 1;
    }
    m_no_inline_math_from = from;
    return kNoMatch;
  }

  // "[^label]" with a label of up to 999 bytes, no white space or brackets.
  std::size_t scan_footnote_reference(std::size_t at) const {
    std::size_t i = at + 2;
    while (i < m_text.size() && i - at < 1000 && m_text[i] != ']' && m_text[i] != '[' &&
           !is_markdown_whitespace(m_text[i]))
      ++i;
    // Checks the shape only, without looking the label up. An empty label, as in "[^]", is refused
    // here.
    if (i == at + 2 || i >= m_text.size() || m_text[i] != ']') return kNoMatch;
    return i + 1;
  }

  // "[[target]]" or "[[target|text]]" on one line, without brackets inside.
  std::size_t scan_wiki_link(std::size_t at, std::size_t& pending) {
    const std::size_t from = at + 2;
    // The memo records only that no "]]" is left. The refusals further down depend on this opener
    // and must not set it.
    if (m_no_wiki_end_from != kNoMatch && from >= m_no_wiki_end_from) return kNoMatch;
    const std::size_t close = m_text.find("]]", from);
    if (close == kNoMatch) {
      m_no_wiki_end_from = from;
      return kNoMatch;
    }
    const std::string_view inside = m_text.substr(from, close - from);
    if (inside.find_first_of("[]\n") != kNoMatch) return kNoMatch;
    // Without a bar this is npos, so the target is everything inside and also serves as the text.
    // In "[[a|b]]" the bar is at 1, the target is "a" and the text is the byte at 4.
    const std::size_t bar = inside.find('|');
    std::string_view target = inside.substr(0, bar);
    while (!target.empty() && is_space_or_tab(target.front())) target.remove_prefix(1);
    while (!target.empty() && is_space_or_tab(target.back())) target.remove_suffix(1);
    if (target.empty()) return kNoMatch;
    // Done only after the last check, and before the link is appended, so that the preceding text
    // comes first among the siblings.
    flush_text(pending, at);
    const int link = append(NodeKind::link, at, close + 2);
    m_nodes[link].target =
        add_target(LinkTarget{.kind = LinkKind::wiki, .destination = std::string(target)});
    const std::size_t text_start = bar == kNoMatch ? from : from + bar + 1;
    // "[[a|]]" has no text, so its link is left without children.
    if (text_start < close) add_text_child(link, text_start, close);
    return close + 2;
  }

  std::size_t scan_autolink(std::size_t at) const {
    std::size_t i = at + 1;
    // URI: scheme of 2–32 characters, ":", then no spaces, "<" or ">".
    std::size_t scheme = i;
    while (scheme < m_text.size() &&
           (std::isalnum(static_cast<unsigned char>(m_text[scheme])) || m_text[scheme] == '+' ||
            m_text[scheme] == '.' || m_text[scheme] == '-'))
      ++scheme;
    if (scheme - i >= 2 && scheme - i <= 32 &&
        std::isalpha(static_cast<unsigned char>(m_text[i])) && scheme < m_text.size() &&
        m_text[scheme] == ':') {
      for (std::size_t j = scheme + 1; j < m_text.size(); ++j) {
        const unsigned char c = static_cast<unsigned char>(m_text[j]);
        if (c == '>') return j + 1;
        // Compared as an unsigned byte, so control characters and the space are refused while
        // bytes of UTF-8 sequences pass.
        if (c <= ' ' || c == '<') return kNoMatch;
      }
      // The e-mail form need not be tried, because its local part cannot contain the ":" already
      // seen.
      return kNoMatch;
    }
    // E-mail: local part, "@", dot-separated labels of letters, digits and "-".
    std::size_t j = i;
    while (j < m_text.size() &&
           (std::isalnum(static_cast<unsigned char>(m_text[j])) ||
            std::string_view(".!#$%&'*+/=?^_`{|}~-").find(m_text[j]) != kNoMatch))
      ++j;
    if (j == i || j >= m_text.size() || m_text[j] != '@') return kNoMatch;
    // Length of the current domain label. A "." or ">" needs it above zero, which refuses "a@.b"
    // and "a@b."; more than 63 characters are refused as well.
    std::size_t label = 0;
    for (++j; j < m_text.size(); ++j) {
      const unsigned char c = static_cast<unsigned char>(m_text[j]);
      if (std::isalnum(c) || c == '-') {
        if (++label > 63) return kNoMatch;
      } else if (c == '.' && label > 0) {
        label = 0;
      } else if (c == '>' && label > 0) {
        return j + 1;
      } else {
        return kNoMatch;
      }
    }
    return kNoMatch;
  }

  std::size_t push_delimiter_run(std::size_t at) {
    const char c = m_text[at];
    std::size_t end = at;
    while (end < m_text.size() && m_text[end] == c) ++end;
    const int node = append(NodeKind::text, at, end);
    const bool space_before = is_boundary_space(m_text, at, true);
    const bool space_after = is_boundary_space(m_text, end, false);
    const bool punct_before = is_boundary_punctuation(m_text, at, true);
    const bool punct_after = is_boundary_punctuation(m_text, end, false);
    // A run can open if text follows it. When punctuation follows, white space or punctuation must
    // also stand before it; `right` is the mirror image.
    const bool left = !space_after && (!punct_after || space_before || punct_before);
    const bool right = !space_before && (!punct_before || space_after || punct_after);
    Delimiter d{.node = node, .character = c, .length = end - at, .original_length = end - at};
    if (c == '_') {
      // Stricter for "_" so that it does nothing inside words: in "a_b_c" both runs have letters
      // on either side and can neither open nor close.
      d.can_open = left && (!right || punct_before);
      d.can_close = right && (!left || punct_after);
    } else {
      d.can_open = left;
      d.can_close = right;
    }
    // Three or more "~" are plain text.
    if (c == '~' && d.length > 2) d.can_open = d.can_close = false;
    // A run that can do neither stays off the stack. Its text node is already in place, so it is
    // emitted literally.
    if (d.can_open || d.can_close) {
      const int index = static_cast<int>(m_delimiters.size());
      d.prev = m_top;
      m_delimiters.push_back(d);
      if (m_top != kNone) m_delimiters[m_top].next = index;
      m_top = index;
    }
    return end;
  }

  // Relinks the neighbours, and m_top when the last one goes. The entry stays in the vector, so
  // other indices still hold.
  void remove_delimiter(int index) {
    Delimiter& d = m_delimiters[index];
    if (d.prev != kNone) m_delimiters[d.prev].next = d.next;
    if (d.next != kNone) {
      m_delimiters[d.next].prev = d.prev;
    } else {
      m_top = d.prev;
    }
  }

  // --- links ---------------------------------------------------------------

  std::size_t close_bracket(std::size_t at) {
    if (m_brackets.empty()) {
      append(NodeKind::text, at, at + 1);
      return at + 1;
    }
    // A copy, because its fields are still read after pop_back.
    Bracket bracket = m_brackets.back();
    if (!bracket.active) {
      m_brackets.pop_back();
      append(NodeKind::text, at, at + 1);
      return at + 1;
    }
    LinkTarget target;
    const std::size_t after = match_link_tail(bracket, at, target);
    if (after == kNoMatch) {
      m_brackets.pop_back();
      append(NodeKind::text, at, at + 1);
      return at + 1;
    }
    // Must run before wrapping. It pairs the runs inside the brackets and takes the rest off the
    // stack, so no emphasis can later cross the edge of the link. Runs from before the bracket are
    // left alone.
    process_emphasis(bracket.delimiter_top);
    const int opener = bracket.node;
    const std::size_t start = m_nodes[opener].start;
    const int link =
        wrap_between(opener, kNone, bracket.image ? NodeKind::image : NodeKind::link, start, after);
    m_nodes[link].target = add_target(std::move(target));
    // The "[" goes only now, because wrap_between needed it as its anchor.
    unlink(opener);
    m_brackets.pop_back();
    // Links never contain links: every "[" before this one is dead.
    if (!bracket.image) {
      for (Bracket& earlier : m_brackets)
        if (!earlier.image) earlier.active = false;
    }
    return after;
  }

  // After "]" at `at`: an inline "(destination 'title')", a full "[label]",
  // a collapsed "[]" or a shortcut reference. Returns the offset after it.
  std::size_t match_link_tail(const Bracket& bracket, std::size_t at, LinkTarget& target) {
    const std::size_t after_bracket = at + 1;
    if (after_bracket < m_text.size() && m_text[after_bracket] == '(') {
      const std::size_t tail = match_inline_tail(after_bracket, target);
      // A "(" that does not form a valid tail falls through, so "[a](b c)" can still be a shortcut
      // reference to "a".
      if (tail != kNoMatch) return tail;
    }
    const std::size_t inner_start = m_nodes[bracket.node].end;
    // The label is taken from the raw text, so emphasis marks inside the brackets are part of it.
    const std::string_view inner = m_text.substr(inner_start, at - inner_start);
    std::string_view label;
    std::size_t after = scan_link_label(m_text, after_bracket, &label);
    if (after != kNoMatch) {
      target.kind = LinkKind::reference;
    } else if (m_text.substr(after_bracket, 2) == "[]") {
      label = inner;
      after = after_bracket + 2;
      target.kind = LinkKind::collapsed;
    } else {
      label = inner;
      after = after_bracket;
      target.kind = LinkKind::shortcut;
    }
    if (label.size() > 999 || normalize_label(label).empty()) return kNoMatch;
    auto found = m_definitions.find(normalize_label(label));
    // An undefined full reference does not fall back to the first label. In "[a][b]" without "b",
    // the first pair stays text and "[b]" is then tried by itself.
    if (found == m_definitions.end()) return kNoMatch;
    // Both fields are assigned, which also replaces whatever a failed inline tail left behind.
    target.destination = found->second->destination;
    target.title = found->second->title;
    return after;
  }

  std::size_t match_inline_tail(std::size_t open, LinkTarget& target) {
    std::size_t i = skip_spaces_and_one_newline(m_text, open + 1);
    if (i < m_text.size() && m_text[i] == ')') {
      target.kind = LinkKind::inline_link;
      return i + 1;
    }
    const std::size_t destination_end = scan_link_destination(m_text, i, &target.destination);
    if (destination_end == kNoMatch) return kNoMatch;
    i = skip_spaces_and_one_newline(m_text, destination_end);
    // A title must be separated from the destination by white space. If no title can be read, `i`
    // stays put and the test for ")" decides, so "(/u )" is accepted.
    if (i > destination_end) {
      const std::size_t title_end = scan_link_title(m_text, i, &target.title, m_title_memo);
      if (title_end != kNoMatch) i = skip_spaces_and_one_newline(m_text, title_end);
    }
    if (i >= m_text.size() || m_text[i] != ')') return kNoMatch;
    target.kind = LinkKind::inline_link;
    return i + 1;
  }

  // Targets are only appended, so an index handed out earlier stays valid. Link and image events
  // carry it as their detail.
  std::uint32_t add_target(LinkTarget target) {
    m_links->push_back(std::move(target));
    return static_cast<std::uint32_t>(m_links->size() - 1);
  }

  // --- emphasis ------------------------------------------------------------

  // The CommonMark "process emphasis" procedure over the delimiters above
  // `bottom`. The openers_bottom table (per character, closer length mod 3
  // and whether the closer can open) keeps failed searches from repeating.
  void process_emphasis(int bottom) {
    std::array<std::array<std::array<int, 2>, 3>, 3> openers_bottom;
    for (auto& by_length : openers_bottom)
      for (auto& by_open : by_length) by_open.fill(bottom);
    auto slot = [](char c) { return c == '*' ? 0 : c == '_' ? 1 : 2; };

    // Starts at the oldest run above `bottom` and moves towards newer ones, looking back for an
    // opener at each closer.
    int current = bottom == kNone ? first_delimiter() : m_delimiters[bottom].next;
    while (current != kNone) {
      Delimiter& closer = m_delimiters[current];
      if (!closer.can_close) {
        current = closer.next;
        continue;
      }
      int& floor = openers_bottom[slot(closer.character)][closer.original_length % 3]
                                 [closer.can_open ? 1 : 0];
      int opener = closer.prev;
      // Walks back to the nearest fitting opener and gives up at the limit of this call, or where
      // an earlier closer of the same class already failed.
      while (opener != kNone && opener != bottom && opener != floor) {
        const Delimiter& d = m_delimiters[opener];
        if (d.character == closer.character && d.can_open && matches(d, closer)) break;
        opener = d.prev;
      }
      if (opener == kNone || opener == bottom || opener == floor) {
        const int next = closer.next;
        floor = closer.prev;
        // A failed closer that can also open stays, since a later run may pair with it.
        if (!closer.can_open) remove_delimiter(current);
        current = next;
        continue;
      }
      // May return the same closer again while it has characters left. That is how "***a***" first
      // gives strong and then an emphasis around it.
      current = pair(opener, current);
    }
    // Whatever is left above the bottom stays literal text.
    while (m_top != bottom && m_top != kNone) remove_delimiter(m_top);
  }

  int first_delimiter() const {
    int index = m_top;
    while (index != kNone && m_delimiters[index].prev != kNone) index = m_delimiters[index].prev;
    return index;
  }

  // Strikethrough needs equal lengths, so "~~" never pairs with "~". In "*foo**bar*" the middle
  // run can both open and close, and 1 + 2 is a multiple of three, so it pairs with neither end
  // and the outer two pair with each other.
  static bool matches(const Delimiter& opener, const Delimiter& closer) {
    if (opener.character == '~') return opener.length == closer.length;
    // The "rule of three": a run that can both open and close only pairs with
    // one whose lengths do not sum to a multiple of three.
    if ((opener.can_close || closer.can_open) &&
        (opener.original_length + closer.original_length) % 3 == 0 &&
        !(opener.original_length % 3 == 0 && closer.original_length % 3 == 0))
      return false;
    return true;
  }

  // Wraps the nodes between an opener and a closer into emphasis, strong or
  // strikethrough; returns the delimiter to look at next.
  int pair(int opener_index, int closer_index) {
    Delimiter& opener = m_delimiters[opener_index];
    Delimiter& closer = m_delimiters[closer_index];
    std::size_t used = opener.character == '~'                      ? closer.length
                       : (opener.length >= 2 && closer.length >= 2) ? 2
                                                                    : 1;
    const NodeKind kind = opener.character == '~' ? NodeKind::strikethrough
                          : used == 2             ? NodeKind::strong
                                                  : NodeKind::emphasis;
    Node& open_node = m_nodes[opener.node];
    Node& close_node = m_nodes[closer.node];
    // Characters are used up from the inner sides: the opener loses its end and the closer its
    // start. For "***a***" the strong covers 1 to 6, then the emphasis 0 to 7. The offsets are
    // read before wrap_between, which may move the nodes and invalidate both references.
    open_node.end -= used;
    const std::size_t start = open_node.end;
    const std::size_t end = close_node.start + used;
    close_node.start += used;
    wrap_between(opener.node, closer.node, kind, start, end);
    opener.length -= used;
    closer.length -= used;
    // Delimiters between the two can no longer pair across the new node.
    for (int d = opener.next; d != closer_index && d != kNone;) {
      const int next = m_delimiters[d].next;
      remove_delimiter(d);
      d = next;
    }
    if (opener.length == 0) remove_delimiter(opener_index);
    if (closer.length != 0) return closer_index;
    const int next = closer.next;
    remove_delimiter(closer_index);
    return next;
  }

  // --- events --------------------------------------------------------------

  std::size_t source_start(std::size_t at) const { return m_content.source(at); }
  // Maps the last byte and adds one. Mapping `at` itself could land in the next source segment,
  // beyond text that is not part of the content, such as a quote marker.
  std::size_t source_end(std::size_t at) const {
    return at == 0 ? m_content.source(0) : m_content.source(at - 1) + 1;
  }

  static bool is_container(NodeKind kind) {
    return kind == NodeKind::emphasis || kind == NodeKind::strong ||
           kind == NodeKind::strikethrough || kind == NodeKind::link || kind == NodeKind::image;
  }

  // Called for container nodes only, so the default case stands for links.
  static Tag tag_of(NodeKind kind) {
    switch (kind) {
      case NodeKind::emphasis:
        return Tag::emphasis;
      case NodeKind::strong:
        return Tag::strong;
      case NodeKind::strikethrough:
        return Tag::strikethrough;
      case NodeKind::image:
        return Tag::image;
      default:
        return Tag::link;
    }
  }

  Event container_event(const Node& node, EventKind kind) const {
    Event event{.kind = kind,
                .tag = tag_of(node.kind),
                .start = source_start(node.start),
                .end = source_end(node.end)};
    if (node.kind == NodeKind::link || node.kind == NodeKind::image) event.detail = node.target;
    return event;
  }

  static EventKind leaf_kind(NodeKind kind) {
    switch (kind) {
      case NodeKind::code:
        return EventKind::code;
      case NodeKind::inline_html:
        return EventKind::inline_html;
      case NodeKind::inline_math:
        return EventKind::inline_math;
      case NodeKind::display_math:
        return EventKind::display_math;
      case NodeKind::footnote_reference:
        return EventKind::footnote_reference;
      case NodeKind::soft_break:
        return EventKind::soft_break;
      case NodeKind::hard_break:
        return EventKind::hard_break;
      default:
        return EventKind::text;
    }
  }

  void emit_leaf(const Node& node, std::vector<Event>& out) const {
    // Skips delimiter nodes whose characters were all used up by pairing.
    if (node.start >= node.end) return;
    Event event{.kind = leaf_kind(node.kind),
                .start = source_start(node.start),
                .end = source_end(node.end)};
    if (event.kind == EventKind::footnote_reference) {
      // The label holds no line break, so it is one stretch of the source.
      event.label = m_content.source_text().substr(event.start + 2, event.end - event.start - 3);
    }
    out.push_back(event);
  }

  // Walks the tree without recursion: emphasis can nest as deep as the input
  // is long.
  void emit(std::vector<Event>& out) const {
    int index = m_nodes[0].first;
    while (index != kNone) {
      const Node& node = m_nodes[index];
      if (is_container(node.kind)) {
        out.push_back(container_event(node, EventKind::start));
        // A container without children still gets both events, one directly after the other.
        if (node.first != kNone) {
          index = node.first;
          continue;
        }
        out.push_back(container_event(node, EventKind::end));
      } else {
        emit_leaf(node, out);
      }
      // Climb until a node has a next sibling, closing containers on the way.
      while (index != kNone && m_nodes[index].next == kNone) {
        index = m_nodes[index].parent;
        // The root has no event of its own, so reaching it ends the walk.
        if (index == 0) return;
        out.push_back(container_event(m_nodes[index], EventKind::end));
      }
      if (index != kNone) index = m_nodes[index].next;
    }
  }

  const Joined& m_content;
  // A view into m_content, on which all node offsets are based.
  std::string_view m_text;
  const DefinitionMap& m_definitions;
  const Options& m_options;
  std::vector<Node> m_nodes{};
  // Holds removed entries too. The live stack is the chain that starts at m_top and follows
  // `prev`.
  std::vector<Delimiter> m_delimiters{};
  int m_top = kNone;
  std::vector<Bracket> m_brackets{};
  std::unordered_set<std::size_t> m_failed_code_lengths;
  TitleMemo m_title_memo;
  HtmlMemo m_html_memo;
  // In these three, kNoMatch means that no search has failed yet; otherwise they hold the lowest
  // start that did.
  std::size_t m_no_inline_math_from = kNoMatch;
  std::size_t m_no_display_math_from = kNoMatch;
  std::size_t m_no_wiki_end_from = kNoMatch;
  std::vector<LinkTarget>* m_links = nullptr;
};

}  // namespace

// Each call uses a new parser, since the failure memos hold for one text only. Events and targets
// are added after those already in `out`, so calls must follow the order of the content.
void parse_inlines(const Joined& content, const DefinitionMap& definitions, const Options& options,
                   Document& out) {
  InlineParser(content, definitions, options).run(out);
}

}  // namespace kiv::markdown
