// Due reminders: at start and every 30 s the UI thread looks through the
// listed notes for those whose reminder time has come; the save thread
// marks each one shown in its file, and a note whose mark was written goes
// on the reminder panel.

#include <chrono>
#include <memory>

#include "kiv-app/app_actions.h"
#include "kiv-app/main_post.h"
#include "kiv-app/note_writes.h"
#include "kiv-app/panel_windows.h"
#include "kiv-app/voice_panel_window.h"
#include "kiv-core/format.h"
#include "kiv-core/reminders.h"

namespace kiv::app {

bool reminder_check(AppState& state) {
  if (!state.services || !state.vault.cache) return false;
  // A reminder never breaks into a take; a later check shows it.
  const auto& voice = state.services->voice_panel;
  if (voice && voice->flags && voice->flags->active.load() != 0) return false;
  // The list, not a fresh look at the folder: it already holds what other
  // programs changed, and the notes on their way to disk as they will be
  // (a reminder being marked shows as marked, so it is not taken twice).
  // Only notes with a reminder not yet shown are copied.
  std::vector<core::NoteRecord> notes;
  for (const core::NoteRef& note : state.notes)
    if (note && !note->note.due.empty() && note->note.due != note->note.reminded)
      notes.push_back(*note);
  const auto now = std::chrono::system_clock::now();
  auto due =
      core::due_reminders(notes, std::chrono::time_point_cast<std::chrono::nanoseconds>(now));
  if (due.empty()) return false;
  // Shown once: a reminder whose mark cannot be written is not shown, so it
  // does not come back every 30 s.
  mark_reminders_in_background(
      state, std::move(due), now, [](AppState& later, const core::NoteWriteDone& done) {
        if (!later.services) return;
        for (const core::NoteRecord& note : done.records)
          push_reminder(later.services->reminder_panel, note.note.id, core::note_title(note.body));
      });
  return true;
}

std::unique_ptr<oskel::RepeatingTimer> start_reminder_timer(
    const std::shared_ptr<oskel::WindowAppHandle>& app) {
  if (!app) return nullptr;
  return std::make_unique<oskel::RepeatingTimer>(
      std::chrono::seconds(0), oskel::kReminderInterval,
      [weak = std::weak_ptr<oskel::WindowAppHandle>(app)] {
        if (auto main = weak.lock())
          post_to_main(
              main, [](AppState& state, oskel::WindowRequests&) { return reminder_check(state); });
      });
}

}  // namespace kiv::app
