/*
 * Looks up translated interface text, counts words and turns file URLs into paths. count_words
 * scans a whole text, while count_words_after updates an earlier count by rescanning just the
 * words around an edit. The two must agree on what separates words, or the updated count would
 * drift from a full one.
 */
#include "kiv-ui/text_utilities.h"

#include <algorithm>

#include "base/hex_digit.h"
#include "base/utf8.h"
#include "kiv-i18n/translate.h"
#include "kiv_unicode/properties.h"

namespace kiv::ui {

std::string ui_text(AppModel& model, std::string_view key) {
  // The language is copied out under the lock, which is released before the translation runs.
  i18n::UiLanguage language;
  {
    const auto locked = model.lock();
    language = locked->language;
  }
  return i18n::i18n_translate(language, key);
}

// A word is a run without white space that holds at least one letter or digit: "don't -- 42"
// counts two. counted stops a run from being counted twice.
std::size_t count_words(std::string_view text) {
  std::size_t words = 0;
  bool in_word = false, counted = false;
  while (!text.empty()) {
    // ASCII, most of any note, without the decoder and the property tables.
    if (const auto byte = static_cast<unsigned char>(text.front()); byte < 0x80) {
      text.remove_prefix(1);
      if (byte == ' ' || (byte >= '\t' && byte <= '\r')) {
        in_word = false;
        continue;
      }
      if (!in_word) {
        in_word = true;
        counted = false;
      }
      // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 0x61, while '@' and '['
      // land just outside a to z.
      const bool letter = (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z';
      if (!counted && (letter || (byte >= '0' && byte <= '9'))) {
        ++words;
        counted = true;
      }
      continue;
    }
    const Utf8Step step = decode_utf8_step(text);
    // At least one byte is consumed, or the loop would never end. An invalid byte reads as U+FFFD,
    // which neither splits a word nor makes one.
    const std::size_t length = step.length == 0 ? 1 : step.length;
    const char32_t c = step.valid ? step.code_point : U'\ufffd';
    text.remove_prefix(length);
    if (unicode::is_white_space(c)) {
      in_word = false;
      continue;
    }
    if (!in_word) {
      in_word = true;
      counted = false;
    }
    if (!counted && unicode::is_alphanumeric(c)) {
      ++words;
      counted = true;
    }
  }
  return words;
}

namespace {

// White space both counts see; the pieces either side of one are counted
// apart, so the text splits there without changing its count.
bool is_ascii_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

// before is the old text's count; start and inserted locate the edit in the new text. Joining "one
// two" into "onetwo" removes " " at 3: the old piece has 2 words, the new one 1, so 2 becomes 1.
std::size_t count_words_after(std::string_view text, std::size_t before, std::size_t start,
                              std::string_view removed, std::size_t inserted) {
  std::size_t from = std::min(start, text.size());
  std::size_t to = std::min(start + inserted, text.size());
  const std::size_t edit_end = to;
  while (from > 0 && !is_ascii_space(text[from - 1])) --from;
  while (to < text.size() && !is_ascii_space(text[to])) ++to;
  std::string old_piece(text.substr(from, start - from));
  old_piece += removed;
  old_piece += text.substr(edit_end, to - edit_end);
  const std::size_t old_words = count_words(old_piece);
  const std::size_t new_words = count_words(text.substr(from, to - from));
  // A count smaller than the old piece's cannot belong to the old text; counting anew also avoids
  // unsigned wrap-around.
  return before >= old_words ? before - old_words + new_words : count_words(text);
}

std::optional<std::string> file_url_to_path(std::string_view url) {
  constexpr std::string_view kScheme = "file://";
  if (!url.starts_with(kScheme)) return std::nullopt;
  const std::string_view rest = url.substr(kScheme.size());
  std::string bytes;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A percent sign without two hex digits after it stays as it is.
    if (rest[i] == '%' && i + 2 < rest.size() && kiv::hex_digit_value(rest[i + 1]) >= 0 &&
        kiv::hex_digit_value(rest[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(kiv::hex_digit_value(rest[i + 1]) * 16 +
                                        kiv::hex_digit_value(rest[i + 2])));
      i += 2;
      continue;
    }
    bytes.push_back(rest[i]);
  }
  // Checked after decoding, since escapes such as %C3%A9 form one character from two bytes.
  if (!is_valid_utf8(bytes)) return std::nullopt;
  return bytes;
}

}  // namespace kiv::ui
