#pragma once
// Summaries of long notes by the clean-up model: what is summarized, the
// worker that asks the model and posts the outcome unless the job was
// cancelled, and the body the summary is put into.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kiv-speech/cancel.h"
#include "kiv-speech/speech_error.h"

namespace kiv::app {

inline constexpr std::size_t kSummaryMinBytes = 1000;

// The body without an earlier summary block, when its trimmed text has at
// least 1000 bytes of UTF-8; none for a note too short to summarize.
std::optional<std::string> summary_source(std::string_view body);

// "## Summary", the summary, "---" and the body outside an earlier summary
// block, joined by blank lines.
std::string summarized_body(std::string_view summary, std::string_view body);

struct SummaryOutcome {
  bool error = false;
  std::string text;  // the summary, or the error's message
  std::string note_id;
};

using Summarize = std::function<std::expected<std::string, speech::SpeechError>(
    std::string_view text, const speech::CancelToken& cancel)>;

// The worker's one run: asks the model, then posts the outcome unless the
// token was cancelled meanwhile.
void summaries_thread(const Summarize& summarize, std::string text, std::string note_id,
                      speech::CancelToken cancel, const std::function<void(SummaryOutcome)>& post);

}  // namespace kiv::app
