/*
 * Checks the clean-up of text from its smallest steps up to whole texts. The first tests fix how
 * text is split, how a word is normalised for comparison, and which words count as fillers. The
 * rule pass then shows what happens to the punctuation and capitals around a removed filler. The
 * last table adds the joining of words, repeated words and the effect of the language tag.
 */
#include "kiv-speech/cleanup_rules.h"

#include <gtest/gtest.h>

namespace kiv::speech {
namespace {

using Words = std::vector<std::string>;

TEST(CleanupWords, SplitsOnCleanupWhiteSpace) {
  using Pieces = std::vector<std::string_view>;
  // Separators at the ends, or an empty text, yield empty pieces, while a run between two words is
  // a single break. Code that uses the pieces has to expect empty ones.
  EXPECT_EQ(split_words(""), Pieces{""});
  EXPECT_EQ(split_words("a  b\u3000c"), (Pieces{"a", "b", "c"}));
  EXPECT_EQ(split_words(" a "), (Pieces{"", "a", ""}));
  EXPECT_EQ(split_words("a\u0085b"), Pieces{"a\u0085b"});  // NEL is no separator here
  EXPECT_EQ(split_words("a\uFEFFb"), (Pieces{"a", "b"}));
}

TEST(CleanupWords, NormalisesAndFindsEndMarks) {
  EXPECT_EQ(normalize_word("(Um)"), "um");
  EXPECT_EQ(normalize_word("Don’t!"), "don't");
  EXPECT_EQ(normalize_word("\"STRASSE\""), "strasse");
  EXPECT_EQ(normalize_word("ΟΔΟΣ."), "οδος");  // final sigma
  EXPECT_EQ(normalize_word("..."), "");
  // Apostrophes survive at both ends, unlike other punctuation.
  EXPECT_EQ(normalize_word("'tis'"), "'tis'");
  EXPECT_EQ(end_punctuation("done."), '.');
  EXPECT_EQ(end_punctuation("why?"), '?');
  // An ellipsis, typed as three dots or as one character, is not an end mark, but two dots still
  // count as a full stop.
  EXPECT_EQ(end_punctuation("wait..."), std::nullopt);
  EXPECT_EQ(end_punctuation("so…"), std::nullopt);
  EXPECT_EQ(end_punctuation(".."), '.');
  EXPECT_EQ(end_punctuation(""), std::nullopt);
}

TEST(CleanupWords, TellsFillersAndEnglishTags) {
  struct Case {
    const char* word;
    bool any_language, english;
  };
  // Words such as "um" and "er" are ordinary words in German, so they count as fillers just when
  // the text is English.
  const Case cases[] = {
      {"uh", true, true},   {"uhm", true, true},        {"hmm", true, true},
      {"mm", true, true},   {"mm-hmm", true, true},     {"uh-huh", true, true},
      {"um", false, true},  {"umm", false, true},       {"er", false, true},
      {"erm", false, true}, {"ahh", false, true},       {"m", false, false},
      {"ok", false, false}, {"umbrella", false, false}, {"her", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_filler(c.word, false), c.any_language) << c.word;
    EXPECT_EQ(is_filler(c.word, true), c.english) << c.word;
  }
  for (const char* tag : {"en", "EN-us", "en_GB"}) EXPECT_TRUE(is_english_tag(tag)) << tag;
  for (const char* tag : {"eng", "de", "", "e"}) EXPECT_FALSE(is_english_tag(tag)) << tag;
}

TEST(CleanupPrepass, RuleWordPass) {
  struct Case {
    const char* text;
    bool english, capitalise;
    Words words;
  };
  // A removed filler passes its end mark back: "there," followed by "uh." becomes "there.". An
  // ellipsis moves whole, and a mark with no word before it is dropped. A capital is added only
  // where the removed filler opened a sentence, and ß then becomes SS.
  const Case cases[] = {
      {"I went there, uh. Then we left",
       true,
       false,
       {"I", "went", "there.", "Then", "we", "left"}},
      {"Wait, um... what", true, false, {"Wait...", "what"}},
      {"Done. Um.", true, false, {"Done."}},
      {"Um, so we ship", true, true, {"So", "we", "ship"}},
      {"Um, so we ship", true, false, {"so", "we", "ship"}},
      {"Um, so we ship", false, true, {"Um,", "so", "we", "ship"}},
      {"fine. Uh, ßo it goes", false, true, {"fine.", "SSo", "it", "goes"}},
      {"fine, uh, so", false, true, {"fine,", "so"}},  // not sentence-initial: no capital
      {"Uh. Uh. yes", true, true, {"Yes"}},
      {"uh um hmm", true, false, {}},
      {"end uh?", true, false, {"end?"}},
      {"this is it: uh!", false, false, {"this", "is", "it!"}},
      {"  \n ", true, false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rule_pass_words(c.text, c.english, c.capitalise), c.words) << c.text;
  }
}

TEST(CleanupPrepass, WholeTexts) {
  struct Case {
    const char* text;
    const char* language;
    const char* expected;
  };
  // Not every repetition is a stutter: "is is" and "very very" stay, and three "that" become two.
  // The comparison ignores case and punctuation, so "the, the" and "The the" both shrink to one
  // word.
  const Case cases[] = {
      {"I I think the the plan is is fine", "en-US", "I think the plan is is fine"},
      {"that that that", "en", "that that"},
      {"very very good", "en", "very very good"},
      {"the, the plan", "en", "the plan"},
      {"The the plan", "en", "The plan"},
      {"I I think", "de", "I I think"},  // stutters only for English
      {"er well hmm ok", "de", "er well ok"},
      {"er well hmm ok", "en", "well ok"},
      {"uh um", "en", ""},
      {"first line\nsecond   line", "en", "first line second line"},
      {"(um) yes", "en", "yes"},
      {"bad \xFF byte", "en", "bad \uFFFD byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(cleanup_prepass(c.text, c.language), c.expected) << c.text;
}

}  // namespace
}  // namespace kiv::speech
