#pragma once
// The local half of the speech service: where the worker program and the
// engine library are, the model store and downloads, the worker engine, the
// device speech helper and the vocabulary list, built once at start.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "kiv-speech/local/apple_speech.h"
#include "kiv-speech/local/model_store.h"
#include "kiv-speech/local/speech_service.h"
#include "kiv-speech/local/vocabulary.h"
#include "kiv-speech/local/worker_client.h"

namespace kiv::speech {

inline constexpr std::chrono::seconds kHelperIdleDelay{600};

struct LocalSpeechConfig {
  std::filesystem::path companion_folder;
  std::filesystem::path models_folder;
  std::filesystem::path temporary_folder;
  std::filesystem::path worker_program;
  std::string model_host{kDefaultModelHost};
  std::optional<std::filesystem::path> engine_folder{};
  std::chrono::nanoseconds idle_delay = kHelperIdleDelay;
};

struct LocalSpeech {
  LocalSpeechConfig config;
  std::shared_ptr<ModelDownloads> downloads;
  std::shared_ptr<LocalEngine> engine;
  std::shared_ptr<AppleSpeechClient> apple;
  std::shared_ptr<VocabularyList> vocabulary;
};

// Finds the worker program and the engine folder once, then builds the parts.
// Never fails: what is missing shows up when it is used.
std::shared_ptr<LocalSpeech> new_local_speech(
    const std::filesystem::path& companion_folder, const std::filesystem::path& models_folder,
    const std::filesystem::path& temporary_folder,
    std::string model_host = std::string(kDefaultModelHost));

// The variable's value as a path, unless unset or empty, or the program runs
// from a macOS application bundle, or its own path is unknown.
std::optional<std::filesystem::path> env_path_override(const char* name);
std::filesystem::path find_worker_program(const std::filesystem::path& companion_folder);
std::optional<std::filesystem::path> find_engine_folder(
    const std::filesystem::path& companion_folder);

// Removes a model's files and receipt; false (nothing removed) while the
// model downloads or a busy worker has it loaded.
bool delete_local_model(LocalSpeech& local, const LocalModel& model);

// The device helper's path: "kiv-speech" in the companion folder.
std::filesystem::path apple_helper_path(const LocalSpeech& local);

}  // namespace kiv::speech
