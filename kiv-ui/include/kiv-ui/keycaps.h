#pragma once
// Shortcut hints: a display text such as "Ctrl K, Ctrl S" shown as a row of
// key caps with the connecting words between them.

#include <string_view>

#include "kiv-ui/palette.h"
#include "oskel/element.h"

namespace kiv::ui {

// A row (gap 3) with one cap per key word of `text` (split at single
// spaces; trailing commas dropped) and plain words in between.
oskel::Element keycap_hint(std::string_view text, const Palette& palette, oskel::Color text_color,
                           float size);

// Whether a word (trailing commas removed) is drawn as a key cap.
bool is_key_token(std::string_view word);

// The label inside one cap: the Super key's symbol (U+229E) as four small
// squares, anything else as text at weight 500.
oskel::Element shortcut_keycap_glyph(float label_size, std::string_view label, oskel::Color color);

}  // namespace kiv::ui
