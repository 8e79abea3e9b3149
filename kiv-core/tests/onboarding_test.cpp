/*
 * Checks the decisions behind the first-run steps and the detection of programs that start
 * recording. The functions take their whole input as arguments, so permissions, times and client
 * lists are made up here and nothing is asked of the system. Only second_sightings carries state
 * between calls, in a map that the caller owns.
 */
#include "kiv-core/onboarding.h"
#include "kiv-core/recording_clients.h"

#include <gtest/gtest.h>

namespace kiv::core {
namespace {

// A given stamp wins once trimmed; a blank one falls back to the version plus the time in whole
// seconds, so 9999 gives "+9". Zero and infinity add no suffix.
TEST(Onboarding, BuildStamp) {
  EXPECT_EQ(build_stamp("  ", "2.3.3", 9999), "2.3.3+9");
  EXPECT_EQ(build_stamp("", "2.3.3", 0), "2.3.3");
  EXPECT_EQ(build_stamp(" nightly-4 \n", "2.3.3", 9999), "nightly-4");
  EXPECT_EQ(build_stamp("", "2.3.3", std::numeric_limits<double>::infinity()), "2.3.3");
}

// Two names may share a position, as "look" and "home" do. Matching is case-sensitive: "Start"
// gives 0 where "start" gives 4.
TEST(Onboarding, StepNamesMapToPositions) {
  EXPECT_EQ(onboard_step_index(onboard_steps(), "look"), 3u);
  EXPECT_EQ(onboard_step_index(onboard_steps(), "home"), 3u);
  EXPECT_EQ(onboard_step_index(onboard_steps(), "start"), 4u);
  EXPECT_EQ(onboard_step_index(onboard_steps(), "resume"), 0u);
  EXPECT_EQ(onboard_step_index(onboard_steps(), "Start"), 0u);
}

TEST(Onboarding, MissingPermissions) {
  // With no rows at all, only_screen holds although no screen permission is missing, so check
  // screen_missing as well.
  MissingPermissions none = missing_permissions({}, true, false);
  EXPECT_TRUE(none.rows.empty());
  EXPECT_TRUE(none.only_screen);
  EXPECT_FALSE(none.screen_missing);

  std::vector<PermissionRow> rows = {{"a", "", false, PermissionKind::access},
                                     {"i", "", false, PermissionKind::input},
                                     {"m", "", true, PermissionKind::microphone},
                                     {"s", "", false, PermissionKind::screen}};
  // The granted microphone drops out and the screen is reported by its flag, which leaves access
  // and input.
  MissingPermissions apart = missing_permissions(rows, true, false);
  EXPECT_EQ(apart.rows.size(), 2u);
  EXPECT_TRUE(apart.screen_missing);
  EXPECT_FALSE(apart.only_screen);
  MissingPermissions access_only = missing_permissions(rows, true, true);
  ASSERT_EQ(access_only.rows.size(), 1u);
  EXPECT_EQ(access_only.rows[0].kind, PermissionKind::access);
  // With the first flag false, a missing screen row shows in only_screen and not in
  // screen_missing.
  MissingPermissions screen_only = missing_permissions({&rows[3], 1}, false, false);
  EXPECT_TRUE(screen_only.only_screen);
  EXPECT_FALSE(screen_only.screen_missing);
}

TEST(Onboarding, OnlyTheMicrophoneRowIsShownHere) {
  auto rows = permission_rows({.microphone = "granted"}, i18n::kEnglish);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].kind, PermissionKind::microphone);
  EXPECT_TRUE(rows[0].granted);
  EXPECT_FALSE(rows[0].title.empty());
  // A title equal to its key would mean that the text was not found in the language table.
  EXPECT_NE(rows[0].title, "grant.microphone.title");
  // Just the exact word "granted" counts; an empty or differently cased state is treated as
  // missing.
  for (const char* state : {"", "denied", "Granted"}) {
    EXPECT_FALSE(permission_rows({.microphone = state}, i18n::kEnglish)[0].granted) << state;
    EXPECT_EQ(missing_permission_rows({.microphone = state}, i18n::kEnglish).size(), 1u);
  }
  EXPECT_TRUE(missing_permission_rows({.microphone = "granted"}, i18n::kEnglish).empty());
}

// The baseline is matched by number: "obs-renamed" is skipped because 10 was there before, despite
// its new name. An empty name and the caller's own number, 99, are skipped too.
TEST(RecordingClients, NewClientsExcludeBaselineSelfAndOwnIdentifiers) {
  std::vector<RecordingClient> baseline = {{"obs", 10}};
  std::vector<RecordingClient> current = {
      {"obs-renamed", 10},          {"zoom", 11},        {"", 12},       {"self", 99},
      {"app.kiv.notes.helper", 13}, {"com.apple.x", 14}, {"arecord", 15}};
  EXPECT_EQ(new_recording_clients(baseline, current, 99),
            (std::vector<RecordingClient>{{"zoom", 11}, {"arecord", 15}}));
}

// The repeated "zoom" counts once per poll, otherwise the first call would report it. The third
// call is empty because a reported name is not reported again.
TEST(RecordingClients, ReportedOnceOnTheSecondSighting) {
  std::map<std::string, std::uint32_t> counts;
  std::vector<std::string> poll = {"zoom", "zoom", "arecord"};
  EXPECT_TRUE(second_sightings(counts, poll).empty());
  EXPECT_EQ(second_sightings(counts, poll), (std::vector<std::string>{"arecord", "zoom"}));
  EXPECT_TRUE(second_sightings(counts, poll).empty());
}

}  // namespace
}  // namespace kiv::core
