// Due reminders: at start and every 30 s the UI thread looks for notes
// whose reminder time has come, marks each one shown in its file and puts
// it on the reminder panel.

#include <chrono>
#include <memory>

#include "kiv-app/app_actions.h"
#include "kiv-app/main_post.h"
#include "kiv-app/panel_windows.h"
#include "kiv-app/voice_panel_window.h"
#include "kiv-core/format.h"
#include "kiv-core/reminders.h"
#include "kiv-core/vault_updates.h"

namespace kiv::app {

bool reminder_tick(AppState& state) {
  if (!state.services || !state.vault.cache) return false;
  // A reminder never breaks into a take; a later check shows it.
  const auto& voice = state.services->voice_panel;
  if (voice && voice->flags && voice->flags->active.load() != 0) return false;
  auto listed = core::vault_list_notes(state.vault);
  if (!listed) return false;
  // Only notes with a reminder not yet shown are copied: copying every
  // record each 30 s held a second vault's worth of memory for a moment.
  std::vector<core::NoteRecord> notes;
  for (const core::NoteRef& note : *listed)
    if (!note->note.due.empty() && note->note.due != note->note.reminded) notes.push_back(*note);
  const auto now = std::chrono::system_clock::now();
  const auto due =
      core::due_reminders(notes, std::chrono::time_point_cast<std::chrono::nanoseconds>(now));
  if (due.empty()) return false;
  for (const core::NoteRecord& note : due) {
    // Shown once: a reminder whose mark cannot be written is not shown, so
    // it does not come back every 30 s.
    auto marked = core::mark_reminded(state.vault, note.note.id, now);
    if (!marked || !*marked) continue;
    push_reminder(state.services->reminder_panel, note.note.id, core::note_title(note.body));
  }
  reload_notes(state);
  return true;
}

std::unique_ptr<oskel::RepeatingTimer> start_reminder_ticker(
    const std::shared_ptr<oskel::WindowAppHandle>& app) {
  if (!app) return nullptr;
  return std::make_unique<oskel::RepeatingTimer>(
      std::chrono::seconds(0), oskel::kReminderInterval,
      [weak = std::weak_ptr<oskel::WindowAppHandle>(app)] {
        if (auto main = weak.lock())
          post_to_main(
              main, [](AppState& state, oskel::WindowRequests&) { return reminder_tick(state); });
      });
}

}  // namespace kiv::app
