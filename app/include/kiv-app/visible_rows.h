#pragma once
// The rows the main window's note list shows: the notes that pass the
// archive, done and search filters, grouped by section, each named section
// led by a header row, folded sections reduced to their header.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kiv-app/app_state.h"

namespace kiv::app {

enum class RowKind : std::uint8_t { section = 0, folded_section = 1, note = 2 };

struct VisibleRow {
  RowKind kind = RowKind::note;
  core::NoteRef note;             // note rows
  std::size_t count = 0;          // folded headers: the section's filtered notes
  std::string section;            // header rows
  bool composer_section = false;  // header rows: new notes go to this section
};

// In display order; empty when no note passes the filters. Changes nothing.
std::vector<VisibleRow> visible_rows(const AppState& state);

// The ids of the note rows, in order.
std::vector<std::string> visible_note_ids(const std::vector<VisibleRow>& rows);

}  // namespace kiv::app
