/*
 * Turns a text into an instant: an offset from now such as "+90m", the word "tomorrow", or a date
 * with or without a time. parse_when picks the reader by the first character or the whole word,
 * and tries dates as local time before RFC 3339. Each reader gives nullopt for what it can't read.
 */
#include "kiv-core/reminder_when.h"

#include <charconv>
#include <cstdint>

#include "kiv-core/local_time.h"
#include "kiv-core/reminders.h"

namespace kiv::core {
namespace {

using std::chrono::seconds;

// A year of minutes is far beyond any reminder; larger counts are refused
// rather than overflowing the clock.
constexpr std::int64_t kMaxRelativeSeconds = 100ll * 366 * 86400;

// Reads exactly `count` ASCII digits from `at`. A text that ends too early gives nullopt, so
// success also proves that the text reaches at + count.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

std::optional<Instant> relative(std::string_view text, Instant now) {
  if (text.size() < 3 || text.front() != '+') return std::nullopt;
  std::int64_t unit = 0;
  switch (text.back()) {
    case 'm':
      unit = 60;
      break;
    case 'h':
      unit = 3600;
      break;
    case 'd':
      unit = 86400;
      break;
    case 'w':
      unit = 7 * 86400;
      break;
    default:
      return std::nullopt;
  }
  const std::string_view count_text = text.substr(1, text.size() - 2);
  std::int64_t count = 0;
  auto [end, error] =
      std::from_chars(count_text.data(), count_text.data() + count_text.size(), count);
  // from_chars accepts a minus sign, so "+-5m" parses as -5 and is stopped by the test for a
  // positive count. Dividing the limit by the unit keeps count * unit from overflowing: for weeks
  // the largest count is 3162240000 / 604800 = 5228.
  if (error != std::errc() || end != count_text.data() + count_text.size() || count <= 0 ||
      count > kMaxRelativeSeconds / unit)
    return std::nullopt;
  return now + seconds(count * unit);
}

bool valid_date(const CivilTime& t) {
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.year < 1970) return false;
  // Through UTC and back: a day past the month's end comes back changed.
  const CivilTime round = utc_civil_time(utc_instant({t.year, t.month, t.day, 0, 0, 0}));
  // 30 February 2023 comes back as 2 March, so it is refused.
  return round.year == t.year && round.month == t.month && round.day == t.day;
}

std::optional<Instant> local(const CivilTime& time) {
  if (!valid_date(time) || time.hour > 23 || time.minute > 59 || time.second > 59)
    return std::nullopt;
  auto instant = local_instant(time);
  if (!instant) return std::nullopt;
  return Instant(seconds(*instant));
}

// "YYYY-MM-DD", then nothing (9:00) or " HH:MM" / "THH:MM", with ":SS".
std::optional<Instant> local_date_time(std::string_view text) {
  auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  // The day's digits end at index 9, so once all three numbers are read, indexes 4 and 7 exist.
  if (!year || !month || !day || text[4] != '-' || text[7] != '-') return std::nullopt;
  CivilTime time{*year, *month, *day, 9, 0, 0};
  if (text.size() == 10) return local(time);
  if (text.size() != 16 && text.size() != 19) return std::nullopt;
  if (text[10] != ' ' && text[10] != 'T' && text[10] != 't') return std::nullopt;
  auto hour = digits(text, 11, 2), minute = digits(text, 14, 2);
  if (!hour || !minute || text[13] != ':') return std::nullopt;
  time.hour = *hour;
  time.minute = *minute;
  time.second = 0;
  if (text.size() == 19) {
    auto second = digits(text, 17, 2);
    if (!second || text[16] != ':') return std::nullopt;
    time.second = *second;
  }
  return local(time);
}

}  // namespace

std::optional<Instant> parse_when(std::string_view text, Instant now) {
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') return relative(text, now);
  if (text == "tomorrow") return reminder_time("tomorrow", now);
  // A full time with a zone, such as "2030-05-01T10:00:00Z", has at least 20 characters, so
  // local_date_time refuses it and it is read as RFC 3339.
  if (auto at = local_date_time(text)) return at;
  return parse_rfc3339(text);
}

}  // namespace kiv::core
