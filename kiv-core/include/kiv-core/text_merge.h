#pragma once
// Three-way merge of line-based text: two people changed copies of one
// text; their changes go together when they touch different lines.

#include <optional>
#include <string>
#include <string_view>

namespace kiv::core {

// `mine` and `theirs` both started as `base`. The merged text carries both
// sets of changes when no two of them touch the same line of the base (or
// insert at the same place); nothing when they overlap. The same change
// made on both sides counts once. Lines keep their own endings (LF, CRLF, or
// none on the last line), so a text merges exactly as its bytes say.
std::optional<std::string> merge_lines(std::string_view base, std::string_view mine,
                                       std::string_view theirs);

}  // namespace kiv::core
