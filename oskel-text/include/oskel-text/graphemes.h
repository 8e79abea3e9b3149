#pragma once
// Extended grapheme cluster boundaries (ICU), as byte offsets.

#include <cstdint>
#include <string_view>
#include <vector>

namespace oskel {

// Every boundary from 0 to the text's length, both included (one entry, 0,
// for an empty text).
std::vector<uint32_t> grapheme_boundaries(std::string_view text);

}  // namespace oskel
