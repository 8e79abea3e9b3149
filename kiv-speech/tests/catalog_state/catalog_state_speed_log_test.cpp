// The speed log file: its exact bytes, what loads from damaged files, and the
// measured figures the model lists show.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "catalog_state_test_support.h"
#include "kiv-speech/catalog_state/speed_log.h"

namespace kiv::speech {
namespace {

using test::read_file;
using test::TempFolder;
using test::write_file;

// "at" values vary with the clock; replace each with a marker.
std::string without_times(std::string text) {
  std::size_t at = 0;
  // The search text is six characters long, so the time starts at `at + 6`. After the replacement
  // the field is eight characters, and skipping those keeps the loop from finding the same one
  // again.
  while ((at = text.find("\"at\":\"", at)) != std::string::npos) {
    std::size_t end = text.find('"', at + 6);
    text.replace(at + 6, end - at - 6, "T");
    at += 8;
  }
  return text;
}

TEST(SpeedLogTest, FileHoldsCompactEntriesInLoggedOrder) {
  TempFolder folder;
  // The "Kiv" folder does not exist yet; the first recorded run has to create it.
  CatalogState state(folder.path() / "Kiv", "");
  record_speed(state, Step::transcription, "openai", "gpt-4o-transcribe", 1500.0, 2.5,
               std::nullopt);
  record_speed(state, Step::cleanup, "gateway", "openai/gpt-4.1-nano", 1500.25, std::nullopt, 120);
  record_speed(state, Step::transcription, "openai", "gpt-4o-transcribe", 800, std::nullopt,
               std::nullopt);
  std::string text = read_file(folder.path() / "Kiv" / "speed-log.json");
  // Keys stand in the order they were first logged, so the third run joins the first key's list
  // instead of following the cleanup entry. Absent figures leave out their field, and 1500.0 is
  // written as 1500 while 1500.25 keeps its fraction.
  EXPECT_EQ(
      without_times(text),
      R"({"transcribe:openai:gpt-4o-transcribe":[{"at":"T","ms":1500,"audioSeconds":2.5},)"
      R"({"at":"T","ms":800}],"cleanup:gateway:openai/gpt-4.1-nano":[{"at":"T","ms":1500.25,"completionTokens":120}]})");
  // `at` is where the first time value begins. In a form like 2026-01-01T00:00:00.000Z the T is at
  // index 10 and the Z at index 23, directly before the closing quote.
  std::size_t at = text.find("\"at\":\"") + 6;
  EXPECT_EQ(text[at + 10], 'T');
  EXPECT_EQ(text.substr(at + 23, 2), "Z\"");
  // Nothing was left behind by the whole-file writes.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() / "Kiv"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(SpeedLogTest, ConcurrentRunsEndWithTheWholeLogOnDisk) {
  TempFolder folder;
  CatalogState state(folder.path(), "");
  {
    // The vector's destructor joins the threads at the closing brace, so every write has finished
    // before the file is read.
    std::vector<std::jthread> writers;
    // Each thread has its own key and logs 10 runs, which is below the limit of 20 per key, so
    // nothing may be dropped and any gap means a lost update.
    for (int t = 0; t < 8; ++t)
      writers.emplace_back([&state, t] {
        for (int i = 1; i <= 10; ++i)
          record_speed(state, Step::cleanup, "p" + std::to_string(t), "m", i, std::nullopt,
                       std::nullopt);
      });
  }
  SpeedLog on_disk = speed_log_from_json(read_json_file(folder.path() / "speed-log.json"));
  std::lock_guard lock(state.speed_log_lock);
  // The file is rewritten as a whole, so the last write to land must already contain the runs of
  // all the other threads.
  EXPECT_EQ(on_disk, *state.speed_log);
  EXPECT_EQ(on_disk.size(), 8u);
  for (const auto& [key, entries] : on_disk) EXPECT_EQ(entries.size(), 10u) << key;
}

TEST(SpeedLogTest, RunsThatCannotCountWriteNothing) {
  TempFolder folder;
  CatalogState state(folder.path(), "");
  record_speed(state, Step::transcription, "openai", "whisper-1", 0, 1.0, std::nullopt);
  record_speed(state, Step::transcription, "openai", "whisper-1", -5, 1.0, std::nullopt);
  // NaN compares false with everything, so a plain "zero or less" test would let it through.
  record_speed(state, Step::transcription, "openai", "whisper-1", std::nan(""), 1.0, std::nullopt);
  record_speed(state, Step::transcription, "openai", "", 100, 1.0, std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "speed-log.json"));
  EXPECT_FALSE(measured_speed(state, Step::transcription, "openai", "whisper-1"));
}

TEST(SpeedLogTest, KeepsTheNewestTwentyRunsPerKey) {
  TempFolder folder;
  CatalogState state(folder.path(), "");
  // The 21 runs last 100 to 2100 ms; the 21st pushes out the oldest, which leaves 200 at the
  // front.
  for (int i = 1; i <= 21; ++i)
    record_speed(state, Step::cleanup, "groq", "llama", i * 100.0, std::nullopt, std::nullopt);
  SpeedLog log = speed_log_from_json(read_json_file(folder.path() / "speed-log.json"));
  ASSERT_EQ(log.size(), 1u);
  ASSERT_EQ(log[0].second.size(), 20u);
  EXPECT_EQ(log[0].second.front().ms, 200);
  EXPECT_EQ(log[0].second.back().ms, 2100);
}

TEST(SpeedLogTest, LoadsOnlyTheWellFormedPartOfAFile) {
  json::Json file = json::Json::object();
  json::Json many = json::Json::array();
  for (int i = 1; i <= 30; ++i) many.push_back({{"at", "2026-01-01T00:00:00.000Z"}, {"ms", i}});
  file["transcribe:a:b"] = many;
  // Only the sixth element survives. The others have a duration of zero or less, no time, a
  // duration in text form, or are not objects. The survivor loses its negative audio length but
  // keeps its token count.
  file["cleanup:a:b"] =
      json::parse_json(R"([{"at":"x","ms":0},{"at":"x","ms":-3},{"ms":5},{"at":"x","ms":"5"},)"
                       R"({"at":"x","ms":10,"audioSeconds":-1,"completionTokens":7},5,null])")
          .value();
  file["cleanup:a:c"] = "not an array";
  // A key whose entries are all rejected disappears, as does one whose value is no array, which
  // leaves two of the four keys.
  file["cleanup:a:d"] = json::Json::array({json::Json{{"at", "x"}, {"ms", 0}}});
  SpeedLog log = speed_log_from_json(file);
  ASSERT_EQ(log.size(), 2u);
  // The transcription key comes first although "cleanup" sorts before it, so file order is kept.
  // Of its 30 runs the last 20 remain, 11 to 30.
  EXPECT_EQ(log[0].second.size(), 20u);
  EXPECT_EQ(log[0].second.front().ms, 11);
  ASSERT_EQ(log[1].second.size(), 1u);
  EXPECT_EQ(log[1].second[0], (SpeedLogEntry{"x", 10, std::nullopt, 7}));

  // Some of these texts fail to parse and become null; others, such as the array, parse but are
  // not an object. Both kinds load as an empty log.
  for (std::string_view damaged : {"", "{", "[1,2]", "\"text\"", "{\"a\":1} trailing"})
    EXPECT_TRUE(speed_log_from_json(json::parse_json(damaged).value_or(nullptr)).empty())
        << damaged;
}

TEST(SpeedLogTest, DamagedFileIsReplacedByTheNextRun) {
  TempFolder folder;
  // The text breaks off inside an entry, as a half-written file would.
  write_file(folder.path() / "speed-log.json", "{\"transcribe:x:y\": [ {\"at\": ");
  CatalogState state(folder.path(), "");
  EXPECT_FALSE(measured_speed(state, Step::transcription, "x", "y"));
  record_speed(state, Step::transcription, "x", "y", 1000, 4, std::nullopt);
  EXPECT_EQ(without_times(read_file(folder.path() / "speed-log.json")),
            R"({"transcribe:x:y":[{"at":"T","ms":1000,"audioSeconds":4}]})");
}

TEST(SpeedLogTest, MeasuredSpeedsAreMediansOfTheRuns) {
  // Latency is the median of 1000 and 3000, so 2000. The run with no tokens is left out of the
  // rate, which stays at 100 tokens in one second instead of averaging to 50, but it still counts
  // as a sample.
  std::vector<SpeedLogEntry> cleanup = {{"a", 1000, std::nullopt, 100},
                                        {"b", 3000, std::nullopt, 0}};
  auto speed = speed_from_log(cleanup, Step::cleanup);
  ASSERT_TRUE(speed);
  EXPECT_EQ(speed->latency_ms, 2000);
  EXPECT_EQ(speed->tokens_per_second, 100);
  EXPECT_EQ(speed->realtime, std::nullopt);
  EXPECT_EQ(speed->samples, 2u);
  EXPECT_EQ(speed->fetched_at, "b");
  EXPECT_EQ(speed->source, "measured");

  std::vector<SpeedLogEntry> no_audio = {{"a", 1000, std::nullopt, std::nullopt}};
  EXPECT_FALSE(speed_from_log(no_audio, Step::transcription));
  // Ten seconds of audio in 1, 2 and 4 seconds give 10, 5 and 2.5 times real time, so the median
  // is 5. Run "c" has no audio length and adds no ratio, yet the sample count is 4.
  std::vector<SpeedLogEntry> audio = {{"a", 1000, 10, std::nullopt},
                                      {"b", 2000, 10, std::nullopt},
                                      {"c", 500, std::nullopt, std::nullopt},
                                      {"d", 4000, 10, std::nullopt}};
  speed = speed_from_log(audio, Step::transcription);
  ASSERT_TRUE(speed);
  EXPECT_EQ(speed->realtime, 5);
  EXPECT_EQ(speed->latency_ms, std::nullopt);
  EXPECT_EQ(speed->samples, 4u);

  EXPECT_EQ(median({}), std::nullopt);
  EXPECT_EQ(median({7}), 7);
  EXPECT_EQ(median({3, 1, 2}), 2);
  // With an even count the two middle values of the sorted list are averaged: 2 and 3 give 2.5.
  EXPECT_EQ(median({4, 1, 3, 2}), 2.5);
}

TEST(SpeedLogTest, TimestampsAreUtcWithMilliseconds) {
  EXPECT_EQ(iso_timestamp(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(iso_timestamp(1'793'220'627'284), "2026-10-28T20:50:27.284Z");
  EXPECT_EQ(iso_timestamp(951'782'400'000), "2000-02-29T00:00:00.000Z");
  // Times before 1970 must round down to the earlier second; rounding toward zero would leave a
  // negative millisecond part.
  EXPECT_EQ(iso_timestamp(-1), "1969-12-31T23:59:59.999Z");
}

}  // namespace
}  // namespace kiv::speech
