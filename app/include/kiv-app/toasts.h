#pragma once
// The main window's one transient message and the one-step undo of the
// note actions. UI thread only.

#include <chrono>
#include <string>
#include <vector>

#include "kiv-app/app_state.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::app {

inline constexpr std::chrono::nanoseconds kToastLifetime = std::chrono::milliseconds(2200);

// The notes as they were before the last undoable action.
struct Undo {
  std::string label;
  std::vector<core::NoteRecord> previous;
  std::vector<std::string> created_ids;
  std::vector<core::NoteRecord> trashed;  // in the vault's trash until replaced
};

// Replaces any toast at once; this one shows for a full 2.2 s.
void show_toast(AppState& state, std::string text, oskel::WindowRequests& requests);
// The translated text of `key`, as a toast.
void show_toast_key(AppState& state, std::string_view key, oskel::WindowRequests& requests);

// Records the action for undo (handing the trash of a replaced record on to
// the desktop's trash) and shows "<label>. Ctrl+Z to undo".
void set_undo(AppState& state, Undo undo, oskel::WindowRequests& requests);

// Records the action for undo without that trash step (filing and the image
// actions: a delete's notes stay in the vault's trash until it is next
// emptied) and shows the same hint.
void replace_undo(AppState& state, Undo undo, oskel::WindowRequests& requests);

// Puts the notes of the last undoable action back; nothing without one.
void undo_last(AppState& state, oskel::WindowRequests& requests);

// After a write failed part way: writes the earlier versions back, reloads
// and says that nothing changed.
void restore_after_failure(AppState& state, const std::vector<core::NoteRecord>& written,
                           oskel::WindowRequests& requests);

}  // namespace kiv::app
