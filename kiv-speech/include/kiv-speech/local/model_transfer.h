#pragma once
// Moves one model file from the model host onto disk: into a ".part" file,
// resuming an earlier one with a range request, hashing while the bytes
// arrive, and renaming into place only when size and digest both match.

#include <string>

#include "kiv-speech/local/model_store.h"

namespace kiv::speech {

struct TransferOutcome {
  enum class Kind { ready, cancelled, failed };
  Kind kind = Kind::failed;
  std::string message{};  // for `failed`
};

// "<host>/<id>/resolve/<revision>/<filename>", joined as plain text.
std::string model_file_url(const ModelDownloads& downloads, const LocalModel& model);

// Runs on the download thread while it holds the download gate. Follows the
// host's redirects (Hugging Face serves files from another host), but never
// from https down to http.
TransferOutcome fetch_model_file(ModelDownloads& downloads, const LocalModel& model,
                                 ModelDownload& download);

}  // namespace kiv::speech
