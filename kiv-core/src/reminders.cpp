#include "kiv-core/reminders.h"

#include <algorithm>

#include "kiv-core/ids.h"
#include "kiv-core/local_time.h"

namespace kiv::core {
namespace {

using std::chrono::seconds;

std::optional<Instant> local_day_at(CivilTime date, int days_later, int hour) {
  // Normalise the date through UTC so month and year ends roll over.
  std::int64_t midnight = utc_instant({date.year, date.month, date.day, 0, 0, 0}) +
                          std::int64_t{days_later} * 86400;
  CivilTime day = utc_civil_time(midnight);
  auto instant = local_instant({day.year, day.month, day.day, hour, 0, 0});
  if (!instant) return std::nullopt;
  return Instant(seconds(*instant));
}

}  // namespace

std::optional<Instant> reminder_time(std::string_view choice, Instant now) {
  std::int64_t now_seconds =
      std::chrono::floor<seconds>(now.time_since_epoch()).count();
  CivilTime today = local_civil_time(now_seconds);
  if (choice == "hour") return now + seconds(3600);
  if (choice == "evening") {
    auto evening = local_day_at(today, 0, 18);
    if (evening && *evening > now) return evening;
    return std::nullopt;
  }
  if (choice == "tomorrow") return local_day_at(today, 1, 9);
  if (choice == "week") return local_day_at(today, 7, 9);
  return std::nullopt;
}

std::string utc_timestamp_text(Instant instant) {
  return timestamp_text(std::chrono::time_point_cast<std::chrono::system_clock::duration>(instant));
}

std::vector<NoteRecord> due_reminders(const std::vector<NoteRecord>& notes, Instant now) {
  std::vector<std::pair<Instant, const NoteRecord*>> due;
  for (const NoteRecord& record : notes) {
    const Note& note = record.note;
    if (note.archived || note.done || note.due == note.reminded) continue;
    auto at = parse_rfc3339(note.due);
    if (at && *at <= now) due.emplace_back(*at, &record);
  }
  std::stable_sort(due.begin(), due.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<NoteRecord> out;
  for (const auto& [at, record] : due) out.push_back(*record);
  return out;
}

}  // namespace kiv::core
