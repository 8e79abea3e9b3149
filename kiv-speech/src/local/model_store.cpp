/*
 * Builds the shared download state, names a model's files in the models folder, and offers two
 * helpers to the download code: a fingerprint for noticing that a file changed, and the sending of
 * progress events to a job's listeners.
 */
#include "kiv-speech/local/model_store.h"

#include <sys/stat.h>

#include <vector>

namespace kiv::speech {

std::shared_ptr<ModelDownloads> new_model_downloads(std::filesystem::path models_folder,
                                                    std::string host) {
  auto downloads = std::make_shared<ModelDownloads>();
  downloads->models_folder = std::move(models_folder);
  downloads->host = std::move(host);
  return downloads;
}

std::filesystem::path model_file_path(const ModelDownloads& downloads, const LocalModel& model) {
  return downloads.models_folder / model.filename;
}

std::filesystem::path partial_file_path(const ModelDownloads& downloads, const LocalModel& model) {
  // In the same folder as the final file, so that finishing takes a plain rename.
  return downloads.models_folder / (model.filename + ".part");
}

std::filesystem::path receipt_path(const ModelDownloads& downloads, const LocalModel& model) {
  return downloads.models_folder / (model.filename + ".verified.json");
}

// Joins path, size and modification time in nanoseconds, as in "/m/a.bin:10:2000000005". Times
// before 1970 count as 0.
std::optional<std::string> file_fingerprint(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  if (info.st_mtim.tv_nsec < 0 || info.st_mtim.tv_nsec >= 1'000'000'000) return std::nullopt;
  unsigned __int128 nanoseconds = 0;
  if (info.st_mtim.tv_sec >= 0)
    nanoseconds = static_cast<unsigned __int128>(info.st_mtim.tv_sec) * 1'000'000'000u +
                  static_cast<unsigned>(info.st_mtim.tv_nsec);
  std::string digits;
  // Digits are made by hand because std::to_string takes no 128-bit value; do-while gives "0" for
  // zero.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(nanoseconds % 10)));
    nanoseconds /= 10;
  } while (nanoseconds > 0);
  return path.string() + ":" + std::to_string(info.st_size) + ":" + digits;
}

void broadcast_progress(ModelDownload& download, const DownloadProgress& event) {
  // Listeners are called from a copy, without the lock, so one may itself take the job's mutex.
  // One removed meanwhile can still get this event.
  std::vector<ProgressListener> listeners;
  {
    std::lock_guard lock(download.mutex);
    for (const auto& [id, listener] : download.listeners) listeners.push_back(listener);
  }
  for (const ProgressListener& listener : listeners)
    if (listener && *listener) (*listener)(event);
}

}  // namespace kiv::speech
