/*
 * Turns a node tree into block-style YAML text that is meant to read back as an equal tree. For a
 * scalar, analyze finds which styles can carry the text, choose_style picks one, and the quoting
 * helpers or the literal header and body write it. Writer walks the tree recursively and appends
 * to one string, passing the current column down as indent. Tags are escaped first, because
 * whether a child has a tag decides if it may start on its parent's line.
 */
#include "yaml/write.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "yaml/resolve.h"

namespace kiv::yaml {
namespace {

// The "- " and "? " indicators are two columns wide, and a collection that starts right after one
// continues at indent + kIndent, so this value has to match them. It also goes into the literal
// header as a single digit.
constexpr int kIndent = 2;
constexpr std::size_t kMaxSimpleKey = 128;

// Decodes UTF-8; a byte that starts no valid sequence comes back as
// 0xDC00 + byte, a lone surrogate value that is never printable.
std::vector<char32_t> code_points(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 0xC3 >> 5 is 6, so two bytes. A continuation byte such as
    // 0xA9 matches no pattern and gives 0.
    int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    bool ok = length > 0 && i + length <= s.size();
    for (int k = 1; ok && k < length; ++k) {
      auto next = static_cast<unsigned char>(s[i + k]);
      ok = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    // Moves on by one byte, not by the expected length, so that good text after a broken lead byte
    // is kept: 0xC3 followed by 'a' gives 0xDCC3 and 'a'.
    if (!ok) {
      out.push_back(0xDC00 + b);
      ++i;
      continue;
    }
    out.push_back(c);
    i += length;
  }
  return out;
}

bool is_break(char32_t c) {
  return c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool is_blank_or_break(char32_t c) {
  return c == ' ' || c == '\t' || is_break(c);
}

// YAML's printable set without tab and carriage return, and without the
// Unicode line and paragraph separators, which are written escaped so that
// only "\n" ever breaks a line of our output.
bool is_printable(char32_t c) {
  return c == '\n' || (c >= 0x20 && c <= 0x7E) ||
         (c >= 0xA0 && c <= 0xD7FF && c != 0x2028 && c != 0x2029) ||
         (c >= 0xE000 && c <= 0xFFFD && c != 0xFEFF) || (c >= 0x10000 && c <= 0x10FFFF);
}

struct Analysis {
  bool multiline = false;
  bool plain_allowed = true;
  bool single_quoted_allowed = true;
  bool block_allowed = true;
};

// Which styles can carry this text unchanged, by the same rules as libyaml's
// emitter (block context only: we never write flow collections with content).
Analysis analyze(std::string_view text) {
  Analysis a;
  if (text.empty()) {
    a.block_allowed = false;
    return a;
  }
  std::vector<char32_t> cps = code_points(text);
  bool indicators = text.starts_with("---") || text.starts_with("...");
  bool special = false, leading_space = false, leading_break = false, trailing_space = false,
       trailing_break = false, break_space = false, space_break = false;
  bool previous_space = false, previous_break = false;
  size_t n = cps.size();
  for (size_t i = 0; i < n; ++i) {
    char32_t c = cps[i];
    // The end of the text counts as a blank, because a final ':' would make "a:" a mapping key.
    bool followed_by_blank = i + 1 == n || is_blank_or_break(cps[i + 1]);
    bool preceded_by_blank = i == 0 || is_blank_or_break(cps[i - 1]);
    if (i == 0) {
      if (std::u32string_view(U"#,[]{}&*!|>'\"%@`").find(c) != std::u32string_view::npos)
        indicators = true;
      if ((c == '?' || c == ':' || c == '-') && followed_by_blank) indicators = true;
    } else {
      if (c == ':' && followed_by_blank) indicators = true;
      if (c == '#' && preceded_by_blank) indicators = true;
    }
    if (!is_printable(c)) special = true;
    if (is_break(c)) a.multiline = true;
    if (c == ' ') {
      leading_space |= i == 0;
      trailing_space |= i + 1 == n;
      break_space |= previous_break;
      previous_space = true;
      previous_break = false;
    } else if (is_break(c)) {
      leading_break |= i == 0;
      trailing_break |= i + 1 == n;
      space_break |= previous_space;
      previous_space = false;
      previous_break = true;
    } else {
      previous_space = previous_break = false;
    }
  }
  if (leading_space || leading_break || trailing_space || trailing_break || a.multiline ||
      indicators)
    a.plain_allowed = false;
  if (trailing_space) a.block_allowed = false;
  // Plain and quoted scalars fold their lines and drop spaces next to a break, so a line that
  // starts with a space would come back without it.
  if (break_space) a.plain_allowed = a.single_quoted_allowed = false;
  // A space before a break, or a character that needs an escape, leaves just double quotes, the
  // one style with escapes.
  if (space_break || special) a.plain_allowed = a.single_quoted_allowed = a.block_allowed = false;
  return a;
}

enum class Style { plain, single_quoted, double_quoted, literal };

Style choose_style(const Node& node, bool as_key) {
  const std::string& text = node.text;
  if (node.style == ScalarStyle::plain && plain_scalar_type(text) != ValueType::string)
    return Style::plain;  // null, boolean or number, written as read
  Analysis a = analyze(text);
  // Text with a newline goes to literal or double quotes, so single_quoted is not handed a line
  // break: the other breaks count as special, and a key with a break is not a simple key.
  if (!as_key && text.find('\n') != std::string::npos)
    return a.block_allowed ? Style::literal : Style::double_quoted;
  Style style = Style::plain;
  if (string_needs_quotes(text) || !a.plain_allowed) style = Style::single_quoted;
  if (style == Style::single_quoted && !a.single_quoted_allowed) style = Style::double_quoted;
  return style;
}

void append_hex(std::string& out, char32_t value, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

std::string double_quoted(std::string_view text) {
  std::string out = "\"";
  for (char32_t c : code_points(text)) {
    if (c >= 0xDC80 && c <= 0xDCFF) {  // a byte that was not UTF-8
      out += "\\x";
      append_hex(out, c - 0xDC00, 2);
      continue;
    }
    // is_printable lets '\n' through, so the is_break test is what sends it to the escapes below.
    if (is_printable(c) && !is_break(c) && c != '"' && c != '\\') {
      kiv::append_utf8(out, c);
      continue;
    }
    out += '\\';
    switch (c) {
      case 0x00:
        out += '0';
        break;
      case 0x07:
        out += 'a';
        break;
      case 0x08:
        out += 'b';
        break;
      case 0x09:
        out += 't';
        break;
      case 0x0A:
        out += 'n';
        break;
      case 0x0B:
        out += 'v';
        break;
      case 0x0C:
        out += 'f';
        break;
      case 0x0D:
        out += 'r';
        break;
      case 0x1B:
        out += 'e';
        break;
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case 0x85:
        out += 'N';
        break;
      case 0x2028:
        out += 'L';
        break;
      case 0x2029:
        out += 'P';
        break;
      default:
        if (c <= 0xFF) {
          out += 'x';
          append_hex(out, c, 2);
        } else if (c <= 0xFFFF) {
          out += 'u';
          append_hex(out, c, 4);
        } else {
          out += 'U';
          append_hex(out, c, 8);
        }
    }
  }
  return out + '"';
}

std::string single_quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + '\'';
}

// The reader decodes "%XX" in tags, and a tag ends at the first byte outside
// the few URI characters; in a shorthand ("!x", "!!x") '!' would start a named
// handle and ",[]" end the tag. Everything else is written as "%XX", so any
// tag the reader can give back reads back the same.
std::string escaped_tag_part(std::string_view text, bool verbatim) {
  // '%' is in neither set, so a percent sign in the tag becomes %25 and is not taken for an escape
  // on reading.
  const std::string_view kept = verbatim ? "-_;/?:@&=+$.~*'()!,[]" : "-_;/?:@&=+$.~*'()";
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool alphanumeric =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (alphanumeric || kept.find(c) != std::string_view::npos) {
      out += c;
      continue;
    }
    out += '%';
    append_hex(out, byte, 2);
  }
  return out;
}

std::string tag_text(std::string_view tag) {
  if (tag.empty()) return {};
  if (tag.starts_with(kCoreTagPrefix) && tag.size() > kCoreTagPrefix.size())
    return "!!" + escaped_tag_part(tag.substr(kCoreTagPrefix.size()), false);
  if (tag.starts_with("!")) return "!" + escaped_tag_part(tag.substr(1), false);
  return "!<" + escaped_tag_part(tag, true) + ">";
}

// Builds the text in one pass. collection writes the indicators or simple keys, after_indicator
// decides whether the child stays on the line, and scalar_or_empty ends the line; nested
// collections go back through collection. Whatever after_indicator writes ends with a line break,
// which is why collection can begin the next entry with its indentation.
class Writer {
 public:
  std::string take() { return std::move(out_); }

  void root(const Node& node) {
    std::string tag = tag_text(node.tag);
    bool block =
        (node.is_mapping() && !node.entries.empty()) || (node.is_sequence() && !node.items.empty());
    if (!block) {
      scalar_or_empty(node, kIndent, tag);
      return;
    }
    // The tag gets its own line; on the line of the first key it would belong to that key.
    if (!tag.empty()) out_ += tag + '\n';
    collection(node, 0, false);
  }

 private:
  void collection(const Node& node, int indent, bool inline_first) {
    if (node.is_sequence()) {
      for (size_t i = 0; i < node.items.size(); ++i) {
        // With inline_first the output already stands at column indent, behind "- " or "? ", so
        // indenting the first entry again would push it out of line with the others.
        if (i > 0 || !inline_first) out_.append(indent, ' ');
        out_ += '-';
        after_indicator(node.items[i], indent, true);
      }
      return;
    }
    for (size_t i = 0; i < node.entries.size(); ++i) {
      if (i > 0 || !inline_first) out_.append(indent, ' ');
      const MapEntry& entry = node.entries[i];
      if (is_simple_key(entry.key)) {
        out_ += simple_key(entry.key);
        out_ += ':';
        after_indicator(entry.value, indent, false);
        continue;
      }
      out_ += '?';
      after_indicator(entry.key, indent, true);
      out_.append(indent, ' ');
      out_ += ':';
      after_indicator(entry.value, indent, true);
    }
  }

  // What follows "key:", "-", "?" or ":" on the same line. `indent` is the
  // column of the enclosing collection; `compact` is false only after a
  // simple key, whose nested lists stay at the key's own column.
  void after_indicator(const Node& node, int indent, bool compact) {
    std::string tag = tag_text(node.tag);
    bool block =
        (node.is_mapping() && !node.entries.empty()) || (node.is_sequence() && !node.items.empty());
    if (!block) {
      out_ += ' ';
      scalar_or_empty(node, indent + kIndent, tag);
      return;
    }
    // Without a tag the child can start on the same line, as in "- a: 1" with "b: 2" below it at
    // indent + 2. A tag rules that out, since "- !t a: 1" would tag the key a instead of the
    // mapping.
    if (compact && tag.empty()) {
      out_ += ' ';
      collection(node, indent + kIndent, true);
      return;
    }
    if (!tag.empty()) out_ += ' ' + tag;
    out_ += '\n';
    // A list under "key:" is written at the key's own column; its '-' still tells it from the next
    // key.
    bool indentless = !compact && node.is_sequence();
    collection(node, indentless ? indent : indent + kIndent, false);
  }

  // A scalar or an empty collection, then the line break.
  void scalar_or_empty(const Node& node, int content_indent, const std::string& tag) {
    std::string value;
    Style style = Style::plain;
    if (node.is_sequence()) {
      value = "[]";
    } else if (node.is_mapping()) {
      value = "{}";
    } else {
      style = choose_style(node, false);
      value = style == Style::literal ? literal_header(node.text) : scalar_text(node, style);
    }
    // An empty plain text with a tag has no value to write, so no space is left behind the tag.
    if (!tag.empty()) out_ += value.empty() ? tag : tag + ' ';
    out_ += value;
    out_ += '\n';
    if (style == Style::literal) literal_body(node.text, content_indent);
  }

  static std::string scalar_text(const Node& node, Style style) {
    switch (style) {
      case Style::single_quoted:
        return single_quoted(node.text);
      case Style::double_quoted:
        return double_quoted(node.text);
      default:
        // With a tag the text stays empty: !!str followed by null would read as the string "null".
        if (node.text.empty() && node.tag.empty()) return "null";
        return node.text;
    }
  }

  static std::string literal_header(std::string_view text) {
    std::string header = "|";
    // Needs non-empty text, which holds because choose_style picks literal just for text with a
    // newline. A reader takes the indentation from the first non-empty line, so text that starts
    // with a space or newline has to state it.
    if (text[0] == ' ' || text[0] == '\n') header += static_cast<char>('0' + kIndent);
    // The sign settles the trailing breaks: "a\nb" gets '-', "a\nb\n" gets none, and "a\n\n" or a
    // lone "\n" gets '+'.
    if (text.back() != '\n') {
      header += '-';
    } else if (text.size() == 1 || text[text.size() - 2] == '\n') {
      header += '+';
    }
    return header;
  }

  void literal_body(std::string_view text, int indent) {
    bool line_start = true;
    for (char c : text) {
      if (c == '\n') {
        out_ += '\n';
        line_start = true;
        continue;
      }
      if (line_start) out_.append(indent, ' ');
      line_start = false;
      out_ += c;
    }
    // Ends the last line of text such as "a\nb"; the '-' in the header makes the reader drop this
    // break.
    if (!line_start) out_ += '\n';
  }

  static bool is_simple_key(const Node& key) {
    if (!key.is_scalar()) return key.items.empty() && key.entries.empty();
    return key.text.size() + tag_text(key.tag).size() <= kMaxSimpleKey &&
           key.text.find_first_of("\n\r") == std::string::npos &&
           key.text.find("\xC2\x85") == std::string::npos &&
           key.text.find("\xE2\x80\xA8") == std::string::npos &&
           key.text.find("\xE2\x80\xA9") == std::string::npos;
  }

  static std::string simple_key(const Node& key) {
    std::string tag = tag_text(key.tag);
    std::string value = key.is_sequence()  ? "[]"
                        : key.is_mapping() ? "{}"
                                           : scalar_text(key, choose_style(key, true));
    // The space stays even when the value is empty, because ':' may be part of a tag and "!t:"
    // would be read as one.
    return tag.empty() ? value : tag + ' ' + value;
  }

  std::string out_;
};

}  // namespace

std::string write_block(const Node& root) {
  Writer writer;
  writer.root(root);
  return writer.take();
}

}  // namespace kiv::yaml
