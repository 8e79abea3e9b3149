#include <algorithm>
#include <array>

#include "base/utf8.h"
#include "kiv-speech/cleanup_rules.h"
#include "kiv-speech/js_text.h"
#include "unicode_text.h"

namespace kiv::speech {

namespace {

constexpr std::array<std::string_view, 35> kStutterWords = {
    "a",    "an",     "and", "are",  "at",   "but",  "do",  "for", "had",  "he",   "her", "i",
    "i'm",  "if",     "in",  "is",   "it",   "it's", "my",  "of",  "on",   "or",   "she", "so",
    "that", "that's", "the", "they", "this", "to",   "was", "we",  "what", "with", "you"};
// Words that may honestly stand twice in a row ("had had", "gave her her").
constexpr std::array<std::string_view, 5> kDoubledWords = {"that", "had", "her", "do", "is"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The mark a dropped filler leaves behind, to carry to the word before it.
std::optional<std::string> filler_end_mark(std::string_view piece) {
  if (piece.size() > 2) {
    if (piece.ends_with("...")) return "...";
    if (piece.ends_with("…")) return "…";
  }
  auto mark = end_punctuation(piece);
  if (!mark) return std::nullopt;
  return std::string(1, *mark);
}

bool ends_sentence(std::string_view word) {
  return word.ends_with('!') || word.ends_with('.') || word.ends_with('?') || word.ends_with("…");
}

std::string capitalise_first(std::string_view word) {
  auto chars = unicode::decode(word);
  if (chars.empty()) return std::string(word);
  return unicode::upper_char(chars[0].code) + std::string(word.substr(chars[0].length));
}

// Lower-cased with straight apostrophes but nothing stripped: equal to the
// normalised form only when the word carries no punctuation at its ends.
std::string lower_straight(std::string_view word) {
  std::string out;
  std::string lower = unicode::to_lower(word);
  for (const unicode::Char& c : unicode::decode(lower)) {
    if (c.code == 0x2018 || c.code == 0x2019 || c.code == 0x02BC) {
      out += '\'';
    } else {
      out.append(lower, c.offset, c.length);
    }
  }
  return out;
}

std::vector<std::string> remove_stutters(std::vector<std::string> words) {
  std::vector<std::string> kept;
  std::vector<std::string> normals;
  for (std::string& word : words) {
    std::string n = normalize_word(word);
    bool stutter =
        !kept.empty() && !n.empty() && n == normals.back() && contains(kStutterWords, n) &&
        (!contains(kDoubledWords, n) || (normals.size() >= 2 && normals[normals.size() - 2] == n));
    if (!stutter) {
      kept.push_back(std::move(word));
      normals.push_back(std::move(n));
      continue;
    }
    // Of the two copies, keep one without punctuation at its ends.
    const std::string& last = kept.back();
    if (lower_straight(last) != normalize_word(last)) kept.back() = std::move(word);
  }
  return kept;
}

}  // namespace

std::vector<std::string> rule_pass_words(std::string_view text, bool english_fillers,
                                         bool capitalise) {
  std::string valid = decode_utf8_lossy(text);
  std::vector<std::string> kept;
  bool capitalise_next = false;
  for (std::string_view piece : split_words(trim_whitespace_bom(valid))) {
    if (piece.empty()) continue;
    std::string n = normalize_word(piece);
    if (n.empty() || !is_filler(n, english_fillers)) {
      kept.push_back(capitalise_next ? capitalise_first(piece) : std::string(piece));
      capitalise_next = false;
      continue;
    }
    if (capitalise) {
      auto chars = unicode::decode(piece);
      bool upper_start = unicode::is_uppercase(chars[0].code);
      if (upper_start && (kept.empty() || end_punctuation(kept.back()))) capitalise_next = true;
    }
    auto mark = filler_end_mark(piece);
    if (!mark || kept.empty()) continue;
    std::string& last = kept.back();
    while (!last.empty() && (last.back() == ',' || last.back() == ':' || last.back() == ';')) {
      last.pop_back();
    }
    if (!ends_sentence(last)) last += *mark;
  }
  return kept;
}

std::string cleanup_prepass(std::string_view text, std::string_view language) {
  bool english = is_english_tag(language);
  std::vector<std::string> words = rule_pass_words(text, english, false);
  if (english) words = remove_stutters(std::move(words));
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ' ';
    out += words[i];
  }
  return out;
}

}  // namespace kiv::speech
