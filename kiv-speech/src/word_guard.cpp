/*
 * Decides whether a rewritten reply kept the words of the text it came from. guard_words reduces
 * both texts to normalized words, and guard_accepts walks the two lists together: the reply's
 * words must appear in the source in the same order, and each run of source words the reply lacks
 * must pass run_droppable. A reply word that finds no place in that order makes the guard refuse.
 */
#include "kiv-speech/word_guard.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/utf8.h"
#include "cleanup_patterns.h"
#include "kiv-speech/cleanup_rules.h"
#include "regex/regex.h"
#include "unicode_text.h"

namespace kiv::speech {

namespace {

// Applied to both texts, so "twenty" and "20" compare equal. Words are looked up one at a time:
// "twenty" and "one" become "20" and "1", which do not match "21".
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kRewrites = {{
    {"zero", "0"},     {"one", "1"},        {"two", "2"},       {"three", "3"},
    {"four", "4"},     {"five", "5"},       {"six", "6"},       {"seven", "7"},
    {"eight", "8"},    {"nine", "9"},       {"ten", "10"},      {"eleven", "11"},
    {"twelve", "12"},  {"thirteen", "13"},  {"fourteen", "14"}, {"fifteen", "15"},
    {"sixteen", "16"}, {"seventeen", "17"}, {"eighteen", "18"}, {"nineteen", "19"},
    {"twenty", "20"},  {"etcetera", "etc"},
}};

constexpr std::array<std::string_view, 13> kAlwaysDroppable = {
    "ok",     "so",    "also",   "like",  "okay",    "well",     "first",
    "second", "third", "fourth", "fifth", "finally", "basically"};
constexpr std::array<std::string_view, 10> kListModeDroppable = {
    "i", "are", "its", "you", "is", "it", "we", "it's", "they", "there's"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool matches(const Regex& regex, std::string_view text) {
  auto found = regex.is_match(text);
  return found && *found;
}

const Regex& list_line() {
  return KIV_STATIC_REGEX("^[" KIV_CLEANUP_WHITESPACE
                          "]*(?:[-*•]|[0-9]+[.)])[" KIV_CLEANUP_WHITESPACE "]");
}

bool is_two_word_cue(std::string_view a, std::string_view b) {
  return (a == "i" && b == "mean") || (a == "no" && b == "wait") || (a == "scratch" && b == "that");
}

bool is_spoken_pair(std::string_view a, std::string_view b) {
  return (a == "new" && (b == "paragraph" || b == "line")) || (a == "you" && b == "know") ||
         (a == "full" && b == "stop") || (a == "question" && b == "mark") ||
         (a == "exclamation" && b == "mark");
}

// One list line anywhere is enough. The pattern is anchored to the start of its text, so it is
// tried again on the rest after each line break.
bool reply_in_list_mode(std::string_view reply) {
  if (matches(list_line(), reply)) return true;
  for (const unicode::Char& c : unicode::decode(reply)) {
    bool line_end = c.code == '\n' || c.code == '\r' || c.code == 0x2028 || c.code == 0x2029;
    if (line_end && matches(list_line(), reply.substr(c.offset + c.length))) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> guard_words(std::string_view text) {
  std::string valid = decode_utf8_lossy(text);
  std::vector<std::string> words;
  for (std::string_view piece : split_words(valid)) {
    // Bullets, numbers such as "1." and check boxes are not words, so a reply may lay the text out
    // as a list.
    if (matches(KIV_STATIC_REGEX("(?i)^(?:[-*•]|[0-9]+[.)]|\\[[ x]?\\])$"), piece)) continue;
    std::string word = normalize_word(piece);
    for (const auto& [from, to] : kRewrites) {
      if (word == from) {
        word = to;
        break;
      }
    }
    // "and" is left out on both sides, so a reply may add or drop it freely.
    if (word.empty() || word == "and") continue;
    words.push_back(std::move(word));
  }
  return words;
}

// Takes the whole list with a range, not just the run, because the stutter test looks at the word
// before it.
bool run_droppable(std::span<const std::string> a, std::size_t start, std::size_t end,
                   bool list_mode, bool english) {
  std::span<const std::string> run = a.subspan(start, end - start);
  std::size_t n = run.size();
  if (n == 0) return true;

  // A self-correction: a cue among the first seven words, at most six after it.
  for (std::size_t i = 0; i < n && i < 7; ++i) {
    // `m` counts from the cue to the end of the run, cue included, hence 8 for two-word cues and 7
    // for one. In "on monday sorry" the cue is at i = 2 and m = 1, so the words before it go too.
    std::size_t m = n - i;
    if (i + 1 < n && is_two_word_cue(run[i], run[i + 1]) && m >= 2 && m <= 8) return true;
    if ((run[i] == "sorry" || run[i] == "actually") && m >= 1 && m <= 7) return true;
  }

  for (std::size_t i = 0; i < n; ++i) {
    const std::string& w = run[i];
    if (i + 1 < n && is_spoken_pair(w, run[i + 1])) {
      ++i;
      continue;
    }
    if (w == "colon" || w == "comma" || w == "period") continue;
    std::size_t at = start + i;
    bool stutter = at > 0 && a[at - 1] == w;
    bool droppable = contains(kAlwaysDroppable, w) || stutter || is_filler(w, english) ||
                     (list_mode && contains(kListModeDroppable, w));
    if (!droppable) return false;
  }
  return true;
}

bool guard_accepts(std::string_view prepass, std::string_view reply, std::string_view language) {
  std::vector<std::string> a = guard_words(prepass);
  std::vector<std::string> b = guard_words(reply);
  bool list_mode = reply_in_list_mode(decode_utf8_lossy(reply));
  bool english = is_english_tag(language);
  if (a.empty()) return b.empty();

  // `k` is the next reply word to find and `gap` the first source word skipped since the last
  // match. For "so we meet" against "we meet", gap is 0 until j = 1 matches, and then the run "so"
  // is tested.
  std::size_t k = 0;
  std::optional<std::size_t> gap;
  for (std::size_t j = 0; j < a.size(); ++j) {
    if (k < b.size() && a[j] == b[k]) {
      if (gap && !run_droppable(a, *gap, j, list_mode, english)) return false;
      gap.reset();
      ++k;
    } else if (!gap) {
      gap = j;
    }
  }
  // Reply words left over were not found in the source.
  if (k < b.size()) return false;
  if (gap) return run_droppable(a, *gap, a.size(), list_mode, english);
  return true;
}

}  // namespace kiv::speech
