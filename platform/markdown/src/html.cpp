/*
 * Recognises raw HTML by its shape, both for lines that may start or end an HTML block and for
 * markup met inside a paragraph. Block and inline checks share the same tag scanners, which answer
 * with the offset just after the tag, or npos when the text does not fit. Nothing is decoded or
 * copied, and offsets refer to the text passed in. Inline scanning also carries an HtmlMemo from
 * call to call, so one memo must stay with one text.
 */
#include "html.h"

#include <array>
#include <cctype>

#include "links.h"

namespace kiv::markdown {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// The cast matters: std::isalpha is undefined for a negative value, which a byte above 0x7F
// becomes where char is signed.
bool is_alpha(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool is_alnum(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// Lowers `text` but not `prefix`, so the prefix must be given in lower case, as the tag tables
// are.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// The loop bound adds rather than subtracts, so a text shorter than the needle gives no rounds
// instead of an unsigned wrap-around.
bool contains_ignoring_case(std::string_view text, std::string_view needle) {
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i)
    if (starts_with_ignoring_case(text.substr(i), needle)) return true;
  return false;
}

constexpr std::array kBlockTags = {
    "address",  "article",  "aside",    "base",       "basefont", "blockquote", "body",   "caption",
    "center",   "col",      "colgroup", "dd",         "details",  "dialog",     "dir",    "div",
    "dl",       "dt",       "fieldset", "figcaption", "figure",   "footer",     "form",   "frame",
    "frameset", "h1",       "h2",       "h3",         "h4",       "h5",         "h6",     "head",
    "header",   "hr",       "html",     "iframe",     "legend",   "li",         "link",   "main",
    "menu",     "menuitem", "nav",      "noframes",   "ol",       "optgroup",   "option", "p",
    "param",    "search",   "section",  "summary",    "table",    "tbody",      "td",     "tfoot",
    "th",       "thead",    "title",    "tr",         "track",    "ul"};

constexpr std::array kRawTags = {"pre", "script", "style", "textarea"};

// A name is a letter followed by letters, digits or "-". In "<h1>" with `at` 1 the result is 3;
// npos means that no letter stands at `at`, or that the text ends there.
std::size_t tag_name_end(std::string_view text, std::size_t at) {
  if (at >= text.size() || !is_alpha(text[at])) return npos;
  while (at < text.size() && (is_alnum(text[at]) || text[at] == '-')) ++at;
  return at;
}

std::size_t skip_whitespace(std::string_view text, std::size_t at) {
  while (at < text.size() && is_markdown_whitespace(text[at])) ++at;
  return at;
}

// Declared early for scan_open_tag. The result is the offset after `close`. `no_end_from` belongs
// to one text and one closing sequence; sharing it between sequences would suppress searches that
// could succeed.
std::size_t find_remembered(std::string_view text, std::size_t from, std::string_view close,
                            std::size_t& no_end_from);

// An open tag from "<": name, attributes, optional "/", ">".
std::size_t scan_open_tag(std::string_view text, std::size_t at, HtmlMemo& memo) {
  std::size_t i = tag_name_end(text, at + 1);
  if (i == npos) return npos;
  // Each round takes the end of the tag or one attribute. In "<a b='1'>" the tag name ends at 2,
  // the attribute name at 4 and the quoted value at 8, where the next round finds ">" and returns
  // 9.
  while (true) {
    const std::size_t spaced = skip_whitespace(text, i);
    if (spaced < text.size() && text[spaced] == '>') return spaced + 1;
    if (text.substr(spaced, 2) == "/>") return spaced + 2;
    if (spaced == i) return npos;  // attributes need white space before them
    i = spaced;
    const char first = i < text.size() ? text[i] : '\0';
    if (!is_alpha(first) && first != '_' && first != ':') return npos;
    while (i < text.size() && (is_alnum(text[i]) || std::string_view("_.:-").find(text[i]) != npos))
      ++i;
    const std::size_t before_value = skip_whitespace(text, i);
    // An attribute without a value. `i` stays before the white space, so the next round still sees
    // the gap that another attribute needs.
    if (before_value >= text.size() || text[before_value] != '=') continue;
    i = skip_whitespace(text, before_value + 1);
    if (i >= text.size()) return npos;
    if (text[i] == '"' || text[i] == '\'') {
      const bool double_quote = text[i] == '"';
      i = find_remembered(text, i + 1, double_quote ? "\"" : "'",
                          double_quote ? memo.no_double_quote_from : memo.no_single_quote_from);
      if (i == npos) return npos;
      continue;
    }
    const std::size_t value = i;
    while (i < text.size() && !is_markdown_whitespace(text[i]) &&
           std::string_view("\"'=<>`").find(text[i]) == npos)
      ++i;
    // An unquoted value needs at least one character, so "<a b=>" is no tag.
    if (i == value) return npos;
  }
}

// Expects "</" at `at`. White space may follow the name but attributes may not, so "</a b>" gives
// npos.
std::size_t scan_closing_tag(std::string_view text, std::size_t at) {
  std::size_t i = tag_name_end(text, at + 2);
  if (i == npos) return npos;
  i = skip_whitespace(text, i);
  return i < text.size() && text[i] == '>' ? i + 1 : npos;
}

// Finds `close` from `from`, unless an earlier search from before `from`
// already failed.
std::size_t find_remembered(std::string_view text, std::size_t from, std::string_view close,
                            std::size_t& no_end_from) {
  // A start at or after the recorded one would search a stretch already known to hold no `close`.
  // The record therefore only moves to lower offsets.
  if (no_end_from != npos && from >= no_end_from) return npos;
  const std::size_t found = text.find(close, from);
  if (found == npos) {
    no_end_from = from;
    return npos;
  }
  return found + close.size();
}

}  // namespace

int html_block_kind(std::string_view line, bool interrupts_paragraph) {
  if (line.empty() || line[0] != '<') return 0;
  for (std::string_view tag : kRawTags) {
    if (!starts_with_ignoring_case(line.substr(1), tag)) continue;
    // For "pre" this is 4. The byte there must end the name, so "<prefix>" is not kind 1.
    const std::size_t after = 1 + tag.size();
    if (after == line.size() || line[after] == '>' || is_space_or_tab(line[after])) return 1;
  }
  if (line.starts_with("<!--")) return 2;
  if (line.starts_with("<?")) return 3;
  if (line.size() > 2 && line[1] == '!' && is_alpha(line[2])) return 4;
  if (line.starts_with("<![CDATA[")) return 5;
  const std::size_t name_start = line.size() > 1 && line[1] == '/' ? 2 : 1;
  const std::size_t name_end = tag_name_end(line, name_start);
  if (name_end != npos) {
    const std::string_view name = line.substr(name_start, name_end - name_start);
    for (std::string_view tag : kBlockTags) {
      // Equal sizes make this a match of the whole name; otherwise "<divx>" would pass as "div".
      if (name.size() != tag.size() || !starts_with_ignoring_case(name, tag)) continue;
      if (name_end == line.size() || line[name_end] == '>' || is_space_or_tab(line[name_end]) ||
          line.substr(name_end, 2) == "/>")
        return 6;
    }
  }
  // Kinds 1 to 6 have been ruled out, and the one left may not interrupt a paragraph.
  if (interrupts_paragraph) return 0;
  HtmlMemo memo;
  const std::size_t end =
      name_start == 2 ? scan_closing_tag(line, 0) : scan_open_tag(line, 0, memo);
  if (end == npos) return 0;
  // Kind 7 needs a complete tag with nothing but spaces or tabs after it on the line.
  for (std::size_t i = end; i < line.size(); ++i)
    if (!is_space_or_tab(line[i])) return 0;
  // "</pre>" is not kind 1 above and must not become kind 7 here: `name_start` is 2, line[5] is
  // ">", and the result is 0.
  for (std::string_view tag : kRawTags)
    if (starts_with_ignoring_case(line.substr(name_start), tag) &&
        line.size() > name_start + tag.size() && !is_alnum(line[name_start + tag.size()]))
      return 0;
  return 7;
}

// Kind 1 ends at any of the four closing tags, whichever one opened it, so "</style>" also ends a
// "<pre>" block.
bool html_block_ends(int kind, std::string_view line) {
  switch (kind) {
    case 1:
      return contains_ignoring_case(line, "</pre>") || contains_ignoring_case(line, "</script>") ||
             contains_ignoring_case(line, "</style>") ||
             contains_ignoring_case(line, "</textarea>");
    case 2:
      return line.find("-->") != npos;
    case 3:
      return line.find("?>") != npos;
    case 4:
      return line.find('>') != npos;
    case 5:
      return line.find("]]>") != npos;
    default:
      return false;
  }
}

std::size_t scan_inline_html(std::string_view text, std::size_t at, HtmlMemo& memo) {
  const std::string_view rest = text.substr(at);
  // The shortest match, "<a>", has three bytes, so this test also makes rest[1] and rest[2]
  // readable below.
  if (rest.size() < 3) return npos;
  if (is_alpha(rest[1])) return scan_open_tag(text, at, memo);
  if (rest[1] == '/') return scan_closing_tag(text, at);
  // These two short comments need tests of their own: the search further down starts after "<!--"
  // and would miss an end that shares its dashes.
  if (rest.starts_with("<!-->")) return at + 5;
  if (rest.starts_with("<!--->")) return at + 6;
  if (rest.starts_with("<!--"))
    return find_remembered(text, at + 4, "-->", memo.no_comment_end_from);
  if (rest[1] == '?') return find_remembered(text, at + 2, "?>", memo.no_instruction_end_from);
  if (rest.starts_with("<![CDATA["))
    return find_remembered(text, at + 9, "]]>", memo.no_cdata_end_from);
  if (rest[1] == '!' && is_alpha(rest[2]))
    return find_remembered(text, at + 2, ">", memo.no_declaration_end_from);
  return npos;
}

}  // namespace kiv::markdown
