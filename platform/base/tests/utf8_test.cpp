#include "base/utf8.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

struct LossyCase {
  std::string_view bytes;
  std::string_view text;
};

TEST(Utf8, LossyDecodingReplacesEachMaximalSubpart) {
  const LossyCase cases[] = {
      {"", ""},
      {"plain ascii", "plain ascii"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      // The Unicode standard's own example (Table 3-8).
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
      {"\xC0\xAF", "\uFFFD\uFFFD"},                      // overlong '/'
      {"\xE0\x80\x80", "\uFFFD\uFFFD\uFFFD"},            // overlong NUL
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xF5\xFF", "\uFFFD\uFFFD"},
      {"ab\xE2\x82", "ab\uFFFD"},  // cut off at the end
      {"\xF0\x9F\x98", "\uFFFD"},
      {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
  };
  for (const LossyCase& c : cases) {
    EXPECT_EQ(decode_utf8_lossy(c.bytes), c.text) << testing::PrintToString(c.bytes);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.text) << testing::PrintToString(c.bytes);
    EXPECT_TRUE(is_valid_utf8(decode_utf8_lossy(c.bytes)));
  }
}

// ASCII is checked a word at a time: a wide or broken sequence counts
// wherever it falls, in a word, across two, or in the tail.
TEST(Utf8, ValidityDoesNotDependOnWhereAWideByteFalls) {
  const std::string_view sequences[] = {"\xC3\xA9", "\xF0\x9F\x98\x80", "\x80", "\xC3",
                                        "\xED\xA0\x80"};
  for (const std::string_view sequence : sequences) {
    for (std::size_t at = 0; at <= 24; ++at) {
      std::string text(24, 'a');
      text.insert(at, sequence);
      const bool valid = decode_utf8_lossy(sequence) == sequence;
      EXPECT_EQ(is_valid_utf8(text), valid) << testing::PrintToString(text);
    }
  }
  EXPECT_TRUE(is_valid_utf8(std::string(1000, 'x')));
}

TEST(Utf8, CountsUtf16Units) {
  EXPECT_EQ(utf16_length(""), 0u);
  EXPECT_EQ(utf16_length("abc"), 3u);
  EXPECT_EQ(utf16_length("\xC3\xA9\xE2\x82\xAC"), 2u);  // é€
  EXPECT_EQ(utf16_length("\xF0\x9F\x98\x80"), 2u);      // one emoji, a surrogate pair
  EXPECT_EQ(utf16_length("a\xF0\x9F\x98\x80"
                         "b"),
            4u);
  EXPECT_EQ(utf16_length("\xE2\x82"), 1u);  // one U+FFFD
  EXPECT_EQ(utf16_length(std::string(20000, 'x')), 20000u);
}

TEST(Utf8, BoundariesNeverSplitASequence) {
  const std::string_view text =
      "a\xE2\x82\xAC"
      "b";  // a€b
  EXPECT_EQ(utf8_boundary_at_or_before(text, 0), 0u);
  EXPECT_EQ(utf8_boundary_at_or_before(text, 1), 1u);
  EXPECT_EQ(utf8_boundary_at_or_before(text, 2), 1u);
  EXPECT_EQ(utf8_boundary_at_or_before(text, 3), 1u);
  EXPECT_EQ(utf8_boundary_at_or_before(text, 4), 4u);
  EXPECT_EQ(utf8_boundary_at_or_before(text, 99), 5u);
}

TEST(Utf8, CountsCodePointsWithOneForEachBadStretch) {
  EXPECT_EQ(code_point_count(""), 0u);
  EXPECT_EQ(code_point_count("a\xC3\xA9\xF0\x9F\x98\x80"), 3u);  // aé and one emoji
  EXPECT_EQ(code_point_count("\xE2\x82"), 1u);  // a truncated sequence is one U+FFFD
  EXPECT_EQ(code_point_count("\xFF\xFE"), 2u);  // two bytes that never start one
}

TEST(Utf8, Utf16PrefixNeverSplitsAPairSilently) {
  const std::string_view text =
      "a\xF0\x9F\x98\x80"
      "b";
  EXPECT_EQ(utf16_prefix(text, 0), "");
  EXPECT_EQ(utf16_prefix(text, 1), "a");
  EXPECT_EQ(utf16_prefix(text, 2), "a\uFFFD");
  EXPECT_EQ(utf16_prefix(text, 3), "a\xF0\x9F\x98\x80");
  EXPECT_EQ(utf16_prefix(text, 99), text);
  EXPECT_EQ(utf16_prefix("\xFF\xFEok", 3), "\uFFFD\uFFFDo");
}

TEST(Utf8, AppendsCodePoints) {
  std::string out;
  for (char32_t cp :
       {U'A', U'\u00E9', U'\u20AC', U'\U0001F600', char32_t{0xD800}, char32_t{0x110000}})
    append_utf8(out, cp);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\uFFFD\uFFFD");
}

}  // namespace
}  // namespace kiv
