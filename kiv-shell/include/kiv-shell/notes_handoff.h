#pragma once
// What the main window hands on for a set of notes (to an agent application,
// to the clipboard): their attachment links and one text.

#include <span>
#include <string>
#include <vector>

#include "kiv-core/note.h"

namespace kiv::shell {

struct NotesHandoff {
  std::vector<std::string> links;  // images then recordings, note by note, each once
  std::string text;                // empty when only white space
};

NotesHandoff notes_handoff(std::span<const core::NoteRecord> notes);

}  // namespace kiv::shell
