#include "kiv-shell/notes_handoff.h"

#include <algorithm>

#include "kiv-core/format.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::shell {

NotesHandoff notes_handoff(std::span<const core::NoteRecord> notes) {
  NotesHandoff handoff;
  auto take = [&](const std::vector<std::string>& links) {
    for (const std::string& link : links)
      if (!link.empty() && std::ranges::find(handoff.links, link) == handoff.links.end())
        handoff.links.push_back(link);
  };
  for (const core::NoteRecord& record : notes) {
    take(record.note.images);
    take(record.note.audio);
  }
  handoff.text = notes.size() == 1 ? notes.front().body : core::merged_notes_text(notes);
  if (unicode::trim(handoff.text, unicode::is_white_space).empty()) handoff.text.clear();
  return handoff;
}

}  // namespace kiv::shell
