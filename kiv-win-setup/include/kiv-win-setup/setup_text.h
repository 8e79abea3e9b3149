#pragma once
// Texts the setup windows build from settings and sentences: the label of
// a chord list, and a sentence cut into words so a line can wrap (and glue
// an inline picture) word by word.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-i18n/ui_language.h"
#include "kiv-ui/palette.h"
#include "oskel/element.h"

namespace kiv::setup {

// "Off" for an empty list; modifier names in their display form, chords
// joined by one space ("Control+Option+V" → "Ctrl Alt V").
std::string chord_list_label(std::span<const std::string> chords, i18n::UiLanguage language);

struct WordPiece {
  std::string text;
  bool space_after = false;
  bool operator==(const WordPiece&) const = default;
};

// Latin words one piece each, every CJK character a piece of its own with
// closing marks kept on the piece before them; white space never in a piece.
std::vector<WordPiece> word_pieces(std::string_view sentence);
bool is_cjk(char32_t c);

// One word as a muted 13 px text; white space after it becomes a 3.6 right
// margin.
oskel::Element word_element(WordPiece piece, const ui::Palette& palette, float weight);

}  // namespace kiv::setup
