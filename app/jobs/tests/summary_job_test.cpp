/*
 * Tests how a note's body becomes the source of a summary, how the finished summary is put back on
 * top of the body, and how the worker reports its outcome. The length check and the insertion both
 * set an existing summary block aside first, so summarizing again replaces the old one.
 */
#include "app-jobs/summary_job.h"

#include <gtest/gtest.h>

namespace kiv::app {
namespace {

TEST(SummaryJob, OnlyLongNotesAreSummarizedWithoutTheirOldSummary) {
  // The limit is 1000 bytes after trimming. This string has 1002 bytes with its spaces and line
  // break, but only 999 count.
  EXPECT_FALSE(summary_source("  " + std::string(999, 'a') + "\n"));
  EXPECT_TRUE(summary_source(std::string(1000, 'a')));
  // "é" is two bytes: 500 of them are 1000 bytes.
  std::string accents;
  for (int i = 0; i < 500; ++i) accents += "é";
  EXPECT_TRUE(summary_source(accents));
  // The old block up to its "---" line doesn't count, which leaves 999 bytes of body.
  const std::string with_summary = "## Summary\n\nold points\n\n---\n\n" + std::string(999, 'b');
  EXPECT_FALSE(summary_source(with_summary));

  EXPECT_EQ(summarized_body("  - one\n- two \n", with_summary),
            "## Summary\n\n- one\n- two\n\n---\n\n" + std::string(999, 'b'));
  EXPECT_EQ(summarized_body("x", "\n\nplain body"), "## Summary\n\nx\n\n---\n\nplain body");
}

TEST(SummaryJob, PostsTheOutcomeUnlessCancelled) {
  std::vector<SummaryOutcome> posted;
  auto post = [&](SummaryOutcome o) { posted.push_back(std::move(o)); };
  // Ignores its token, so it is summaries_thread that drops the cancelled result.
  auto works = [](std::string_view,
                  const speech::CancelToken&) -> std::expected<std::string, speech::SpeechError> {
    return "- point";
  };
  auto fails = [](std::string_view,
                  const speech::CancelToken&) -> std::expected<std::string, speech::SpeechError> {
    return std::unexpected(speech::SpeechError::message("No clean-up model"));
  };
  summaries_thread(works, "text", "aaaaaa", {}, post);
  summaries_thread(fails, "text", "bbbbbb", {}, post);
  speech::CancelToken stopped;
  speech::cancel_token_cancel(stopped);
  summaries_thread(works, "text", "cccccc", stopped, post);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_FALSE(posted[0].error);
  EXPECT_EQ(posted[0].text, "- point");
  EXPECT_TRUE(posted[1].error);
  // On failure the text field carries the error message instead of a summary.
  EXPECT_EQ(posted[1].text, "No clean-up model");
  EXPECT_EQ(posted[1].note_id, "bbbbbb");
}

}  // namespace
}  // namespace kiv::app
