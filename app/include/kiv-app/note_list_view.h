#pragma once
// The main window's note list: the scrolling rows of the current view
// (section headers and note cards) or, without rows, an empty state; and
// the composer card below it where new notes are written.

#include <string>

#include "kiv-app/app_state.h"
#include "kiv-app/visible_rows.h"
#include "kiv-ui/palette.h"
#include "oskel/element.h"

namespace kiv::app {

// The "list" element.
oskel::Element note_list_view(const AppState& state, const ui::Palette& palette);

// One note's card ("kiv-<id>").
oskel::Element note_card(const AppState& state, const core::NoteRecord& note,
                         const ui::Palette& palette);

// What a note's row shows besides the note itself (note_list_memo.h).
struct NoteRowLook;
NoteRowLook note_row_look(const AppState& state, const core::NoteRef& note,
                          const ui::Palette& palette);
// The composer: its card with the text box "composer", the section field
// and the voice, attach and add buttons.
oskel::Element composer_view(const AppState& state, const ui::Palette& palette);

// "hold Ctrl Alt V" for a hold-to-talk chord list ("hold" alone when empty).
std::string capture_hold_label(const keys::ChordList& chords, i18n::UiLanguage language);

// Folds a section (its notes leave the marks, its open note closes) or
// unfolds it, and keeps the folded names in "folded-sections".
void toggle_section_fold(AppState& state, const std::string& name);

}  // namespace kiv::app
