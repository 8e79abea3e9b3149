/*
 * Decides whether a transcript is short: one sentence, few words and no spoken cue such as
 * "scratch that" or "new line". The text is repaired to valid UTF-8 and trimmed, then tested for
 * cues, for sentence breaks and last for its word count. When a sentence break pattern fails to
 * run, the text counts as not short.
 */
#include "kiv-speech/short_transcript.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/utf8.h"
#include "cleanup_patterns.h"
#include "kiv-speech/cleanup_rules.h"
#include "kiv-speech/js_text.h"
#include "regex/regex.h"
#include "unicode_text.h"

namespace kiv::speech {

namespace {

// Lower case and without the dot, because has_sentence_break folds the word before looking it up.
constexpr std::array<std::string_view, 12> kAbbreviations = {
    "prof", "etc", "mrs", "dr", "eg", "ie", "jr", "mr", "ms", "sr", "st", "vs"};

// Each pattern is anchored at the start, so a search tests only the position where the window
// begins.
const std::array<const Regex*, 11>& cue_phrases() {
  static const std::array<const Regex*, 11> patterns = {
      &KIV_STATIC_REGEX("(?i)^no wait"),       &KIV_STATIC_REGEX("(?i)^actually"),
      &KIV_STATIC_REGEX("(?i)^i mean"),        &KIV_STATIC_REGEX("(?i)^scratch that"),
      &KIV_STATIC_REGEX("(?i)^sorry"),         &KIV_STATIC_REGEX("(?i)^new line"),
      &KIV_STATIC_REGEX("(?i)^new paragraph"), &KIV_STATIC_REGEX("(?i)^comma"),
      &KIV_STATIC_REGEX("(?i)^period"),        &KIV_STATIC_REGEX("(?i)^full stop"),
      &KIV_STATIC_REGEX("(?i)^question mark"),
  };
  return patterns;
}

bool is_word_char(std::string_view text, const unicode::Char& c) {
  auto found = KIV_STATIC_REGEX("^[\\p{L}\\p{N}_]").is_match(text.substr(c.offset, c.length));
  return found && *found;
}

// A cue phrase has at most 13 characters and caseless matching pairs one
// character with one: a window of 20 characters holds any match and the
// character after it, and keeps the scan linear in the length of the text.
constexpr std::size_t kCueWindow = 20;

// Looks for a cue standing as whole words: "Oh, sorry." has one, while "commas" does not, because
// a word character follows "comma".
bool has_cue(std::string_view t, const std::vector<unicode::Char>& chars) {
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (i > 0 && is_word_char(t, chars[i - 1])) continue;
    std::size_t window_end =
        i + kCueWindow < chars.size() ? chars[i + kCueWindow].offset : t.size();
    std::string_view window = t.substr(chars[i].offset, window_end - chars[i].offset);
    for (const Regex* cue : cue_phrases()) {
      auto found = cue->search(window);
      if (!found || !*found) continue;
      // The match end is a byte offset within the window; adding the window's own offset lets the
      // binary search find the character that follows.
      std::size_t end = chars[i].offset + (*found)->end();
      if (end == t.size()) return true;
      auto after =
          std::lower_bound(chars.begin(), chars.end(), end,
                           [](const unicode::Char& c, std::size_t at) { return c.offset < at; });
      if (after == chars.end() || !is_word_char(t, *after)) return true;
    }
  }
  return false;
}

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A mark at the very end is no break, since both patterns need a further character after it.
bool has_sentence_break(std::string_view t) {
  auto breaks = KIV_STATIC_REGEX("[.?!।。？！]+[\"“”'’)\\]}]*[" KIV_CLEANUP_WHITESPACE
                                 "]+[^" KIV_CLEANUP_WHITESPACE ".?!।。？！]")
                    .find_all(t);
  if (!breaks) return true;
  for (const RegexMatch& match : *breaks) {
    if (t[match.begin()] != '.') return true;
    // Walks back over the letters before the dot: "Dr. Smith" yields "dr", which is listed, so the
    // search goes on. In "3. Then" the word is empty, is not listed and counts as a break.
    std::size_t start = match.begin();
    while (start > 0 && is_ascii_letter(t[start - 1])) --start;
    std::string word(t.substr(start, match.begin() - start));
    std::transform(word.begin(), word.end(), word.begin(),
                   [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    if (std::find(kAbbreviations.begin(), kAbbreviations.end(), word) == kAbbreviations.end()) {
      return true;
    }
  }
  // Full-width marks and the danda end a sentence without a following space. The ASCII marks are
  // left out here, so "3.5" does not count.
  auto cjk =
      KIV_STATIC_REGEX("[।。？！]+[\"“”'’)\\]}]*[^" KIV_CLEANUP_WHITESPACE ".?!।。？！\"“”'’)\\]}]")
          .is_match(t);
  return !cjk || *cjk;
}

}  // namespace

bool is_short_transcript(std::string_view text) {
  std::string valid = decode_utf8_lossy(text);
  // A view into `valid`, which must outlive it; the character offsets passed to has_cue are
  // relative to this view.
  std::string_view t = trim_whitespace_bom(valid);
  if (t.empty()) return true;
  if (has_cue(t, unicode::decode(t))) return false;
  if (has_sentence_break(t)) return false;
  return split_words(t).size() < kShortWordLimit;
}

}  // namespace kiv::speech
