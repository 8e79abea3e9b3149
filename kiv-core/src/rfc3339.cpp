/*
 * Parses an RFC 3339 timestamp into an instant, strictly from left to right. A cursor over the
 * text moves on only when a read succeeds, and parse_rfc3339 gives nullopt at the first part that
 * doesn't fit, including text left over at the end. The date and time fields are range-checked
 * before any date arithmetic, and the result is checked last against what an Instant can hold.
 */
#include "kiv-core/rfc3339.h"

#include "kiv-core/local_time.h"

namespace kiv::core {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : m_text(text) {}

  // All or nothing: the cursor moves only after all `count` characters have proved to be digits.
  std::optional<int> digits(std::size_t count) {
    if (m_at + count > m_text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      char c = m_text[m_at + i];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    m_at += count;
    return value;
  }
  bool take(char c) {
    if (m_at < m_text.size() && m_text[m_at] == c) {
      ++m_at;
      return true;
    }
    return false;
  }
  bool take_any(std::string_view set) {
    if (m_at < m_text.size() && set.find(m_text[m_at]) != std::string_view::npos) {
      ++m_at;
      return true;
    }
    return false;
  }
  // The '\0' given at the end is neither a digit nor a sign, so callers need no length check of
  // their own.
  char peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
  bool done() const { return m_at == m_text.size(); }

 private:
  std::string_view m_text;
  std::size_t m_at = 0;
};

bool is_leap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<Instant> parse_rfc3339(std::string_view text) {
  Reader in(text);
  auto year = in.digits(4);
  if (!year || !in.take('-')) return std::nullopt;
  auto month = in.digits(2);
  if (!month || !in.take('-')) return std::nullopt;
  auto day = in.digits(2);
  if (!day || !in.take_any("Tt ")) return std::nullopt;
  auto hour = in.digits(2);
  if (!hour || !in.take(':')) return std::nullopt;
  auto minute = in.digits(2);
  if (!minute || !in.take(':')) return std::nullopt;
  auto second = in.digits(2);
  if (!second) return std::nullopt;
  // The month is tested before the day because days_in_month uses it as a table index. Second 60
  // is let through, as RFC 3339 allows it for leap seconds.
  if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month) || *hour > 23 ||
      *minute > 59 || *second > 60)
    return std::nullopt;

  std::int64_t nanos = 0;
  if (in.take('.')) {
    int count = 0;
    while (in.peek() >= '0' && in.peek() <= '9') {
      int digit = *in.digits(1);
      // Digits past the ninth are read but dropped, and fewer are scaled up below: ".5" gives 5,
      // then eight more zeros make 500000000.
      if (count < 9) nanos = nanos * 10 + digit;
      ++count;
    }
    if (count == 0) return std::nullopt;
    for (int i = count; i < 9; ++i) nanos *= 10;
  }

  std::int64_t offset_seconds = 0;
  if (!in.take_any("Zz")) {
    bool minus = in.peek() == '-';
    if (!in.take_any("+-")) return std::nullopt;
    auto offset_hours = in.digits(2);
    if (!offset_hours || !in.take(':')) return std::nullopt;
    auto offset_minutes = in.digits(2);
    if (!offset_minutes || *offset_hours > 23 || *offset_minutes > 59) return std::nullopt;
    // This is subtracted later to reach UTC: 12:00+02:00 gives 7200 and so 10:00 UTC.
    offset_seconds = (*offset_hours * 3600 + *offset_minutes * 60) * (minus ? -1 : 1);
  }
  if (!in.done()) return std::nullopt;

  std::int64_t seconds =
      utc_instant({*year, *month, *day, *hour, *minute, *second}) - offset_seconds;
  // An Instant counts nanoseconds in 64 bits (the years 1677 to 2262); a
  // time outside would wrap around, so it is refused as unreadable.
  constexpr std::int64_t kMaxSeconds =
      std::chrono::duration_cast<std::chrono::seconds>(Instant::duration::max()).count() - 1;
  // The limit stays a second inside the real one, so adding the nanoseconds below can't overflow.
  if (seconds < -kMaxSeconds || seconds > kMaxSeconds) return std::nullopt;
  return Instant(std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanos));
}

}  // namespace kiv::core
