/*
 * Tests the check that compares a cleaned-up reply with the text it came from. Both sides are
 * reduced to plain words; the reply may lose words for a few accepted reasons but may not gain
 * one.
 */
#include "kiv-speech/word_guard.h"

#include <gtest/gtest.h>

namespace kiv::speech {
namespace {

TEST(WordGuard, GuardWordsHideMarkersAndAnd) {
  using Words = std::vector<std::string>;
  // "12)", "[x]" and "5." go as list markers and "and" is dropped, while "five" becomes "5" and
  // stays.
  EXPECT_EQ(guard_words("- Apples and 12) five [x] Etcetera 5. first"),
            (Words{"apples", "5", "etc", "first"}));
  EXPECT_EQ(guard_words("  twenty-one ! "), Words{"twenty-one"});
}

TEST(WordGuard, AcceptsOnlyAllowedChanges) {
  struct Case {
    const char* prepass;
    const char* reply;
    bool accepted;
  };
  // A number with a full stop counts as a marker even at the end of a sentence. "at 5." therefore
  // loses its 5, and the reply to "at five" is refused unless a word such as "today" follows.
  const Case cases[] = {
      {"meet at 5 no wait 6", "Meet at 6.", true},
      {"we are done", "We're done.", false},
      {"the review moved Thursday at five today", "The review moved Thursday at 5 today.", true},
      {"the review moved Thursday at five", "The review moved Thursday at 5.", false},
      {"meet at 5.", "Meet at 5.", true},
      {"apples bananas and mangoes", "- Apples\n- Bananas\n- Mangoes", true},
      {"so first we ship the build", "We ship the build.", true},
      {"it is done", "Done.", false},
      {"it is done", "- Done.", true},
      {"it is done it is fine", "Done\r\n1) fine", true},  // list mode from a later line
      {"it is done it is fine", "Done fine", false},
      {"I said comma hello", "I said, hello", true},
      {"the plan new line the budget", "The plan\nThe budget", true},
      {"the plan new", "The plan", false},
      {"buy milk", "buy milk um", false},  // the reply may never add a word
      {"buy milk", "buy oat milk", false},
      {"", "", true},
      {"", "Hello", false},
      {"um", "", true},
      {"we we go", "we go", true},  // a stutter
      {"go go", "go", true},
      {"uh we go", "We go.", true},
      {"buy milk sorry a b c d e f g oat milk", "buy oat milk", false},  // 7 after the cue
      {"buy milk sorry a b c d e f oat milk", "buy oat milk", true},
      {"buy bread sorry a b c d e f milk", "buy milk", true},  // cue then six words
      {"I mean a b c d e f g h i j", "j", false},
      {"you know it works", "It works.", true},
      {"question mark done", "Done?", true},
      {"well basically done", "Done.", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(guard_accepts(c.prepass, c.reply, "en-US"), c.accepted)
        << c.prepass << " / " << c.reply;
  }
  // English fillers are only droppable for English.
  EXPECT_TRUE(guard_accepts("um we go", "We go.", "en"));
  EXPECT_FALSE(guard_accepts("um we go", "We go.", "de"));
}

TEST(WordGuard, RunDroppableCueWindow) {
  // The run goes from the second argument up to, not including, the third. From 1, "sorry" has
  // seven words before it, one too many; from 2 it has six. An empty run, 3 to 3, can be dropped.
  std::vector<std::string> a = {"x", "a", "b", "c", "d", "e", "f", "h", "sorry", "g"};
  EXPECT_FALSE(run_droppable(a, 1, 10, false, true));  // cue at index 7 of the run
  EXPECT_TRUE(run_droppable(a, 2, 10, false, true));   // cue at index 6
  EXPECT_TRUE(run_droppable(a, 3, 3, false, true));
}

}  // namespace
}  // namespace kiv::speech
