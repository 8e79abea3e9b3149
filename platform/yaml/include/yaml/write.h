#pragma once
// The canonical YAML writer: one fixed block style, so that files written by
// the program differ only where their values differ.

#include <string>

#include "yaml/node.h"

namespace kiv::yaml {

// Writes a node as block-style YAML: two-space indentation, sequences inside a
// mapping at the key's own indentation ("tags:" then "- a"), "[]" and "{}" for
// empty collections, "\n" line breaks, no document markers and no wrapping.
// The text ends with "\n".
//
// Scalars keep their meaning, not their spelling. Strings (style `any` or
// quoted) are written plain when that reads back as the same string, else
// single-quoted; texts with a line feed become literal blocks ("|", "|-",
// "|+" as their trailing breaks need), unless they end with a space, have a
// space before a break or hold a non-printable character, which makes them
// double-quoted with escapes (as does any non-printable character, a tab
// included). Plain scalars that resolve to null, booleans or numbers are
// written as they were read (an empty null as "null"). Tags are kept, core
// tags written with "!!". Aliases were expanded by the reader, so none are
// written. Keys longer than 128 bytes or with a line break use "? ".
std::string write_block(const Node& root);

}  // namespace kiv::yaml
