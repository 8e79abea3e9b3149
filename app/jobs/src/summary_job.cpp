/*
 * Prepares a note for summarizing, runs the request and builds the note with its summary on top.
 * Both text functions first split off a summary that is already there, so a new one replaces it
 * and is not made from the old one.
 */
#include "app-jobs/summary_job.h"

#include "kiv-core/format.h"

namespace kiv::app {
namespace {

constexpr std::string_view kSpace = " \t\n\r\f\v";

std::string_view trim_start(std::string_view s) {
  const std::size_t first = s.find_first_not_of(kSpace);
  return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

std::string_view trim(std::string_view s) {
  s = trim_start(s);
  const std::size_t last = s.find_last_not_of(kSpace);
  return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

}  // namespace

// The minimum is measured in bytes without outer whitespace, but the text is returned untrimmed.
std::optional<std::string> summary_source(std::string_view body) {
  std::string rest = core::split_summary(body).rest;
  if (trim(rest).size() < kSummaryMinBytes) return std::nullopt;
  return rest;
}

std::string summarized_body(std::string_view summary, std::string_view body) {
  const std::string rest = core::split_summary(body).rest;
  // Summary " S " and body "Hi" give "## Summary", "S", "---" and "Hi", with a blank line between
  // them.
  return "## Summary\n\n" + std::string(trim(summary)) + "\n\n---\n\n" +
         std::string(trim_start(rest));
}

void summaries_thread(const Summarize& summarize, std::string text, std::string note_id,
                      speech::CancelToken cancel, const std::function<void(SummaryOutcome)>& post) {
  auto answer = summarize(text, cancel);
  SummaryOutcome outcome{.error = !answer,
                         .text = answer ? *answer : speech::speech_error_message(answer.error()),
                         .note_id = std::move(note_id)};
  // Checked after the call, which may take long: a cancelled request posts nothing, not even its
  // error.
  if (speech::cancel_token_is_cancelled(cancel)) return;
  post(std::move(outcome));
}

}  // namespace kiv::app
