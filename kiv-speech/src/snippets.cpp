/*
 * Turns settings lines of the form trigger=text into snippets, and replaces triggers found in a
 * transcript with their text. Parsing puts longer triggers first, and expansion takes the first
 * snippet that matches, so the order of the list decides between overlapping triggers. Expansion
 * first tries the transcript as a whole, then scans it word by word.
 */
#include "kiv-speech/snippets.h"

#include <algorithm>
#include <optional>

#include "base/utf8.h"
#include "unicode_text.h"

namespace kiv::speech {

namespace {

std::string trim_unicode_space(std::string_view text) {
  return std::string(unicode::trim(text, unicode::is_white_space));
}

// A gap is written only once another word follows, so leading and trailing space vanish: "  my
// address " becomes "my address".
std::string join_words(std::string_view text) {
  std::string out;
  bool gap = false;
  for (const unicode::Char& c : unicode::decode(text)) {
    if (unicode::is_white_space(c.code)) {
      gap = true;
      continue;
    }
    if (gap && !out.empty()) out += ' ';
    gap = false;
    out.append(text.substr(c.offset, c.length));
  }
  return out;
}

// Turns a backslash followed by n into a line break. Other backslashes are copied, and there is no
// way to escape the pair.
std::string expand_line_breaks(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::vector<Snippet> parse_snippets(std::string_view settings_text) {
  std::string valid = decode_utf8_lossy(settings_text);
  std::string_view rest = valid;
  std::vector<Snippet> snippets;
  // Only accepted snippets count towards the limit; blank lines and lines without a trigger or
  // text do not.
  while (snippets.size() < kMaxSnippets) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    // The first equals sign splits the line, so the text may contain more: "a=b=c" gives trigger
    // "a" and text "b=c".
    if (std::size_t equals = line.find('='); equals != std::string_view::npos) {
      Snippet snippet{join_words(line.substr(0, equals)),
                      expand_line_breaks(trim_unicode_space(line.substr(equals + 1)))};
      if (!snippet.trigger.empty() && !snippet.text.empty()) snippets.push_back(std::move(snippet));
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  // "my address book" must be tried before "my address", which would otherwise match first. The
  // sort is stable, so among equal triggers the earliest line wins.
  std::stable_sort(snippets.begin(), snippets.end(), [](const Snippet& a, const Snippet& b) {
    return code_point_count(a.trigger) > code_point_count(b.trigger);
  });
  return snippets;
}

namespace {

struct PreparedSnippet {
  // Points into the caller's span, so it is valid only during the call.
  const Snippet* snippet;
  std::vector<unicode::Char> chars;  // of the trigger
};

// Bytes of `text` from `at` that the trigger consumes, or none.
std::optional<std::size_t> match_trigger(const std::vector<unicode::Char>& trigger_chars,
                                         std::string_view text,
                                         const std::vector<unicode::Char>& chars, std::size_t at) {
  if (at + trigger_chars.size() > chars.size()) return std::nullopt;
  for (std::size_t i = 0; i < trigger_chars.size(); ++i) {
    char32_t a = trigger_chars[i].code;
    char32_t b = chars[at + i].code;
    if (a == b) continue;
    // Compares one character with one, ignoring case. Spaces are not collapsed here, so a double
    // space in the transcript does not match a single one in the trigger.
    if (unicode::lower_char(a) != unicode::lower_char(b)) return std::nullopt;
  }
  std::size_t end = at + trigger_chars.size();
  // The trigger must end at a word boundary: "sig" does not match in "signal".
  if (end < chars.size() && unicode::is_alphanumeric(chars[end].code)) return std::nullopt;
  std::size_t end_byte = end < chars.size() ? chars[end].offset : text.size();
  // Measured in the text, not the trigger, as upper and lower case forms can differ in byte
  // length.
  return end_byte - chars[at].offset;
}

std::string_view strip_end_marks(std::string_view text) {
  while (true) {
    if (!text.empty() && std::string_view(".,!?").find(text.back()) != std::string_view::npos) {
      text.remove_suffix(1);
    } else if (text.ends_with("\u3002")) {
      // This mark takes three bytes in UTF-8.
      text.remove_suffix(3);
    } else {
      return text;
    }
  }
}

}  // namespace

std::string expand_snippets(std::string_view input, std::span<const Snippet> snippets) {
  if (snippets.empty() || input.empty()) return std::string(input);
  std::string text = decode_utf8_lossy(input);
  std::vector<PreparedSnippet> prepared;
  prepared.reserve(snippets.size());
  for (const Snippet& snippet : snippets) {
    prepared.push_back({&snippet, unicode::decode(snippet.trigger)});
  }

  std::string trimmed = trim_unicode_space(text);
  std::string_view whole = strip_end_marks(trimmed);
  auto whole_chars = unicode::decode(whole);
  for (const PreparedSnippet& p : prepared) {
    if (p.chars.empty() || whole_chars.empty()) continue;
    auto used = match_trigger(p.chars, whole, whole_chars, 0);
    // A transcript that is nothing but a trigger, such as " Sig. ", becomes the bare snippet text
    // without the spaces and end marks. The scan below would keep them.
    if (used && *used == whole.size()) return p.snippet->text;
  }

  auto chars = unicode::decode(text);
  std::string out;
  out.reserve(text.size());
  bool word_start = true;
  std::size_t i = 0;
  while (i < chars.size()) {
    if (word_start) {
      bool expanded = false;
      for (const PreparedSnippet& p : prepared) {
        // An empty trigger would match zero characters before a space or mark and insert its text
        // there.
        if (p.chars.empty()) continue;
        if (match_trigger(p.chars, text, chars, i)) {
          out += p.snippet->text;
          i += p.chars.size();
          // The inserted text is not scanned again. The next character, if there is one, is not
          // alphanumeric, so it is copied and opens a new word start.
          word_start = false;
          expanded = true;
          break;
        }
      }
      if (expanded) continue;
    }
    out.append(text, chars[i].offset, chars[i].length);
    word_start = !unicode::is_alphanumeric(chars[i].code);
    ++i;
  }
  return out;
}

}  // namespace kiv::speech
