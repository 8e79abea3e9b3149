#pragma once
// Reminder choices turned into due times, and which notes' reminders have come.

#include <optional>
#include <string_view>
#include <vector>

#include "kiv-core/note.h"
#include "kiv-core/rfc3339.h"

namespace kiv::core {

// "hour", "evening", "tomorrow" or "week", in the local time zone; nothing
// for another choice, an evening already begun, or a local time the clocks skip.
std::optional<Instant> reminder_time(std::string_view choice, Instant now);

// "2026-03-14T09:26:53.589Z": the form every due time is written in.
std::string utc_timestamp_text(Instant instant);

// Open notes whose due time has passed and was not shown yet, earliest first.
std::vector<NoteRecord> due_reminders(const std::vector<NoteRecord>& notes, Instant now);

}  // namespace kiv::core
