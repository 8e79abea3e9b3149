#pragma once
// Downloads of local model files: at most one download per model, one
// transfer at a time overall, shared progress for every listener, and
// cancellation either of the whole download or of one waiting caller.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kiv-speech/cancel.h"
#include "kiv-speech/local/model_store.h"
#include "kiv-speech/speech_error.h"

namespace kiv::speech {

// The path of a verified model file, starting or joining its download.
// `cancel` withdraws only this caller.
std::expected<std::filesystem::path, SpeechError> ensure_model_file(
    const std::shared_ptr<ModelDownloads>& downloads, const LocalModel& model,
    ProgressListener listener, std::optional<CancelToken> cancel = std::nullopt);

// The voice panel's and onboarding's download: blocks until it ends, calls
// `callback` with every event and once more with the final one.
DownloadProgress download_speech_model(const std::shared_ptr<ModelDownloads>& downloads,
                                       const LocalModel& model, ProgressListener callback);

// Starts `ensure_model_file` on a thread of its own and returns at once.
void download_model_in_background(const std::shared_ptr<ModelDownloads>& downloads,
                                  const LocalModel& model);

void cancel_model_download(ModelDownloads& downloads, const LocalModel& model);
// Only when the model is the current one and fewer than two callers wait.
void cancel_current_model_download(ModelDownloads& downloads, const LocalModel& model);

struct LocalModelStateEntry {
  std::string model_id;
  std::uint64_t done = 0;
  ModelFileState state = ModelFileState::absent;
  bool operator==(const LocalModelStateEntry&) const = default;
};

// One entry per catalogue entry, in catalogue order.
std::vector<LocalModelStateEntry> local_model_states(ModelDownloads& downloads);

}  // namespace kiv::speech
