/*
 * Pins how kiv::speech reads and writes text the way JavaScript does: white space, numbers,
 * localized amounts, "ago" phrases and ISO times. Nearly all checks are tables of input and
 * expected result walked by one loop, so a new edge case is usually one new row. In the parsing
 * tables an empty optional means that the text must be refused, which differs from a result of
 * zero. The tests share no state and may run in any order.
 */
#include "kiv-speech/js_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kiv::speech {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(JsText, TrimsTheJavaScriptWhiteSpaceSet) {
  // Only the ends are trimmed, so the space between a and b stays.
  EXPECT_EQ(trim_whitespace_bom("\uFEFF\u3000 a b\u2029\t"), "a b");
  EXPECT_EQ(trim_whitespace_bom("\u0085a"), "\u0085a");  // NEL is not white space here
  EXPECT_EQ(trim_whitespace_bom(" \u00A0 "), "");
  EXPECT_EQ(trim_whitespace_bom("\xFF "), "\xFF");  // malformed bytes are kept, not lost
}

TEST(JsText, ReadsNumbersLikeJavaScript) {
  struct Case {
    const char* text;
    std::optional<double> expected;
  };
  // Blank text reads as 0 and not as a failure. Values out of range go to infinity or zero.
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it rounds to the even neighbour
  // ending in 992. A sign is refused before a 0x prefix though it is fine before a decimal.
  const Case cases[] = {
      {"", 0.0},
      {"  42\n", 42.0},
      {"   ", 0.0},
      {"0x1F", 31.0},
      {"0b101", 5.0},
      {"0O17", 15.0},
      {"-.5", -0.5},
      {"1e3", 1000.0},
      {"1.", 1.0},
      {"+Infinity", kInf},
      {"-Infinity", -kInf},
      {"1E+2", 100.0},
      {"1e400", kInf},
      {"-1e400", -kInf},
      {"1e-400", 0.0},
      {"5e-324", 5e-324},
      {"0.1", 0.1},
      {"9007199254740993", 9007199254740992.0},
      {"1,5", {}},
      {"0x", {}},
      {"-0x10", {}},
      {"infinity", {}},
      {"1e", {}},
      {"12px", {}},
      {"1_000", {}},
      {"Infinity2", {}},
      {"\u00852", {}},
      {".", {}},
      {"+", {}},
      {"0xG", {}},
      {"0b102", {}},
      {"--1", {}},
      {"1e+", {}},
  };
  for (const Case& c : cases) {
    auto got = js_number(c.text);
    // Fatal on purpose: if only one side holds a value, the comparison below would dereference an
    // empty optional.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << '"' << c.text << '"';
    if (got) {
      EXPECT_EQ(*got, *c.expected) << '"' << c.text << '"';
    }
  }
  // -0.0 == 0.0 is true, so the table could not tell the two apart; only the sign bit shows that
  // the minus survived.
  EXPECT_TRUE(std::signbit(*js_number("-0")));
}

TEST(JsText, WritesNumbersLikeJavaScript) {
  struct Case {
    double x;
    const char* expected;
  };
  // The rows sit on both sides of the switch to exponent form: 1e20 is written out but 1e21 is
  // not, and 0.000001 is written out but 1e-7 is not. Negative zero loses its sign.
  const Case cases[] = {
      {100, "100"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.2e21, "1.2e+21"},
      {0.0000012, "0.0000012"},
      {0.000001, "0.000001"},
      {1.2e-7, "1.2e-7"},
      {1e-7, "1e-7"},
      {-0.0, "0"},
      {1.5, "1.5"},
      {-1234.5, "-1234.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
  };
  for (const Case& c : cases) EXPECT_EQ(js_number_to_text(c.x), c.expected) << c.x;
  // The second field is the power of ten of the first digit: 1234.5 is 1.2345 x 10^3, which gives
  // "12345" and 3. The extra parentheses keep the preprocessor from splitting the braces at their
  // commas.
  EXPECT_EQ(shortest_digits(1234.5), (ShortestDigits{"12345", 3}));
  EXPECT_EQ(shortest_digits(0.00012), (ShortestDigits{"12", -4}));
  EXPECT_EQ(shortest_digits(0), (ShortestDigits{"0", 0}));
}

TEST(JsText, FormatsLocalizedNumbers) {
  struct Case {
    double x;
    const char* locale;
    int fewest, most;
    const char* expected;
  };
  // Halves round away from zero, so 0.125 gives 0.13. Digits beyond the fewest are dropped when
  // they are zero: 9.999 rounds to 10.00 and prints as 10. A value that rounds to zero prints
  // without its minus. Hindi groups the last three digits and then pairs, and 1e21 gets no
  // exponent here.
  const Case cases[] = {
      {1234.5, "en", 0, 2, "1,234.5"},
      {1234567, "hi", 0, 0, "12,34,567"},
      {0.125, "en", 2, 2, "0.13"},
      {9.999, "en", 0, 2, "10"},
      {-0.001, "en", 0, 2, "0"},
      {2, "en", 2, 2, "2.00"},
      {999.995, "en", 0, 2, "1,000"},
      {1000, "hi", 0, 0, "1,000"},
      {100000, "hi", 0, 0, "1,00,000"},
      {12345, "hi-IN", 0, 0, "12,345"},
      {-1234567.891, "en", 0, 2, "-1,234,567.89"},
      {0.000123, "en", 0, 5, "0.00012"},
      {1.005, "en", 0, 2, "1.01"},  // judged on shortest digits
      {123, "en", 0, 0, "123"},
      {1e21, "en", 0, 0, "1,000,000,000,000,000,000,000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_localized_number(c.x, c.locale, c.fewest, c.most), c.expected) << c.x;
  }
  // The minus goes in front of the dollar sign, not between the sign and the digits.
  EXPECT_EQ(dollar_text(-0.5, {"en", 2, 2}), "-$0.50");
  EXPECT_EQ(dollar_text(0, {"en", 2, 2}), "$0.00");
  EXPECT_EQ(dollar_text(1234.5, {"en", 2, 2}), "$1,234.50");
}

TEST(JsText, WritesAgoTexts) {
  EXPECT_EQ(ago_text(1, "day", "en"), "yesterday");
  EXPECT_EQ(ago_text(1, "hour", "en"), "1 hour ago");
  EXPECT_EQ(ago_text(2, "day", "en"), "2 days ago");
  // A language without its own wording, here "de", gets the English words and the English digit
  // grouping.
  EXPECT_EQ(ago_text(1500, "minute", "de"), "1,500 minutes ago");
  EXPECT_EQ(ago_text(1, "day", "hi"), "\u0915\u0932");
  // In Hindi two days also have a text without a number; counting starts at three.
  EXPECT_EQ(ago_text(2, "day", "hi"), "\u092A\u0930\u0938\u094B\u0902");
  EXPECT_EQ(ago_text(3, "day", "hi"), "3 \u0926\u093F\u0928 \u092A\u0939\u0932\u0947");
  EXPECT_EQ(ago_text(5, "hour", "hi"), "5 \u0918\u0902\u091F\u0947 \u092A\u0939\u0932\u0947");
  EXPECT_EQ(ago_text(5, "minute", "hi"), "5 \u092E\u093F\u0928\u091F \u092A\u0939\u0932\u0947");
}

TEST(JsText, ParsesIsoTimes) {
  struct Case {
    const char* text;
    std::optional<int64_t> expected;
  };
  // An offset is subtracted to reach UTC: midnight at -0130 is 01:30 UTC, or 90 x 60,000 =
  // 5,400,000 ms. Digits past the milliseconds are cut off. Day 30 of February 2024 rolls over to
  // 1 March, while days 0 and 32 are refused. A bare date needs no zone, but a time without one is
  // refused.
  const Case cases[] = {
      {"1970-01-01", 0},
      {"1970-01-01T00:00Z", 0},
      {"1970-01-01T01:00:00+01:00", 0},
      {"1970-01-01T00:00:00-0130", 5'400'000},
      {"1970-01-01T00:00:00.5Z", 500},
      {"1970-01-01T00:00:00.123456z", 123},
      {"2024-02-30", parse_iso_time_ms("2024-03-01")},
      {"2026-12-17T18:20:58.000Z", 1'797'531'658'000},
      {"1969-12-31T23:59:59.999Z", -1},
      {"1970-01-01T24:00Z", 86'400'000},
      {"1970-01-01T00:00", {}},
      {"1970-01-01 00:00Z", {}},
      {"1970-01-01T00:00:00.Z", {}},
      {"1970-13-01", {}},
      {"1970-01-32", {}},
      {"1970-01-00", {}},
      {"1970-1-01", {}},
      {"", {}},
      {"1970-01-01T25:00Z", {}},
      {"1970-01-01T00:60Z", {}},
      {"1970-01-01T00:00+1:00", {}},
      {"1970-01-01T00:00Zjunk", {}},
      {"1970-01-01X", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_iso_time_ms(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace kiv::speech
