/*
 * Checks the reminder rules from the timestamp up: reading RFC 3339, choosing a reminder time,
 * picking the notes that are due, and wording a time for display. The current time is always an
 * argument, so no result depends on when the tests run. Results in local time depend on TZ, which
 * the InZone fixture sets for the tests that need it. The helpers at and text_of convert between
 * text and Instant in both directions.
 */
#include "kiv-core/reminders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace kiv::core {
namespace {

// A function that returns a value cannot use ASSERT_TRUE, so a bad text is recorded as a failure
// and the test goes on with the epoch.
Instant at(const char* text) {
  auto instant = parse_rfc3339(text);
  EXPECT_TRUE(instant) << text;
  return instant.value_or(Instant{});
}

std::string text_of(std::optional<Instant> instant) {
  return instant ? utc_timestamp_text(*instant) : "none";
}

// There is no default zone: a test must call zone before it asks for local time. TearDown clears
// TZ so that the choice does not reach the next test.
class InZone : public ::testing::Test {
 protected:
  void zone(const char* tz) {
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  void TearDown() override {
    ::unsetenv("TZ");
    ::tzset();
  }
};

TEST(Rfc3339, ReadsOffsetsFractionsAndRejectsMalformedTexts) {
  EXPECT_EQ(at("2026-03-14T10:00:00+02:00"), at("2026-03-14T08:00:00.000Z"));
  // Lower-case "t" and "z" are accepted, and ".5" means half a second, not 5 ms.
  EXPECT_EQ(at("2026-03-14t08:00:00.5z") - at("2026-03-14T08:00:00Z"),
            std::chrono::milliseconds(500));
  // The remainder is the part below one second, which works because an Instant counts nanoseconds.
  // The offset moves whole minutes and leaves it alone.
  EXPECT_EQ(at("2026-03-14 08:00:00.123456789-00:30").time_since_epoch().count() % 1000000000,
            123456789);
  // The offset is required and needs its colon; a dot needs digits after it, and nothing may
  // follow the end.
  for (const char* bad : {"", "2026-03-14", "2026-03-14T08:00:00", "2026-02-30T08:00:00Z",
                          "2026-03-14T24:00:00Z", "2026-03-14T08:00:00.Z",
                          "2026-03-14T08:00:00+0200", "2026-03-14T08:00:00Z ", "20260314T080000Z"})
    EXPECT_FALSE(parse_rfc3339(bad)) << bad;
}

TEST_F(InZone, ReminderChoices) {
  zone("Europe/Berlin");
  struct Case {
    const char* choice;
    const char* now;
    const char* expected;
  };
  // "evening" is 18:00 today and must still lie ahead: one second before works, 18:00 itself gives
  // nothing. "tomorrow" and "week" mean 09:00 local, counted in calendar days, so a week from 28
  // February 2028 passes the leap day and ends on 6 March.
  const Case cases[] = {
      {"hour", "2026-06-10T23:30:00.250+02:00", "2026-06-10T22:30:00.250Z"},
      // The night clocks skip 02:00-03:00, an hour is still 3600 seconds.
      {"hour", "2026-03-29T01:30:00+01:00", "2026-03-29T01:30:00.000Z"},
      {"evening", "2026-06-10T17:59:59+02:00", "2026-06-10T16:00:00.000Z"},
      {"evening", "2026-06-10T18:00:00+02:00", "none"},
      {"evening", "2026-06-10T21:00:00+02:00", "none"},
      {"tomorrow", "2026-12-31T20:00:00+01:00", "2027-01-01T08:00:00.000Z"},
      {"week", "2028-02-28T12:00:00+01:00", "2028-03-06T08:00:00.000Z"},
      // Across the change, 09:00 local moves from +01:00 to +02:00.
      {"tomorrow", "2026-03-28T12:00:00+01:00", "2026-03-29T07:00:00.000Z"},
      {"later", "2026-06-10T12:00:00+02:00", "none"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text_of(reminder_time(c.choice, at(c.now))), c.expected) << c.choice << " " << c.now;
}

TEST_F(InZone, NothingWhenNineOClockIsSkipped) {
  // In a POSIX zone text the sign is reversed, so "-1" is one hour ahead of UTC. "M3.5.0/9" is the
  // last Sunday of March at 09:00, which in 2026 is the 29th.
  zone("XST-1XDT,M3.5.0/9,M10.5.0/3");  // clocks jump from 09:00 to 10:00
  EXPECT_FALSE(reminder_time("tomorrow", at("2026-03-28T12:00:00+01:00")));
  // One day earlier, "tomorrow" is the 28th, which still has a 09:00. This shows that the refusal
  // comes from the skipped hour and not from the zone.
  EXPECT_TRUE(reminder_time("tomorrow", at("2026-03-27T12:00:00+01:00")));
}

NoteRecord note(const char* id, const char* due, const char* reminded = "") {
  NoteRecord record;
  record.file_name = std::string("2026-03-14-") + id + ".md";
  record.note.id = id;
  record.note.due = due;
  record.note.reminded = reminded;
  return record;
}

// At 08:30 UTC, aaaaa1 and aaaaa3 are due at the same instant, 08:00 UTC, written with different
// offsets; they keep their input order behind aaaaa2 at 07:00. An unreadable due time is passed
// over without failing the rest.
TEST(DueReminders, KeepsOpenUnshownPastDueNotesEarliestFirst) {
  std::vector<NoteRecord> notes = {
      note("aaaaa1", "2026-03-14T10:00:00+02:00"),
      note("aaaaa2", "2026-03-14T07:00:00Z"),
      note("aaaaa3", "2026-03-14T08:00:00.000Z"),
      note("aaaaa4", "2026-03-14T07:30:00Z", "2026-03-14T07:30:00Z"),  // shown already
      note("aaaaa5", "2026-03-14T09:00:00Z"),                          // not yet
      note("aaaaa6", "tomorrow"),
      note("aaaaa7", "2026-03-14T06:00:00Z"),
  };
  // This note has the earliest due time, so it would come first if done were not looked at.
  notes[6].note.done = true;
  std::vector<std::string> ids;
  for (const NoteRecord& r : due_reminders(notes, at("2026-03-14T08:30:00Z")))
    ids.push_back(r.note.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"aaaaa2", "aaaaa1", "aaaaa3"}));

  // The reminded field holds the due time that was shown, not a yes or no. 07:45 no longer equals
  // the stored 07:30, so the note returns and the count goes from 3 to 4.
  notes[3].note.due = "2026-03-14T07:45:00Z";  // a changed due is due again
  EXPECT_EQ(due_reminders(notes, at("2026-03-14T08:30:00Z")).size(), 4u);
}

// Shown already or not, a due time gone by has passed until the note is
// done or archived.
TEST(DueHasPassed, OnlyForAnOpenNoteWhoseReadableDueTimeHasCome) {
  const Instant now = at("2026-03-14T08:30:00Z");
  struct Case {
    const char* due;
    bool done, archived, passed;
  };
  // A due time equal to now has passed already; the third row is that same instant written with an
  // offset.
  const Case cases[] = {{"2026-03-14T08:00:00Z", false, false, true},
                        {"2026-03-14T08:30:00Z", false, false, true},
                        {"2026-03-14T10:30:00+02:00", false, false, true},
                        {"2026-03-14T08:31:00Z", false, false, false},
                        {"tomorrow", false, false, false},
                        {"", false, false, false},
                        {"2026-03-14T08:00:00Z", true, false, false},
                        {"2026-03-14T08:00:00Z", false, true, false}};
  for (const Case& c : cases) {
    // The due text is passed as reminded as well, so the rows stand for notes already shown, which
    // due_reminders would leave out.
    NoteRecord record = note("aaaaa1", c.due, c.due);
    record.note.done = c.done;
    record.note.archived = c.archived;
    EXPECT_EQ(due_has_passed(record, now), c.passed) << c.due << c.done << c.archived;
  }
}

// Far dates used to wrap around the nanosecond count: year 9999 came out as
// a time in 1816 and was due at once.
TEST(Rfc3339, RefusesTimesAnInstantCannotHoldInsteadOfWrapping) {
  // A signed 64-bit count of nanoseconds ends within the second 23:47:16, so the last second that
  // fits whole is :15. The text is cut to milliseconds; rounding would show :16.
  EXPECT_EQ(text_of(parse_rfc3339("2262-04-11T23:47:15.999999999Z")), "2262-04-11T23:47:15.999Z");
  EXPECT_TRUE(parse_rfc3339("1677-09-21T00:12:45Z"));
  // The last entry has a negative offset, which moves it into the year 10000 in UTC, so the range
  // must hold after the offset is applied.
  for (const char* far : {"9999-12-31T23:59:59Z", "2262-04-11T23:47:16Z", "0000-01-01T00:00:00Z",
                          "1677-09-21T00:12:43Z", "9999-12-31T23:59:59.999999999-23:59"})
    EXPECT_FALSE(parse_rfc3339(far)) << far;

  // A date out of range behaves like an unreadable one for the callers: the note is not due and
  // its relative text is empty.
  std::vector<NoteRecord> notes = {note("aaaaa1", "9999-12-31T09:00:00Z")};
  EXPECT_TRUE(due_reminders(notes, at("2026-03-14T08:30:00Z")).empty());
  EXPECT_EQ(
      relative_time_text_at("9999-01-01T00:00:00Z", at("2026-03-14T08:30:00Z"), 0, i18n::kEnglish),
      "");
}

}  // namespace
}  // namespace kiv::core

namespace kiv::core {
namespace {

// The unnamed namespace is the same one throughout a source file, so at, note and InZone from
// above can be used here.
TEST(RelativeTime, ChoosesTheTextByElapsedTime) {
  Instant now = *parse_rfc3339("2026-03-14T12:00:00.000Z");
  struct Case {
    const char* timestamp;
    const char* expected;
  };
  // Up to a few minutes ahead counts as "just now", which tolerates clocks that differ slightly.
  // Units are cut, not rounded: 59.9 s is 59 sec and 2.5 hours is 2 hr. "yesterday" goes by
  // elapsed hours, so 47 hours qualifies although the calendar date is two days back. The year
  // appears when it is not the current one, and the epoch is treated like an unreadable time.
  const Case cases[] = {
      {"2026-03-14T12:04:00Z", "just now"},        // 4 minutes ahead
      {"2026-03-14T12:06:00Z", "Mar 14"},          // 6 minutes ahead
      {"2026-03-14T11:59:00.100Z", "59 sec ago"},  // 59.9 s
      {"2026-03-14T11:59:00Z", "1 min ago"},
      {"2026-03-14T09:30:00Z", "2 hr ago"},
      {"2026-03-12T13:00:00Z", "yesterday"},  // 47 hours
      {"2026-03-12T12:00:00Z", "Mar 12"},     // 48 hours
      {"2025-12-31T12:00:00Z", "Dec 31, 2025"},
      {"1970-01-01T00:00:00Z", ""},
      {"not a time", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(relative_time_text_at(c.timestamp, now, 0, i18n::kEnglish), c.expected)
        << c.timestamp;
  // The local offset decides the calendar day shown.
  EXPECT_EQ(relative_time_text_at("2026-03-10T23:30:00Z", now, 3600, i18n::kEnglish), "Mar 11");
}

// Whether the date is shown depends on the local day of now and of the due time, so the zone must
// be set before the texts are built.
TEST_F(InZone, DueTextShowsTheClockOrTheDateAndClock) {
  zone("Europe/Berlin");
  Instant now = *parse_rfc3339("2026-06-10T10:00:00+02:00");
  NoteRecord record = note("aaaaa1", "2026-06-10T21:05:00+02:00");
  EXPECT_EQ(due_text(record, now, i18n::kEnglish), "Due 21:05");
  record.note.due = "2026-06-11T21:05:00+02:00";
  EXPECT_EQ(due_text(record, now, i18n::kEnglish), "Due Jun 11 21:05");
  record.note.done = true;
  EXPECT_EQ(due_text(record, now, i18n::kEnglish), "");
  // Open the note again first, so that the empty text below can come from nothing but the
  // unreadable due time.
  record.note.done = false;
  record.note.due = "soon";
  EXPECT_EQ(due_text(record, now, i18n::kEnglish), "");
}

}  // namespace
}  // namespace kiv::core
