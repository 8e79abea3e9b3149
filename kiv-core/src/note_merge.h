#pragma once
// Three-way merge of a whole note: the body line by line, the front matter
// key by key.

#include <optional>

#include "kiv-core/note.h"

namespace kiv::core {

// `mine` and `theirs` both started as `base`. Nothing when they changed the
// same front matter key to different values or overlapping body lines.
// `updated` never clashes: the later of the two times is kept.
std::optional<NoteRecord> merge_notes(const NoteRecord& base, const NoteRecord& mine,
                                      const NoteRecord& theirs);

}  // namespace kiv::core
