// The key caption log: typed text grows one caption, a repeated key counts,
// pauses and kind changes start new captions, secure text never shows.
#include <gtest/gtest.h>

#include "oskel-text/key_caption_log.h"

namespace oskel {
namespace {

TEST(KeyCaptionLog, MergesTypingAndRepeats) {
  KeyCaptionLog log;
  push_key_caption(log, "a", true, 0.0);
  push_key_caption(log, "b", true, 0.2);
  push_key_caption(log, "c", true, 0.4);
  push_key_caption(log, "⌫", false, 0.5);  // a key never merges into text
  push_key_caption(log, "⌫", false, 0.9);
  push_key_caption(log, "⌫", false, 1.8);
  push_key_caption(log, "⌫", false, 2.9);  // 1.1 later: a new caption
  push_key_caption(log, "⇥", false, 2.5);  // time going back still merges by kind
  ASSERT_EQ(log.captions.size(), 4u);
  EXPECT_EQ(log.captions[0].text, "abc");
  EXPECT_EQ(log.captions[0].repeat, 1u);
  EXPECT_EQ(log.captions[0].time, 0.4);
  EXPECT_EQ(log.captions[1].repeat, 3u);
  EXPECT_EQ(log.captions[2].repeat, 1u);
  EXPECT_EQ(log.captions[3].text, "⇥");
  EXPECT_EQ(log.captions[3].sequence, 3u);
  EXPECT_EQ(log.next_sequence, 4u);
  push_key_caption(log, "⇥", false, 2.5);
  EXPECT_EQ(log.captions[3].repeat, 2u);
}

TEST(KeyCaptionLog, SecureTextShowsBullets) {
  KeyCaptionLog log;
  push_key_caption(log, secure_caption_text("pä"), true, 0);
  push_key_caption(log, secure_caption_text("s"), true, 0.1);
  ASSERT_EQ(log.captions.size(), 1u);
  EXPECT_EQ(log.captions[0].text, "•••");
  EXPECT_TRUE(log.captions[0].is_text);
}

}  // namespace
}  // namespace oskel
