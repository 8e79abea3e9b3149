/*
 * Covers the play button of audio recordings and the choice whether to show a transcript. A press
 * either starts a recording through a start callback, replaces the one that is playing, or stops
 * it when it is the same one. The Playback object holds the player and the link being played, and
 * both presses and the periodic end check change it. Fake players stand in for real audio output.
 */
#include "app-jobs/playback.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kiv::app {
namespace {

// A player whose thread ends at once; `finished` says whether it already
// played to its end.
os::AudioPlayer fake_player(bool finished) {
  return os::AudioPlayer(std::make_shared<std::atomic<bool>>(finished), std::thread([] {}));
}

TEST(Playback, OneRecordingAtATimeAndThePlayingButtonStops) {
  Playback playback;
  std::vector<std::string> started;
  // These players don't report an end, so each change of state below comes from a press.
  auto start = [&](const std::string& path) -> Result<os::AudioPlayer> {
    started.push_back(path);
    return fake_player(false);
  };
  std::ostringstream errors;
  press_play(playback, "attachments/a/1.m4a", "/v/attachments/a/1.m4a", start, errors);
  EXPECT_EQ(playback.playing_audio, "attachments/a/1.m4a");
  press_play(playback, "attachments/a/2.m4a", "/v/attachments/a/2.m4a", start, errors);
  EXPECT_EQ(playback.playing_audio, "attachments/a/2.m4a");  // the first one stopped
  press_play(playback, "attachments/a/2.m4a", "/v/attachments/a/2.m4a", start, errors);
  EXPECT_FALSE(playback.playing_audio);  // "Pause" stops and does not restart
  EXPECT_FALSE(playback.player);
  // Without a resolved path there is nothing to start: the callback isn't called, and the count of
  // starts stays at 2.
  press_play(playback, "attachments/a/gone.m4a", std::nullopt, start, errors);
  EXPECT_FALSE(playback.playing_audio);
  EXPECT_EQ(started.size(), 2u);

  auto broken = [](const std::string&) -> Result<os::AudioPlayer> {
    return fail(ErrorKind::parse, "couldn't read x.m4a: Invalid data");
  };
  press_play(playback, "attachments/a/x.m4a", "/v/attachments/a/x.m4a", broken, errors);
  EXPECT_FALSE(playback.playing_audio);
  // The whole stream is compared, which also shows that the press without a path wrote no message.
  EXPECT_EQ(errors.str(), "kiv: couldn't read x.m4a: Invalid data\n");
}

TEST(Playback, TheTickNoticesTheEnd) {
  Playback playback;
  std::ostringstream errors;
  bool done = false;
  // Reads the flag at each start, so setting it between two presses makes the second player one
  // that has finished.
  auto start = [&](const std::string&) -> Result<os::AudioPlayer> { return fake_player(done); };
  press_play(playback, "a.m4a", "/v/a.m4a", start, errors);
  EXPECT_FALSE(playback_ended(playback));
  stop_playback(playback);
  done = true;
  press_play(playback, "a.m4a", "/v/a.m4a", start, errors);
  // Noticing the end also clears the playing link, so the button goes back to its idle state.
  EXPECT_TRUE(playback_ended(playback));
  EXPECT_FALSE(playback.playing_audio);
}

// Space around the transcript is ignored in the comparison, but case is not: "Same" and "same"
// differ.
TEST(Playback, TranscriptShownOnlyWhenItAddsSomething) {
  EXPECT_FALSE(shows_transcript("", "body"));
  EXPECT_FALSE(shows_transcript(" \n", "body"));
  EXPECT_FALSE(shows_transcript("  same words\n", "same words"));
  EXPECT_TRUE(shows_transcript("um same words", "Same words."));
}

}  // namespace
}  // namespace kiv::app
