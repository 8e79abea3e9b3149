#pragma once
// Numbers and times read and written the way a browser's JavaScript does:
// provider answers and price lists carry numbers as JSON texts, and the
// settings pages show prices, counts and ages. Pure functions, never failing;
// std::nullopt stands for "not a number" / "not a date".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::speech {

// The text without leading and trailing white space of the JavaScript set
// (White_Space without U+0085, plus the byte-order mark U+FEFF).
std::string_view trim_whitespace_bom(std::string_view text);

// Membership in that same set; the clean-up rules split words on it.
bool is_js_whitespace(char32_t c);

// JavaScript's Number(text): blank reads as 0; "0x"/"0o"/"0b" prefixes;
// decimals with exponents; "Infinity"; none for anything else.
std::optional<double> js_number(std::string_view text);

// JavaScript's String(number).
std::string js_number_to_text(double x);

// |x| as the shortest decimal that reads back exactly: the digits without
// the decimal point and the power of ten of the first digit.
struct ShortestDigits {
  std::string digits;
  int exponent = 0;

  bool operator==(const ShortestDigits&) const = default;
};
ShortestDigits shortest_digits(double x);

// x with "." decimals and "," grouping (groups of two above the last three for
// the locale exactly "hi"), rounded half up on the shortest digits to `most`
// fraction digits, trailing zeros dropped down to `fewest`.
std::string format_localized_number(double x, std::string_view locale, int fewest, int most);

// How a number is written in a price or cost text.
struct NumberOptions {
  std::string locale = "en";
  int fewest = 0;
  int most = 0;
};

// "$1.50", "-$0.50": the amount's absolute value with the options.
std::string dollar_text(double amount, const NumberOptions& options);

// "3 hours ago", "yesterday", or the Hindi wording for the locale "hi".
// The unit is "minute", "hour" or "day".
std::string ago_text(int64_t count, std::string_view unit, std::string_view locale);

// Milliseconds since 1970 of "YYYY-MM-DD" (midnight UTC) or an ISO 8601
// date-time "YYYY-MM-DDTHH:MM[:SS[.fff…]]" with a zone "Z" or "±HH[:]MM".
std::optional<int64_t> parse_iso_time_ms(std::string_view text);

// Days from 1970-01-01 in the proleptic Gregorian calendar.
int64_t days_from_civil(int64_t year, unsigned month, unsigned day);

}  // namespace kiv::speech
