#pragma once
// Where the caret goes for the arrow and delete keys: grapheme clusters,
// words (a pill is one word) and logical line ends. Positions are byte
// offsets; masked fields give away no word or character structure.

#include <cstdint>
#include <string_view>

#include "oskel/edit_model.h"

namespace oskel {

// Extended grapheme cluster boundaries; at the end or start of the text the
// position itself or 0.
uint64_t next_grapheme_boundary(std::string_view text, uint64_t position);
uint64_t prev_grapheme_boundary(std::string_view text, uint64_t position);

// True when the text holds a carriage return or a line feed.
bool text_has_line_break(std::string_view text);

uint64_t edit_next_word_end(const EditModel& model, uint64_t position);
uint64_t edit_prev_word_start(const EditModel& model, uint64_t position);

// Start or end of the caret's logical line (no layout to ask for visual
// lines); a masked field's line is the whole text.
uint64_t edit_logical_line_boundary(const EditModel& model, bool to_end);

}  // namespace oskel
