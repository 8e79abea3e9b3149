// Vocabulary forms, transcript clean-up and the silence level.

#include <gtest/gtest.h>

#include "transcribe_worker/text.h"
#include "transcribe_worker/transcript_cleanup.h"
#include "transcribe_worker/transcription_run.h"
#include "transcribe_worker/vocabulary.h"

namespace kiv::transcribe {
namespace {

// Gives each word its own letter, so lengths 2 and 3 make "aa" and "bbb" and a test can tell which
// entries were kept.
std::vector<std::string> words_of_lengths(std::initializer_list<std::size_t> lengths) {
  std::vector<std::string> words;
  char letter = 'a';
  for (std::size_t n : lengths) words.push_back(std::string(n, letter++));
  return words;
}

TEST(EngineVocabulary, PromptFitsTheArchitectureBudgetWholeEntriesOnly) {
  auto prompt = [](const std::vector<std::string>& v, std::string_view arch = "whisper") {
    return build_engine_vocabulary(v, arch, true, true).prompt;
  };
  // 200 + 2 + 200 makes 402; the third entry would add 102 and reach 504, over the 500 allowed.
  EXPECT_EQ(prompt(words_of_lengths({200, 200, 100}))->size(), 402u);
  // An oversized first entry means no prompt, although the 3-letter one would fit.
  EXPECT_FALSE(prompt(words_of_lengths({501, 3})));
  // The empty second entry costs only its separator: 498 + 2 is exactly 500, which still fits and
  // leaves the text ending in ", ".
  EXPECT_EQ(*prompt(words_of_lengths({498, 0})), std::string(498, 'a') + ", ");
  // Each é takes two bytes, so 500 of them are 1000 bytes. The prompt is kept only because the
  // budget counts characters.
  std::string two_byte_letters;
  for (int i = 0; i < 500; ++i) two_byte_letters += "é";
  EXPECT_EQ(prompt({two_byte_letters}), two_byte_letters);
  EXPECT_EQ(prompt(words_of_lengths({600, 300}), "qwen3-asr")->size(), 902u);
  EXPECT_EQ(prompt(words_of_lengths({600, 300}), "qwen3_asr")->size(), 902u);
  EXPECT_FALSE(prompt({}));
  // A model that takes a prompt gets no phrases, even when there was nothing to build the prompt
  // from.
  EXPECT_TRUE(build_engine_vocabulary({}, "whisper", true, true).phrases.empty());
}

TEST(EngineVocabulary, OtherModelsGetUpToSixtyFourPhrasesOrNothing) {
  std::vector<std::string> hundred(100, "word");
  // The architecture name must match exactly, so a capital letter or a suffix leads to phrases
  // instead of a prompt.
  for (std::string_view arch : {"Whisper", "whisper-large", "parakeet"}) {
    EngineVocabulary v = build_engine_vocabulary(hundred, arch, true, true);
    EXPECT_FALSE(v.prompt) << arch;
    EXPECT_EQ(v.phrases.size(), 64u) << arch;
  }
  // A known name is not enough: without accepts_prompt the list falls through to phrases.
  EXPECT_EQ(build_engine_vocabulary(hundred, "whisper", false, true).phrases.size(), 64u);
  EngineVocabulary none = build_engine_vocabulary(hundred, "whisper", false, false);
  EXPECT_FALSE(none.prompt);
  EXPECT_TRUE(none.phrases.empty());
}

// Text that merely repeats the vocabulary is blanked, but one entry alone is left as it is. In the
// prompt case "1 2" matches "one, two" because number words are compared as digits.
TEST(TranscriptCleanup, EchoOfTwoOrMoreEntriesIsRemoved) {
  EngineVocabulary phrases{{"Anna Berg", "Kiv"}, std::nullopt};
  EXPECT_EQ(clean_piece_text(phrases, "Anna Berg. Kiv."), "");
  EXPECT_EQ(clean_piece_text(EngineVocabulary{{"Anna Berg"}, std::nullopt}, "Anna Berg."),
            "Anna Berg.");
  EXPECT_EQ(clean_piece_text(EngineVocabulary{{}, "one, two"}, "1 2"), "");
  EXPECT_EQ(clean_piece_text(EngineVocabulary{}, "one, two"), "one, two");
  // Only the ASCII letters are lower-cased here, so Äpfel keeps its capital.
  EXPECT_EQ(normalize_for_echo("  \"Hello\", WORLD;Three\nÄpfel.. "), "hello world 3 Äpfel");
}

TEST(TranscriptCleanup, CreditsAtTheEndAreStrippedWithTheirLeadIn) {
  const auto& credits = credit_phrases();
  // The two lookups below go by position, so reordering the list changes what this test covers.
  ASSERT_EQ(credits.size(), 6u);
  std::string english(credits[4]);
  std::string german(credits[5]);
  // The dash before the credit goes with it, but the full stop that ends the real sentence stays.
  EXPECT_EQ(clean_piece_text({}, "We met at noon. — " + english + "."), "We met at noon.");
  EXPECT_EQ(clean_piece_text({}, "Fine: SUBTITLES BY THE AMARA.ORG COMMUNITY"), "Fine");
  // Stripping repeats, so two credits in a row both go, along with the comma before them.
  EXPECT_EQ(clean_piece_text({}, "Done, " + german + " " + english), "Done");
  EXPECT_EQ(clean_piece_text({}, "   " + english + "."), "");
  // A credit with words after it is not at the end and stays in place.
  EXPECT_EQ(clean_piece_text({}, english + " and more words"), english + " and more words");
  EXPECT_EQ(clean_piece_text({}, "Done. Subtitles by the community"),
            "Done. Subtitles by the community");
  // With no credit found the text comes back untouched, trailing space included.
  EXPECT_EQ(clean_piece_text({}, "Nothing to strip . "), "Nothing to strip . ");
}

// Offsets count bytes of the original text, not characters: Ü and ï take two bytes each, so the
// first word fills bytes 0 to 8, the apostrophe is at 9 and "s" starts at 10. The dash takes three
// bytes, from 15 to 17.
TEST(TranscriptCleanup, WordSpansAreLowerCasedAlphanumericRuns) {
  EXPECT_EQ(
      word_spans("Ünïcode's 2nd—ĲSSEL x"),
      (std::vector<WordSpan>{{0, "ünïcode"}, {10, "s"}, {12, "2nd"}, {18, "ĳssel"}, {25, "x"}}));
}

// The bytes C2 85 are the next-line character, which stays, while the ideographic space and the
// no-break space are trimmed.
TEST(TranscriptCleanup, TrimKeepsNextLineAndDropsByteOrderMarks) {
  EXPECT_EQ(trim_transcript("\xEF\xBB\xBF  hi there \n\t"), "hi there");
  EXPECT_EQ(trim_transcript("hi\xC2\x85"), "hi\xC2\x85");
  EXPECT_EQ(trim_transcript("\xE3\x80\x80 \xC2\xA0"), "");
}

TEST(TextHelpers, InvalidUtf8IsReplaced) {
  // A sequence cut off at the end gives one replacement character for its two bytes, unlike the
  // surrogate below, which gives one for each of its three.
  EXPECT_EQ(utf8_lossy("a\xff"
                       "b\xE2\x82"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  EXPECT_EQ(utf8_lossy(static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a surrogate
}

TEST(SilenceLevel, IsTheLoudestWindowsSpreadAboutItsMean) {
  // A constant signal has no spread about its mean, so the level rests on the floor: 20 times
  // log10 of 0.000001 is -120.
  EXPECT_FLOAT_EQ(static_cast<float>(piece_level_db(std::vector<float>(960, 0.5f))), -120.0f);
  std::vector<float> square(960);
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i % 2) ? 0.1f : -0.1f;
  // Swinging by 0.1 around a zero mean gives a deviation of 0.1, which is -20 dB.
  EXPECT_NEAR(piece_level_db(square), -20.0, 1e-5);
  EXPECT_EQ(largest_piece(0), 480000u);
  EXPECT_EQ(largest_piece(20000), 160000u);
  // 60000 times 8 is exactly the cap of 480000, so this tests the boundary.
  EXPECT_EQ(largest_piece(60000), 480000u);
  EXPECT_EQ(largest_piece(1), 8u);
}

}  // namespace
}  // namespace kiv::transcribe
