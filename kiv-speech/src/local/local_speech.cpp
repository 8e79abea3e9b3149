/*
 * Locates the worker program and engine library on disk and builds the shared state for local
 * speech from them. The paths are resolved once, in new_local_speech, and kept in the config from
 * which the downloads, engine and Apple client are made. Deleting a model consults both the
 * downloads and the engine, taking their locks one after the other and never together.
 */
#include "kiv-speech/local/local_speech.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "base/running_executable.h"
#include "kiv-speech/local/model_receipt.h"

namespace kiv::speech {
namespace {

constexpr const char* kWorkerName = "kiv-transcribe";

// A regular file, following symbolic links.
bool is_file_or_link_to_one(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// Gives nothing when the program's own path is unknown or lies inside an app bundle, so the
// environment cannot redirect a bundled program. An empty value counts as unset, and the path is
// not checked for existence.
std::optional<std::filesystem::path> env_path_override(const char* name) {
  std::optional<std::filesystem::path> self = running_executable();
  if (!self) return std::nullopt;
  if (self->string().find(".app/Contents/") != std::string::npos) return std::nullopt;
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::filesystem::path(value);
}

// An override wins without a check. After it come the companion folder and the folder of the
// running program, each only if the file exists.
std::filesystem::path find_worker_program(const std::filesystem::path& companion_folder) {
  if (auto path = env_path_override("KIV_TRANSCRIBE_HELPER")) return *path;
  std::filesystem::path beside_companion = companion_folder / kWorkerName;
  if (is_file_or_link_to_one(beside_companion)) return beside_companion;
  if (auto self = running_executable()) {
    std::filesystem::path beside_self = self->parent_path() / kWorkerName;
    if (is_file_or_link_to_one(beside_self)) return beside_self;
  }
  // Nothing was found, but callers still get a path; warm_local_model tests it before use.
  return beside_companion;
}

// The first folder that holds libtranscribe.so wins. Unlike the worker override, this one is
// checked, so a wrong folder falls through to the next candidate.
std::optional<std::filesystem::path> find_engine_folder(
    const std::filesystem::path& companion_folder) {
  std::vector<std::filesystem::path> candidates;
  if (auto path = env_path_override("KIV_TRANSCRIBE_DIR")) candidates.push_back(*path);
  const std::filesystem::path up = companion_folder / "..";
  candidates.push_back(up / "transcribe" / "linux-x64-cpu-vulkan");
  candidates.push_back(up / "transcribe");
  candidates.push_back(up / "app.asar.unpacked/node_modules/@transcribe-cpp" /
                       "linux-x64-cpu-vulkan");
  for (const std::filesystem::path& candidate : candidates)
    if (is_file_or_link_to_one(candidate / "libtranscribe.so")) return candidate;
  return std::nullopt;
}

std::shared_ptr<LocalSpeech> new_local_speech(const std::filesystem::path& companion_folder,
                                              const std::filesystem::path& models_folder,
                                              const std::filesystem::path& temporary_folder,
                                              std::string model_host) {
  auto local = std::make_shared<LocalSpeech>();
  LocalSpeechConfig& config = local->config;
  config.companion_folder = companion_folder;
  config.models_folder = models_folder;
  config.temporary_folder = temporary_folder;
  config.engine_folder = find_engine_folder(companion_folder);
  config.worker_program = find_worker_program(companion_folder);
  config.model_host = std::move(model_host);
  // Reads the host from the config because the parameter has been moved from by now.
  local->downloads = new_model_downloads(models_folder, config.model_host);
  std::optional<std::string> engine_folder;
  if (config.engine_folder) engine_folder = config.engine_folder->string();
  local->engine =
      new_local_engine(config.worker_program.string(), engine_folder, config.idle_delay);
  local->apple = new_apple_speech_client(config.idle_delay);
  local->vocabulary = std::make_shared<VocabularyList>();
  return local;
}

// Returns false, with nothing removed, while the model is downloading or its worker is busy. True
// means the removal was attempted: a missing file or a failed remove is not reported.
bool delete_local_model(LocalSpeech& local, const LocalModel& model) {
  {
    std::lock_guard registry(local.downloads->registry_mutex);
    if (local.downloads->downloads.contains(model.id)) return false;
  }
  {
    std::lock_guard lock(local.engine->worker_mutex);
    std::shared_ptr<WorkerClient>& current = local.engine->current;
    // A worker that runs another model is left alone.
    if (current && current->model_id == model.id) {
      if (current->busy.load() > 0) return false;
      // Keeps the worker alive through stop_worker after the slot has been emptied.
      std::shared_ptr<WorkerClient> stopping = std::move(current);
      current.reset();
      stop_worker(*stopping);
    }
  }
  // The receipt goes first, so a failed removal leaves a file without a receipt, not a receipt
  // without a file.
  forget_receipt(*local.downloads, model);
  std::error_code ignored;
  std::filesystem::remove(model_file_path(*local.downloads, model), ignored);
  std::filesystem::remove(partial_file_path(*local.downloads, model), ignored);
  return true;
}

std::filesystem::path apple_helper_path(const LocalSpeech& local) {
  return local.config.companion_folder / "kiv-speech";
}

}  // namespace kiv::speech
