#pragma once
// The character, word or line around a byte offset of a text, as a press
// with one, two or three clicks selects it.

#include <cstdint>
#include <string_view>
#include <utility>

namespace oskel {

enum class SelectionUnit : uint8_t { character = 0, word = 1, line = 2 };

// The unit for a press with `clicks` clicks: 1 character, 2 word, 3+ line.
SelectionUnit selection_unit_for_clicks(uint32_t clicks);

// The byte range of the unit around `offset` (moved back to a character
// boundary; at or past the end it is the end). A character is the empty
// range at the offset. For words and lines an offset at the end of a
// non-empty text counts as its last character. A line runs between line
// feeds, without them. A word is the Unicode word segment; a press on a
// line break selects the word before it, unless the line is empty.
std::pair<uint64_t, uint64_t> text_unit_bounds(std::string_view text, uint64_t offset,
                                               SelectionUnit unit);

}  // namespace oskel
