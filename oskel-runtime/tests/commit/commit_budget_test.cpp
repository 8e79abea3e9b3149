/*
 * Checks how the commit budget is read from text and the environment, how a slow commit is worded,
 * and how often it may be reported. Timings, reasons and time points are passed in as fixed
 * values, so no test here waits on a real clock.
 */
#include "oskel-runtime/commit_budget.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace oskel {
namespace {

TEST(CommitBudget, ParsesTrimmedPositiveNumbersOnly) {
  EXPECT_EQ(parse_commit_budget(" 5 "), 5.0);
  EXPECT_EQ(parse_commit_budget("\t16.5\n"), 16.5);
  EXPECT_EQ(parse_commit_budget(" +16.5 "), 16.5);
  // One leading plus is accepted, but a second sign, a unit suffix or a non-ASCII byte at either
  // end rejects the whole text.
  for (const char* none :
       {"0", "-3", "abc", "", "5ms", "nan", "+", "+-3", "++3", "16.5\xff", "\xa0 16.5"}) {
    EXPECT_EQ(parse_commit_budget(none), std::nullopt) << none;
  }
}

// A fresh process, whose first ask reads the variable.
TEST(CommitBudgetDeathTest, TheVariableIsReadOnceAProcess) {
  // The threadsafe style runs the test binary anew for the child, so it cannot inherit a value
  // this process has already cached.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("OSKEL_COMMIT_BUDGET_MS", " 16.5 ", 1);
        const std::optional<double> first = commit_budget_ms();
        setenv("OSKEL_COMMIT_BUDGET_MS", "3", 1);
        std::fprintf(stderr, "%g %g", first.value_or(-1), commit_budget_ms().value_or(-1));
        std::exit(0);
      },
      testing::ExitedWithCode(0), "16.5 16.5");
}

TEST(CommitBudget, NamesTheDominantPhaseWithTiesToTheLater) {
  CommitTimings t;
  t.view_ms = 4;
  t.layout_ms = 6;
  t.text_ms = 2;
  t.apply_ms = 4;
  // Layout counts without its text, 6 - 2 = 4, and so ties with view and apply; the share is 4 of
  // the whole 16 ms, not of the phases' sum.
  EXPECT_EQ(slow_commit_message(t, CommitWhy{0x21}, 0, 16, 5),
            "oskel: commit took 16.0 ms, over OSKEL_COMMIT_BUDGET_MS=5: view 4.0, layout 6.0 "
            "(text 2.0), apply 4.0 ms; most in apply (25%); committed for poll, relayout");
  t = {};
  t.view_ms = 5;
  t.layout_ms = 5;
  t.apply_ms = 1;
  EXPECT_EQ(slow_commit_message(t, CommitWhy{}, 2, 12.5, 12.5),
            "oskel: commit took 12.5 ms, over OSKEL_COMMIT_BUDGET_MS=12.5: view 5.0, layout 5.0 "
            "(text 0.0), apply 1.0 ms; most in layout (40%) (2 more over budget since the last "
            "line)");
  // With every phase at zero, no dominant phase is named.
  EXPECT_EQ(slow_commit_message(CommitTimings{}, CommitWhy{}, 0, 7, 5),
            "oskel: commit took 7.0 ms, over OSKEL_COMMIT_BUDGET_MS=5: view 0.0, layout 0.0 "
            "(text 0.0), apply 0.0 ms");
}

TEST(CommitBudget, WritesOneLineASecondAndCountsTheRest) {
  CommitAccounting accounting;
  const auto t0 = std::chrono::steady_clock::time_point(std::chrono::seconds(100));
  uint32_t suppressed = 0;
  EXPECT_TRUE(budget_warning_due(accounting, t0, suppressed));
  EXPECT_FALSE(budget_warning_due(accounting, t0 + std::chrono::milliseconds(300), suppressed));
  EXPECT_FALSE(budget_warning_due(accounting, t0 + std::chrono::milliseconds(900), suppressed));
  // A time before the last warning is held back and counted too.
  EXPECT_FALSE(budget_warning_due(accounting, t0 - std::chrono::milliseconds(1), suppressed));
  EXPECT_TRUE(budget_warning_due(accounting, t0 + std::chrono::seconds(1), suppressed));
  EXPECT_EQ(suppressed, 3u);
  EXPECT_EQ(accounting.suppressed, 0u);
}

TEST(CommitBudget, NamesReasonsInBitOrder) {
  EXPECT_EQ(commit_reason_names(CommitWhy{0x21}), "poll, relayout");
  EXPECT_EQ(commit_reason_names(CommitWhy{0x3FF}),
            "poll, input, layout, read, dirty, relayout, settle, virtual, route, instant");
  // Bit 10 lies past the ten named reasons and adds nothing.
  EXPECT_EQ(commit_reason_names(CommitWhy{0x400}), "");
}

}  // namespace
}  // namespace oskel
