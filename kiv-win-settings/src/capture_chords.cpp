/*
 * Stores a chord in one capture slot, lets keys::set_capture_chord adjust the others, and leaves a
 * notice on a row that changed as a side effect before committing.
 */
#include "kiv-win-settings/capture_chords.h"

#include "kiv-i18n/translate.h"
#include "kiv-win-settings/settings_logic.h"

namespace kiv::settings_window {

const std::array<CaptureRowInfo, keys::kCaptureSlotCount>& capture_row_table() {
  // Indexed by CaptureSlot, so the order must follow the slot numbers; the ids are also what
  // notices are addressed to.
  static const std::array<CaptureRowInfo, keys::kCaptureSlotCount> table = {{
      {"capture", "settings.selection"},
      {"voice", "settings.voice"},
      {"draw", "settings.draw"},
      {"note", "settings.quickNote"},
      {"annotate", "settings.annotate"},
      {"dictate", "settings.dictateHold"},
      {"voice-edit", "settings.voiceEdit"},
  }};
  return table;
}

void assign_capture_chord(SettingsWindowState& state, keys::CaptureSlot row,
                          const keys::ChordList& chord, Clock::time_point now) {
  const keys::CaptureSlots before = core::capture_slots(state.settings);
  const keys::CaptureSlots after = keys::set_capture_chord(before, row, chord);

  state.row_notice.reset();
  for (std::size_t i = 0; i < keys::kCaptureSlotCount; ++i) {
    // The edited row needs no notice. The first other slot that differs gets one naming the edited
    // row, as row_notice holds a single message.
    if (i == row || after[i] == before[i]) continue;
    const std::string name =
        i18n::i18n_translate(state.ui_language, capture_row_table()[row].label_key);
    state.row_notice =
        RowNotice{std::string(capture_row_table()[i].id),
                  i18n::i18n_translate(state.ui_language, "settings.chordMoved", {{"name", name}}),
                  now + kRowNoticeLife};
    break;
  }

  core::Settings edited = state.settings;
  core::set_capture_slots(edited, after);
  commit_settings(state, std::move(edited));
}

}  // namespace kiv::settings_window
