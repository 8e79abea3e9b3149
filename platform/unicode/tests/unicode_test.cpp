/*
 * Checks case mapping, properties, code point conversion and trimming with literal inputs. The
 * cases concentrate on text whose length changes, characters outside the BMP and ill-formed bytes,
 * where each conversion has to produce the same replacements.
 */
#include <gtest/gtest.h>

#include "kiv_unicode/case_mapping.h"
#include "kiv_unicode/code_points.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::unicode {
namespace {

TEST(UnicodeCase, FullMappingsWithoutLanguageRules) {
  struct Case {
    std::string_view in, upper, lower;
  };
  const Case cases[] = {
      {"Straße", "STRASSE", "straße"},
      {"İstanbul", "İSTANBUL", "i\u0307stanbul"},
      {"ΟΔΟΣ ΣΑ", "ΟΔΟΣ ΣΑ", "οδος σα"},  // final sigma only before a non-letter
      {"ﬁx", "FIX", "ﬁx"},
      {"𐐀𐐨", "𐐀𐐀", "𐐨𐐨"},  // outside the BMP
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_upper(c.in), c.upper) << c.in;
    EXPECT_EQ(to_lower(c.in), c.lower) << c.in;
  }
}

TEST(UnicodeCase, IllFormedBytesBecomeOneReplacementPerMaximalSubpart) {
  // The literal is split because B would otherwise be read as part of the hex escape. E2 82 is one
  // cut-off sequence and gives one U+FFFD; C0 and AF cannot form a sequence and give one each.
  EXPECT_EQ(to_lower("A\xE2\x82"
                     "B\xC0\xAF"),
            "a\uFFFDb\uFFFD\uFFFD");
  EXPECT_EQ(to_upper("a\xF0\x9F"), "A\uFFFD");
}

TEST(UnicodeProperties, WhiteSpaceAlphabeticAndNumbers) {
  EXPECT_TRUE(is_white_space(U' '));
  EXPECT_TRUE(is_white_space(U'\u3000'));
  EXPECT_TRUE(is_white_space(U'\u0085'));
  EXPECT_FALSE(is_white_space(U'\uFEFF'));
  EXPECT_FALSE(is_white_space(U'\u200B'));
  EXPECT_TRUE(is_alphabetic(U'ж'));
  EXPECT_TRUE(is_alphabetic(U'\u0345'));  // a combining mark that is Alphabetic
  EXPECT_FALSE(is_alphabetic(U'7'));
  EXPECT_TRUE(is_alphanumeric(U'7'));
  EXPECT_TRUE(is_alphanumeric(U'Ⅻ'));
  // Not Alphabetic, so this one passes only through the numeric categories.
  EXPECT_TRUE(is_alphanumeric(U'½'));
  EXPECT_FALSE(is_alphanumeric(U'_'));
}

TEST(UnicodeCodePoints, RoundTripAndReplacement) {
  EXPECT_EQ(to_code_points("aé€𝄞"), U"aé€𝄞");
  EXPECT_EQ(to_utf8(U"aé€𝄞"), "aé€𝄞");
  EXPECT_EQ(to_code_points("a\xE2\x82z\xFF"), U"a\uFFFDz\uFFFD");
  // A lone surrogate and the first value past U+10FFFF are each replaced, while the x between them
  // survives.
  EXPECT_EQ(to_utf8(std::u32string{0xD800, U'x', 0x110000}), "\uFFFDx\uFFFD");
}

bool is_dash(char32_t c) {
  return c == U'-';
}

TEST(UnicodeTrim, ByPredicateAtChosenEnds) {
  EXPECT_EQ(trim("\u3000 a b\u00A0\n", is_white_space), "a b");
  EXPECT_EQ(trim("  a  ", is_white_space, Ends::start), "a  ");
  EXPECT_EQ(trim("  a  ", is_white_space, Ends::end), "  a");
  EXPECT_EQ(trim(" \t ", is_white_space), "");
  EXPECT_EQ(trim("--a-b--", is_dash), "a-b");
  // The bad bytes read as U+FFFD, which is not White_Space, so trimming stops there and the view
  // keeps the original bytes.
  EXPECT_EQ(trim(" \xE2\x82 a \xFF ", is_white_space), "\xE2\x82 a \xFF");
}

}  // namespace
}  // namespace kiv::unicode
