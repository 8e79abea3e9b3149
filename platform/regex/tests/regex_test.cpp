/*
 * Checks the Regex wrapper from compile to replace_all against real PCRE2. The cases pin the
 * compile options, the split between errors and plain non-matches, and the byte offsets reported
 * for multi-byte text.
 */
#include "regex/regex.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

bool matches(std::string_view pattern, std::string_view subject) {
  auto regex = Regex::compile(pattern);
  EXPECT_TRUE(regex.has_value()) << pattern;
  auto result = regex->is_match(subject);
  EXPECT_TRUE(result.has_value()) << subject;
  return *result;
}

TEST(Regex, UsesUnicodeClassesAndEndOnlyDollar) {
  struct Case {
    std::string_view pattern;
    std::string_view subject;
    bool expected;
  };
  // Several rows would flip with ASCII-only classes: the no-break space would not be \s, and
  // "\bcaf\b" would find a word boundary before é.
  const Case cases[] = {
      {"^abc$", "abc", true},
      {"^abc$", "abc\n", false},  // `$` never matches before a final line feed
      {"\\d{3}", "٣٤٥", true},    // Arabic-Indic digits are digits
      {"a\\sb", "a\u00A0b", true},
      {"\\bcafé\\b", "un café noir", true},
      {"\\bcaf\\b", "un café noir", false},  // é is a word character
      {"(?i)\\bHTTP\\s+\\d{3}\\b", "http 404 not found", true},
      {"^[\\p{L}\\p{M}\\p{N}']", "ß", true},
      {"(?i)straße", "STRASSE", false},  // simple case folding only
      {"(?i)ÉCOLE", "école", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matches(c.pattern, c.subject), c.expected) << c.pattern << " / " << c.subject;
  }
}

TEST(Regex, ReportsBadPatternsAndBadUtf8AsErrors) {
  auto bad = Regex::compile("a(b");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind, ErrorKind::invalid_input);
  // The missing parenthesis is noticed at the end of the three-byte pattern, hence offset 3.
  EXPECT_NE(bad.error().message.find("offset 3"), std::string::npos) << bad.error().message;

  auto regex = Regex::compile("b");
  ASSERT_TRUE(regex.has_value());
  // The subject does contain a "b" after the bad byte, yet the answer is an error, because the
  // text is checked before matching starts.
  auto result = regex->is_match("a\xFF b");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, ErrorKind::invalid_input);
}

TEST(Regex, FindsAllMatchesAndGroups) {
  auto regex = Regex::compile("(\\w)(x)?");
  ASSERT_TRUE(regex.has_value());
  std::string_view subject = "ax é";
  auto all = regex->find_all(subject);
  ASSERT_TRUE(all.has_value());
  ASSERT_EQ(all->size(), 2u);
  EXPECT_EQ((*all)[0].text(subject), "ax");
  EXPECT_EQ((*all)[0].text(subject, 2), "x");
  EXPECT_EQ((*all)[1].text(subject), "é");
  // Group 2 still has an entry here although no x followed é, so indexing it is valid.
  EXPECT_FALSE((*all)[1].groups[2].has_value());

  // Empty matches advance by whole characters, never splitting one.
  auto empty = Regex::compile("x*");
  auto spots = empty->find_all("éx");
  ASSERT_TRUE(spots.has_value());
  // é fills bytes 0 to 2, so the scan finds an empty match at 0, "x" at 2-3 and an empty match at
  // 3.
  ASSERT_EQ(spots->size(), 3u);
  EXPECT_EQ((*spots)[1].begin(), 2u);
  EXPECT_EQ((*spots)[1].end(), 3u);
}

TEST(Regex, ReplacesWithCallback) {
  auto regex = Regex::compile("\\d+");
  auto out = regex->replace_all("a1b22c", [](std::string_view s, const RegexMatch& m) {
    return "<" + std::string(m.text(s)) + ">";
  });
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, "a<1>b<22>c");
}

TEST(Regex, SearchFromOffsetKeepsLeftContextForWordBoundaries) {
  auto regex = Regex::compile("\\bend");
  // "end" also occurs at offset 1, but the "b" before it rules out a word boundary there. Passing
  // a shortened subject instead of an offset would lose that context and match at once.
  auto found = regex->search("bend end", 1);
  ASSERT_TRUE(found.has_value());
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->begin(), 5u);
  const Regex& fixed = KIV_STATIC_REGEX("^x$");
  EXPECT_TRUE(*fixed.is_match("x"));
  EXPECT_EQ(&fixed, &fixed);
}

}  // namespace
}  // namespace kiv
