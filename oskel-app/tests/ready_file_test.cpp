/*
 * Checks the exact text and names of the ready file, how a process's age is worked out from Linux
 * proc text, and from which launch time on a slow start is put into words.
 */
#include "oskel-app/ready_file.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

TEST(ReadyFile, LineNameAndBundleId) {
  EXPECT_EQ(ready_file_line(4242, "demo", 17),
            "{\"pid\":4242,\"bundle_id\":\"demo\",\"ready_ms\":17,\"oskel\":\"0.0.1\"}\n");
  EXPECT_EQ(
      ready_file_line(1, "a\"b\\c\td\x01", 0),
      "{\"pid\":1,\"bundle_id\":\"a\\\"b\\\\c\\td\\u0001\",\"ready_ms\":0,\"oskel\":\"0.0.1\"}"
      "\n");
  EXPECT_EQ(ready_bundle_id("/opt/bin/demo.bin"), "demo");
  EXPECT_EQ(ready_bundle_id("/usr/bin/kiv"), "kiv");
  EXPECT_EQ(ready_bundle_id(""), "oskel-app");
  EXPECT_EQ(ready_file_name("demo", 4242), "demo.4242");
  // Both kinds of slash become underscores, so a key with slashes still gives one plain file name.
  EXPECT_EQ(ready_file_name("a/b\\c", 7), "a_b_c.7");
}

TEST(ReadyFile, ProcessAgeFromProcFiles) {
  // The command name holds ") " itself; the start time is the 20th field
  // after the last ')'. 500 ticks at 100 a second: started at 5 s.
  const std::string stat =
      "77 (odd) name) S 1 77 77 0 -1 4194560 100 0 0 0 1 0 0 0 20 0 1 0 500 1000 200";
  auto age = process_age_seconds(stat, "12.25 40.00\n", 100);
  ASSERT_TRUE(age);
  EXPECT_DOUBLE_EQ(*age, 7.25);
  // An uptime of 1 s less a start at 5 s would be -4 s, which is held at 0.
  EXPECT_EQ(process_age_seconds(stat, "1.0 2.0", 100), 0.0);  // never negative
  EXPECT_FALSE(process_age_seconds(stat, "up", 100));
  EXPECT_FALSE(process_age_seconds("77 (short) S 1", "1.0", 100));
  // A tick rate of 0 cannot turn ticks into seconds, so there is no age.
  EXPECT_FALSE(process_age_seconds(stat, "1.0", 0));
}

TEST(ReadyFile, OnlyASlowLaunchIsReported) {
  EXPECT_FALSE(launch_time_text(0));
  // The limit itself is not yet slow.
  EXPECT_FALSE(launch_time_text(kSlowLaunchMs));
  EXPECT_EQ(launch_time_text(2500), "oskel: slow launch: the first frame came 2500 ms after start");
}

}  // namespace
}  // namespace oskel
