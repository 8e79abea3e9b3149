#pragma once
// Changing one note by reference, for the command line and the tool server,
// with the same rules the main window applies to what a person types.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "kiv-core/vault.h"

namespace kiv::core {

// Applies `change` to the note `find_note` finds for `reference` (so it sees
// other programs' edits), under the vault's update lock. When the change
// altered the note, `updated` becomes now and the note is saved (INDEX.md
// follows); an unchanged note is not written. Returns the note as it now is.
Result<NoteRecord> edit_note(const Vault& vault, std::string_view reference,
                             const std::function<void(NoteRecord&)>& change);

// The text added as a paragraph of its own after the body (a blank line
// between), both trimmed of white space at their joining ends. Empty text
// changes nothing.
void append_paragraph(std::string& body, std::string_view text);

// A typed tag: trimmed, without leading "#" marks; empty when nothing is left.
std::string typed_tag(std::string_view text);

// The section a typed name files into: nothing for empty text or "inbox"
// (any case); an existing section whose name matches ignoring case; else the
// trimmed text.
std::optional<std::string> section_key(std::string_view text,
                                       const std::vector<std::string>& known);

}  // namespace kiv::core
