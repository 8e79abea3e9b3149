/*
 * Runs `is_short_transcript` over a table of texts that sit close to its limits. A text stops
 * being short through too many words, a sentence end with more text after it, or a spoken cue such
 * as "no wait" or "sorry". `words` builds the texts for the word limit.
 */
#include "kiv-speech/short_transcript.h"

#include <gtest/gtest.h>

#include <string>

namespace kiv::speech {
namespace {

// Single spaces and no trailing one, so `words(20)` and `words(21)` fall on either side of the
// limit.
std::string words(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += i ? " word" : "word";
  return out;
}

TEST(ShortTranscript, Cases) {
  struct Case {
    std::string text;
    bool is_short;
  };
  // Neighbouring cases differ in one detail: "eg." passes as an abbreviation but "e.g." ends a
  // sentence, and "no  wait" with two spaces is no cue.
  const Case cases[] = {
      {"buy milk", true},
      {"", true},
      {" \t\u3000", true},
      {"buy milk. Then call the bank", false},
      {"Ask Dr. Lee about it", true},
      {"ask about it e.g. tomorrow", false},
      {"ask about it eg. tomorrow", true},
      {"is it ready? yes", false},
      {"meet at 5 no wait 6", false},
      {"Sorry, call me later", false},
      {"a periodic check", true},
      {"NO WAIT", false},
      {"no  wait", true},
      {"unsorry thing", true},  // a cue must start a word
      {"call_sorry", true},     // underscore is a word character here
      {words(20), true},
      {words(21), false},
      {"你好。我们走吧", false},
      {"ends with a dot.", true},
      {"ends with a full stop.", false},
      {"He said \"go.\" Then left", false},
      {"this costs 3.50 dollars", true},
      {"wow! ok", false},
      {"Mr. and Mrs. Smith", true},
      {"\xFF\xFE odd bytes", true},
      {std::string(20000, '-') + " no wait", false},  // a long text is scanned to its end
      {"x" + std::string(20000, ' ') + "y", true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_short_transcript(c.text), c.is_short) << c.text;
}

}  // namespace
}  // namespace kiv::speech
