#pragma once
// One recording turned into text on the local worker: the load wait, the
// language to send, the run under a deadline that grows with the audio,
// abort on cancel, the one CPU retry, and the warm-up ahead of use.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kiv-speech/cancel.h"
#include "kiv-speech/local/local_model.h"
#include "kiv-speech/local/model_store.h"
#include "kiv-speech/local/worker_client.h"
#include "kiv-speech/speech_error.h"

namespace kiv::speech {

// The text of a local run; the cloud routes have their own TranscriptResult.
using LocalTranscript = std::expected<std::string, SpeechError>;

LocalTranscript transcribe_local(const std::shared_ptr<LocalEngine>& engine,
                                 const LocalModel& model, const std::string& model_path,
                                 const float* samples, std::size_t count,
                                 std::string_view requested_language,
                                 const std::vector<std::string>& vocabulary,
                                 std::optional<CancelToken> cancel = std::nullopt);

// The result and the backend the worker loaded the model on ("" when the
// load failed).
std::pair<LocalTranscript, std::string> transcribe_with_worker(
    const std::shared_ptr<LocalEngine>& engine, const LocalModel& model,
    const std::string& model_path, bool force_cpu, const float* samples, std::size_t count,
    std::string_view requested_language, const std::vector<std::string>& vocabulary,
    const std::optional<CancelToken>& cancel);

std::string model_language(const LocalModel& model, std::string_view requested);
std::optional<std::string> match_worker_language(const std::vector<std::string>& worker_languages,
                                                 std::string_view language);
std::string normalize_language_tag(std::string_view text);

// Whether a failure points at the GPU: retry on the CPU, and whether to
// remember the model as CPU-only.
struct CpuRetry {
  bool retry = false;
  bool remember = false;
};
CpuRetry classify_for_cpu_retry(std::string_view error_text);

// Starts the worker and loads the model ahead of use; sends a warm request
// at most once a minute and never while a run is in flight.
void warm_local_model(const std::shared_ptr<LocalEngine>& engine, ModelDownloads& downloads,
                      const LocalModel& model);

}  // namespace kiv::speech
