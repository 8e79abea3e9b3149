#pragma once
// The shared store of local model files: where a model's files live, the
// registry of running downloads, the verified cache and the download gate,
// and the progress events a download hands its listeners.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kiv-speech/cancel.h"
#include "kiv-speech/local/local_model.h"

namespace kiv::speech {

enum class ModelFileState : std::uint8_t {
  absent = 0,
  downloading = 1,
  present = 2,
  verifying = 3
};

enum class ProgressKind : std::uint8_t { idle = 0, downloading = 1, ready = 2, failed = 3 };

struct DownloadProgress {
  std::string text{};  // empty except for `failed`
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  ProgressKind kind = ProgressKind::idle;
  bool operator==(const DownloadProgress&) const = default;
};

// Listeners are shared: the download holds one reference, a caller another.
using ProgressListener = std::shared_ptr<const std::function<void(const DownloadProgress&)>>;

struct DownloadResult {
  enum class Kind { pending, ready, cancelled, failed };
  Kind kind = Kind::pending;
  std::string value{};  // the model file path when ready, the message when failed
};

// One running download of one model. Every field is guarded by `mutex`;
// `changed` is signalled when the result is stored.
struct ModelDownload {
  std::mutex mutex;
  std::condition_variable changed;
  DownloadResult result{};
  CancelToken cancel{};
  std::map<std::uint64_t, ProgressListener> listeners{};
  std::size_t waiters = 0;
  std::uint64_t done = 0;
  ModelFileState phase = ModelFileState::downloading;
};

struct ModelDownloads {
  std::filesystem::path models_folder;
  std::string host;  // base URL of the model file host, no trailing slash

  std::mutex registry_mutex;
  std::optional<std::string> current{};
  std::map<std::string, std::shared_ptr<ModelDownload>> downloads{};
  std::uint64_t next_listener_id = 0;

  std::mutex verified_mutex;
  std::map<std::string, std::string> verified{};  // model id → file fingerprint

  // At most one transfer or digest check at a time.
  std::mutex gate_mutex;
  std::condition_variable gate_changed;
  bool gate_busy = false;

  // The catalogue whose entries `local_model_states` lists; the built-in one
  // unless a test hands in its own.
  const std::vector<LocalModel>* catalogue = nullptr;
};

std::shared_ptr<ModelDownloads> new_model_downloads(std::filesystem::path models_folder,
                                                    std::string host);

std::filesystem::path model_file_path(const ModelDownloads& downloads, const LocalModel& model);
std::filesystem::path partial_file_path(const ModelDownloads& downloads, const LocalModel& model);
std::filesystem::path receipt_path(const ModelDownloads& downloads, const LocalModel& model);

// "<path>:<size>:<mtime ns>"; none when the metadata cannot be read.
std::optional<std::string> file_fingerprint(const std::filesystem::path& path);

// Calls every listener of the download with the event, outside its lock.
void broadcast_progress(ModelDownload& download, const DownloadProgress& event);

}  // namespace kiv::speech
