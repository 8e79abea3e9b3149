#pragma once
// The command palette's rows for the state of the moment: the Go group,
// the Actions group and one row per note. Rebuilt for every use.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kiv-core/agent_targets.h"
#include "kiv-core/vault.h"
#include "kiv-i18n/ui_language.h"
#include "kiv-keys/key_bindings.h"
#include "oskel/palette_filter.h"

namespace kiv::app {

struct PaletteRow {
  oskel::PaletteEntry entry;  // id, group, title and search keywords
  std::string shortcut;       // display label of the command's chord; empty for none
  bool disabled = false;      // shown but neither selectable nor runnable
};

// What the rows depend on, read from the application state by the caller.
struct PaletteInputs {
  i18n::UiLanguage language = i18n::kEnglish;
  const keys::KeyBindings* shortcuts = nullptr;
  std::optional<std::string> undo_label;  // the pending undo's label
  std::size_t selected_notes = 0;
  std::size_t listed_notes = 0;               // note rows of the main list
  std::span<const core::AgentTarget> agents;  // installed, in catalogue order
  bool transcribing = false;
  bool summarizing = false;
  std::optional<std::string> open_note_id;  // the note in the detail pane
  std::span<const core::NoteRef> notes;
};

std::vector<PaletteRow> build_palette_entries(const PaletteInputs& inputs);

enum class PaletteMove { up, down };

// Where Up or Down moves the highlight among the enabled rows: `rows` are
// indices into `entries` in display order, `selected` a position in
// `rows`. From a position that is no enabled row, the move starts at the
// first enabled one. None when no row is enabled.
std::optional<std::size_t> palette_move_selection(std::span<const PaletteRow> entries,
                                                  std::span<const std::size_t> rows,
                                                  std::size_t selected, PaletteMove move);

}  // namespace kiv::app
