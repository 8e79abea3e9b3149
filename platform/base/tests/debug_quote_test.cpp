/*
 * Tests quoting for messages: quotes, backslashes and control characters are escaped, printable
 * non-ASCII text stays, and an invalid byte becomes U+FFFD.
 */
#include "base/debug_quote.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(DebugQuoted, EscapesWhatWouldHideInAMessage) {
  const struct {
    std::string_view text;
    std::string_view shown;
  } cases[] = {
      {"main", "\"main\""},
      {"", "\"\""},
      {"a \"b\"\\", "\"a \\\"b\\\"\\\\\""},
      {"tab\there\n", "\"tab\\there\\n\""},
      {"\x1b", "\"\\u{1b}\""},
      {"Zürich", "\"Zürich\""},
      {"bad\xff", "\"bad\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_quoted(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace kiv
