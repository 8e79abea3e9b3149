/*
 * Cuts translated sentences into pieces that can be laid out and wrapped one by one, for scripts
 * with and without spaces between words. word_pieces does the cutting and records where a space
 * followed; word_element turns each piece into a text element and that space into a margin.
 */
#include "kiv-win-setup/setup_text.h"

#include <algorithm>
#include <array>

#include "base/utf8.h"
#include "kiv-keys/chord_text.h"
#include "kiv-ui/element_style.h"

namespace kiv::setup {

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Marks that close a clause in CJK text; they stay with the character
// before them so a line never starts with one.
bool is_closing_mark(char32_t c) {
  constexpr std::array<char32_t, 10> kMarks = {0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF01,
                                               0xFF1F, 0xFF09, 0x300D, 0x300F, 0x3011};
  return std::find(kMarks.begin(), kMarks.end(), c) != kMarks.end();
}

}  // namespace

std::string chord_list_label(std::span<const std::string> chords, i18n::UiLanguage language) {
  return keys::capture_chord_label(chords, language);
}

bool is_cjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// "Ok 日本。" gives "Ok" with space_after, then "日", then "本。". Each CJK character can start a new
// line, while other characters join the word before them.
std::vector<WordPiece> word_pieces(std::string_view sentence) {
  std::vector<WordPiece> pieces;
  bool in_word = false;
  while (!sentence.empty()) {
    const Utf8Step step = decode_utf8_step(sentence);
    const std::string_view bytes = sentence.substr(0, step.length);
    sentence.remove_prefix(step.length);
    const char32_t c = step.code_point;
    // Tested before is_cjk, whose range also contains the ideographic space 0x3000. Leading white
    // space is dropped and a run of it sets the flag just once.
    if (is_white_space(c)) {
      if (!pieces.empty()) pieces.back().space_after = true;
      in_word = false;
      continue;
    }
    const bool cjk = is_cjk(c);
    if (!pieces.empty() && ((in_word && !cjk) || is_closing_mark(c)))
      pieces.back().text += bytes;
    else
      pieces.push_back(WordPiece{std::string(bytes), false});
    // A closing mark is itself CJK, so it ends the word it joined: in "Ok。go" the "go" starts a
    // new piece.
    in_word = !cjk;
  }
  return pieces;
}

oskel::Element word_element(WordPiece piece, const ui::Palette& palette, float weight) {
  oskel::Element word = ui::text_line(piece.text, 13, weight, 21.125f, palette.muted);
  if (piece.space_after)
    word = ui::margins(std::move(word), std::nullopt, 3.6f, std::nullopt, std::nullopt);
  return word;
}

}  // namespace kiv::setup
