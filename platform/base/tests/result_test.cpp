/*
 * Exercises KIV_TRY through small helpers that return Result, both where it yields a value and
 * where it only passes an error on.
 */
#include "base/result.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

Result<int> parse_digit(char c) {
  if (c < '0' || c > '9') return fail(ErrorKind::parse, std::string("not a digit: ") + c);
  return c - '0';
}

Result<int> sum_of_digits(std::string_view text) {
  int total = 0;
  // A failed digit returns from this function at once: "1x3" ends at 'x' and the 3 is never
  // parsed.
  for (char c : text) total += KIV_TRY(parse_digit(c));
  return total;
}

Result<void> check_even(int n) {
  if (n % 2) return fail(ErrorKind::invalid_input, "odd");
  return {};
}

Result<int> half(int n) {
  // With no value to unwrap, the macro stands as a statement.
  KIV_TRY(check_even(n));
  return n / 2;
}

TEST(Result, TryPropagatesTheFirstErrorAndUnwrapsValues) {
  EXPECT_EQ(sum_of_digits("123"), 6);
  auto bad = sum_of_digits("1x3");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), (Error{ErrorKind::parse, "not a digit: x"}));
}

TEST(Result, TryWorksOnVoidResults) {
  EXPECT_EQ(half(8), 4);
  EXPECT_EQ(half(7).error().kind, ErrorKind::invalid_input);
}

}  // namespace
}  // namespace kiv
