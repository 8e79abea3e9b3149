/*
 * Feeds fixed text to the parser of recording streams and compares the processes it returns, in
 * order. The other tests look up process names by pid and check the list of noted recording apps,
 * which takes no object and so is shared by the whole test process.
 */
#include "kiv-os/recording_apps.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace kiv::os {
namespace {

TEST(RecordingApps, ParsesSourceOutputBlocks) {
  // Blocks 12 and 13 name the same pair, obs and 4242, so one entry results despite the CRLF, the
  // plus sign and the swapped lines. Block 14 skips the unquoted 77, takes the quoted one and
  // keeps its empty binary name.
  const std::string output =
      "application.process.id = \"1\"\n"  // before the first block: never read
      "Source Output #12\r\n"
      "\tProperties:\r\n"
      "\t\tapplication.process.id = \"+4242\"\r\n"
      "\t\tapplication.process.binary = \"obs\"\r\n"
      "Source Output #13\n"
      "\t\tapplication.process.binary = \"obs\"\n"
      "\t\tapplication.process.id = \"4242\"\n"
      "Source Output #14\n"
      "\t\tapplication.process.id = 77\n"
      "\t\tapplication.process.id = \"77\"\n"
      "\t\tapplication.process.binary = \"\"\n"
      "Source Output #15\n"
      "\t\tapplication.process.id = \"seven\"\n"
      "\t\tapplication.process.id = \"8\"\n"
      "Source Output #16\n"
      "\t\tapplication.process.binary = \"nopid\"\n";
  EXPECT_EQ(parse_source_outputs(output), (std::vector<RecordingProcess>{{"obs", 4242}, {"", 77}}));
}

TEST(RecordingApps, MissingPactlAndProcessNames) {
  EXPECT_TRUE(list_recording_processes("/nonexistent/pactl").empty());
  EXPECT_EQ(process_name(static_cast<std::uint32_t>(::getpid())), "kiv_os_tests");
  EXPECT_EQ(process_name(0xFFFFFFF0u), "");
}

TEST(RecordingApps, OneEntryPerExecutableTheOlderKept) {
  note_recording_app({"obs", "obs"});
  note_recording_app({"obs", "obs-ffmpeg"});
  note_recording_app({"arecord", "arecord"});
  EXPECT_EQ(recording_apps(), (std::vector<RecordingApp>{{"obs", "obs"}, {"arecord", "arecord"}}));
}

}  // namespace
}  // namespace kiv::os
