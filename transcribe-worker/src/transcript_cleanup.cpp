#include "transcribe_worker/transcript_cleanup.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <array>

#include "base/utf8.h"
#include "transcribe_worker/text.h"

namespace kiv::transcribe {
namespace {

bool is_word_char(char32_t c) {
  auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  int8_t type = u_charType(cp);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Full lower case of one word (context-free root rules, so "ẞ" and "İ" expand).
std::string lower_case(std::string_view word) {
  std::u16string wide;
  std::size_t pos = 0;
  while (pos < word.size()) {
    char32_t c = next_scalar(word, pos);
    if (c >= 0x10000) {
      wide.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      wide.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      wide.push_back(static_cast<char16_t>(c));
    }
  }
  std::u16string lowered(wide.size() * 3 + 4, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = u_strToLower(lowered.data(), static_cast<int32_t>(lowered.size()), wide.data(),
                           static_cast<int32_t>(wide.size()), "", &status);
  if (U_FAILURE(status)) return std::string(word);
  std::string out;
  for (int32_t i = 0; i < n; ++i) {
    char32_t c = lowered[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n)
      c = 0x10000 + ((c - 0xD800) << 10) + (lowered[++i] - 0xDC00);
    kiv::append_utf8(out, c);
  }
  return out;
}

bool is_ascii_punctuation(char c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

// Splits at every line feed, comma and semicolon and counts the parts that
// hold more than white space.
std::size_t non_blank_segments(std::string_view text) {
  std::size_t count = 0, begin = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n' || text[i] == ',' || text[i] == ';') {
      count += !is_blank(text.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  return count;
}

bool is_echo(const EngineVocabulary& vocabulary, std::string_view text) {
  std::string source;
  if (vocabulary.prompt) {
    source = *vocabulary.prompt;
  } else if (!vocabulary.phrases.empty()) {
    for (std::size_t i = 0; i < vocabulary.phrases.size(); ++i) {
      if (i) source += ", ";
      source += vocabulary.phrases[i];
    }
  } else {
    return false;
  }
  // A single entry read back is a real transcript as often as it is an echo.
  if (non_blank_segments(source) < 2) return false;
  return normalize_for_echo(text) == normalize_for_echo(source);
}

// Characters stepped over before a stripped credit: white space and the
// separators people put in front of a credit line.
bool is_credit_lead_in(char32_t c) {
  return is_white_space(c) || c == ',' || c == '-' || c == ':' || c == ';' || c == 0x2013 ||
         c == 0x2014;
}

std::string strip_credits(std::string_view text) {
  std::vector<WordSpan> words = word_spans(text);
  std::size_t kept = words.size();  // words[kept..] are stripped
  for (bool stripped = true; stripped;) {
    stripped = false;
    for (std::string_view phrase : credit_phrases()) {
      std::vector<WordSpan> phrase_words = word_spans(phrase);
      if (phrase_words.empty() || phrase_words.size() > kept) continue;
      std::size_t first = kept - phrase_words.size();
      bool match = true;
      for (std::size_t k = 0; k < phrase_words.size() && match; ++k)
        match = words[first + k].word == phrase_words[k].word;
      if (match) {
        kept = first;
        stripped = true;
        break;
      }
    }
  }
  if (kept == words.size()) return std::string(text);

  std::string_view rest = text.substr(0, words[kept].start);
  // Walk back scalar by scalar over the lead-in characters.
  std::size_t end = rest.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(rest[start]) & 0xC0) == 0x80) --start;
    std::size_t pos = start;
    if (!is_credit_lead_in(next_scalar(rest, pos))) break;
    end = start;
  }
  return std::string(rest.substr(0, end));
}

}  // namespace

const std::vector<std::string_view>& credit_phrases() {
  // A public broadcaster's subtitling service, a subtitling studio, the
  // volunteer community in French (long wording first), English and German.
  static const std::vector<std::string_view> phrases = {
      "Sous-titrage Société Radio-Canada",
      "Sous-titrage ST' 501",
      "Sous-titres réalisés par la communauté d'Amara.org",
      "Sous-titres par Amara.org",
      "Subtitles by the Amara.org community",
      "Untertitel der Amara.org-Community",
  };
  return phrases;
}

std::vector<WordSpan> word_spans(std::string_view text) {
  std::vector<WordSpan> spans;
  std::size_t pos = 0;
  std::size_t word_start = 0;
  bool in_word = false;
  while (pos < text.size()) {
    std::size_t here = pos;
    bool word_char = is_word_char(next_scalar(text, pos));
    if (word_char && !in_word) word_start = here;
    if (!word_char && in_word)
      spans.push_back({word_start, lower_case(text.substr(word_start, here - word_start))});
    in_word = word_char;
  }
  if (in_word) spans.push_back({word_start, lower_case(text.substr(word_start))});
  return spans;
}

std::string normalize_for_echo(std::string_view text) {
  static constexpr std::array<std::string_view, 10> kNumberWords = {
      "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
  std::string spaced(text);
  for (char& c : spaced)
    if (c == '\n' || c == ',' || c == ';') c = ' ';

  std::string out;
  std::size_t pos = 0;
  while (pos < spaced.size()) {
    // Next word: a run of scalars that are not white space.
    std::size_t start = pos;
    while (pos < spaced.size()) {
      std::size_t probe = pos;
      if (is_white_space(next_scalar(spaced, probe))) break;
      pos = probe;
    }
    std::string_view word(spaced.data() + start, pos - start);
    if (word.empty()) {
      next_scalar(spaced, pos);  // skip one white space scalar
      continue;
    }
    while (!word.empty() && is_ascii_punctuation(word.front())) word.remove_prefix(1);
    while (!word.empty() && is_ascii_punctuation(word.back())) word.remove_suffix(1);
    if (word.empty()) continue;
    std::string lowered(word);
    for (char& c : lowered)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (std::size_t digit = 0; digit < kNumberWords.size(); ++digit)
      if (lowered == kNumberWords[digit]) lowered = std::string(1, static_cast<char>('0' + digit));
    if (!out.empty()) out.push_back(' ');
    out += lowered;
  }
  return out;
}

std::string clean_piece_text(const EngineVocabulary& vocabulary, std::string_view text) {
  if (is_echo(vocabulary, text)) text = {};
  return strip_credits(text);
}

std::string_view trim_transcript(std::string_view text) {
  auto trimmable = [](char32_t c) { return (is_white_space(c) && c != 0x85) || c == 0xFEFF; };
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t pos = begin;
    if (!trimmable(next_scalar(text, pos))) break;
    begin = pos;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t pos = start;
    if (!trimmable(next_scalar(text, pos))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace kiv::transcribe
