/*
 * Computes when reminders fall due and words times for display. Choices such as "evening" become
 * instants through the local calendar, while stored timestamps are parsed as RFC 3339 and compared
 * with a `now` from the caller. For display, an instant is moved by a UTC offset, split into
 * calendar fields and put into the language asked for. Only relative_time_text reads the clock
 * itself.
 */
#include "kiv-core/reminders.h"

#include <algorithm>
#include <cstdio>

#include "kiv-core/ids.h"
#include "kiv-core/local_time.h"
#include "kiv-i18n/names.h"
#include "kiv-i18n/translate.h"

namespace kiv::core {
namespace {

using std::chrono::seconds;

// Steps by calendar day instead of adding 24 hours to an instant, so 9:00 stays 9:00 across a
// clock change. One day after 31 January gives 1 February.
std::optional<Instant> local_day_at(CivilTime date, int days_later, int hour) {
  // Normalise the date through UTC so month and year ends roll over.
  std::int64_t midnight =
      utc_instant({date.year, date.month, date.day, 0, 0, 0}) + std::int64_t{days_later} * 86400;
  CivilTime day = utc_civil_time(midnight);
  auto instant = local_instant({day.year, day.month, day.day, hour, 0, 0});
  if (!instant) return std::nullopt;
  return Instant(seconds(*instant));
}

// Floors instead of truncating, so half a second before 1970 becomes -1, not 0.
std::int64_t whole_seconds(Instant instant) {
  return std::chrono::floor<seconds>(instant.time_since_epoch()).count();
}

// The fields returned are local time although a UTC function splits them, because the offset is
// added first.
CivilTime shifted(Instant instant, std::int64_t offset_seconds) {
  return utc_civil_time(whole_seconds(instant) + offset_seconds);
}

// The month is passed on counted from 0, and the year is asked for only when it differs from the
// current one.
std::string date_text(const CivilTime& date, int current_year, i18n::UiLanguage language) {
  return i18n::short_date_text(language, date.day, date.month - 1, date.year != current_year,
                               date.year);
}

}  // namespace

std::int64_t local_offset_at(Instant now) {
  return local_utc_offset(whole_seconds(now));
}

std::optional<Instant> reminder_time(std::string_view choice, Instant now) {
  std::int64_t now_seconds = std::chrono::floor<seconds>(now.time_since_epoch()).count();
  CivilTime today = local_civil_time(now_seconds);
  if (choice == "hour") return now + seconds(3600);
  if (choice == "evening") {
    auto evening = local_day_at(today, 0, 18);
    // From 18:00 sharp onwards the choice gives nullopt; it does not move on to the next day's
    // evening.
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
    // Equal `due` and `reminded` texts mean there is nothing to remind of, which also covers a
    // note with neither set. A changed `due` makes the note count again.
    if (note.archived || note.done || note.due == note.reminded) continue;
    auto at = parse_rfc3339(note.due);
    if (at && *at <= now) due.emplace_back(*at, &record);
  }
  // Earliest first, with ties left in the order of `notes`. The pairs point into `notes`, so
  // sorting moves no records and only the due ones are copied.
  std::stable_sort(due.begin(), due.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<NoteRecord> out;
  for (const auto& [at, record] : due) out.push_back(*record);
  return out;
}

std::string due_text(const NoteRecord& record, Instant now, i18n::UiLanguage language) {
  const Note& note = record.note;
  if (note.archived || note.done) return "";
  auto due = parse_rfc3339(note.due);
  if (!due) return "";
  std::int64_t offset = local_offset_at(now);
  CivilTime local_due = shifted(*due, offset);
  CivilTime today = shifted(now, offset);
  char clock[8];
  std::snprintf(clock, sizeof clock, "%02d:%02d", local_due.hour, local_due.minute);
  bool same_day =
      local_due.year == today.year && local_due.month == today.month && local_due.day == today.day;
  std::string when = same_day ? clock : date_text(local_due, today.year, language) + " " + clock;
  return i18n::i18n_translate(language, "remind.due", {{"when", when}});
}

bool due_has_passed(const NoteRecord& record, Instant now) {
  if (record.note.archived || record.note.done) return false;
  const auto due = parse_rfc3339(record.note.due);
  return due && *due <= now;
}

std::string relative_time_text_at(std::string_view timestamp, Instant now,
                                  std::int64_t local_offset_seconds, i18n::UiLanguage language) {
  auto instant = parse_rfc3339(timestamp);
  if (!instant) return "";
  auto millis = std::chrono::floor<std::chrono::milliseconds>(instant->time_since_epoch()).count();
  // A timestamp at the very start of 1970 is treated as no time at all.
  if (millis == 0) return "";
  auto now_millis = std::chrono::floor<std::chrono::milliseconds>(now.time_since_epoch()).count();
  double elapsed = static_cast<double>(now_millis - millis) / 1000.0;
  auto count = [](double value) { return static_cast<std::int64_t>(value); };
  auto date = [&] {
    CivilTime local = shifted(*instant, local_offset_seconds);
    CivilTime current = shifted(now, local_offset_seconds);
    return date_text(local, current.year, language);
  };
  // A time up to five minutes ahead still reads as now, which absorbs small clock differences;
  // anything further ahead is shown as a date.
  if (elapsed < -300) return date();
  if (elapsed < 5) return i18n::i18n_translate(language, "when.now");
  if (elapsed < 60) return i18n::i18n_translate(language, "when.sec", {{"n", count(elapsed)}});
  // count() drops the fraction, so 119 seconds is 1 minute and 7199 seconds is 1 hour.
  if (elapsed < 3600)
    return i18n::i18n_translate(language, "when.min", {{"n", count(elapsed / 60)}});
  if (elapsed < 86400)
    return i18n::i18n_translate(language, "when.hr", {{"n", count(elapsed / 3600)}});
  // This goes by elapsed time, 24 to 48 hours, and not by the calendar day.
  if (elapsed < 172800) return i18n::i18n_translate(language, "when.yesterday");
  return date();
}

std::string relative_time_text(std::string_view timestamp, i18n::UiLanguage language) {
  Instant now = std::chrono::system_clock::now();
  return relative_time_text_at(timestamp, now, local_offset_at(now), language);
}

}  // namespace kiv::core
