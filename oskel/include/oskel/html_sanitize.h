#pragma once
// Cleans HTML that arrives from outside (the clipboard, injected paste
// contents) before the edit model's import reads it: no scripts or embedded
// documents, no event handler attributes, no dangerous URL schemes, no style
// sheets that fetch or run anything. Everything else, the pill spans we write
// among it, passes unchanged.
//
// A single forward pass over the bytes without a document tree, working by
// block-lists; the import's own allow-list is the real guard, this one keeps
// the obvious out early.

#include <cstddef>
#include <string>
#include <string_view>

namespace oskel {

// The input is cut to this many bytes (on a character boundary) first.
inline constexpr std::size_t kMaxSanitizedHtml = 4'194'304;

// Pure; never fails. Malformed input (an unterminated comment, tag or
// dropped element) ends the output where it starts.
std::string sanitize_html(std::string_view html);

}  // namespace oskel
