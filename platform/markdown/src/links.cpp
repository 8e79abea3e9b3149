/*
 * Scans the pieces of a link, namely label, destination and title, straight from a text buffer.
 * Each scanner takes an offset and returns the offset just past its match, or kNoMatch, and writes
 * its output only on success. Callers can therefore chain them, with skip_spaces_and_one_newline
 * between parts. Destinations and titles come back unescaped, while a label comes back raw.
 */
#include "links.h"

namespace kiv::markdown {

bool is_ascii_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}

bool is_space_or_tab(char c) {
  return c == ' ' || c == '\t';
}

bool is_markdown_whitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::size_t scan_link_label(std::string_view text, std::size_t at, std::string_view* inside) {
  if (at >= text.size() || text[at] != '[') return kNoMatch;
  bool blank = true;
  // The closing bracket may sit at most 1000 bytes past the opening one, so a label holds up to
  // 999 bytes.
  for (std::size_t i = at + 1; i < text.size() && i - at <= 1000; ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && is_ascii_punctuation(text[i + 1])) {
      blank = false;
      ++i;
      continue;
    }
    if (c == '[') return kNoMatch;
    if (c == ']') {
      if (blank) return kNoMatch;
      *inside = text.substr(at + 1, i - at - 1);
      return i + 1;
    }
    if (!is_markdown_whitespace(c)) blank = false;
  }
  return kNoMatch;
}

std::size_t scan_link_destination(std::string_view text, std::size_t at, std::string* out) {
  // The angle form may contain spaces and may be empty, as in "<>", but must close on the same
  // line.
  if (at < text.size() && text[at] == '<') {
    for (std::size_t i = at + 1; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\\' && i + 1 < text.size() && is_ascii_punctuation(text[i + 1])) {
        ++i;
        continue;
      }
      if (c == '\n' || c == '<') return kNoMatch;
      if (c == '>') {
        *out = remove_backslash_escapes(text.substr(at + 1, i - at - 1));
        return i + 1;
      }
    }
    return kNoMatch;
  }
  int depth = 0;
  std::size_t i = at;
  for (; i < text.size(); ++i) {
    // Unsigned, so that UTF-8 bytes above 0x7f don't compare as negative and end the destination
    // as control characters.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\' && i + 1 < text.size() && is_ascii_punctuation(text[i + 1])) {
      ++i;
      continue;
    }
    if (c <= ' ' || c == 0x7f) break;
    if (c == '(') {
      // Deeper nesting than any real address ends the destination.
      if (++depth > 32) return kNoMatch;
    } else if (c == ')') {
      // An unbalanced ")" is left for the caller: "a(b)c)" yields "a(b)c" and returns offset 5.
      if (depth == 0) break;
      --depth;
    }
  }
  if (depth != 0 || i == at) return kNoMatch;
  *out = remove_backslash_escapes(text.substr(at, i - at));
  return i;
}

std::size_t scan_link_title(std::string_view text, std::size_t at, std::string* out,
                            TitleMemo& memo) {
  if (at >= text.size()) return kNoMatch;
  const char open = text[at];
  const int which = open == '"' ? 0 : open == '\'' ? 1 : open == '(' ? 2 : -1;
  if (which < 0) return kNoMatch;
  if (memo.no_close_from[which] != kNoMatch && at >= memo.no_close_from[which]) return kNoMatch;
  const char close = open == '(' ? ')' : open;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && is_ascii_punctuation(text[i + 1])) {
      ++i;
      continue;
    }
    if (c == close) {
      *out = remove_backslash_escapes(text.substr(at + 1, i - at - 1));
      return i + 1;
    }
    if (open == '(' && c == '(') {
      memo.no_close_from[which] = at;
      return kNoMatch;
    }
  }
  // The scan reached the end without a closer, so later calls with this opener at or past this
  // offset give up at once. This holds only while the memo stays with the same text.
  memo.no_close_from[which] = at;
  return kNoMatch;
}

std::size_t skip_spaces_and_one_newline(std::string_view text, std::size_t at) {
  while (at < text.size() && is_space_or_tab(text[at])) ++at;
  if (at < text.size() && text[at] == '\n') {
    ++at;
    while (at < text.size() && is_space_or_tab(text[at])) ++at;
  }
  return at;
}

// Whitespace is emitted only before a following character, which trims both ends: " Foo \n Bar "
// becomes "foo bar". Only ASCII letters are folded, and backslashes stay.
std::string normalize_label(std::string_view label) {
  std::string out;
  bool pending_space = false;
  for (char c : label) {
    if (is_markdown_whitespace(c)) {
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

std::string remove_backslash_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Skipping the backslash copies the next character unexamined, so an escaped backslash can't
    // start another escape.
    if (text[i] == '\\' && i + 1 < text.size() && is_ascii_punctuation(text[i + 1])) ++i;
    out += text[i];
  }
  return out;
}

}  // namespace kiv::markdown
