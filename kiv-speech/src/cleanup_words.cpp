#include "base/utf8.h"
#include "kiv-speech/cleanup_rules.h"
#include "kiv-speech/js_text.h"
#include "regex/regex.h"
#include "unicode_text.h"

namespace kiv::speech {

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t piece_start = 0;
  bool in_space = false;
  for (const unicode::Char& c : unicode::decode(text)) {
    bool space = is_js_whitespace(c.code);
    if (space && !in_space) pieces.push_back(text.substr(piece_start, c.offset - piece_start));
    if (!space && in_space) piece_start = c.offset;
    in_space = space;
  }
  pieces.push_back(in_space ? text.substr(text.size()) : text.substr(piece_start));
  return pieces;
}

namespace {

bool is_word_char(std::string_view text, const unicode::Char& c) {
  auto found = KIV_STATIC_REGEX("^[\\p{L}\\p{M}\\p{N}']").is_match(text.substr(c.offset, c.length));
  return found && *found;
}

bool matches(const Regex& regex, std::string_view text) {
  auto found = regex.is_match(text);
  return found && *found;
}

}  // namespace

std::string normalize_word(std::string_view word) {
  std::string lower = unicode::to_lower(word);
  std::string straight;
  straight.reserve(lower.size());
  for (const unicode::Char& c : unicode::decode(lower)) {
    if (c.code == 0x2018 || c.code == 0x2019 || c.code == 0x02BC) {
      straight += '\'';
    } else {
      straight.append(lower, c.offset, c.length);
    }
  }
  auto chars = unicode::decode(straight);
  std::size_t first = 0;
  while (first < chars.size() && !is_word_char(straight, chars[first])) ++first;
  if (first == chars.size()) return {};
  std::size_t last = chars.size();
  while (last > first && !is_word_char(straight, chars[last - 1])) --last;
  std::size_t begin = chars[first].offset;
  return straight.substr(begin, chars[last - 1].offset + chars[last - 1].length - begin);
}

std::optional<char> end_punctuation(std::string_view word) {
  if (word.empty()) return std::nullopt;
  if (word.size() >= 3 && (word.ends_with("...") || word.ends_with("…"))) return std::nullopt;
  char last = word.back();
  if (last == '!' || last == '.' || last == '?') return last;
  return std::nullopt;
}

bool is_filler(std::string_view normalized, bool english) {
  if (matches(KIV_STATIC_REGEX("(?i)^(?:u+h+m*|u+h+u+h+|hm+|m{2,}|m+h+m+|uh-huh|uh-uh|mm-hmm|"
                               "mmm-hmm|mm-hm)$"),
              normalized)) {
    return true;
  }
  return english && matches(KIV_STATIC_REGEX("(?i)^(?:u+m+|e+r|e+r+m+|a+h+)$"), normalized);
}

bool is_english_tag(std::string_view tag) {
  return matches(KIV_STATIC_REGEX("(?i)^en(?:$|[-_])"), decode_utf8_lossy(tag));
}

}  // namespace kiv::speech
