#include "kiv-core/format.h"
#include "unicode_chars.h"

namespace kiv::core {
namespace {

using detail::is_alphanumeric;
using detail::is_white_space;
using detail::trim_white_space;
using detail::trim_white_space_start;

bool is_ascii_space(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Titles are one line in lists, menus and INDEX.md: past this many bytes
// nobody reads on, and a note that is one 30 MB line must not cost its whole
// length in every place that shows its title.
constexpr std::size_t kMaxTitleBytes = 300;
// How much of the title line is looked at: enough for any marks and links
// around the first kMaxTitleBytes of text.
constexpr std::size_t kTitleLineBytes = 4096;

// The longest start of `text` of at most `most` bytes that ends at a
// character boundary.
std::string_view utf8_prefix(std::string_view text, std::size_t most) {
  if (text.size() <= most) return text;
  std::size_t end = most;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The first line with text that is not the summary heading, as code points
// (its first kTitleLineBytes after any leading white space).
std::u32string title_line(std::string_view body) {
  while (!body.empty()) {
    size_t end = body.find('\n');
    std::string_view line = body.substr(0, end);
    body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Only the start is trimmed here: trimming the end walks the whole line.
    const std::string_view text = unicode::trim(line, detail::is_white_space, unicode::Ends::start);
    if (text.empty()) continue;
    if (text.starts_with("## Summary") && detail::trim(text.substr(10)).empty()) continue;
    const auto lead = static_cast<std::size_t>(text.data() - line.data());
    return detail::to_code_points(utf8_prefix(line, lead + kTitleLineBytes));
  }
  return {};
}

std::u32string_view drop_markers(std::u32string_view text) {
  while (text.starts_with(U'#')) text.remove_prefix(1);
  text = trim_white_space_start(text);
  if (text.size() >= 2 && (text[0] == '*' || text[0] == '+' || text[0] == '-') &&
      is_ascii_space(text[1])) {
    text = trim_white_space_start(text.substr(2));
    for (std::u32string_view box : {U"[ ]", U"[x]", U"[X]"}) {
      if (text.starts_with(box) && text.size() > 3 && is_white_space(text[3])) {
        text = trim_white_space_start(text.substr(4));
        break;
      }
    }
    return text;
  }
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits > 0 && digits + 1 < text.size() && (text[digits] == '.' || text[digits] == ')') &&
      is_ascii_space(text[digits + 1]))
    return trim_white_space_start(text.substr(digits + 2));
  if (text.starts_with(U'>')) return trim_white_space_start(text.substr(1));
  return text;
}

std::u32string reduce_links(std::u32string_view text) {
  std::u32string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '[') {
      out += text[i++];
      continue;
    }
    size_t close = text.find(U']', i + 1);
    size_t paren_close = close == std::u32string_view::npos ? close : text.find(U')', close + 1);
    if (close != std::u32string_view::npos && close + 1 < text.size() && text[close + 1] == '(' &&
        paren_close != std::u32string_view::npos) {
      out += text.substr(i + 1, close - i - 1);
      i = paren_close + 1;
      continue;
    }
    out += text[i++];
  }
  return out;
}

std::u32string remove_all(std::u32string text, std::u32string_view mark) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    if (std::u32string_view(text).substr(i).starts_with(mark)) {
      i += mark.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

bool word_like(char32_t c) {
  return is_alphanumeric(c) || c == '*';
}

std::u32string remove_emphasis(const std::u32string& text) {
  std::u32string out;
  size_t n = text.size();
  for (size_t i = 0; i < n;) {
    char32_t c = text[i];
    bool opens = (c == '*' || c == '_') && (i == 0 || !word_like(text[i - 1])) && i + 1 < n &&
                 !is_white_space(text[i + 1]) && n - i - 1 >= 2;
    if (opens) {
      size_t closer = std::u32string::npos;
      for (size_t j = i + 2; j < n; ++j) {
        if (text[j] == c && !is_white_space(text[j - 1]) &&
            (j + 1 == n || !word_like(text[j + 1]))) {
          closer = j;
          break;
        }
      }
      if (closer != std::u32string::npos) {
        out.append(text, i + 1, closer - i - 1);
        i = closer + 1;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace

std::string note_title(std::string_view body) {
  std::u32string line = title_line(body);
  std::u32string title = reduce_links(drop_markers(line));
  title = remove_all(remove_all(remove_all(std::move(title), U"**"), U"__"), U"`");
  title = remove_emphasis(title);
  std::u32string_view trimmed = trim_white_space(title);
  if (trimmed.empty()) return "Untitled";
  const std::string text = detail::to_utf8(trimmed);
  return std::string(detail::trim(utf8_prefix(text, kMaxTitleBytes)));
}

}  // namespace kiv::core
