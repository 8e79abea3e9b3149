#pragma once
// Reminder choices turned into due times, and which notes' reminders have come.

#include <optional>
#include <string_view>
#include <vector>

#include "kiv-core/note.h"
#include "kiv-core/rfc3339.h"
#include "kiv-i18n/ui_language.h"

namespace kiv::core {

// "hour", "evening", "tomorrow" or "week", in the local time zone; nothing
// for another choice, an evening already begun, or a local time the clocks skip.
std::optional<Instant> reminder_time(std::string_view choice, Instant now);

// "2026-03-14T09:26:53.589Z": the form every due time is written in.
std::string utc_timestamp_text(Instant instant);

// Open notes whose due time has passed and was not shown yet, earliest first.
std::vector<NoteRecord> due_reminders(const std::vector<NoteRecord>& notes, Instant now);

// "Due 21:05", or "Due Mar 5 21:05" for another day; empty for a done or
// archived note or an unreadable due time. Local times use the offset now.
std::string due_text(const NoteRecord& record, Instant now, i18n::UiLanguage language);

// Whether the due time `due_text` shows has come: the note is open and its
// due time is at or before `now`.
bool due_has_passed(const NoteRecord& record, Instant now);

// "just now", "5 min ago", "yesterday" or a short date; empty for an
// unreadable timestamp or the Unix epoch itself.
std::string relative_time_text_at(std::string_view timestamp, Instant now,
                                  std::int64_t local_offset_seconds, i18n::UiLanguage language);
std::string relative_time_text(std::string_view timestamp, i18n::UiLanguage language);

// The local UTC offset in seconds at `now`.
std::int64_t local_offset_at(Instant now);

}  // namespace kiv::core
